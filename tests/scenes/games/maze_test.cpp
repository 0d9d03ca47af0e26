// The maze on the sample product: the carving (a tree over the 49 cells), the
// leash and the clamp box, footprints laid and picked up, the win in the middle
// of a drag, the hand's demonstration and touches before the countdown ends.
#include "scenes/games/maze.h"

#include <queue>

#include "app/tools/tutoCursor.h"
#include "games_fixture.h"

namespace {

using engine::Point;
using engine::TouchPhase;
using engine::Value;
using scenes::Maze;

class MazeGame : public PhysicsGames {
  protected:
    Maze* openMaze() { return open<Maze>(Maze::kName, entry("games.Tillow.maze4")); }

    // Past the pop-in, the 1000 ms after show and the countdown.
    void toPlay(Maze& m) {
        h->advance(5300);
        ASSERT_TRUE(m.touchActivated);
    }

    static Point cellCentre(Maze& m, int cell) {
        return m.cellGroup->localToContent(m.cellX(cell), m.cellY(cell));
    }
    static Point playerAt(Maze& m) { return m.cellGroup->localToContent(m.player->x, m.player->y); }

    void touch(TouchPhase p, Point at) {
        engine::runtime().input().touch(p, 0, at.x, at.y);
        h->frames(1);
    }
    // Moves the finger in steps of at most 10 units.
    void slide(Point& finger, Point to) {
        const double d = std::hypot(to.x - finger.x, to.y - finger.y);
        const int n = std::max(1, int(std::ceil(d / 10)));
        const Point from = finger;
        for (int k = 1; k <= n; ++k) {
            finger = {from.x + (to.x - from.x) * k / n, from.y + (to.y - from.y) * k / n};
            touch(TouchPhase::Moved, finger);
        }
    }

    // Whether the hedge between two neighbouring cells is open.
    static bool joined(Maze& m, int a, int b) {
        if (a > b) std::swap(a, b);
        if (b == a + 1) return m.VWallTable[Maze::rightHedge(a)].opened;
        return m.HWallTable[Maze::belowHedge(a)].opened;
    }
    static std::vector<int> neighbours(int c) {
        std::vector<int> n;
        if (Maze::columnOf(c) > 0) n.push_back(c - 1);
        if (Maze::columnOf(c) < 6) n.push_back(c + 1);
        if (c > 7) n.push_back(c - 7);
        if (c <= 42) n.push_back(c + 7);
        return n;
    }
    // The one route from a to b over open hedges (empty when there is none).
    static std::vector<int> route(Maze& m, int a, int b) {
        std::map<int, int> from{{a, 0}};
        std::queue<int> q;
        q.push(a);
        while (!q.empty()) {
            int c = q.front();
            q.pop();
            for (int n : neighbours(c))
                if (!from.count(n) && joined(m, c, n)) {
                    from[n] = c;
                    q.push(n);
                }
        }
        if (!from.count(b)) return {};
        std::vector<int> r;
        for (int c = b; c; c = from[c]) r.insert(r.begin(), c);
        return r;
    }
    // A closed hedge round a cell reachable from cell 1 without passing cell 49:
    // {cell, neighbour behind the hedge}.
    static std::pair<int, int> closedSide(Maze& m) {
        for (int c = 1; c < 49; ++c)
            for (int n : neighbours(c))
                if (!joined(m, c, n) && !route(m, 1, c).empty()) {
                    auto r = route(m, 1, c);
                    if (std::find(r.begin(), r.end(), 49) == r.end()) return {c, n};
                }
        return {0, 0};
    }
    // Walks the avatar along a route (its first cell is the current one),
    // keeping the finger down; gives the finger's last place.
    Point walk(Maze& m, const std::vector<int>& r, Point finger) {
        for (size_t k = 1; k < r.size(); ++k) slide(finger, cellCentre(m, r[k]));
        return finger;
    }
};

TEST_F(MazeGame, EveryCarvingOpens48HedgesAndReachesAllCells) {
    auto* m = openMaze();
    ASSERT_NE(m, nullptr);
    for (int run = 0; run < 300; ++run) {
        if (run > 0) {  // carve again on a closed board
            for (auto& c : m->pathTable) c.isVisited = false;
            for (int k = 1; k <= Maze::nbHedges; ++k)
                m->VWallTable[k].opened = m->HWallTable[k].opened = false;
            m->openWalls();
        }
        ASSERT_EQ(m->openedCount(), 48) << run;
        std::set<int> reached;
        for (int c = 1; c <= 49; ++c)
            if (!route(*m, 1, c).empty()) reached.insert(c);
        ASSERT_EQ(reached.size(), 49u) << run;
        ASSERT_TRUE(joined(*m, 1, 2) || joined(*m, 1, 8)) << run;
    }
    // Opened hedges are drawn fully transparent, closed and border ones not.
    for (int k = 1; k <= Maze::nbHedges; ++k)
        for (auto* hd : {&m->VWallTable[k], &m->HWallTable[k]})
            if (hd->opened) {
                EXPECT_EQ(hd->picture->alpha, 0);
            }
    EXPECT_EQ(m->borderHedges.size(), 28u);
    for (auto& b : m->borderHedges) EXPECT_EQ(b->alpha, 1);
}

TEST_F(MazeGame, TheHandShowsTheOpenStepAndTouchesBeforeTheCountdownMoveNothing) {
    auto* m = openMaze();
    ASSERT_NE(m, nullptr);
    h->advance(1300);
    ASSERT_NE(m->player, nullptr);
    EXPECT_NE(app::tutoCursor::currentHand(), nullptr);
    // The hand takes the avatar one open cell right or down.
    const bool right = joined(*m, 1, 2);
    h->advance(1000 + 800);
    EXPECT_GT(right ? m->player->x : m->player->y, 10);
    // A touch during the countdown ends the demonstration and moves nothing.
    const Point c1 = cellCentre(*m, 1);
    touch(TouchPhase::Began, c1);
    Point finger = c1;
    slide(finger, {c1.x + 30, c1.y});
    touch(TouchPhase::Ended, {c1.x + 30, c1.y});
    EXPECT_FALSE(m->touchActivated);
    EXPECT_FALSE(m->drawing);
    h->advance(2500);
    EXPECT_TRUE(app::tutoCursor::hintEnded());
    EXPECT_DOUBLE_EQ(m->player->x, 0) << "put back on cell 1";
    EXPECT_DOUBLE_EQ(m->player->y, 0);
    EXPECT_EQ(m->currentPlayerCase, 1);
}

TEST_F(MazeGame, TheLeashAndTheClampBox) {
    auto* m = openMaze();
    ASSERT_NE(m, nullptr);
    toPlay(*m);
    auto [cell, behind] = closedSide(*m);
    ASSERT_NE(cell, 0);
    Point finger = cellCentre(*m, 1);
    touch(TouchPhase::Began, finger);
    ASSERT_TRUE(m->drawing);
    finger = walk(*m, route(*m, 1, cell), finger);
    ASSERT_EQ(m->currentPlayerCase, cell);
    // The finger at 50 units moves nothing; at 49.9 the avatar goes to it.
    const Point p = playerAt(*m);
    const double dx = behind == cell + 1 ? 1 : behind == cell - 1 ? -1 : 0;
    const double dy = behind == cell + 7 ? 1 : behind == cell - 7 ? -1 : 0;
    // Along the side away from the hedge, so that the clamp does not hide the move.
    const double ax = dy, ay = dx;
    const Point at50{p.x + ax * 50, p.y + ay * 50}, at499{p.x + ax * 49.9, p.y + ay * 49.9};
    touch(TouchPhase::Moved, at50);
    EXPECT_DOUBLE_EQ(playerAt(*m).x, p.x);
    EXPECT_DOUBLE_EQ(playerAt(*m).y, p.y);
    // Inside the cell: the avatar goes to the finger, within its clamp box.
    touch(TouchPhase::Moved, at499);
    Point want = m->cellGroup->contentToLocal(at499.x, at499.y);
    if (m->maxX) want.x = std::min(want.x, *m->maxX);
    if (m->minX) want.x = std::max(want.x, *m->minX);
    if (m->maxY) want.y = std::min(want.y, *m->maxY);
    if (m->minY) want.y = std::max(want.y, *m->minY);
    EXPECT_DOUBLE_EQ(m->player->x, want.x);
    EXPECT_DOUBLE_EQ(m->player->y, want.y);
    EXPECT_NE(playerAt(*m).x + playerAt(*m).y, p.x + p.y) << "it moved";
    // Pushing against the closed hedge: the avatar stops 36 from its centre line.
    finger = playerAt(*m);
    slide(finger, cellCentre(*m, cell));
    const Maze::Hedge& hd =
        dx != 0 ? m->VWallTable[dx > 0 ? Maze::rightHedge(cell) : Maze::leftHedge(cell)]
                : m->HWallTable[dy > 0 ? Maze::belowHedge(cell) : Maze::aboveHedge(cell)];
    ASSERT_FALSE(hd.opened);
    for (int k = 1; k <= 4; ++k) {
        finger = {finger.x + dx * 10, finger.y + dy * 10};
        touch(TouchPhase::Moved, finger);
    }
    const double gap = dx != 0 ? std::abs(m->player->x - hd.x) : std::abs(m->player->y - hd.y);
    EXPECT_NEAR(gap, 36, 1e-9);
    EXPECT_EQ(m->currentPlayerCase, cell);
    // Far beyond the leash the avatar no longer follows.
    const Point held = playerAt(*m);
    touch(TouchPhase::Moved, {finger.x + dx * 40 - dy * 30, finger.y + dy * 40 - dx * 30});
    EXPECT_DOUBLE_EQ(playerAt(*m).x, held.x);
    EXPECT_DOUBLE_EQ(playerAt(*m).y, held.y);
    touch(TouchPhase::Ended, finger);
    EXPECT_FALSE(m->drawing);
}

TEST_F(MazeGame, WalkingBackPicksUpEveryFootprint) {
    auto* m = openMaze();
    ASSERT_NE(m, nullptr);
    toPlay(*m);
    // A dead end of the maze away from the star.
    int far = 0;
    size_t longest = 0;
    for (int c = 2; c < 49; ++c) {
        auto r = route(*m, 1, c);
        if (std::find(r.begin(), r.end(), 49) == r.end() && r.size() > longest) {
            longest = r.size();
            far = c;
        }
    }
    ASSERT_GT(longest, 2u);
    auto there = route(*m, 1, far);
    Point finger = cellCentre(*m, 1);
    touch(TouchPhase::Began, finger);
    finger = walk(*m, there, finger);
    ASSERT_EQ(m->currentPlayerCase, far);
    EXPECT_EQ(m->footStepsTable.size(), there.size() - 1);
    EXPECT_EQ(m->takenRoad, there);
    // Each footprint points the way walked (clockwise degrees, drawn pointing up).
    for (size_t k = 0; k + 1 < there.size(); ++k) {
        const int d = there[k + 1] - there[k];
        const double want = d == 1 ? 90 : d == -1 ? -90 : d == 7 ? 180 : 0;
        EXPECT_EQ(m->footStepsTable[k]->rotation, want) << k;
    }
    // Back to cell 1, one footprint less per step.
    std::vector<int> back(there.rbegin(), there.rend());
    for (size_t k = 1; k < back.size(); ++k) {
        slide(finger, cellCentre(*m, back[k]));
        EXPECT_EQ(m->footStepsTable.size(), back.size() - 1 - k);
    }
    EXPECT_EQ(m->takenRoad, std::vector<int>{1});
    EXPECT_EQ(h->find("mazeFootstep"), nullptr);
    for (int c = 2; c <= 49; ++c) EXPECT_FALSE(m->pathTable[c].crossed) << c;
    touch(TouchPhase::Ended, finger);
}

TEST_F(MazeGame, TheStarsCellWinsOnceInTheMiddleOfADrag) {
    auto* m = openMaze();
    ASSERT_NE(m, nullptr);
    toPlay(*m);
    auto r = route(*m, 1, 49);
    ASSERT_FALSE(r.empty());
    Point finger = cellCentre(*m, 1);
    touch(TouchPhase::Began, finger);
    finger = walk(*m, r, finger);
    EXPECT_EQ(m->frame->endType, "win");
    EXPECT_FALSE(m->drawing);
    EXPECT_EQ(m->footStepsTable.size(), r.size() - 1) << "the last step's footprint is laid";
    // The finger goes on moving and lifts: nothing more happens.
    slide(finger, {finger.x - 20, finger.y});
    touch(TouchPhase::Ended, finger);
    EXPECT_EQ(m->footStepsTable.size(), r.size() - 1);
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
    EXPECT_TRUE(h->logged("[GRID] the star is reached"));
}

TEST_F(MazeGame, ADragStartedOutsideTheCurrentCellDoesNothingAndThePulseStaysSingle) {
    auto* m = openMaze();
    ASSERT_NE(m, nullptr);
    toPlay(*m);
    const Point away = cellCentre(*m, 25);
    for (int k = 0; k < 3; ++k) {
        touch(TouchPhase::Began, away);
        EXPECT_FALSE(m->drawing);
        touch(TouchPhase::Moved, {away.x + 5, away.y});
        touch(TouchPhase::Ended, {away.x + 5, away.y});
    }
    EXPECT_EQ(m->currentPlayerCase, 1);
    EXPECT_EQ(engine::runtime().tweens().cancel(m->player.get()), 1) << "one pulse";
    // A lift outside the board leaves the drag open; the next touch goes on with it.
    Point finger = cellCentre(*m, 1);
    touch(TouchPhase::Began, finger);
    ASSERT_TRUE(m->drawing);
    touch(TouchPhase::Ended, {5, 5});
    EXPECT_TRUE(m->drawing);
    // Leaving by the back button.
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "back");
}

TEST_F(MazeGame, LeavingBeforeTheAvatarComesStopsTheMaze) {
    auto* m = openMaze();
    ASSERT_NE(m, nullptr);
    h->advance(500);
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
    h->advance(6000);
    EXPECT_FALSE(engine::composer().isLoaded(Maze::kName));
    EXPECT_EQ(h->find("mazePlayer"), nullptr);
    EXPECT_EQ(app::tutoCursor::currentHand(), nullptr);
}

}  // namespace
