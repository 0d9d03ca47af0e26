// The win celebration and the end screens: after a won game, and for a video
// that is not on the device.
#include "app/core/ContentManager.h"
#include "app/game/miniGameScene.h"
#include "app/gameConf/gameConf.h"
#include "engine/scene.h"
#include "screens.h"

namespace {

using benchscreens::Context;
using engine::Table;
using engine::Value;

// A game scene with nothing of its own: its frame over the entry, for a win.
struct WonGame : app::MiniGameScene {
    void onCreate() override { buildFrame(); }
};
KIDSAPP_SCENE("bench.wonGame", WonGame);

// A game of the sample, won as soon as it is shown.
bool winAGame(Context& c) {
    Value entry = engine::deepCopy(app::contentManager().getAvailableData("games.Quendor.memory5"));
    if (!entry.isTable()) return false;
    Value p(Table::make());
    p.set("data", app::contentManager().fillGame(entry));
    if (!c.open("bench.wonGame", p)) return false;
    auto* g = dynamic_cast<WonGame*>(engine::composer().current());
    if (!g || !g->frame) return false;
    g->frame->endGame("win");
    return true;
}

}  // namespace

// The celebration's 5000 ms with rays and confetti, then its closing.
KIDSAPP_BENCH_SCREEN(
    "winAnimation", "celebrating", [](Context& c) { return winAGame(c); }, nullptr, true, true,
    /*frames*/ 160);

KIDSAPP_BENCH_SCREEN(
    "scenes.endGame", "after a win",
    [](Context& c) {
        if (!winAGame(c)) return false;
        if (!c.runUntil([&] { return c.settledOn("scenes.endGame"); }, 10000)) return false;
        c.frames(1000);
        return true;
    },
    nullptr);

KIDSAPP_BENCH_SCREEN(
    "scenes.endGame", "video not on the device",
    [](Context& c) {
        Value p(Table::make());
        p.set("data",
              engine::deepCopy(app::contentManager().getAvailableData("videos.Quendor.v2")));
        p.set("endtype", "start_video");
        if (!c.open("scenes.endGame", p)) return false;
        c.frames(1000);
        return true;
    },
    nullptr);
