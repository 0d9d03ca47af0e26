// The game-scene support through the test game: the entry, item sounds and the
// tutorial voice, and everything the scene started stopping when it leaves.
#include "app/game/miniGameScene.h"

#include "corelib/tools/audioManager.h"
#include "corelib/tools/timerManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "game_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using testsupport::TestGame;

// An empty subclass gives these tests a suite name of their own. Each test still runs
// GameFixture's SetUp, which starts at the settled home, and its TearDown, which clears the test
// game's hook before the app goes, so that a hook with references to a test's locals is not left
// set for the next test.
class GameScene : public GameFixture {};

TEST_F(GameScene, WithoutEntryTheGameGetsAnEmptyRecordWithTheDefaults) {
    // The raw empty table goes in place of what TestGame::params would build, so the scene finds
    // no entry in its params and has to make a record itself.
    engine::composer().gotoScene(TestGame::kName, "", 0, Value(Table::make()));
    h->frames(1);
    auto* g = TestGame::current();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->contentData.isTable());
    EXPECT_TRUE(g->contentData.get("timer").asBool());
    EXPECT_EQ(g->cards.size(), 3u);
    EXPECT_FALSE(g->frame->front);  // no series, no character
    // The countdown lasts 4000 ms; the extra 100 ms puts the check clearly past its last step.
    h->advance(4100);
    EXPECT_TRUE(g->frame->canPlay);
}

TEST_F(GameScene, ItemSoundsAndTheTutorialVoiceAreTheScenes) {
    Value data = entry();
    auto* g = openGame(data);
    ASSERT_NE(g, nullptr);
    auto& am = corelib::audioManager();
    // Lists in a Value count from 1, so at(1) is the first item. Its sound must already be loaded
    // by the time the game is open, before play is called.
    const std::string sound = data.get("items").at(1).get("audio").asString();
    EXPECT_TRUE(am.isLoaded(sound)) << sound;
    EXPECT_EQ(g->shows, 1);
    EXPECT_TRUE(am.hasBeenRequested("Assets/audio/en/tuto_memory.mp3"));
    // A sound's end after the scene has gone calls nothing.
    int ended = 0;
    // The back button is tapped straight after the sound starts, so its end can only fall after
    // the scene has gone. The 3000 ms that follow give a late callback the time to show itself.
    g->play(sound, [&] { ++ended; });
    ASSERT_TRUE(h->tapNamed("backBtn"));
    h->frames(2);
    EXPECT_FALSE(am.isLoaded(sound));
    h->advance(3000);
    EXPECT_EQ(ended, 0);
}

TEST_F(GameScene, LeavingStopsEverythingTheSceneStarted) {
    struct Seen {
        int later = 0, ticks = 0, tweenEnds = 0, frames = 0, touches = 0, taps = 0;
    };
    // The counters are shared because the callbacks keep copies of the pointer: they can be read,
    // and would still be counted, once the game is destroyed. The box is likewise held by the
    // test, so its alpha can be read after the scene has dropped it.
    auto seen = std::make_shared<Seen>();
    engine::DisplayObjectRef box;
    // The hook runs while the game is being built, so it has to be set before openGame. It starts
    // one thing of each kind the scene has to stop: a world, a delay, a repeating timer, a tween,
    // a frame listener and the touch and tap listeners.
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
        g.onTap([seen](const engine::TapEvent&) {
            ++seen->taps;
            return true;
        });
    };
    auto* g = openGame(entry());
    ASSERT_NE(g, nullptr);
    const std::string scene = g->sceneName();
    h->advance(1000);
    EXPECT_GT(seen->frames, 20);
    // In 1000 ms the 500 ms timer fires at 500 and 1000. The 3000 ms delay and the 5000 ms tween
    // are still pending, which is what makes leaving now a test of their cancelling.
    EXPECT_EQ(seen->ticks, 2);
    h->tap(1150, 700);  // nothing there: the scene's touch and tap listeners have it
    // One tap is two touch events, began and ended, but a single tap event.
    EXPECT_EQ(seen->touches, 2);
    EXPECT_EQ(seen->taps, 1);
    EXPECT_TRUE(engine::physics::isRunning());
    EXPECT_FALSE(corelib::timerManager().timerList().at(scene).empty());

    ASSERT_TRUE(h->tapNamed("backBtn"));
    h->frames(2);
    ASSERT_NE(endScreen(), nullptr);
    // A copy of the values, not of the pointer: the live counters could go on changing and would
    // then be compared with themselves.
    const Seen atLeave = *seen;
    const double alpha = box->alpha;
    // 6000 ms is longer than both the 3000 ms delay and the 5000 ms tween, so either would have
    // ended by now had it survived. The second tap hits the same spot that the scene's listeners
    // answered before.
    h->advance(6000);
    h->tap(1150, 700);
    EXPECT_EQ(seen->later, 0);
    EXPECT_EQ(seen->ticks, atLeave.ticks);
    EXPECT_EQ(seen->tweenEnds, 0);
    EXPECT_EQ(seen->frames, atLeave.frames);
    EXPECT_EQ(seen->touches, atLeave.touches);
    EXPECT_EQ(seen->taps, atLeave.taps);
    EXPECT_EQ(box->alpha, alpha);
    EXPECT_FALSE(engine::physics::isStarted());
    EXPECT_FALSE(engine::composer().isLoaded(scene));
    auto& timers = corelib::timerManager().timerList();
    // The scene's list may be gone or merely empty. The count comes first because at() throws on a
    // name that is absent.
    EXPECT_TRUE(!timers.count(scene) || timers.at(scene).empty());
}

TEST_F(GameScene, StopAllCancelsTheGamesTimersButNotTheFramesClock) {
    auto* g = openGame(entry());
    ASSERT_NE(g, nullptr);
    h->advance(4100);
    int later = 0;
    g->after(500, [&] { ++later; });
    // The delay has 500 ms to go when everything is stopped. The clock started at 4000 ms, so at
    // about 6100 ms it has ticked twice and reads 00 : 02: it does not belong to what stopAll
    // cancels.
    g->stopAll();
    h->advance(2000);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(g->frame->HUDtimer->timerText->text(), "00 : 02");
}

TEST_F(GameScene, TheWorldPausesOrStopsAtHideAsTheGameAsked) {
    using WorldAtHide = app::MiniGameScene::WorldAtHide;
    for (WorldAtHide atHide : {WorldAtHide::pause, WorldAtHide::stop}) {
        SCOPED_TRACE(atHide == WorldAtHide::pause ? "pause" : "stop");
        // The hook is replaced on each pass, so the same game opens first with a world to pause
        // and then with one to stop. Gravity 3 differs from the default 9.8, so the last check of
        // the pass can tell that it was put back.
        TestGame::hostHook() = [atHide](TestGame& g) { g.usePhysics(0, 3, atHide); };
        ASSERT_NE(openGame(entry()), nullptr);
        EXPECT_TRUE(engine::physics::isRunning());
        EXPECT_FLOAT_EQ(engine::physics::gravity().y, 3);
        // Leaving in a slow fade: the game is hidden but not yet gone.
        engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "fade", 1000);
        h->frames(2);
        ASSERT_TRUE(engine::composer().isLoaded(TestGame::kName));
        // A paused world is still started but not running; a stopped one is neither. The 1000 ms
        // fade keeps the scene loaded here, which separates what happens at hide from what happens
        // once the scene is gone, when both variants end up stopped.
        EXPECT_EQ(engine::physics::isStarted(), atHide == WorldAtHide::pause);
        EXPECT_FALSE(engine::physics::isRunning());
        h->advance(1500);
        EXPECT_FALSE(engine::physics::isStarted());
        EXPECT_FLOAT_EQ(engine::physics::gravity().y, 9.8)
            << "the next world starts at the default";
    }
}

TEST_F(GameScene, ADragHoldsTheTouchUntilItEndsIsStoppedOrTheSceneHides) {
    struct Seen {
        int began = 0, moved = 0, ended = 0, fallthrough = 0;
    };
    auto seen = std::make_shared<Seen>();
    engine::DisplayObjectRef box;
    std::shared_ptr<app::MiniGameScene::Drag> drag;
    TestGame::hostHook() = [&](TestGame& g) {
        box = engine::display::newRect(g.frame->activityLayer.get(), 700, 300, 80, 80);
        drag = g.drag(box, {[seen](auto&) { ++seen->began; }, [seen](auto&) { ++seen->moved; },
                            [seen](auto&) { ++seen->ended; }});
        g.onTouch([seen](const engine::TouchEvent& e) {
            if (e.phase == engine::TouchPhase::Began) ++seen->fallthrough;
            return true;
        });
    };
    ASSERT_NE(openGame(entry()), nullptr);
    auto& in = engine::runtime().input();
    // Away from the box and back: every event comes to it, then the focus is given back.
    h->drag({{700, 300}, {1000, 600}, {1100, 700}});
    EXPECT_EQ(seen->began, 1);
    // The first point gives began, the two others give moved. Both of those lie outside the box,
    // so they reach it only because the drag took the touch's focus at the start.
    EXPECT_EQ(seen->moved, 2);
    EXPECT_EQ(seen->ended, 1);
    EXPECT_FALSE(drag->isDragging());
    EXPECT_EQ(seen->fallthrough, 0);

    // Stopped in the middle: no end, the focus goes, and the box takes no touch any more.
    in.touch(engine::TouchPhase::Began, 0, 700, 300);
    h->frames(1);
    EXPECT_EQ(in.focusOf(0), box.get());
    drag->stop();
    EXPECT_EQ(in.focusOf(0), nullptr);
    in.touch(engine::TouchPhase::Ended, 0, 800, 300);
    h->tap(700, 300);
    EXPECT_EQ(seen->began, 2);
    EXPECT_EQ(seen->ended, 1);
    // The release after the stop adds nothing to ended, and the scene's listener counts only began
    // phases. The one fallthrough is the tap on the box, which the stopped drag no longer takes.
    EXPECT_EQ(seen->fallthrough, 1);
}

TEST_F(GameScene, ALeftSceneGivesBackTheTouchItWasDragging) {
    int moved = 0;
    engine::DisplayObjectRef box;
    TestGame::hostHook() = [&](TestGame& g) {
        box = engine::display::newRect(g.frame->activityLayer.get(), 700, 300, 80, 80);
        // Handlers that a drag does not need may be null; here only moves matter.
        g.drag(box, {nullptr, [&moved](auto&) { ++moved; }, nullptr});
    };
    ASSERT_NE(openGame(entry()), nullptr);
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, 700, 300);
    h->frames(1);
    // The finger is still down when the scene starts to leave. The focus has to go at hide, not at
    // the end of the fade, or the moves sent below would still reach a box whose game is no longer
    // shown.
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "fade", 1000);
    h->frames(2);
    EXPECT_EQ(in.focusOf(0), nullptr);
    in.touch(engine::TouchPhase::Moved, 0, 750, 350);
    in.touch(engine::TouchPhase::Ended, 0, 750, 350);
    h->advance(1500);
    EXPECT_EQ(moved, 0);
}

TEST_F(GameScene, ABurstCallsBackAtItsEndOnlyWhileTheSceneIsShown) {
    auto* g = openGame(entry());
    ASSERT_NE(g, nullptr);
    int ends = 0;
    auto burst = corelib::commonUI::explosion(g->frame->activityLayer.get(), true);
    ASSERT_TRUE(burst);
    g->playBurst(burst, [&] { ++ends; });
    h->advance(1000);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(burst->isOnStage());
    // Without a burst the callback runs at once, with no frame in between, so a game that waits
    // for the end to go on is not left waiting.
    g->playBurst(nullptr, [&] { ++ends; });
    EXPECT_EQ(ends, 2);

    // One that ends while the scene fades out changes nothing.
    auto late = corelib::commonUI::explosion(g->frame->activityLayer.get(), true);
    g->playBurst(late, [&] { ++ends; });
    // The first burst ended within 1000 ms, and this fade takes 1500 ms, so the late one ends
    // while its scene is hidden but still loaded. The count stays at 2.
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "fade", 1500);
    h->advance(2500);
    EXPECT_EQ(ends, 2);
}

TEST_F(GameScene, AListenerStoppedFromInsideItselfHearsNothingMore) {
    int touches = 0, frames = 0;
    TestGame::hostHook() = [&](TestGame& g) {
        // The key is known only when onTouch returns, after the listener has been built. The
        // shared holder is captured first and filled afterwards, in time for the first event.
        auto key = std::make_shared<app::MiniGameScene::ListenerKey>();
        *key = g.onTouch([&, key, gp = &g](const engine::TouchEvent& e) {
            if (e.phase == engine::TouchPhase::Ended) {
                ++touches;
                gp->stopListening(*key);
            }
            return true;
        });
        auto fk = std::make_shared<app::MiniGameScene::ListenerKey>();
        *fk = g.onEnterFrame([&, fk, gp = &g](const engine::FrameEvent&) {
            // Counting goes before the test, so the third call is the one that stops the listener.
            // The 500 ms below hold many more frames, and the count must stay at 3.
            if (++frames == 3) gp->stopListening(*fk);
        });
    };
    ASSERT_NE(openGame(entry()), nullptr);
    h->tap(1150, 700);
    h->tap(1150, 700);
    h->advance(500);
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(frames, 3);
}

}  // namespace

namespace {

TEST_F(GameScene, ItemFilesComeFromTheItemsFolderThenTheContentFolderThenTheResources) {
    using app::MiniGameScene;
    using engine::BaseDir;
    const std::string sample = "content/items/Tillow/pack1/apple.png";
    auto png = engine::files::readFile(sample, BaseDir::Resources);
    ASSERT_TRUE(png.has_value());
    // The same path now exists in both the documents and the resources, so the cases can tell
    // which folder is asked first. The file dl/only.png exists in the documents alone.
    ASSERT_TRUE(engine::files::makeDir("content/items/Tillow/pack1", BaseDir::Documents));
    ASSERT_TRUE(engine::files::writeFile(sample, *png, BaseDir::Documents));
    ASSERT_TRUE(engine::files::makeDir("dl", BaseDir::Documents));
    ASSERT_TRUE(engine::files::writeFile("dl/only.png", *png, BaseDir::Documents));
    auto item = [](const std::string& img, const char* dir) {
        Value v(Table::make());
        v.set("id", "apple");
        v.set("img", img);
        if (dir) v.set("dir", dir);
        return v;
    };
    struct Case {
        const char* what;
        Value item;
        std::optional<BaseDir> base;
    };
    const Case cases[] = {
        {"only in the item's folder", item("dl/only.png", "DocumentsDirectory"),
         BaseDir::Documents},
        {"the item's folder before the others", item(sample, "DocumentsDirectory"),
         BaseDir::Documents},
        {"no folder: the content folder, here the resources", item(sample, nullptr),
         BaseDir::Resources},
        {"not in its folder: the resources", item(sample, "CachesDirectory"), BaseDir::Resources},
        {"nowhere", item("content/items/none.png", nullptr), std::nullopt},
        {"leaving the folder", item("../documents/dl/only.png", "DocumentsDirectory"),
         std::nullopt},
    };
    // Each case checks both functions together: newItemImage gives a picture exactly when
    // itemFileBase finds a folder. CachesDirectory, for example, does not hold the sample, so the
    // search goes on to the resources, while a path that climbs out with ".." finds nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MiniGameScene::itemFileBase(c.item, c.item.get("img").asString()), c.base);
        auto pic = MiniGameScene::newItemImage(nullptr, c.item, 100);
        EXPECT_EQ(pic != nullptr, c.base.has_value());
        if (pic) {
            EXPECT_DOUBLE_EQ(pic->width(), 100);
            EXPECT_DOUBLE_EQ(pic->height(), 100);  // the square sample at its ratio
        }
    }
    EXPECT_TRUE(h->logged("[GAME SCENE] no picture \"content/items/none.png\""));

    // The entry's items, listed then keyed, records only.
    Value data = entry();
    Value items(Table::make());
    items.push(item(sample, nullptr));
    items.push(Value("not an item"));
    items.set("extra", item("dl/only.png", "DocumentsDirectory"));
    data.set("items", items);
    auto* g = openGame(data);
    ASSERT_NE(g, nullptr);
    auto listed = g->entryItems();
    // Three values went in and two come out: the string is skipped, and the keyed record follows
    // the listed one.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].get("img").asString(), sample);
    EXPECT_EQ(listed[1].get("img").asString(), "dl/only.png");
}

}  // namespace

namespace {

TEST_F(GameScene, AGameThatCannotBeBuiltLeavesTheAppWhereItWas) {
    const std::string home = app::gameConfLoader().HOMESCREEN();
    ASSERT_TRUE(settled(home));
    // Taken before the scene change, since currentParams follows whichever scene is current.
    const Value homeParams = engine::composer().currentParams();
    TestGame::hostHook() = [](TestGame&) { throw std::runtime_error("no picture for the game"); };
    engine::composer().gotoScene(TestGame::kName, "fade", 300,
                                 TestGame::params(Value(Table::make())));
    h->advance(1000);
    EXPECT_TRUE(settled(home));
    // Shown again as it was: with the params it had.
    EXPECT_TRUE(homeParams.isTable());
    EXPECT_EQ(engine::composer().currentParams().asTable(), homeParams.asTable());
    EXPECT_FALSE(engine::composer().isLoaded(TestGame::kName));
    EXPECT_TRUE(h->logged("scenes.games.testgame could not be built: no picture for the game"));
}

}  // namespace

namespace {

TEST_F(GameScene, ADragThatDeclinesATouchLeavesItToWhatLiesBelow) {
    bool open = false;
    int began = 0, below = 0;
    engine::DisplayObjectRef box;
    TestGame::hostHook() = [&](TestGame& g) {
        box = engine::display::newRect(g.frame->activityLayer.get(), 700, 300, 80, 80);
        // The began handler runs only for a touch that accept lets in. It reads open by reference,
        // so the same drag declines the first gesture and takes the second.
        g.drag(box, {.began = [&](auto&) { ++began; },
                     .accept = [&](const engine::TouchEvent&) { return open; }});
        g.onTouch([&](const engine::TouchEvent& e) {
            if (e.phase == engine::TouchPhase::Began) ++below;
            return true;
        });
    };
    ASSERT_NE(openGame(entry()), nullptr);
    h->drag({{700, 300}, {720, 300}});
    EXPECT_EQ(began, 0);
    EXPECT_EQ(below, 1);
    // A declined touch must leave no focus behind, or the following events would go to the box
    // instead of the scene.
    EXPECT_EQ(engine::runtime().input().focusOf(0), nullptr);
    open = true;
    h->drag({{700, 300}, {720, 300}});
    EXPECT_EQ(began, 1);
    EXPECT_EQ(below, 1);
}

}  // namespace

namespace {

// Two games that can no longer be built, each going back to the other: the first
// failure goes back to the game shown, with its params; when that one fails in turn,
// the home, after a handful of attempts rather than for ever.
TEST_F(GameScene, TwoGamesThatCannotBeBuiltNeverBounceForEver) {
    const std::string other = "scenes.games.testgame.other";
    engine::registerScene(other, [] { return std::make_unique<TestGame>(); });
    Value shownParams = TestGame::params(entry());
    // A mark that a newly made entry would not carry, to show that the return uses the params this
    // scene was opened with.
    shownParams.set("round", 3);
    engine::composer().gotoScene(other, "fade", 300, shownParams);
    h->advance(1000);
    ASSERT_TRUE(settled(other));

    // The game shown stays good: the one that fails goes back to it as it was.
    int failures = 0;
    TestGame::hostHook() = [&](TestGame& g) {
        // Only the game being opened fails; the other must get through the hook if it is built
        // again on the way back.
        if (g.sceneName() != TestGame::kName) return;
        ++failures;
        throw std::runtime_error("its pack is empty");
    };
    engine::composer().gotoScene(TestGame::kName, "fade", 300, TestGame::params(entry()));
    h->advance(1500);
    EXPECT_EQ(failures, 1);
    ASSERT_TRUE(settled(other));
    EXPECT_EQ(engine::composer().currentParams().asTable(), shownParams.asTable());

    // Now both fail: a few attempts, then the home.
    failures = 0;
    TestGame::hostHook() = [&](TestGame&) {
        ++failures;
        throw std::runtime_error("its pack is empty");
    };
    engine::composer().gotoScene(TestGame::kName, "fade", 300, TestGame::params(entry()));
    h->advance(5000);
    EXPECT_TRUE(settled(app::gameConfLoader().HOMESCREEN())) << engine::composer().currentName();
    // An upper limit, not an exact count: what matters is that the attempts stop. The log line
    // checked next shows that the home was reached by giving up on the scene it came from.
    EXPECT_LE(failures, 3);
    EXPECT_TRUE(h->logged("the scene it came from cannot be shown again; the home"));
    // The hook goes first, as it refers to a local of this test and throws for any game built. The
    // scene is then removed before the factory that made it is unregistered.
    TestGame::hostHook() = nullptr;
    engine::composer().removeScene(other);
    engine::unregisterScene(other);
}

}  // namespace

namespace {

// The items drawn for an entry follow the runtime's clock, virtual in headless runs:
// two runs that start alike give a game the same items, whatever the wall clock says.
TEST(EntryItems, RunsThatStartAlikeDrawTheSameItems) {
    // Each call builds an app of its own and destroys it on return, so the second run inherits
    // nothing from the first. That is also why this test does without the fixture, which would
    // keep one app open throughout.
    auto draw = [](std::uint64_t seed) {
        testsupport::AppOptions o;
        o.seed = seed;
        o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        testsupport::AppHarness h(o);
        EXPECT_TRUE(h.waitFor(app::gameConfLoader().HOMESCREEN(), 60000));
        std::string ids;
        // Three draws in a row, so that the later ones have to agree between runs as well. The
        // copy keeps the items filled in for one draw out of the entry that the next draw starts
        // from.
        for (int i = 0; i < 3; ++i) {
            Value e =
                engine::deepCopy(app::contentManager().getAvailableData("games.Quendor.memory5"));
            e = app::contentManager().fillGame(e);
            for (size_t k = 1; k <= e.get("items").size(); ++k)
                ids += e.get("items").at(k).get("id").asString() + " ";
            // The mark closes each draw, so the same ids split differently between draws would not
            // compare equal.
            ids += "| ";
        }
        return ids;
    };
    const std::string first = draw(7);
    EXPECT_EQ(draw(7), first);
    EXPECT_NE(first.find("| "), std::string::npos);
}

}  // namespace
