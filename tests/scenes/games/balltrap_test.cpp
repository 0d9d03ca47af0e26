// The ball trap on the sample entry: what takes the ball, the throw and its
// preview, baskets counted once, the win, the eleven-ball limit, and no ball
// during the countdown, after the win or after leaving.
#include "scenes/games/balltrap.h"

#include "games_fixture.h"

namespace {

using engine::Point;
using engine::TouchPhase;
using scenes::BallTrap;

class BallTrapGame : public PhysicsGames {
  protected:
    BallTrap* openGame() {
        auto* g = open<BallTrap>(BallTrap::kName, entry("games.Sindo.balltrap2"));
        if (g) h->advance(4100);  // the countdown, then the first ball
        return g;
    }
    static Point at(const BallTrap::Ball& b) { return {b.image->x, b.image->y}; }
    static engine::physics::Body* body(const BallTrap::Ball& b) {
        return engine::physics::bodyOf(b.image.get());
    }
    void touch(TouchPhase p, Point q) {
        engine::runtime().input().touch(p, 0, q.x, q.y);
        h->frames(1);
    }
    // Pulls the waiting ball by (dx, dy) and lets go there.
    void pull(BallTrap& g, double dx, double dy) {
        const Point p = at(*g.balls.back());
        touch(TouchPhase::Began, p);
        touch(TouchPhase::Moved, {p.x + dx, p.y + dy});
        touch(TouchPhase::Ended, {p.x + dx, p.y + dy});
    }
    // Puts a thrown ball at a point with a velocity (as if it came from there).
    static void place(BallTrap::Ball& b, Point p, Point v) {
        b.image->x = p.x;
        b.image->y = p.y;
        body(b)->setLinearVelocity(v.x, v.y);
    }
    static Point mouth(const BallTrap& g) { return {g.detector->x, g.detector->y}; }
    // Drops a thrown ball through the mouth from above, then puts it aside.
    void dropThrough(BallTrap& g, BallTrap::Ball& b) {
        place(b, {mouth(g).x, mouth(g).y - 80}, {0, 0});
        h->advance(700);
        EXPECT_GT(b.image->y, mouth(g).y + 60) << "it went through";
        park(b);
    }
    void park(BallTrap::Ball& b) {
        place(b, {500 + 70 * double(parked++ % 6), 300}, {0, 0});
        h->advance(300);
    }
    int parked = 0;
    int visibleDots(const BallTrap& g) {
        int n = 0;
        for (auto& d : g.dots) n += d->isVisible;
        return n;
    }
};

TEST_F(BallTrapGame, ATouchOutsideTheBallsSquareNeitherPreviewsNorThrows) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->balls.size(), 1u);
    const Point p = at(*g->balls.back());
    // Just outside the square, then over the ball and away.
    touch(TouchPhase::Began, {p.x + 32, p.y});
    touch(TouchPhase::Moved, p);
    touch(TouchPhase::Moved, {p.x - 100, p.y + 80});
    EXPECT_EQ(visibleDots(*g), 0);
    touch(TouchPhase::Ended, {p.x - 100, p.y + 80});
    h->advance(1500);
    EXPECT_EQ(body(*g->balls.back())->type(), engine::physics::BodyType::Kinematic);
    EXPECT_EQ(g->balls.size(), 1u);
    EXPECT_EQ(at(*g->balls.back()).x, p.x);
    // On the square's corner it takes the ball.
    touch(TouchPhase::Began, {p.x + 30, p.y - 30});
    touch(TouchPhase::Moved, {p.x - 50, p.y});
    EXPECT_EQ(visibleDots(*g), BallTrap::nbPredictionPoints);
    touch(TouchPhase::Ended, {p.x - 50, p.y});
    EXPECT_EQ(visibleDots(*g), 0);
    EXPECT_EQ(body(*g->balls.front())->type(), engine::physics::BodyType::Dynamic);
}

TEST_F(BallTrapGame, TheThrowGoesAgainstThePullAtTwoAndAHalfAUnit) {
    struct Case {
        double dx, dy;
    };
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    for (const Case& c : {Case{-100, 80}, Case{40, -20}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        auto ball = g->balls.back();
        const Point p = at(*ball);
        touch(TouchPhase::Began, p);
        touch(TouchPhase::Moved, {p.x + c.dx, p.y + c.dy});
        engine::runtime().input().touch(TouchPhase::Ended, 0, p.x + c.dx, p.y + c.dy);
        // Before any step: the launch velocity itself.
        const Point v = body(*ball)->linearVelocity();
        EXPECT_NEAR(v.x, -2.5 * c.dx, 0.01);
        EXPECT_NEAR(v.y, -2.5 * c.dy, 0.01);
        h->advance(1100);  // the next ball
        if (c.dx == 0 && c.dy == 0) {
            EXPECT_GT(ball->image->y, p.y + 100) << "it drops";
        }
        ASSERT_EQ(g->balls.back() == ball, false) << "no next ball";
    }
}

TEST_F(BallTrapGame, ThePreviewDotsLieOnTheThrownBallsPath) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    auto ball = g->balls.back();
    const Point p = at(*ball), finger{p.x - 120, p.y + 160};
    touch(TouchPhase::Began, p);
    touch(TouchPhase::Moved, {p.x - 60, p.y + 60});
    touch(TouchPhase::Moved, finger);
    std::vector<Point> dots;
    for (auto& d : g->dots) dots.push_back({d->x, d->y});
    ASSERT_EQ(dots.size(), 15u);
    engine::runtime().input().touch(TouchPhase::Ended, 0, finger.x, finger.y);
    for (int step = 1; step <= 45; ++step) {
        h->frames(1);
        if (step % 3) continue;
        const Point dot = dots[size_t(step / 3 - 1)], now = at(*ball);
        EXPECT_NEAR(now.x, dot.x, 3) << "dot " << step / 3;
        EXPECT_NEAR(now.y, dot.y, 3) << "dot " << step / 3;
    }
}

TEST_F(BallTrapGame, EachBallCountsOnceAndNothingCountsAfterTheFifthBasket) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    // Six balls dropped where they stand, a seventh waiting.
    for (int i = 0; i < 6; ++i) {
        pull(*g, 0, 0);
        h->advance(1100);
    }
    ASSERT_EQ(g->balls.size(), 7u);
    auto balls = g->balls;

    dropThrough(*g, *balls[0]);
    EXPECT_EQ(g->basketCount, 1);
    EXPECT_TRUE(balls[0]->isCounted);
    dropThrough(*g, *balls[0]);  // the same ball again
    EXPECT_EQ(g->basketCount, 1);
    // Nothing else passes through the mouth: the ball does not bounce off it.
    // From below, once.
    // From below: up through the mouth, then down through it again.
    place(*balls[1], {mouth(*g).x, mouth(*g).y + 150}, {0, -750});
    h->advance(1000);
    EXPECT_LT(balls[1]->image->y, mouth(*g).y - 100) << "it went up through";
    h->advance(1600);
    EXPECT_GT(balls[1]->image->y, mouth(*g).y + 100) << "and came down through";
    park(*balls[1]);
    EXPECT_EQ(g->basketCount, 2);
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "2 / 5");
    for (int i = 2; i < 4; ++i) dropThrough(*g, *balls[size_t(i)]);
    EXPECT_EQ(g->basketCount, 4);
    // The fifth and, right behind it, a sixth ball.
    place(*balls[4], {mouth(*g).x, mouth(*g).y - 80}, {0, 0});
    place(*balls[5], {mouth(*g).x, mouth(*g).y - 200}, {0, 0});
    h->advance(900);
    ASSERT_EQ(engine::composer().currentName(), BallTrap::kName);
    EXPECT_GT(balls[5]->image->y, mouth(*g).y + 40) << "the sixth went through";
    EXPECT_EQ(g->basketCount, 5);
    EXPECT_TRUE(balls[4]->isCounted);
    EXPECT_FALSE(balls[5]->isCounted);
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "5 / 5");
    EXPECT_EQ(g->frame->endType, "win");
    // No ball after the win, and the waiting one cannot be thrown.
    pull(*g, -100, 80);
    ASSERT_NE(body(*g->balls.back()), nullptr);
    EXPECT_EQ(body(*g->balls.back())->type(), engine::physics::BodyType::Kinematic);
    h->advance(1100);
    ASSERT_EQ(engine::composer().currentName(), BallTrap::kName);
    EXPECT_EQ(g->balls.size(), 7u);
}

TEST_F(BallTrapGame, AtMostElevenBallsTheOldestGoingFirst) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    auto first = g->balls.front();
    for (int i = 0; i < 10; ++i) {
        pull(*g, 40, -10 * (i % 3));
        h->advance(1100);
    }
    ASSERT_EQ(g->balls.size(), 11u);
    EXPECT_TRUE(first->image->isOnStage());
    pull(*g, 40, 0);
    h->advance(1100);
    EXPECT_EQ(g->balls.size(), 11u);
    EXPECT_FALSE(first->image->isOnStage());
    EXPECT_EQ(engine::physics::bodyOf(first->image.get()), nullptr);
    EXPECT_NE(g->balls.front(), first);
}

TEST_F(BallTrapGame, NoBallDuringTheCountdownNorAfterLeaving) {
    auto* g = open<BallTrap>(BallTrap::kName, entry("games.Sindo.balltrap2"));
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(engine::physics::gravity().y, 20);
    h->advance(3900);
    EXPECT_TRUE(g->balls.empty());
    EXPECT_FALSE(h->find("ball"));
    h->advance(200);
    ASSERT_EQ(g->balls.size(), 1u);
    // Thrown, then left before the next ball would come.
    pull(*g, -60, 40);
    ASSERT_TRUE(h->tapNamed("backBtn"));
    h->advance(900);
    EXPECT_NE(engine::composer().currentName(), BallTrap::kName);
    EXPECT_FALSE(engine::physics::isStarted()) << "the world stops at hide";
    h->advance(3000);
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_FALSE(h->find("ball"));
    EXPECT_FALSE(engine::composer().isLoaded(BallTrap::kName));
}

}  // namespace
