// Tour stops of the mazes and puzzles, each opened from its sample entry as a
// child would and pictured in play.
#include "app/core/ContentManager.h"
#include "app/tour.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/maze.h"

namespace {

bool start(app::TourContext& t, const std::string& fullid, const std::string& scene) {
    app::contentManager().startContent(fullid);
    if (t.runUntil([&] { return t.settledOn(scene); }, 10000)) return true;
    t.fail(fullid + " did not open " + scene);
    return false;
}

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

}  // namespace

KIDSAPP_TOUR_STOP("65-mazes.1-maze", [](app::TourContext& t) {
    if (!start(t, "games.Tillow.maze4", scenes::Maze::kName)) return;
    t.frames(2600);  // the board grown, the avatar and the star in, the hand on its way
    t.shot("maze.png");
    t.frames(3000);
    auto* m = current<scenes::Maze>();
    if (!m || !m->player) return t.fail("the maze has no avatar");
    // A few steps along the open corridor from cell 1.
    const bool right = m->VWallTable[scenes::Maze::rightHedge(1)].opened;
    auto at = m->cellGroup->localToContent(0, 0);
    engine::runtime().input().touch(engine::TouchPhase::Began, 0, at.x, at.y);
    t.frames(40);
    for (int k = 1; k <= 15; ++k) {
        const double d = k * 10.0;
        engine::runtime().input().touch(engine::TouchPhase::Moved, 0, at.x + (right ? d : 0),
                                        at.y + (right ? 0 : d));
        t.frames(34);
    }
    t.shot("maze_walking.png");
    engine::runtime().input().touch(engine::TouchPhase::Ended, 0, at.x, at.y);
    t.frames(100);
});
