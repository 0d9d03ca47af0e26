// The fishing scene on the sample entries: the lanes' colours, the waves
// swimming from the start, fish leaving for good, the rope and the hook's swing,
// the one catch, leaving mid-catch, and the entries that open it.
#include "scenes/games/cubes.h"

#include <map>
#include <set>

#include "app/core/ContentManager.h"
#include "games_fixture.h"

namespace {

using engine::Point;
using engine::TouchPhase;
using scenes::Cubes;

// Fixture for the fishing tests: opens the scene and plays it with a finger, one frame per touch
// event. The scene makes its hook only when play begins, so the helpers that drag or catch need
// the clock advanced past the countdown first; the tests use 4100 ms.
class FishingGame : public PhysicsGames {
  protected:
    Cubes* openFishing() { return open<Cubes>(Cubes::kName, entry("games.Tavi.fishing3")); }
    // Sends the event for touch 0, then runs one frame so the scene acts on it before the next
    // one. The focusOf(0) checks below ask about this same touch.
    void touch(TouchPhase p, Point q) {
        engine::runtime().input().touch(p, 0, q.x, q.y);
        h->frames(1);
    }
    static Point at(const engine::DisplayObject& o) { return {o.x, o.y}; }
    // Presses the hook and moves the finger to `to` in steps, one a frame; stops
    // early when until() holds. The finger stays down.
    void dragHook(Cubes& g, Point to, int steps, const std::function<bool()>& until = nullptr) {
        // Taken once, before the press: the hook moves during the drag, so reading it again at
        // each step would bend the path. From x 400 to 650 in 20 steps, the finger moves 12.5 a
        // frame.
        const Point from = at(*g.hook->body);
        touch(TouchPhase::Began, from);
        for (int i = 1; i <= steps; ++i) {
            touch(TouchPhase::Moved,
                  {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
            if (until && until()) return;
        }
    }
    // A fish of the first lane still swimming towards the screen's middle.
    static std::shared_ptr<Cubes::Fish> comingFish(Cubes& g) {
        // A positive xScale marks a fish swimming from the left. It must still be over 200 short
        // of the middle, which leaves time to bring the hook there: on a screen 1024 wide, x below
        // 312 from the left or above 712 from the right.
        const double W = engine::display::contentWidth();
        for (auto& f : g.fish) {
            const bool fromLeft = f->image->xScale > 0;
            if (f->traveling && (fromLeft ? f->image->x < W / 2 - 200 : f->image->x > W / 2 + 200))
                return f;
        }
        return nullptr;
    }
    // Catches a fish: waits for one coming along a lane and puts the hook in its way.
    std::shared_ptr<Cubes::Fish> catchOne(Cubes& g) {
        // Returns null after 20 failed tries. On a catch during the drag or the wait it returns
        // with the finger still down, so the caller has to send Ended. The fish returned is the
        // one on the hook, which need not be the one aimed at.
        for (int tries = 0; tries < 20; ++tries) {
            auto f = comingFish(g);
            if (!f) {
                h->advance(500);
                continue;
            }
            dragHook(g, {engine::display::contentWidth() / 2.0, f->image->y}, 60,
                     [&] { return g.hook->isFull; });
            if (g.hook->isFull) return g.hook->caught;
            // Held in its lane until a fish comes by.
            for (int i = 0; i < 600 && !g.hook->isFull; ++i) h->frames(1);
            // Lifting the finger runs a frame too, and that frame can still make the catch, hence
            // the second look at isFull.
            touch(TouchPhase::Ended, at(*g.hook->body));
            if (g.hook->isFull) return g.hook->caught;
        }
        return nullptr;
    }
};

TEST_F(FishingGame, EachLaneFavoursItsColours) {
    auto* g = openFishing();
    ASSERT_NE(g, nullptr);
    // Seeded after opening, so the waves below draw the same fish on each run, whatever the
    // opening drew. The first wave is already in g->fish and stays out of the tally.
    engine::runtime().seed(28);
    std::map<int, std::map<std::string, int>> seen;
    std::map<int, int> total;
    const size_t before = g->fish.size();
    const int waves = 300;
    for (int w = 0; w < waves; ++w) {
        const size_t from = g->fish.size();
        // Called directly with no frame run in between, so no fish can leave and the counts stay
        // exact.
        g->createFish();
        ASSERT_EQ(g->fish.size(), from + 5);
        // A start point is a lane and a side, so a lane may appear twice in a wave if its two fish
        // come from opposite sides.
        std::set<std::pair<int, bool>> points;
        for (size_t i = from; i < g->fish.size(); ++i) {
            auto& f = *g->fish[i];
            points.insert({f.lane, f.image->xScale > 0});
            ++seen[f.lane][f.colorName];
            ++total[f.lane];
            EXPECT_GE(f.width, 50);
            EXPECT_LE(f.width, 90);
        }
        EXPECT_EQ(points.size(), 5u) << "a wave takes five different start points";
    }
    EXPECT_EQ(g->fish.size(), before + 5 * waves);
    // 300 waves of five make 1500 fish, 300 a lane on average. A share of 0.50 then has a standard
    // deviation near 0.03, which the margin of 0.07 allows for.
    auto share = [&](int lane, const char* colour) {
        return double(seen[lane][colour]) / total[lane];
    };
    // Lane 1's main and rare colours are both red.
    EXPECT_NEAR(share(1, "RED"), 0.71, 0.07);
    // The other lanes' 0.50 and 0.21 add up to 0.71 here, leaving 0.29 for the second colour.
    EXPECT_NEAR(share(1, "BLUE"), 0.29, 0.07);
    struct Lane {
        int lane;
        const char *main, *second, *rare;
    };
    for (const Lane& l :
         {Lane{2, "BLUE", "RED", "GREEN"}, Lane{3, "GREEN", "BLUE", "YELLOW"},
          Lane{4, "YELLOW", "PURPLE", "BLUE"}, Lane{5, "PURPLE", "YELLOW", "GREEN"}}) {
        SCOPED_TRACE(l.lane);
        EXPECT_NEAR(share(l.lane, l.main), 0.50, 0.07);
        EXPECT_NEAR(share(l.lane, l.second), 0.29, 0.07);
        EXPECT_NEAR(share(l.lane, l.rare), 0.21, 0.07);
        // Asking for a share adds a missing colour to the map with a count of 0, so the three
        // lookups alone give three keys; a size of 3 shows that no fourth colour was drawn.
        EXPECT_EQ(seen[l.lane].size(), 3u);
    }
}

TEST_F(FishingGame, TheFirstWaveSwimsDuringTheCountdownAndAMissedFishLeavesForGood) {
    auto* g = openFishing();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->fish.size(), 5u);
    EXPECT_FALSE(g->hook);
    EXPECT_FALSE(g->frame->HUDScore) << "no score";
    // This shared pointer keeps the fish readable after the scene has dropped it from its list.
    auto first = g->fish.front();
    const bool fromLeft = first->image->xScale > 0;
    const double x0 = first->image->x;
    EXPECT_NEAR(x0, fromLeft ? -90 : engine::display::contentWidth() + 90, 5);
    h->advance(2000);
    EXPECT_FALSE(g->frame->canPlay) << "still counting down";
    EXPECT_NE(first->image->x, x0);
    EXPECT_TRUE(first->traveling);
    // A wave every 3000 ms.
    h->advance(1100);
    EXPECT_EQ(g->waves, 2);
    EXPECT_FALSE(g->hook);
    // 4100 ms in all: the hook was still absent at 3100, so play begins between the two.
    h->advance(1000);
    EXPECT_TRUE(g->hook) << "made when play begins";

    // Holds the last x read before the fish left the stage. That reading is a frame old by then,
    // so the checks below ask for only 80 past the far edge.
    double last = first->image->x;
    for (int i = 0; i < 20 * 30 && first->image->isOnStage(); ++i) {
        last = first->image->x;
        h->frames(1);
    }
    EXPECT_FALSE(first->image->isOnStage());
    EXPECT_FALSE(first->traveling);
    EXPECT_EQ(std::count(g->fish.begin(), g->fish.end(), first), 0);
    EXPECT_EQ(engine::physics::bodyOf(first->image.get()), nullptr);
    if (fromLeft)
        EXPECT_GT(last, engine::display::contentWidth() + 80);
    else
        EXPECT_LT(last, -80);
    // Nothing ends the scene.
    h->advance(20000);
    EXPECT_EQ(engine::composer().currentName(), Cubes::kName);
    EXPECT_TRUE(g->frame->endType.empty());
}

TEST_F(FishingGame, TheRopeGrowsDuringADragAndTheHookSwingsBackAfterAZeroGravityScene) {
    // Leaves a world without gravity behind, so the swing checked below needs the fishing scene to
    // set its own.
    testsupport::TestGame::hostHook() = [](testsupport::TestGame& t) { t.usePhysics(0, 0); };
    ASSERT_NE(openGame(entry()), nullptr);
    // The hook is reached without an instance and would act on later test games too, so it is
    // cleared once its scene is open.
    testsupport::TestGame::hostHook() = nullptr;
    auto* g = openFishing();
    ASSERT_NE(g, nullptr);
    h->advance(4100);
    ASSERT_TRUE(g->hook);
    const Point anchor = at(*g->hook->anchor);
    EXPECT_NEAR(g->hook->body->y, anchor.y + 70, 1);
    EXPECT_FLOAT_EQ(g->hook->rope->maxLength(), 70);

    // Out to the right, level with the anchor.
    dragHook(*g, {anchor.x + 250, anchor.y}, 20);
    EXPECT_TRUE(g->hook->isTouched);
    // The resting length of 70 could not reach a finger 250 away, so the rope has to lengthen with
    // the drag.
    EXPECT_GT(g->hook->rope->maxLength(), 200);
    EXPECT_EQ(engine::runtime().input().focusOf(0), g->hook->body.get());
    // Gives the body time to catch up with the finger.
    h->frames(10);
    EXPECT_NEAR(g->hook->body->x, anchor.x + 250, 25);
    touch(TouchPhase::Ended, {anchor.x + 250, anchor.y});
    EXPECT_FLOAT_EQ(g->hook->rope->maxLength(), 70);
    EXPECT_FALSE(g->hook->isTouched);
    EXPECT_EQ(engine::runtime().input().focusOf(0), nullptr);
    // y grows downwards, so the lowest point is the largest y.
    double lowest = -1e9;
    for (int i = 0; i < 90; ++i) {
        h->frames(1);
        lowest = std::max(lowest, g->hook->body->y);
        // Checked from the first frame on: the shortened rope must pull the hook in at once from
        // 250 away, with 20 of slack over its 70.
        EXPECT_LT(std::hypot(g->hook->body->x - anchor.x, g->hook->body->y - anchor.y), 90);
    }
    EXPECT_GT(lowest, anchor.y + 60) << "it swings down under its anchor";
    // The line follows the hook.
    EXPECT_NEAR(g->hook->line->height(),
                std::hypot(g->hook->body->x - anchor.x, g->hook->body->y - anchor.y), 0.5);
}

TEST_F(FishingGame, OnlyTheFirstFishIsCaughtAndThenTheHookIgnoresTouches) {
    auto* g = openFishing();
    ASSERT_NE(g, nullptr);
    h->advance(4100);
    auto caught = catchOne(*g);
    ASSERT_TRUE(caught);
    EXPECT_TRUE(caught->hasBeenCaught);
    EXPECT_FALSE(caught->traveling);
    // The finger is still down here, so it is the catch itself that ends the drag and gives up the
    // focus.
    EXPECT_FALSE(g->hook->isTouched);
    EXPECT_EQ(engine::runtime().input().focusOf(0), nullptr);
    EXPECT_FLOAT_EQ(g->hook->rope->maxLength(), 70);
    const double x = caught->image->x;
    h->frames(1);
    auto* fishBody = engine::physics::bodyOf(caught->image.get());
    ASSERT_NE(fishBody, nullptr);
    EXPECT_EQ(fishBody->type(), engine::physics::BodyType::Kinematic) << "not before 50 ms";
    EXPECT_EQ(caught->image->x, x) << "its swim has stopped";
    // Takes the clock past the 50 ms after which the fish's body turns dynamic and is tied to the
    // hook.
    h->advance(60);
    EXPECT_EQ(fishBody->type(), engine::physics::BodyType::Dynamic);
    ASSERT_TRUE(g->hook->catchRope);
    EXPECT_FLOAT_EQ(g->hook->catchRope->maxLength(), 10);
    // Lifts the finger that catchOne left down.
    touch(TouchPhase::Ended, at(*g->hook->body));

    // The hook hangs under its anchor with the fish under it, and takes no touch.
    h->advance(3000);
    const Point hookAt = at(*g->hook->body);
    EXPECT_LT(std::hypot(caught->image->x - hookAt.x, caught->image->y - hookAt.y), 60);
    touch(TouchPhase::Began, hookAt);
    touch(TouchPhase::Moved, {hookAt.x + 200, hookAt.y + 100});
    EXPECT_FALSE(g->hook->isTouched);
    EXPECT_NE(engine::runtime().input().focusOf(0), g->hook->body.get());
    touch(TouchPhase::Ended, {hookAt.x + 200, hookAt.y + 100});
    // Another fish put on the hook is not caught.
    auto other = comingFish(*g);
    ASSERT_TRUE(other);
    // comingFish skips the caught fish, which no longer travels, so this is a second one. It is
    // laid right on the hook and given three frames in which a contact could register.
    other->image->x = g->hook->body->x;
    other->image->y = g->hook->body->y;
    h->frames(3);
    EXPECT_FALSE(other->hasBeenCaught);
    EXPECT_EQ(g->hook->caught, caught);
    int caughtCount = 0;
    for (auto& f : g->fish) caughtCount += f->hasBeenCaught;
    EXPECT_EQ(caughtCount, 1);
}

TEST_F(FishingGame, LeavingMidCatchLeavesNothingActing) {
    auto* g = openFishing();
    ASSERT_NE(g, nullptr);
    h->advance(4100);
    std::shared_ptr<Cubes::Fish> caught;
    for (int tries = 0; tries < 20 && !caught; ++tries) {
        auto f = comingFish(*g);
        if (!f) {
            h->advance(500);
            continue;
        }
        dragHook(*g, {engine::display::contentWidth() / 2.0, f->image->y}, 60,
                 [&] { return g->hook->isFull; });
        // The finger stays down through the wait and after the catch, so the scene is left with a
        // touch still held.
        for (int i = 0; i < 600 && !g->hook->isFull; ++i) h->frames(1);
        if (g->hook->isFull) caught = g->hook->caught;
    }
    ASSERT_TRUE(caught);
    // Away at once, before the fish is tied to the hook.
    EXPECT_FALSE(g->hook->catchRope);
    // Only lines written while leaving should count in the checks below.
    h->clearLog();
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0);
    // Long enough for the catch's 50 ms step to come due after the scene has gone, where it would
    // show in the log if it still acted.
    h->advance(2000);
    EXPECT_TRUE(settled(app::gameConfLoader().HOMESCREEN()));
    EXPECT_FALSE(engine::composer().isLoaded(Cubes::kName));
    EXPECT_FALSE(engine::physics::isStarted());
    EXPECT_FALSE(h->logged("[PHYSICS]"));
    EXPECT_FALSE(h->logged("unhandled error"));
    EXPECT_FALSE(caught->image->isOnStage());
}

TEST_F(FishingGame, TheSamplesFishingEntriesOpenTheFishingScene) {
    for (const char* fullid : {"games.Tavi.fishing3", "games.Tillow.cubes1"}) {
        SCOPED_TRACE(fullid);
        // Goes through the content manager rather than the fixture's open, so the entry's own data
        // has to lead to this scene.
        app::contentManager().startContent(fullid);
        ASSERT_TRUE(h->runUntil([] { return settled(Cubes::kName); }, 10000));
        EXPECT_EQ(dynamic_cast<Cubes*>(engine::composer().current())
                      ->contentData.get("fullid")
                      .asString(),
                  fullid);
        // Leaves by the back key; the end screen must show before the next entry is started.
        pressBack();
        ASSERT_NE(endScreen(), nullptr);
    }
}

}  // namespace
