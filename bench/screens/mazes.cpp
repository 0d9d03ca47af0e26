// The mazes and puzzles at their heaviest moments on their sample entries.
#include "app/core/ContentManager.h"
#include "engine/scene.h"
#include "scenes/games/maze.h"
#include "screens.h"

namespace {

using benchscreens::Context;

bool start(Context& c, const std::string& fullid, const std::string& scene) {
    app::contentManager().startContent(fullid);
    return c.runUntil([&] { return c.settledOn(scene); }, 10000);
}

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

}  // namespace

// The avatar dragged to and fro along its first corridor, footprints laid and
// picked up, the rest of the board pulsing.
KIDSAPP_BENCH_SCREEN(
    "scenes.games.maze", "dragging the avatar over the board",
    [](Context& c) {
        if (!start(c, "games.Tillow.maze4", scenes::Maze::kName)) return false;
        c.frames(5500);
        auto* m = current<scenes::Maze>();
        if (!m || !m->touchActivated) return false;
        auto at = m->cellGroup->localToContent(0, 0);
        c.touch(0, at.x, at.y);
        return true;
    },
    [](Context& c, int frame) {
        auto* m = current<scenes::Maze>();
        if (!m) return;
        const bool right = m->VWallTable[scenes::Maze::rightHedge(1)].opened;
        auto at = m->cellGroup->localToContent(0, 0);
        const int k = frame % 40;
        const double d = (k < 20 ? k : 40 - k) * 8.0;
        c.touch(1, at.x + (right ? d : 0), at.y + (right ? 0 : d));
    },
    true, true, /*frames*/ 200);
