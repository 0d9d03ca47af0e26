// Players of the puzzles and mazes: the jigsaw and its animated twin, the audio
// puzzle, the picture and word strips, the hedge maze and the swipe maze.
#include <map>
#include <queue>

#include "scenes/games/audiopuzzle.h"
#include "scenes/games/maze.h"
#include "scenes/games/orderpuzzle.h"
#include "scenes/games/puzzle.h"
#include "scenes/games/puzzleanimation.h"
#include "scenes/games/swipemaze.h"
#include "scenes/games/wordpuzzle.h"
#include "walker/players/moves.h"

namespace {

using namespace walker::moves;
using engine::Point;

// A point of the piece on top there, clear of the screen's top band where a
// drag would be clamped.
bool grip(const scenes::Puzzle::Piece& piece, Point& at) {
    auto b = piece.group->contentBounds();
    for (double fy : {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8})
        for (double fx = 0.1; fx < 0.95; fx += 0.1) {
            const Point q{b.xMin + (b.xMax - b.xMin) * fx, b.yMin + (b.yMax - b.yMin) * fy};
            if (q.y >= 50 && q.x >= 1 && onTop(*piece.group, q)) {
                at = q;
                return true;
            }
        }
    return false;
}

// Drags each loose piece that shows onto the picture's place, the uncovered ones first.
void playPuzzle(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* g = scene<scenes::Puzzle>();
    if (!g) return;
    p.app.advance(1000);  // the last pieces' flight to the bands
    int drags = 0;
    bool waited = false;
    for (int round = 0; round < 20 && !ended(p) && !g->finished; ++round) {
        bool moved = false;
        for (auto& piece : std::vector(g->pieceArray)) {
            Point at;
            if (piece->isPlaced || !grip(*piece, at)) continue;
            auto* parent = piece->group->parent();
            const Point now = parent->localToContent(piece->group->x, piece->group->y);
            const Point home = parent->localToContent(g->centreX, g->centreY);
            drag(p, at, {at.x + home.x - now.x, at.y + home.y - now.y}, 4);
            p.app.advance(300);
            ++drags;
            moved = true;
        }
        if (!moved) {
            // A piece just set in its place flashes over the others a moment.
            if (!waited) {
                waited = true;
                p.app.advance(1300);
                continue;
            }
            p.note("puzzle: a loose piece cannot be reached");
            return;
        }
        waited = false;
    }
    p.note("puzzle: " + std::to_string(drags) + " drags");
}
WALKER_PLAYER("scenes.games.puzzle", playPuzzle);

// A show that plays itself: the child watches it to the end, then leaves by
// the back button when there is one.
void playPuzzleanimation(walker::Play& p) {
    auto* g = scene<scenes::PuzzleAnimation>();
    if (!g) return;
    const bool whole = advanceUntil(
        p, [&] { return g->finished; }, 80000, 500);
    p.note(std::string("puzzleanimation: ") + (whole ? "the picture is whole" : "still flying"));
    // The whole picture stays a moment before the show ends.
    if (!advanceUntil(
            p, [] { return false; }, 8000, 250) &&
        ended(p))
        return;
    auto btn = p.app.find("backBtn");
    if (!btn || !shown(*btn)) {
        p.note("puzzleanimation: no end and no back button shows");
        return;
    }
    back(p);
}
WALKER_PLAYER("scenes.games.puzzleanimation", playPuzzleanimation);

// Drags the announced piece onto its marker, one after another.
void playAudiopuzzle(walker::Play& p) {
    auto* g = scene<scenes::AudioPuzzle>();
    if (!g) return;
    int placed = 0;
    for (int guard = 0; guard < 30 && !ended(p); ++guard) {
        std::shared_ptr<scenes::AudioPuzzle::Piece> cur;
        auto announced = [&] {
            for (auto& piece : g->pieces)
                if (piece->active) cur = piece;
            return cur != nullptr && g->frame->canPlay;
        };
        if (!advanceUntil(p, announced, 8000, 200)) break;
        Point at;
        if (!visiblePoint(*cur->piece, at)) {
            p.note("audiopuzzle: piece " + std::to_string(cur->id) + " (" + cur->name +
                   ") lies off screen");
            return;
        }
        drag(p, at, {at.x + cur->targetx - cur->piece->x, at.y + cur->targety - cur->piece->y}, 6);
        ++placed;
        advanceUntil(
            p, [&] { return !cur->active && cur->piece->alpha == 0; }, 4000, 200);
    }
    p.note("audiopuzzle: " + std::to_string(placed) + " pieces placed");
}
WALKER_PLAYER("scenes.games.audiopuzzle", playAudiopuzzle);

// Slides, slot by slot from the left, the strip that belongs there into it.
void playStrips(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* g = scene<scenes::StripPuzzle>();
    if (!g) return;
    int drags = 0;
    for (int k = 1; k <= g->n && !ended(p) && !g->solved; ++k) {
        auto there = g->pieceArray[size_t(k - 1)];
        if (there->target == k) continue;
        std::shared_ptr<scenes::StripPuzzle::Strip> mine;
        for (auto& s : g->strips)
            if (s->target == k) mine = s;
        Point at;
        if (!mine || !visiblePoint(*mine->group, at)) {
            p.note("strips: strip " + std::to_string(k) + " cannot be reached");
            return;
        }
        drag(p, at, {at.x + g->i2x(k) - mine->group->x, at.y}, 6);
        p.app.advance(500);
        ++drags;
    }
    p.note("strips: " + std::to_string(drags) + " drags");
}
WALKER_PLAYER("scenes.games.orderpuzzle", playStrips);
WALKER_PLAYER("scenes.games.wordpuzzle", playStrips);

// Walks the head along the open way from the first cell to the star, the finger kept down.
void playMaze(walker::Play& p) {
    using scenes::Maze;
    auto* m = scene<Maze>();
    if (!m || !advanceUntil(
                  p, [&] { return m->touchActivated; }, 10000, 250))
        return;
    auto open = [&](const Maze::Hedge& h) { return h.picture ? !shown(*h.picture) : h.opened; };
    auto joined = [&](int a, int b) {
        if (a > b) std::swap(a, b);
        return b == a + 1 ? open(m->VWallTable[Maze::rightHedge(a)])
                          : open(m->HWallTable[Maze::belowHedge(a)]);
    };
    std::map<int, int> from{{Maze::startingCell, 0}};
    std::queue<int> q;
    q.push(Maze::startingCell);
    while (!q.empty()) {
        const int c = q.front();
        q.pop();
        std::vector<int> next;
        if (Maze::columnOf(c) > 0) next.push_back(c - 1);
        if (Maze::columnOf(c) < Maze::nbcolumn - 1) next.push_back(c + 1);
        if (c > Maze::nbcolumn) next.push_back(c - Maze::nbcolumn);
        if (c <= Maze::nbCells - Maze::nbcolumn) next.push_back(c + Maze::nbcolumn);
        for (int n : next)
            if (!from.count(n) && joined(c, n)) {
                from[n] = c;
                q.push(n);
            }
    }
    if (!from.count(Maze::endingCell)) {
        p.note("maze: no open way to the star");
        return;
    }
    std::vector<Point> way;
    for (int c = Maze::endingCell; c; c = from[c])
        way.insert(way.begin(), m->cellGroup->localToContent(m->cellX(c), m->cellY(c)));
    trace(p, way);
    p.note("maze: " + std::to_string(way.size()) + " cells walked");
}
WALKER_PLAYER("scenes.games.maze", playMaze);

// No end: a few swipes over the board, then the back button.
void playSwipemaze(walker::Play& p) {
    auto* g = scene<scenes::SwipeMaze>();
    if (!g || !waitForPlay(p)) return;
    const Point c = centre(*g->frame->activityLayer);
    for (Point d : {Point{-200, 0}, Point{0, 200}, Point{200, 0}}) {
        drag(p, c, {c.x + d.x, c.y + d.y}, 5);
        p.app.advance(800);
    }
    back(p);
}
WALKER_PLAYER("scenes.games.swipemaze", playSwipemaze);

}  // namespace
