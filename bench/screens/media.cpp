// The photo booth screens, the video player and the book workshop, each over
// the sample data that the tour uses (photos, a stored video, a sample book).
#include "tour/media.h"

#include "screens.h"

namespace {

using benchscreens::Context;
using engine::Table;
using engine::Value;

Value readerParams() {
    Value data(Table::object({{"id", 1}, {"license", "photobooth"}}));
    return Value(Table::object({{"data", data}, {"type", "photobooth"}}));
}

}  // namespace

KIDSAPP_BENCH_SCREEN("scenes.photobooth.home", "main menu", [](Context& c) {
    // The photos are stored before the scene opens, so they are in place when it is created; if
    // storing fails, the scene is not opened.
    if (!app::tour::putSamplePhotos() || !c.open("scenes.photobooth.home")) return false;
    // open returns as soon as the transition is over; these 1000 ms then run before the set-up
    // reports success.
    c.frames(1000);
    return true;
});

KIDSAPP_BENCH_SCREEN("scenes.photobooth.home", "character chooser", [](Context& c) {
    // The chooser is reached through the menu: open has to settle first, because tapNamed looks
    // the button up on the stage and fails if it is absent.
    if (!c.open("scenes.photobooth.home") || !c.tapNamed("photobooth.photo")) return false;
    c.frames(1000);
    return true;
});

KIDSAPP_BENCH_SCREEN("scenes.photobooth.photoalbum", "two photos", [](Context& c) {
    if (!app::tour::putSamplePhotos()) return false;
    if (!c.open("scenes.photobooth.photoalbum", Value(Table::object({{"type", "photobooth"}}))))
        return false;
    c.frames(1000);
    return true;
});

// The two photos sliding past each other, to and fro.
KIDSAPP_BENCH_SCREEN(
    "scenes.photobooth.photoreader", "sliding",
    [](Context& c) {
        if (!app::tour::putSamplePhotos() ||
            !c.open("scenes.photobooth.photoreader", readerParams()))
            return false;
        c.frames(1000);
        return true;
    },
    [](Context& c, int f) {
        // Taps alternate every 40 frames: right at f = 0, left at 40, right again at 80. Each tap
        // runs at least 40 ms of frames itself between press and release. The result is ignored,
        // so a missing arrow just means no slide.
        if (f % 40 == 0) c.tapNamed(f % 80 == 0 ? "photoreader.right" : "photoreader.left");
    });

KIDSAPP_BENCH_SCREEN("scenes.video.videoplayer", "playing a stored video", [](Context& c) {
    Value entry = app::tour::storeSampleVideo();
    // Anything but a table means there is no stored entry to play, so the set-up stops before
    // opening the player.
    if (!entry.isTable()) return false;
    if (!c.open("scenes.video.videoplayer", Value(Table::object({{"data", entry}})))) return false;
    c.frames(500);
    return true;
});

KIDSAPP_BENCH_SCREEN("scenes.workshop.workshop", "create tile", [](Context& c) {
    if (!c.open("scenes.workshop.workshop")) return false;
    c.frames(1000);
    return true;
});

KIDSAPP_BENCH_SCREEN("scenes.workshop.createbook", "new book", [](Context& c) {
    if (!c.open("scenes.workshop.createbook", Value(Table::object({{"booktype", "new"}}))))
        return false;
    c.frames(1500);
    return true;
});

KIDSAPP_BENCH_SCREEN("scenes.workshop.editbookpage", "sample book", [](Context& c) {
    // The book is put in place first, and the value returned goes to the editor whole, as
    // bookInfo.
    Value book = app::tour::putSampleBook();
    if (!c.open("scenes.workshop.editbookpage", Value(Table::object({{"bookInfo", book}}))))
        return false;
    c.frames(1000);
    return true;
});
