// The physics games at their heaviest sample cases: "memory7" while its 16 cards
// fall and pile up, the ball trap with eleven balls in play and the preview
// following a finger, the fishing scene after 20 s of waves with a fish caught.
#include <cmath>

#include "app/core/ContentManager.h"
#include "engine/scene.h"
#include "scenes/games/balltrap.h"
#include "scenes/games/cubes.h"
#include "scenes/games/memory.h"
#include "screens.h"

namespace {

using benchscreens::Context;

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

// The ball waiting to be thrown.
bool waitingBall(engine::Point& at) {
    auto* g = current<scenes::BallTrap>();
    if (!g || g->balls.empty()) return false;
    at = {g->balls.back()->image->x, g->balls.back()->image->y};
    return true;
}

}  // namespace

KIDSAPP_BENCH_SCREEN(
    "scenes.games.memory", "memory7, 16 cards falling and piling up",
    [](Context& c) { return c.startEntry("games.Quendor.memory7", scenes::Memory::kName); },
    nullptr, true, true, /*frames*/ 150);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.balltrap", "eleven balls in play, aiming",
    [](Context& c) {
        if (!c.startEntry("games.Sindo.balltrap2", scenes::BallTrap::kName)) return false;
        c.frames(4500);
        // Eleven throws to the left and up, away from the basket.
        for (int i = 0; i < 11; ++i) {
            engine::Point at;
            if (!waitingBall(at)) return false;
            c.touch(0, at.x, at.y);
            c.frames(40);
            c.touch(1, at.x + 60 + 10 * i, at.y + 20);
            c.frames(40);
            c.touch(2, at.x + 60 + 10 * i, at.y + 20);
            c.frames(1100);
        }
        engine::Point at;
        if (!waitingBall(at) || current<scenes::BallTrap>()->balls.size() != 11) return false;
        c.touch(0, at.x, at.y);
        return true;
    },
    [](Context& c, int f) {
        engine::Point at;
        if (!waitingBall(at)) return;
        // The finger circles below and left of the ball: the preview moves every frame.
        const double a = f * 0.1;
        c.touch(1, at.x - 120 + 40 * std::cos(a), at.y + 100 + 40 * std::sin(a));
    });

KIDSAPP_BENCH_SCREEN(
    "scenes.games.cubes", "after 20 s of waves, a fish on the hook",
    [](Context& c) {
        if (!c.startEntry("games.Tavi.fishing3", scenes::Cubes::kName)) return false;
        c.frames(20000);
        auto* g = current<scenes::Cubes>();
        if (!g || !g->hook) return false;
        // The hook is dragged down towards the fish of the top lane until one is caught.
        double x = g->hook->body->x, y = g->hook->body->y;
        c.touch(0, x, y);
        for (int i = 0; i < 200 && !g->hook->isFull; ++i) {
            y = std::min(y + 8, g->startPoints.front().y);
            c.touch(1, x, y);
            c.frames(34);
        }
        c.touch(2, x, y);
        c.frames(1000);
        return g->hook->isFull;
    },
    nullptr);
