// The mazes and puzzles at their heaviest moments on their sample entries.
#include "app/core/ContentManager.h"
#include "engine/scene.h"
#include "scenes/games/maze.h"
#include "scenes/games/orderpuzzle.h"
#include "scenes/games/puzzle.h"
#include "scenes/games/puzzleanimation.h"
#include "scenes/games/swipemaze.h"
#include "scenes/games/wordpuzzle.h"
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

// The 16 pieces flying apart to the bands at the countdown's end.
KIDSAPP_BENCH_SCREEN(
    "scenes.games.puzzle", "16 pieces mid-scatter",
    [](Context& c) {
        if (!start(c, "games.Quendor.puzzle8", scenes::Puzzle::kName)) return false;
        c.frames(200 + 3000 + 150);
        return current<scenes::Puzzle>() != nullptr;
    },
    nullptr, true, true, /*frames*/ 60);

// A piece carried over the assembled board.
KIDSAPP_BENCH_SCREEN(
    "scenes.games.puzzle", "dragging a piece of 16",
    [](Context& c) {
        if (!start(c, "games.Quendor.puzzle8", scenes::Puzzle::kName)) return false;
        c.frames(200 + 4000 + 2500);
        auto* p = current<scenes::Puzzle>();
        if (!p || !p->frame->canPlay) return false;
        auto b = p->pieceArray.back()->group->contentBounds();
        c.touch(0, (b.xMin + b.xMax) / 2, std::max(60.0, (b.yMin + b.yMax) / 2));
        return true;
    },
    [](Context& c, int frame) {
        const int k = frame % 60;
        const double d = (k < 30 ? k : 60 - k) * 12.0;
        c.touch(1, 500 + d, 300 + d / 2);
    },
    true, true, /*frames*/ 120);

namespace {

// A strip dragged to and fro over the row, swapping as it goes.
void swingStrip(Context& c, int frame) {
    auto* p = dynamic_cast<scenes::StripPuzzle*>(engine::composer().current());
    if (!p || p->strips.empty()) return;
    const int k = frame % 60;
    const double d = (k < 30 ? k : 60 - k) * p->c * 2 / 30;
    c.touch(1, p->i2x(1) + d, p->cy - 100);
}

bool holdFirstStrip(Context& c, const std::string& fullid, const std::string& scene) {
    if (!start(c, fullid, scene)) return false;
    c.frames(4500);
    auto* p = dynamic_cast<scenes::StripPuzzle*>(engine::composer().current());
    if (!p || p->strips.empty() || !p->frame->canPlay) return false;
    c.touch(0, p->i2x(1), p->cy - 100);
    return true;
}

}  // namespace

KIDSAPP_BENCH_SCREEN(
    "scenes.games.orderpuzzle", "a strip dragged over the row",
    [](Context& c) {
        return holdFirstStrip(c, "games.Plinks.orderpuzzle2", scenes::OrderPuzzle::kName);
    },
    swingStrip, true, true, /*frames*/ 120);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.wordpuzzle", "a letter strip dragged over the row",
    [](Context& c) {
        return holdFirstStrip(c, "games.Plinks.wordpuzzle3", scenes::WordPuzzle::kName);
    },
    swingStrip, true, true, /*frames*/ 120);

// Swipes right and left in turn, the blocks gliding most of the time.
KIDSAPP_BENCH_SCREEN(
    "scenes.games.swipemaze", "blocks gliding back and forth",
    [](Context& c) {
        if (!start(c, "games.Plinks.swipemaze1", scenes::SwipeMaze::kName)) return false;
        c.frames(5300);
        return current<scenes::SwipeMaze>() != nullptr;
    },
    [](Context& c, int frame) {
        const int k = frame % 20;
        const double dir = (frame / 20) % 2 ? -1 : 1;
        if (k == 0) c.touch(0, 600, 400);
        if (k >= 1 && k <= 4) c.touch(1, 600 + dir * 40 * k, 400);
        if (k == 5) c.touch(2, 600 + dir * 160, 400);
    },
    true, true, /*frames*/ 120);

// The 16 pieces scattered and turned, the first of them flying home.
KIDSAPP_BENCH_SCREEN(
    "scenes.games.puzzleanimation", "pieces flying home",
    [](Context& c) {
        if (!start(c, "games.Plinks.puzzleanimation4", scenes::PuzzleAnimation::kName))
            return false;
        c.frames(200 + 3000 + 3000 + 400 + 1000);
        return current<scenes::PuzzleAnimation>() != nullptr;
    },
    nullptr, true, true, /*frames*/ 150);
