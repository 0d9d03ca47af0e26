// The sticker album (settled, and dragged up and down by a finger) and the
// sticker reward from its reveal through its collection row.
#include "app/ui/stickerWinScreen.h"
#include "engine/scene.h"
#include "screens.h"

namespace {

using benchscreens::Context;
namespace sws = app::stickerWinScreen;

// The reward over a blank screen, its chest opened by five taps, at the reveal.
struct Blank : engine::Scene {};
KIDSAPP_SCENE("bench.stickerBlank", Blank);

bool revealSticker(Context& c) {
    if (!c.open("bench.stickerBlank")) return false;
    auto parent = engine::display::newGroup(engine::composer().current()->view.get());
    sws::setNextGame("multiTap");
    sws::Options o;
    o.parent = parent;
    o.item_won = "items.Quendor.pack1.kite";
    o.onComplete = [] {};
    sws::stickerWinLauncher(o);
    auto* s = sws::current();
    if (!c.runUntil([s] { return s->chest.sprite != nullptr; }, 3000)) return false;
    for (int i = 0; i < 5; ++i) {
        auto b = s->chest.sprite->contentBounds();
        c.tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    return s->won && c.runUntil([s] { return s->imageWon != nullptr; }, 3000);
}

}  // namespace

KIDSAPP_BENCH_SCREEN(
    "scenes.album.collection", "settled",
    [](Context& c) {
        if (!c.open("scenes.album.collection")) return false;
        c.frames(500);
        return true;
    },
    nullptr);

KIDSAPP_BENCH_SCREEN(
    "scenes.album.collection", "dragged",
    [](Context& c) {
        if (!c.open("scenes.album.collection")) return false;
        c.frames(500);
        c.touch(0, 600, 600);
        return true;
    },
    [](Context& c, int frame) {
        // Up for a second, down for a second, over and over.
        const int step = frame % 60;
        c.touch(1, 600, 600 - 8.0 * (step < 30 ? step : 60 - step));
    });

// The sticker coming out, pulsing with its rays, the album button rising and
// the collection row sliding in (about 5 s).
KIDSAPP_BENCH_SCREEN(
    "stickerWinScreen", "reveal to row", [](Context& c) { return revealSticker(c); }, nullptr, true,
    true, /*frames*/ 150);
