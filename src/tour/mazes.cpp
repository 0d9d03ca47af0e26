// Tour stops of the mazes and puzzles, each opened from its sample entry as a
// child would and pictured in play.
#include <algorithm>

#include "app/core/ContentManager.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/maze.h"
#include "scenes/games/orderpuzzle.h"
#include "scenes/games/puzzle.h"
#include "scenes/games/puzzleanimation.h"
#include "scenes/games/swipemaze.h"
#include "scenes/games/wordpuzzle.h"
#include "tour/tour.h"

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

KIDSAPP_TOUR_STOP("65-mazes.2-puzzle", [](app::TourContext& t) {
    if (!start(t, "games.Quendor.puzzle3", scenes::Puzzle::kName)) return;
    t.frames(2500);  // the pieces assembled over the board during the countdown
    t.shot("puzzle.png");
    t.frames(3000);  // scattered to the bands
    t.shot("puzzle_scattered.png");
    auto* p = current<scenes::Puzzle>();
    if (!p || p->pieceArray.empty()) return t.fail("the jigsaw has no pieces");
    // The top piece taken by its middle and dragged home.
    auto& piece = *p->pieceArray.back();
    const auto b = piece.outline->contentBounds();
    const double x = (b.xMin + b.xMax) / 2;
    const double y = std::max(60.0, (b.yMin + b.yMax) / 2);
    const double dx = p->centreX - piece.group->x;
    const double dy = p->centreY - piece.group->y;
    engine::runtime().input().touch(engine::TouchPhase::Began, 0, x, y);
    t.frames(40);
    for (int k = 1; k <= 10; ++k) {
        engine::runtime().input().touch(engine::TouchPhase::Moved, 0, x + dx * k / 10,
                                        y + dy * k / 10);
        t.frames(34);
    }
    engine::runtime().input().touch(engine::TouchPhase::Ended, 0, x + dx, y + dy);
    t.frames(300);
    t.shot("puzzle_placed.png");
});

namespace {

// A strip of the row carried one slot and a half to the right, finger down.
void carryStrip(app::TourContext& t, scenes::StripPuzzle& p) {
    auto& s = *p.pieceArray[0];
    const double x = s.group->x;
    const double y = s.group->y;
    engine::runtime().input().touch(engine::TouchPhase::Began, 0, x, y);
    t.frames(40);
    for (int k = 1; k <= 6; ++k) {
        engine::runtime().input().touch(engine::TouchPhase::Moved, 0, x + p.c * 1.5 * k / 6, y);
        t.frames(34);
    }
}

}  // namespace

KIDSAPP_TOUR_STOP("65-mazes.3-orderpuzzle", [](app::TourContext& t) {
    if (!start(t, "games.Plinks.orderpuzzle2", scenes::OrderPuzzle::kName)) return;
    t.frames(4500);
    auto* p = current<scenes::OrderPuzzle>();
    if (!p || p->strips.empty()) return t.fail("the strip puzzle has no strips");
    carryStrip(t, *p);
    t.shot("orderpuzzle.png");
    engine::runtime().input().touch(engine::TouchPhase::Ended, 0, 0, 0);
    t.frames(600);
});

KIDSAPP_TOUR_STOP("65-mazes.4-wordpuzzle", [](app::TourContext& t) {
    if (!start(t, "games.Plinks.wordpuzzle3", scenes::WordPuzzle::kName)) return;
    t.frames(4500);
    auto* p = current<scenes::WordPuzzle>();
    if (!p || p->strips.empty()) return t.fail("the word puzzle has no strips");
    carryStrip(t, *p);
    t.shot("wordpuzzle.png");
    engine::runtime().input().touch(engine::TouchPhase::Ended, 0, 0, 0);
    t.frames(600);
});

KIDSAPP_TOUR_STOP("65-mazes.5-swipemaze", [](app::TourContext& t) {
    if (!start(t, "games.Plinks.swipemaze1", scenes::SwipeMaze::kName)) return;
    t.frames(5300);
    t.shot("swipemaze.png");
    // A swipe up, pictured while the blocks glide.
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, 600, 500);
    t.frames(34);
    for (int k = 1; k <= 4; ++k) {
        in.touch(engine::TouchPhase::Moved, 0, 600, 500 - 40.0 * k);
        t.frames(34);
    }
    in.touch(engine::TouchPhase::Ended, 0, 600, 340);
    t.frames(100);
    t.shot("swipemaze_sliding.png");
    t.frames(600);
});

KIDSAPP_TOUR_STOP("65-mazes.6-puzzleanimation", [](app::TourContext& t) {
    if (!start(t, "games.Plinks.puzzleanimation4", scenes::PuzzleAnimation::kName)) return;
    t.frames(2500);
    t.shot("puzzleanimation.png");              // the pile during the countdown
    t.frames(200 + 1000 + 2500 + 3000 + 5000);  // scattered, the first flights home
    t.shot("puzzleanimation_flying.png");
    // Every piece home on its part of the picture, before the finish.
    auto* p = current<scenes::PuzzleAnimation>();
    if (!p) return t.fail("the animated jigsaw did not stay");
    if (!t.runUntil([p] { return p->flightsDone == p->nbPieces; }, 16 * 3400 + 2000))
        return t.fail("the animated jigsaw's pieces did not all come home");
    t.frames(100);
    t.shot("puzzleanimation_whole.png");
});
