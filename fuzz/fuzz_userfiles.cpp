// The user's own files in the documents folder, one replaced by the input,
// then the screens that read them as a child or a parent opens them:
//   the photo album index: the album, the photo reader and the photo booth
//   game (which counts its photos from it), over three photos on the device;
//   the favourite words ("wordMgr.json"): the word service's list, a word
//   faved and unfaved (the file written back must read as favourites), the
//   picture dictionary and the zoomed card;
//   the workshop: the book index of the user and a book's page texts, through
//   the workshop hub, a book's tile and the page editor.
// Each screen runs for a bounded number of frames on the virtual clock; an
// input that takes too long on the wall clock is a hang, and the app must
// come back to the home.
//
// Input: "documents/<file>\n<bytes>".
#include <filesystem>

#include "app/core/ContentManager.h"
#include "app/core/WordManager.h"
#include "app/core/contentServices.h"
#include "engine/files.h"
#include "engine/scene.h"
#include "fuzz/fuzz.h"
#include "fuzz/session.h"
#include "support/appHarness.h"

namespace fs = std::filesystem;

namespace {

constexpr double kWallSeconds = 30;
constexpr int kFrames = 60;

const char* const kAlbum = "album/photobooth/content.json";
const char* const kFaves = "wordMgr.json";
// The workshop of the user "fuzz" (the content manager names its folder "user<id>").
const char* const kIndex = "content/workshop/userfuzz/content.json";
const char* const kBook = "content/books/userfuzz/book1";
const char* const kTexts = "content/books/userfuzz/book1/en.json";

const char* const kBookRecord =
    R"({"fullid":"workshop.userfuzz.book1","id":"book1","licence":"userfuzz",)"
    R"("source":"userfuzz","type":"books","sourcetype":"workshop","prefix":"page_",)"
    R"("status":"WIP","img":"jpg","audio":"mp3","languages":["en"],"title":{"en":"My book"},)"
    R"("author":"Me","pageNb":2,"path":"content/books/userfuzz/book1"})";

fuzz::Session& session() {
    static fuzz::Session& s = []() -> fuzz::Session& {
        auto& made = fuzz::Session::get();
        // A known user: the workshop keeps its books in that user's folder.
        app::contentServices().getUserId = [] { return engine::Value("fuzz"); };
        // Three photos in the album, as the photo booth leaves them.
        const std::string photo = fuzz::resourceFile("content/interface/Wbk/all/bg_news.jpg");
        for (int n : {1, 2, 5})
            engine::files::writeFile(
                std::string("album/photobooth/photo") + std::to_string(n) + ".jpg", photo,
                engine::BaseDir::Documents);
        engine::files::makeDir(std::string(kBook) + "/img", engine::BaseDir::Documents);
        return made;
    }();
    return s;
}

bool openScene(const std::string& name, engine::Value params = engine::Value()) {
    engine::composer().gotoScene(name, "", 0, params);
    return session().app().runUntil([&] { return testsupport::AppHarness::settled(name); }, 3000);
}

engine::Value withData(const char* key, engine::Value v) {
    engine::Value d(engine::Table::make()), p(engine::Table::make());
    d.set(key, v);
    p.set("data", d);
    return p;
}

void album() {
    auto& s = session();
    if (openScene("scenes.photobooth.photoalbum")) s.play(kFrames);
    if (openScene("scenes.photobooth.photoreader", withData("id", engine::Value(2))))
        s.play(kFrames);
    s.home();
    app::contentManager().startContent("games.Rix.photobooth1");
    s.play(kFrames);
}

void favourites() {
    auto& s = session();
    auto& words = app::wordManager();
    engine::Value list = words.getWords(39, "Fimbo");
    if (list.size() > 0) {
        engine::Value first = list.at(1);
        words.toggleFave(first);
        words.toggleFave(first);
        auto text = engine::files::readFile(kFaves, engine::BaseDir::Documents);
        fuzz::check(text && engine::parseJson(*text).get("faves").isTable(),
                    "the favourites written back do not read as favourites");
    }
    if (openScene("scenes.licences.dico")) s.play(kFrames);
    if (openScene("scenes.licences.zoom", withData("id", engine::Value(1)))) {
        s.app().tapNamed("zoom.heart");
        s.play(kFrames);
    }
}

void workshop() {
    auto& s = session();
    auto& cm = app::contentManager();
    cm.loadWorkshopContent();
    if (openScene("scenes.workshop.workshop")) {
        s.frames(5, true);
        // The first book's tile, as a child opens it.
        engine::Value mine = cm.getActivities("books", "workshop");
        if (auto t = mine.asTable())
            for (const auto& [id, item] : t->entries())
                if (s.app().tapNamed("workshop.tile." + item.get("fullid").asString(""))) break;
        s.play(kFrames);
    }
    s.home();
    engine::Value p(engine::Table::make());
    p.set("bookInfo", engine::parseJson(kBookRecord));
    if (openScene("scenes.workshop.editbookpage", p)) s.play(kFrames);
}

}  // namespace

std::vector<std::string> fuzz::seeds() {
    using namespace std::string_literals;
    auto doc = [](const std::string& f) { return "documents/" + f; };
    std::vector<std::string> s;
    for (const char* index :
         {R"({"nb":5,"format":"photo","minID":1,"maxID":5})",
          R"({"nb":1e300,"format":"../../x","minID":-1e300,"maxID":"9"})", R"([5])"})
        s.push_back(withHeader(doc(kAlbum), "", index));
    for (const char* faves : {R"({"faves":{"apple":true,"ball":false}})",
                              R"({"faves":{"":true,"../x":true,"apple":1}})", R"({"faves":[1]})"})
        s.push_back(withHeader(doc(kFaves), "", faves));
    const std::string book = kBookRecord;
    s.push_back(withHeader(
        doc(kIndex), "",
        R"({"currentBook":1,"user":"userfuzz","workshop.userfuzz.book1":)" + book + "}"));
    s.push_back(withHeader(doc(kIndex), "",
                           R"({"currentBook":1e300,"user":"userfuzz","workshop.userfuzz.book1":)"
                           R"({"fullid":"workshop.userfuzz.book1","type":"books","pageNb":-7,)"
                           R"("path":"../../../etc","languages":[7]}})"));
    s.push_back(withHeader(doc(kTexts), "", R"({"1":"Once upon a time","2":"The end"})"));
    s.push_back(withHeader(doc(kTexts), "", R"(["a",{"b":1},null])"));
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto header = fuzz::readHeader(data, size);
    if (!header || header->base != engine::BaseDir::Documents) return 0;
    void (*flow)() = nullptr;
    if (header->file == kAlbum) flow = album;
    if (header->file == kFaves) flow = favourites;
    if (header->file == kIndex || header->file == kTexts) flow = workshop;
    if (!flow) return 0;
    auto& s = session();

    fuzz::Watchdog dog(kWallSeconds, header->file);
    // What the screens may write is put back after the input, as well.
    for (const char* f : {kAlbum, kFaves, kIndex, kTexts})
        if (header->file != f) s.remove(f, engine::BaseDir::Documents);
    s.put(header->file, header->base, header->body);
    app::wordManager().resetForTests();  // the favourites read anew
    flow();
    s.endInput();
    return 0;
}
