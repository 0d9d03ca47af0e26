// Tour stops of the physics games, each opened from its sample entry as a child
// would: the memory game with its cards settled (and two of them turned), the
// ball trap after its countdown with a ball in flight, and the fishing scene
// with its fish swimming.
#include "app/core/ContentManager.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/balltrap.h"
#include "scenes/games/cubes.h"
#include "scenes/games/memory.h"
#include "tour/tour.h"

namespace {

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

// A point where obj is on top (cards lie in a heap).
bool tapOnTop(app::TourContext& t, const engine::DisplayObject& obj) {
    auto b = obj.contentBounds();
    for (double f : {0.5, 0.35, 0.65}) {
        const double x = b.xMin + (b.xMax - b.xMin) * f, y = b.yMin + (b.yMax - b.yMin) * f;
        for (auto* o = engine::runtime().input().hitTest(x, y).get(); o; o = o->parent())
            if (o == &obj) {
                t.tapAt(x, y);
                return true;
            }
    }
    return false;
}

engine::Point placeOf(const engine::DisplayObject& o) { return {o.x, o.y}; }

}  // namespace

KIDSAPP_TOUR_STOP("60-games.memory", [](app::TourContext& t) {
    if (!t.startEntry("games.Quendor.memory4", scenes::Memory::kName)) return;
    t.frames(6000);  // the deal, the countdown, the heap at rest
    t.shot("memory.png");
    auto* m = current<scenes::Memory>();
    if (!m || m->tiles.size() < 2) return t.fail("the memory game dealt no cards");
    int turned = 0;
    for (auto& tile : m->tiles)
        if (turned < 2 && tapOnTop(t, *tile->group)) {
            ++turned;
            t.frames(100);
        }
    t.frames(300);
    t.shot("memory_turned.png");
    t.frames(3000);
});

KIDSAPP_TOUR_STOP("61-games.balltrap", [](app::TourContext& t) {
    if (!t.startEntry("games.Sindo.balltrap2", scenes::BallTrap::kName)) return;
    t.frames(4500);  // the countdown, then the first ball
    auto* g = current<scenes::BallTrap>();
    if (!g || g->balls.empty()) return t.fail("the ball trap shows no ball");
    t.shot("balltrap.png");
    // A pull down and to the left shows the preview, and the throw flies.
    auto& in = engine::runtime().input();
    const engine::Point at = placeOf(*g->balls.back()->image);
    in.touch(engine::TouchPhase::Began, 0, at.x, at.y);
    t.frames(50);
    in.touch(engine::TouchPhase::Moved, 0, at.x - 150, at.y + 120);
    t.frames(50);
    t.shot("balltrap_aim.png");
    in.touch(engine::TouchPhase::Ended, 0, at.x - 150, at.y + 120);
    t.frames(400);
    t.shot("balltrap_throw.png");
});

KIDSAPP_TOUR_STOP("62-games.cubes", [](app::TourContext& t) {
    if (!t.startEntry("games.Tavi.fishing3", scenes::Cubes::kName)) return;
    t.frames(9000);  // three waves swimming, the hook hanging
    if (!current<scenes::Cubes>()) return t.fail("the fishing scene did not stay");
    t.shot("cubes.png");
});
