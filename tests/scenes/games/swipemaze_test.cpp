// The swipe maze on its fixed level: swipes right, left and up from the start,
// the straight-drag and release rules, a swipe that moves nothing, a touch
// during a glide, and leaving by the back button (play has no end).
#include "scenes/games/swipemaze.h"

#include "games_fixture.h"

namespace {

using engine::TouchPhase;
using scenes::SwipeMaze;

class SwipeMazeGame : public PhysicsGames {
  protected:
    SwipeMaze* openSwipe() {
        return open<SwipeMaze>(SwipeMaze::kName, entry("games.Plinks.swipemaze1"));
    }
    // Past the 1000 ms and the countdown.
    void toPlay(SwipeMaze& m) {
        h->advance(1000 + 4100);
        ASSERT_TRUE(m.frame->canPlay);
    }

    void touch(TouchPhase p, double x, double y) {
        engine::runtime().input().touch(p, 0, x, y);
        h->frames(1);
    }
    // A finger from (600, 400) by (dx, dy) in four moves; lifted when asked.
    void swipe(double dx, double dy, bool lift = true) {
        const double x = 600, y = 400;
        touch(TouchPhase::Began, x, y);
        for (int k = 1; k <= 4; ++k) touch(TouchPhase::Moved, x + dx * k / 4, y + dy * k / 4);
        if (lift) touch(TouchPhase::Ended, x + dx, y + dy);
    }

    // Where each block stands: {code, column, line}.
    static std::vector<std::array<int, 3>> blocks(SwipeMaze& m) {
        std::vector<std::array<int, 3>> out;
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 6; ++i)
                if (m.gameGrid[j][i].slideable) out.push_back({m.gameGrid[j][i].code, i, j});
        return out;
    }
    using B = std::vector<std::array<int, 3>>;
    static void expectShown(SwipeMaze& m) {
        for (auto [code, i, j] : blocks(m)) {
            auto at = m.ijtoxy(i, j);
            EXPECT_NEAR(m.gameGrid[j][i].obj->x, at.x, 1e-6);
            EXPECT_NEAR(m.gameGrid[j][i].obj->y, at.y, 1e-6);
        }
    }
};

TEST_F(SwipeMazeGame, SwipesRightLeftAndUpOnTheStartingLevel) {
    struct Case {
        const char* what;
        double dx, dy;
        B after;
        double ms;  // the longest glide
    };
    for (const Case& c : {Case{"right", 150, 0, {{2, 5, 3}, {3, 5, 4}, {2, 5, 6}}, 200},
                          Case{"left", -150, 0, {{2, 2, 3}, {3, 2, 4}, {2, 3, 6}}, 300},
                          Case{"up", 0, -150, {{2, 3, 1}, {2, 3, 2}, {3, 5, 3}}, 400}}) {
        SCOPED_TRACE(c.what);
        if (engine::composer().currentName() == SwipeMaze::kName) {
            engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
            h->frames(2);
        }
        auto* m = openSwipe();
        ASSERT_NE(m, nullptr);
        toPlay(*m);
        ASSERT_EQ(blocks(*m), (B{{2, 3, 3}, {3, 5, 4}, {2, 3, 6}}));
        h->clearLog();
        swipe(c.dx, c.dy, false);  // straight enough: slides before the finger is lifted
        EXPECT_EQ(blocks(*m), c.after);
        EXPECT_TRUE(h->logged(std::string("[SWIPEMAZE] slide ") + c.what));
        EXPECT_TRUE(m->transitionInProgress);
        touch(TouchPhase::Ended, 600 + c.dx, 400 + c.dy);
        h->advance(c.ms - 140);
        EXPECT_TRUE(m->transitionInProgress);
        h->advance(150);
        EXPECT_FALSE(m->transitionInProgress);
        expectShown(*m);
        EXPECT_EQ(m->frame->HUDScore->score, 0);
    }
}

TEST_F(SwipeMazeGame, ReleasesDecideByTheLeadOfOneAxis) {
    auto* m = openSwipe();
    ASSERT_NE(m, nullptr);
    toPlay(*m);
    const B start{{2, 3, 3}, {3, 5, 4}, {2, 3, 6}};
    // 80 right and 60 down: no slide while moving nor at the release.
    h->clearLog();
    swipe(80, 60);
    EXPECT_EQ(blocks(*m), start);
    EXPECT_FALSE(h->logged("[SWIPEMAZE] slide"));
    // 120 right with 40 of drift: nothing while it moves, right at the release.
    swipe(120, 40, false);
    EXPECT_EQ(blocks(*m), start);
    touch(TouchPhase::Ended, 720, 440);
    EXPECT_EQ(blocks(*m), (B{{2, 5, 3}, {3, 5, 4}, {2, 5, 6}}));
    h->advance(300);
    // A swipe that moves nothing: the next one is taken at once.
    swipe(150, 0);
    EXPECT_FALSE(m->transitionInProgress);
    swipe(0, 150, false);
    // Down from the right: column 5 holds the wall of line 5, so only line 3's red and
    // line 4's blue stand above it.
    EXPECT_EQ(blocks(*m), (B{{2, 5, 3}, {3, 5, 4}, {2, 5, 6}}));
    EXPECT_TRUE(h->logged("[SWIPEMAZE] slide down"));
    touch(TouchPhase::Ended, 600, 550);
}

TEST_F(SwipeMazeGame, ATouchDuringAGlideMakesNoSlideHoweverItGoesOn) {
    auto* m = openSwipe();
    ASSERT_NE(m, nullptr);
    toPlay(*m);
    swipe(0, -150);  // up: the blue block glides 100 ms, the lower red one 400 ms
    ASSERT_TRUE(m->transitionInProgress);
    const B after = blocks(*m);
    touch(TouchPhase::Began, 600, 400);
    h->advance(500);
    ASSERT_FALSE(m->transitionInProgress);
    for (int k = 1; k <= 4; ++k) touch(TouchPhase::Moved, 600 + 40 * k, 400);
    touch(TouchPhase::Ended, 760, 400);
    EXPECT_EQ(blocks(*m), after);
    // Play has no end: the back button leaves.
    EXPECT_TRUE(m->frame->endType.empty());
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "back");
}

}  // namespace
