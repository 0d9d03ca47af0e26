// The action games at their heaviest sample cases: the slicing game with three
// pictures in flight beside the halves of two wrong slices, the floor, walls,
// the finger's sensor and its trail; the train's arrival from its sixth second
// (smoke, clouds in flight, the items popping); the shadow stage lit, the
// cards pulsing and the puppet walking.
#include <cmath>

#include "app/core/ContentManager.h"
#include "engine/scene.h"
#include "scenes/games/ninja.h"
#include "scenes/games/shadow.h"
#include "scenes/games/shapes.h"
#include "screens.h"

namespace {

using benchscreens::Context;

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

// A swipe across picture n of the slicing game, left to right through its centre.
void slice(Context& c, scenes::Ninja& g, int n) {
    auto it = g.tiles.find(n);
    if (it == g.tiles.end()) return;
    auto img = it->second->image;
    const double a = g.assetSize;
    c.touch(0, img->x - 0.7 * a, img->y);
    c.frames(34);
    c.touch(1, img->x, img->y + 3);
    c.frames(34);
    c.touch(1, img->x + 0.7 * a, img->y + 6);
    c.frames(34);
    c.touch(2, img->x + 0.7 * a, img->y + 6);
    c.frames(100);
}

}  // namespace

KIDSAPP_BENCH_SCREEN(
    "scenes.games.ninja", "three pictures in flight, the halves of two wrong slices, a finger",
    [](Context& c) {
        if (!c.startEntry("games.Sindo.ninja3", scenes::Ninja::kName)) return false;
        c.frames(100 + 4000 + 2100 + 500);
        auto* g = current<scenes::Ninja>();
        if (!g || g->tiles.size() != 3) return false;
        // The two wrong pictures are cut, then thrown again: three in flight.
        std::vector<int> wrong;
        for (auto& [n, t] : g->tiles)
            if (!t->isAnswer) wrong.push_back(n);
        const double H = engine::display::contentHeight();
        for (int n : wrong) {
            // Well up on the screen, then the cut.
            c.runUntil([&] { return g->tiles.count(n) && g->tiles[n]->image->y < 0.6 * H; }, 3000);
            // The others out of the finger's way (below the screen: thrown up again).
            for (auto& [m, t] : g->tiles)
                if (m != n) t->image->y = H + g->assetSize;
            slice(c, *g, n);
        }
        if (g->halvesMade < 4 || !g->frame->canPlay) return false;
        for (int n : wrong)
            if (!g->tiles.count(n)) g->createTarget(n);
        c.frames(400);
        c.touch(0, 600, 400);
        return g->tiles.size() == 3;
    },
    [](Context& c, int f) {
        // The finger circles in the middle of the play area: sensor and trail every frame.
        const double a = f * 0.2;
        c.touch(1, 700 + 150 * std::cos(a), 380 + 120 * std::sin(a));
    },
    true, true, /*frames*/ 150);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.shapes", "the arrival's end: smoke, clouds in flight, the items popping",
    [](Context& c) {
        if (!c.startEntry("games.Tillow.shapes3", scenes::Shapes::kName)) return false;
        c.frames(4000 + 6000);
        return current<scenes::Shapes>() != nullptr;
    },
    nullptr, true, true, /*frames*/ 150);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.shadow", "the stage lit, the cards up and pulsing, the puppet walking",
    [](Context& c) {
        if (!c.startEntry("games.Tillow.shadow2", scenes::Shadow::kName)) return false;
        c.frames(4000 + 3000 + 1500 + 800);
        auto* g = current<scenes::Shadow>();
        return g && g->puppet;
    },
    nullptr, true, true, /*frames*/ 150);
