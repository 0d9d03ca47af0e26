// Tour stops of the stickers: a sticker reward played to its reveal and on to
// its collection row (the chest game of five taps), then the sticker album.
#include "app/ui/stickerWinScreen.h"
#include "engine/scene.h"
#include "tour/tour.h"

namespace {
namespace sws = app::stickerWinScreen;
}  // namespace

KIDSAPP_TOUR_STOP("35-stickers.1-reward", [](app::TourContext& t) {
    auto* scene = engine::composer().current();
    if (!scene) return t.fail("no screen to show a sticker reward over");
    auto parent = engine::display::newGroup(scene->view.get());
    bool done = false;
    // The chest's mini-game is named before the launch, so that the five taps below meet the game
    // they are meant for.
    sws::setNextGame("multiTap");
    sws::Options o;
    o.parent = parent;
    o.item_won = "items.Quendor.pack1.kite";
    // The callback writes to a local of this stop by reference, so it may only run while the stop
    // is still on the stack.
    o.onComplete = [&done] { done = true; };
    sws::stickerWinLauncher(o);
    t.frames(1600);
    t.shot("sticker_chest.png");
    auto* s = sws::current();
    // The sprite is tested again before each tap, since frames run inside the tap and may take it
    // away. One turn lasts about 140 ms: 40 for the press and 100 after it.
    for (int i = 0; i < 5 && s && s->chest.sprite; ++i) {
        t.tapObject(s->chest.sprite);
        t.frames(100);
    }
    if (!s || !s->won) return t.fail("the sticker reward's chest did not open");
    // The order of the test matters: the rays' group is only touched once the won picture exists.
    if (!t.runUntil([s] { return s->imageWon && s->rayGroup->numChildren() > 0; }, 5000))
        return t.fail("the sticker did not come out of its chest");
    t.shot("sticker_reveal.png");
    if (!t.runUntil([s] { return s->flightReady; }, 5000))
        return t.fail("the sticker's collection row did not arrive");
    t.frames(300);
    t.shot("sticker_row.png");
    // No frame runs between the close and the check, so the completion callback must have come by
    // the time closeScreen() returns.
    sws::closeScreen();
    if (!done) t.fail("the sticker reward did not end");
    parent->removeSelf();
});

KIDSAPP_TOUR_STOP("35-stickers.2-album", [](app::TourContext& t) {
    if (!t.open("scenes.album.collection")) return;
    t.frames(500);
    t.shot("album.png");
});
