// The slicing game on the sample entry, with scripted draws: what meets what,
// the throws and the floor's relaunch, right and wrong slices, the pause after
// a right slice, a split whose picture went first, the win, the cut geometry
// and an entry without items.
#include "scenes/games/ninja.h"

#include <cmath>

#include "app/game/gameTools.h"
#include "games_fixture.h"

namespace {

using engine::Point;
using engine::TouchPhase;
using engine::Value;
using scenes::Ninja;
namespace physics = engine::physics;

class NinjaGame : public PhysicsGames {
  protected:
    void SetUp() override {
        PhysicsGames::SetUp();
        // Every draw gives its lowest value: r1 = r2 = 1, a turn of 1 degree.
        app::gameTools::setDraw([](long long) { return 1; });
    }
    void TearDown() override {
        app::gameTools::setDraw(nullptr);
        PhysicsGames::TearDown();
    }

    Ninja* openGame(const Value& e = entry("games.Sindo.ninja3")) {
        auto* g = open<Ninja>(Ninja::kName, e);
        if (g) h->advance(100 + 4000 + 50);  // the countdown's delay, the countdown: a question
        return g;
    }

    // The question's picture n is the answer (the others are not).
    static void makeAnswer(Ninja& g, int n) {
        for (size_t i = 1; i <= g.elementList.size(); ++i)
            g.elementList.at(i).set("isAnswer", int(i) == n);
    }

    // Waits until picture n is thrown and well up on the screen.
    bool waitFor(Ninja& g, int n) {
        if (!h->runUntil([&] { return g.tiles.count(n) > 0; }, 5000)) return false;
        h->advance(500);
        return g.tiles.count(n) > 0;
    }

    void touch(TouchPhase p, Point q) {
        engine::runtime().input().touch(p, 0, q.x, q.y);
        h->frames(1);
    }
    static Point at(const engine::DisplayObject& o) { return {o.x, o.y}; }

    // The finger comes down left of the flying picture, goes through its centre
    // and leaves it on the right, one step a frame: the cut is in, its split
    // waits its millisecond.
    Point swipe(Ninja& g, int n) {
        auto t = g.tiles[n];
        const double a = g.assetSize;
        Point p = at(*t->image);
        touch(TouchPhase::Began, {p.x - 0.8 * a, p.y});
        p = at(*t->image);
        touch(TouchPhase::Moved, {p.x, p.y + 3});
        p = at(*t->image);
        touch(TouchPhase::Moved, {p.x + 0.8 * a, p.y + 6});
        return {p.x + 0.8 * a, p.y + 6};
    }
    // A swipe and the split; `lift` ends the touch.
    bool slice(Ninja& g, int n, bool lift = true) {
        const Point end = swipe(g, n);
        h->frames(1);
        if (lift) touch(TouchPhase::Ended, end);
        h->frames(1);
        return g.tiles.count(n) == 0;
    }

    static physics::Body* body(const Ninja::Target& t) { return physics::bodyOf(t.image.get()); }
    // The objects of the activity layer of that name.
    static int count(const Ninja& g, const std::string& name) {
        int n = 0;
        for (auto& c : g.frame->activityLayer->children()) n += c->name == name;
        return n;
    }
};

TEST_F(NinjaGame, TheCutGeometry) {
    struct Case {
        const char* what;
        Point centre;
        double rotation;
        Point entry, exit;
        double offX, offY, angle1, pushX, pushY;
    };
    const Case cases[] = {
        {"across the middle", {0, 0}, 0, {-10, 0}, {10, 0}, 0, 0, 0, 0, 2000},
        {"right to left", {0, 0}, 0, {10, 0}, {-10, 0}, 0, 0, 180, 0, -2000},
        {"upwards: turned to point down", {0, 0}, 0, {0, 10}, {0, -10}, 0, 0, 90, -2000, 0},
        {"below the centre of a turned picture",
         {100, 100},
         90,
         {90, 110},
         {110, 110},
         10,
         0,
         -90,
         0,
         2000},
        {"a diagonal on a picture turned 30",
         {0, 0},
         30,
         {0, 0},
         {10, 10},
         5 * std::cos(M_PI / 6) + 5 * std::sin(M_PI / 6),
         -5 * std::sin(M_PI / 6) + 5 * std::cos(M_PI / 6),
         15,
         -2000 / std::sqrt(2.0),
         2000 / std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cut = Ninja::cutGeometry({c.centre.x, c.centre.y}, c.rotation, {c.entry.x, c.entry.y},
                                      {c.exit.x, c.exit.y});
        ASSERT_TRUE(cut.has_value());
        EXPECT_NEAR(cut->maskOffset.x, c.offX, 1e-9);
        EXPECT_NEAR(cut->maskOffset.y, c.offY, 1e-9);
        EXPECT_NEAR(cut->angle1, c.angle1, 1e-9);
        EXPECT_NEAR(cut->angle2, c.angle1 - 180, 1e-9);
        EXPECT_NEAR(cut->push.x, c.pushX, 1e-6);
        EXPECT_NEAR(cut->push.y, c.pushY, 1e-6);
    }
    // A picture passing through a finger held still: one point, no direction, no cut.
    EXPECT_FALSE(Ninja::cutGeometry({0, 0}, 40, {3, 4}, {3, 4}).has_value());
}

TEST_F(NinjaGame, ThrowsAlternateSidesWithTheStatedForces) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->elementList.size(), 3u);
    const double a = g->assetSize, W = engine::display::contentWidth();
    EXPECT_EQ(a, std::floor(W * 0.2));
    struct Case {
        int n;
        double x, vx, vy;  // vx, vy: the push of one step (r1 = r2 = 1)
    };
    for (const Case& c : {Case{1, app::leftWallWidth + a * 1.1, 121, -617},
                          Case{2, W - app::rightWallWidth - a * 1.1, -119, -505}}) {
        SCOPED_TRACE(c.n);
        ASSERT_TRUE(h->runUntil([&] { return g->tiles.count(c.n) > 0; }, 2000));
        auto t = g->tiles[c.n];
        EXPECT_NEAR(t->image->x, c.x, 5);  // a step on at most
        EXPECT_EQ(t->image->name, "object");
        h->frames(1);
        // Gravity adds 9.8 a step: one step or two since the throw.
        EXPECT_NEAR(body(*t)->linearVelocity().x, c.vx, 0.5);
        EXPECT_GE(body(*t)->linearVelocity().y, c.vy + 9.8 - 0.5);
        EXPECT_LE(body(*t)->linearVelocity().y, c.vy + 2 * 9.8 + 0.5);
        EXPECT_NEAR(body(*t)->angularVelocity(), 36, 0.5);
        EXPECT_TRUE(body(*t)->isBullet());
    }
}

TEST_F(NinjaGame, PicturesMeetWallsFloorAndFingerButNotEachOtherAndHalvesNothing) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    makeAnswer(*g, 3);
    ASSERT_TRUE(waitFor(*g, 2));
    auto p1 = g->tiles[1], p2 = g->tiles[2];
    const double W = engine::display::contentWidth(), a = g->assetSize;
    // Two pictures laid on one another stay so: they never push each other.
    for (auto& t : {p1, p2}) {
        t->image->x = W / 2;
        t->image->y = 300;
        body(*t)->setLinearVelocity(0, 0);
    }
    h->frames(5);
    EXPECT_NEAR(p1->image->x, p2->image->x, 0.01);
    EXPECT_NEAR(p1->image->y, p2->image->y, 0.01);
    // Flung at the left wall (the frame's 260 wide margin), it bounces off it.
    p1->image->x = app::leftWallWidth + a;
    body(*p1)->setLinearVelocity(-900, 0);
    h->advance(300);
    EXPECT_GE(p1->image->x, app::leftWallWidth + a * 0.5 - 2);
    EXPECT_GT(body(*p1)->linearVelocity().x, 0);
    // A wrong slice: its halves fall through the floor.
    ASSERT_TRUE(slice(*g, 2));
    EXPECT_EQ(count(*g, "half"), 2);
    for (auto& c : g->frame->activityLayer->children())
        if (c->name == "half") {
            c->x = W / 2;
            c->y = g->floor->y - 20;
            physics::bodyOf(c.get())->setLinearVelocity(0, 0);
        }
    h->advance(1200);
    for (auto& c : g->frame->activityLayer->children())
        if (c->name == "half") {
            EXPECT_GT(c->y, g->floor->y + 100);
        }
}

TEST_F(NinjaGame, AFallenPictureIsThrownBackTowardsTheMiddle) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(waitFor(*g, 2));
    const double W = engine::display::contentWidth();
    struct Case {
        int n;
        double x, push;  // the horizontal push of one relaunch (r1 = 1)
    };
    for (const Case& c : {Case{1, 0.75 * W, -119}, Case{2, 0.35 * W, 121}}) {
        SCOPED_TRACE(c.n);
        auto t = g->tiles[c.n];
        t->image->x = c.x;
        t->image->y = g->floor->y - g->assetSize * 0.5 - 20;
        body(*t)->setLinearVelocity(0, 300);
        body(*t)->setAngularVelocity(0);
        ASSERT_TRUE(h->runUntil([&] { return body(*t)->linearVelocity().y < -300; }, 1000));
        h->frames(3);  // off the floor again: the contact's end pushed it once more
        const double vx = body(*t)->linearVelocity().x;
        EXPECT_NEAR(vx, 2 * c.push, 1) << "pushed when the contact began and when it ended";
    }
    // Pictures on the left go up harder (617 to 672 against 505 to 560).
    auto left = g->tiles[2], right = g->tiles[1];
    EXPECT_LT(body(*left)->linearVelocity().y, body(*right)->linearVelocity().y - 150);
}

TEST_F(NinjaGame, ARightSliceStopsTheThrowsAndPausesTheFingerForTwoSeconds) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    makeAnswer(*g, 1);
    ASSERT_TRUE(waitFor(*g, 1));
    ASSERT_EQ(g->thrownCount, 1);
    auto right = g->tiles[1];
    const double rot = right->image->rotation;
    // The finger stays down after the cut.
    ASSERT_TRUE(slice(*g, 1, /*lift*/ false));
    EXPECT_EQ(g->frame->HUDScore->score, 1);
    EXPECT_FALSE(g->frame->canPlay);
    ASSERT_EQ(count(*g, "half"), 2);
    // The halves: the whole picture between them, the cut mask at the picture's scale.
    std::vector<engine::DisplayObjectRef> halves;
    for (auto& c : g->frame->activityLayer->children())
        if (c->name == "half") halves.push_back(c);
    ASSERT_NE(halves[0]->mask, nullptr);
    EXPECT_DOUBLE_EQ(halves[0]->mask->xScale, g->assetSize / 128);
    EXPECT_NEAR(halves[1]->mask->rotation, halves[0]->mask->rotation - 180, 1e-9);
    EXPECT_NEAR(halves[0]->rotation, rot, 20);
    h->advance(1500);
    EXPECT_EQ(g->thrownCount, 1) << "the rest of the question never comes";
    EXPECT_TRUE(g->tiles.empty());
    EXPECT_NEAR(halves[0]->alpha, 0, 1e-9);
    // The pause: the finger's end and a new touch are ignored, no trail, no sensor.
    ASSERT_EQ(g->trailLayer->numChildren(), 0u);
    touch(TouchPhase::Ended, {600, 400});
    ASSERT_NE(g->touchRect, nullptr);  // ignored: the sensor of the cut is still there
    const auto sensor = g->touchRect;
    touch(TouchPhase::Began, {500, 400});
    touch(TouchPhase::Moved, {560, 420});
    EXPECT_EQ(g->trailLayer->numChildren(), 0u);
    EXPECT_EQ(g->touchRect, sensor) << "no new sensor";
    EXPECT_EQ(count(*g, "touchrect"), 1);
    touch(TouchPhase::Ended, {560, 420});
    h->advance(450);  // the next question
    EXPECT_EQ(g->questionNumber, 3);
    EXPECT_EQ(g->touchRect, nullptr) << "no stale sensor";
    EXPECT_EQ(count(*g, "touchrect"), 0);
    EXPECT_EQ(count(*g, "half"), 0);
    // Once play is back, a fresh touch draws again.
    ASSERT_TRUE(waitFor(*g, 1));
    touch(TouchPhase::Moved, {600, 400});
    EXPECT_EQ(g->trailLayer->numChildren(), 0u);
    touch(TouchPhase::Began, {500, 400});
    touch(TouchPhase::Moved, {560, 420});
    EXPECT_EQ(g->trailLayer->numChildren(), 1u);
    touch(TouchPhase::Ended, {560, 420});
}

TEST_F(NinjaGame, AWrongSliceRemovesOnlyThatPicture) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    makeAnswer(*g, 3);
    ASSERT_TRUE(waitFor(*g, 1));
    ASSERT_TRUE(slice(*g, 1));
    EXPECT_EQ(g->frame->HUDScore->score, 0);
    EXPECT_TRUE(g->frame->canPlay);
    h->advance(3000);
    EXPECT_EQ(g->thrownCount, 3);
    EXPECT_EQ(g->tiles.count(1), 0u);
    EXPECT_EQ(g->tiles.size(), 2u);
    EXPECT_EQ(g->questionNumber, 2);
}

TEST_F(NinjaGame, ASplitWhosePictureWentFirstDoesNothing) {
    for (bool nextQuestion : {false, true}) {
        SCOPED_TRACE(nextQuestion ? "the next question came" : "the picture was removed");
        auto* g = openGame();
        ASSERT_NE(g, nullptr);
        makeAnswer(*g, 1);
        ASSERT_TRUE(waitFor(*g, 1));
        swipe(*g, 1);
        // The cut is in and its split waits its millisecond.
        ASSERT_EQ(g->tiles.count(1), 1u);
        if (nextQuestion)
            g->nextQuestion();
        else
            g->tiles[1]->image->removeSelf();
        h->advance(200);
        EXPECT_EQ(g->halvesMade, 0);
        EXPECT_EQ(g->frame->HUDScore->score, 0);
        startApp();
    }
}

TEST_F(NinjaGame, TheTenthRightSliceWinsTwoSecondsLater) {
    auto* g = openGame(withItems(entry("games.Sindo.ninja3"), 2));
    ASSERT_NE(g, nullptr);
    for (int q = 1; q <= Ninja::maxQuestions; ++q) {
        SCOPED_TRACE(q);
        ASSERT_EQ(g->questionNumber, q + 1);
        EXPECT_EQ(g->elementList.size(), 2u) << "two items: two pictures a question";
        makeAnswer(*g, 1);
        ASSERT_TRUE(waitFor(*g, 1));
        ASSERT_TRUE(slice(*g, 1));
        if (q < Ninja::maxQuestions) h->advance(2000);
    }
    EXPECT_EQ(g->frame->HUDScore->score, 10);
    h->advance(1900);
    EXPECT_TRUE(g->frame->endType.empty());
    h->advance(200);
    EXPECT_EQ(g->frame->endType, "win");
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(NinjaGame, AnEntryWithoutItemsAsksNothingAndTheBackButtonLeaves) {
    Value e = entry("games.Sindo.ninja3");
    e.set("items", Value(engine::Table::make()));
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    h->advance(5000);
    EXPECT_TRUE(h->logged("[NINJA] no item to ask"));
    EXPECT_TRUE(g->tiles.empty());
    EXPECT_EQ(g->thrownCount, 0);
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "back");
}

TEST_F(NinjaGame, NothingRunsAfterLeavingMidQuestion) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(waitFor(*g, 1));
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    h->advance(3000);
    EXPECT_FALSE(engine::composer().isLoaded(Ninja::kName));
    EXPECT_FALSE(engine::physics::isStarted());
}

}  // namespace
