// Tour stops of the photo booth, the video player and the book workshop. The
// sample photos, a stored video and a sample book are put in the data folder
// first, as the photo booth game, a download and the workshop would leave them.
#include "tour/media.h"

#include "app/core/ContentManager.h"
#include "app/game/videoPlayer.h"
#include "corelib/core/fileUtilities.h"
#include "corelib/ui/slider.h"
#include "engine/files.h"
#include "engine/value.h"
#include "scenes/photobooth/albumIndex.h"
#include "tour/tour.h"

namespace app::tour {

namespace {

using engine::BaseDir;
using engine::Table;
using engine::Value;

// The parent folder is cut from `to` at its last slash and made before the copying: "a/img/p.jpg"
// gives "a/img", and a path with no slash makes no folder. Only the result Copied counts as
// success, so every other outcome of copyFile reads as false.
bool copy(const std::string& from, BaseDir fromBase, const std::string& to, BaseDir toBase) {
    const auto slash = to.rfind('/');
    if (slash != std::string::npos) engine::files::makeDir(to.substr(0, slash), toBase);
    return corelib::fileUtilities().copyFile(from, fromBase, to, toBase, true) ==
           corelib::FileUtilities::Copy::Copied;
}

}  // namespace

bool putSamplePhotos() {
    // The second photo is tried only when the first was copied.
    const bool ok = copy("Assets/samples/photo1.jpg", BaseDir::Resources,
                         scenes::photobooth::photoFile(1), BaseDir::Documents) &&
                    copy("Assets/samples/photo2.jpg", BaseDir::Resources,
                         scenes::photobooth::photoFile(2), BaseDir::Documents);
    // The count must match the photos copied above, files 1 and 2. The index is written whatever
    // the copies gave, so the returned flag alone tells of a failure.
    scenes::photobooth::saveConf(Value(Table::object({{"nb", 2}, {"format", "photo"}})));
    return ok;
}

// Returns nil when the catalogue is no table or is empty, and at the first video that has no local
// path or cannot be copied. Clips copied before that point stay in place.
Value storeSampleVideo() {
    Value videos = app::contentManager().getAllVideos();
    auto list = videos.asTable();
    if (!list || list->entries().empty()) return Value();
    // Every video, so that the ones played next are on the device too.
    for (const auto& [id, e] : list->entries()) {
        auto file = app::videoPlayer().getLocalFilepath(e);
        if (!file || !copy("Assets/video/intro_en.mp4", BaseDir::Resources, *file,
                           app::videoPlayer().videoDir()))
            return Value();
    }
    // A deep copy, so that setting `star` does not mark the catalogue's own entry.
    Value entry = engine::deepCopy(list->entries().front().second);
    entry.set("star", true);
    return entry;
}

// The record is only returned, not saved: the caller hands it to the page editor as `bookInfo`.
// Its `path` must stay the folder that the picture and the text are written under.
Value putSampleBook() {
    const std::string path = "content/books/usertour/book1";
    copy("Assets/samples/photo1.jpg", BaseDir::Resources, path + "/img/page_01.jpg",
         BaseDir::Documents);
    engine::files::writeFile(path + "/en.json", R"({"page_1": "Once upon a time, a camel."})",
                             BaseDir::Documents);
    Value book(Table::make());
    book.set("fullid", "workshop.usertour.book1");
    book.set("id", "book1");
    book.set("licence", "usertour");
    book.set("type", "books");
    book.set("sourcetype", "workshop");
    book.set("languages", Value(Table::array({Value("en")})));
    book.set("title", Value(Table::object({{"en", "My first book"}})));
    book.set("pageNb", 0);
    book.set("path", path);
    return book;
}

}  // namespace app::tour

namespace {
using engine::Table;
using engine::Value;
}  // namespace

// Only a screen that fails to open ends this stop early. A failed copy or a missing button is
// reported and the remaining pictures are still taken.
KIDSAPP_TOUR_STOP("50-media.photobooth", [](app::TourContext& t) {
    if (!app::tour::putSamplePhotos()) t.fail("the sample photos could not be copied");
    if (!t.open("scenes.photobooth.home")) return;
    t.frames(600);
    t.shot("photobooth_home.png");
    if (!t.tapNamed("photobooth.photo")) t.fail("no photo button on the photo booth home");
    t.frames(600);
    t.shot("photobooth_chooser.png");
    // With a single page there is nothing to turn to, and the picture below then shows the first
    // page again.
    if (corelib::slider::pageCount() > 1) corelib::slider::gotoPage(2);
    t.frames(800);
    t.shot("photobooth_chooser_page2.png");

    if (!t.open("scenes.photobooth.photoalbum", Value(Table::object({{"type", "photobooth"}}))))
        return;
    t.frames(600);
    t.shot("photobooth_album.png");

    // Starts on photo 1 of the two, which leaves the right arrow a next photo to show.
    Value data(Table::object({{"id", 1}, {"license", "photobooth"}}));
    if (!t.open("scenes.photobooth.photoreader",
                Value(Table::object({{"data", data}, {"type", "photobooth"}}))))
        return;
    t.frames(600);
    t.shot("photobooth_reader.png");
    if (!t.tapNamed("photoreader.right")) t.fail("no right arrow on the photo reader");
    t.frames(1500);
    t.shot("photobooth_reader_next.png");
});

// Afterwards the sample clip lies under every catalogue video's name, so a stop that needs a video
// missing from the device has to run before this one.
KIDSAPP_TOUR_STOP("51-media.videoplayer", [](app::TourContext& t) {
    Value entry = app::tour::storeSampleVideo();
    if (!entry.isTable()) {
        t.fail("no video could be stored");
        return;
    }
    if (!t.open("scenes.video.videoplayer", Value(Table::object({{"data", entry}})))) return;
    t.frames(1000);
    t.shot("videoplayer.png");
});

KIDSAPP_TOUR_STOP("52-media.workshop", [](app::TourContext& t) {
    if (!t.open("scenes.workshop.workshop")) return;
    t.frames(600);
    t.shot("workshop.png");
    if (!t.open("scenes.workshop.createbook", Value(Table::object({{"booktype", "new"}})))) return;
    t.frames(1200);
    t.shot("workshop_createbook.png");
    // Put in place only now, after the pictures of the workshop and of the new book screen, so
    // this stop's book cannot appear in them.
    Value book = app::tour::putSampleBook();
    if (!t.open("scenes.workshop.editbookpage", Value(Table::object({{"bookInfo", book}})))) return;
    t.frames(600);
    t.shot("workshop_editbookpage.png");
});
