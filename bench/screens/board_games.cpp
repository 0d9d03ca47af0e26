// The picture and board games on their sample entries: connect-the-dots and
// spot-the-difference after the countdown, the match-three board kept in a
// cascade, the hidden square while its squares fly in, the hidden object and
// the audio puzzle with a piece dragged.
#include <cmath>

#include "engine/scene.h"
#include "scenes/games/audiopuzzle.h"
#include "scenes/games/candycrush.h"
#include "scenes/games/connectdots.h"
#include "scenes/games/differences.h"
#include "scenes/games/hiddenobject.h"
#include "scenes/games/hiddensquare.h"
#include "screens.h"

namespace {

using benchscreens::Context;

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

}  // namespace

KIDSAPP_BENCH_SCREEN(
    "scenes.games.connectdots", "after the countdown, the first dot pulsing",
    [](Context& c) {
        if (!c.startEntry("games.Rix.connectdots4", scenes::ConnectDotsScene::kName)) return false;
        c.frames(4500);
        return true;
    },
    nullptr);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.differences", "after the countdown",
    [](Context& c) {
        if (!c.startEntry("games.Sindo.differences1", scenes::DifferencesScene::kName))
            return false;
        c.frames(4500);
        return true;
    },
    nullptr);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.candycrush", "a cascade after every swap",
    [](Context& c) {
        if (!c.startEntry("games.Morvale.candycrush1", scenes::CandyCrush::kName)) return false;
        c.frames(5200);
        auto* g = current<scenes::CandyCrush>();
        if (!g) return false;
        g->won = true;  // the points go on without ending the game
        return true;
    },
    [](Context&, int) {
        auto* g = current<scenes::CandyCrush>();
        if (!g || g->locked) return;
        auto s = g->searchForGoodAsset();
        if (!s.empty()) g->switchAsset(*s.front().a, *s.front().b);
    });

KIDSAPP_BENCH_SCREEN(
    "scenes.games.hiddenobject", "an object found, bursting and growing",
    [](Context& c) {
        if (!c.startEntry("games.Morvale.hiddenobject3", scenes::HiddenObject::kName)) return false;
        c.frames(4300);
        return current<scenes::HiddenObject>() && current<scenes::HiddenObject>()->answer;
    },
    [](Context& c, int f) {
        auto* g = current<scenes::HiddenObject>();
        if (!g || !g->answer || !g->answer->object || f % 40 != 0) return;
        auto b = g->answer->object->contentBounds();
        c.touch(0, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        c.touch(2, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    },
    true, true, 200);

// A new picture every 30 frames (the last one taken off at once): its twelve
// squares always flying in.
KIDSAPP_BENCH_SCREEN(
    "scenes.games.hiddensquare", "twelve squares flying in",
    [](Context& c) {
        if (!c.startEntry("games.Morvale.hiddensquare2", scenes::HiddenSquare::kName)) return false;
        c.frames(3000);
        return current<scenes::HiddenSquare>() != nullptr;
    },
    [](Context&, int f) {
        auto* g = current<scenes::HiddenSquare>();
        if (!g || f % 30 != 0) return;
        for (auto& s : g->bits) s->rect->removeSelf();
        g->bits.clear();
        if (g->model) g->model->removeSelf();
        g->model.reset();
        g->nextImage();
    },
    true, true, 150);

// The first piece dragged in circles over the picture and the tray: it grows
// and shrinks as it crosses the edge.
KIDSAPP_BENCH_SCREEN(
    "scenes.games.audiopuzzle", "a piece dragged across the picture's edge",
    [](Context& c) {
        if (!c.startEntry("games.Morvale.audiopuzzle4", scenes::AudioPuzzle::kName)) return false;
        c.frames(3300);
        auto* g = current<scenes::AudioPuzzle>();
        if (!g || g->pieces.empty() || !g->pieces.front()->active) return false;
        c.touch(0, g->pieces.front()->startx, g->pieces.front()->starty);
        return true;
    },
    [](Context& c, int f) {
        auto* g = current<scenes::AudioPuzzle>();
        if (!g) return;
        const double a = f * 0.05;
        c.touch(1, g->W + 150 * std::cos(a), 400 + 150 * std::sin(a));
    },
    true, true, 200);
