// The game-scene support through the test game: the entry, item sounds and the
// tutorial voice, and everything the scene started stopping when it leaves.
#include "app/game/miniGameScene.h"

#include "corelib/tools/audioManager.h"
#include "corelib/tools/timerManager.h"
#include "engine/physics.h"
#include "game_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using testsupport::TestGame;

class GameScene : public GameFixture {};

TEST_F(GameScene, WithoutEntryTheGameGetsAnEmptyRecordWithTheDefaults) {
    engine::composer().gotoScene(TestGame::kName, "", 0, Value(Table::make()));
    h->frames(1);
    auto* g = TestGame::current();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->contentData.isTable());
    EXPECT_TRUE(g->contentData.get("timer").asBool());
    EXPECT_EQ(g->cards.size(), 3u);
    EXPECT_FALSE(g->frame->front);  // no series, no character
    h->advance(4100);
    EXPECT_TRUE(g->frame->canPlay);
}

TEST_F(GameScene, ItemSoundsAndTheTutorialVoiceAreTheScenes) {
    Value data = entry();
    auto* g = openGame(data);
    ASSERT_NE(g, nullptr);
    auto& am = corelib::audioManager();
    const std::string sound = data.get("items").at(1).get("audio").asString();
    EXPECT_TRUE(am.isLoaded(sound)) << sound;
    EXPECT_EQ(g->shows, 1);
    EXPECT_TRUE(am.hasBeenRequested("Assets/audio/en/tuto_memory.mp3"));
    // A sound's end after the scene has gone calls nothing.
    int ended = 0;
    g->play(sound, [&] { ++ended; });
    ASSERT_TRUE(h->tapNamed("backBtn"));
    h->frames(2);
    EXPECT_FALSE(am.isLoaded(sound));
    h->advance(3000);
    EXPECT_EQ(ended, 0);
}

TEST_F(GameScene, LeavingStopsEverythingTheSceneStarted) {
    struct Seen {
        int later = 0, ticks = 0, tweenEnds = 0, frames = 0, touches = 0;
    };
    auto seen = std::make_shared<Seen>();
    engine::DisplayObjectRef box;
    TestGame::hostHook() = [seen, &box](TestGame& g) {
        g.usePhysics();
        box = engine::display::newRect(g.frame->activityLayer.get(), 600, 300, 40, 40);
        g.after(3000, [seen] { ++seen->later; });
        g.every(500, [seen](int) { ++seen->ticks; });
        engine::TweenParams p;
        p.props = {{"alpha", 0}};
        p.time = 5000;
        p.onComplete = [seen] { ++seen->tweenEnds; };
        g.tween(box, p);
        g.onEnterFrame([seen](const engine::FrameEvent&) { ++seen->frames; });
        g.onTouch([seen](const engine::TouchEvent&) {
            ++seen->touches;
            return true;
        });
    };
    auto* g = openGame(entry());
    ASSERT_NE(g, nullptr);
    const std::string scene = g->sceneName();
    h->advance(1000);
    EXPECT_GT(seen->frames, 20);
    EXPECT_EQ(seen->ticks, 2);
    h->tap(1150, 700);  // nothing there: the scene's touch listener has it
    EXPECT_EQ(seen->touches, 2);
    EXPECT_TRUE(engine::physics::isRunning());
    EXPECT_FALSE(corelib::timerManager().timerList().at(scene).empty());

    ASSERT_TRUE(h->tapNamed("backBtn"));
    h->frames(2);
    ASSERT_NE(endScreen(), nullptr);
    const Seen atLeave = *seen;
    const double alpha = box->alpha;
    h->advance(6000);
    h->tap(1150, 700);
    EXPECT_EQ(seen->later, 0);
    EXPECT_EQ(seen->ticks, atLeave.ticks);
    EXPECT_EQ(seen->tweenEnds, 0);
    EXPECT_EQ(seen->frames, atLeave.frames);
    EXPECT_EQ(seen->touches, atLeave.touches);
    EXPECT_EQ(box->alpha, alpha);
    EXPECT_FALSE(engine::physics::isStarted());
    EXPECT_FALSE(engine::composer().isLoaded(scene));
    auto& timers = corelib::timerManager().timerList();
    EXPECT_TRUE(!timers.count(scene) || timers.at(scene).empty());
}

TEST_F(GameScene, StopAllCancelsTheGamesTimersButNotTheFramesClock) {
    auto* g = openGame(entry());
    ASSERT_NE(g, nullptr);
    h->advance(4100);
    int later = 0;
    g->after(500, [&] { ++later; });
    g->stopAll();
    h->advance(2000);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(g->frame->HUDtimer->timerText->text(), "00 : 02");
}

}  // namespace
