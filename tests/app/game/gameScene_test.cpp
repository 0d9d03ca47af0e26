// The runner game with sums, opened on the running app over the runner's
// stand-in modules (runner_doubles.h) and driven with touches on the virtual
// clock. Contacts are reported to the scene's collision handler as the physics
// world reports them.
#include "app/game/gameScene.h"

#include <gtest/gtest.h>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/game/runner_doubles.h"
#include "app/gameConf/gameConf.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "support/appHarness.h"

namespace {

using namespace runnertest;
using app::_t;

Value arr(std::initializer_list<Value> v) { return Value(Table::array(v)); }
Value obj(std::initializer_list<std::pair<std::string, Value>> v) {
    return Value(Table::object(v));
}

// Two sums on screen from x 1300, their answers further on, and the finish.
Value level(const std::string& mode = "level") {
    // touch() counts objects by type in the order they were built. The tests rely on this order:
    // math 0 to 2 are "2", "+" and "3", math 3 is the "4" of the second sum, answers 0 and 1
    // belong to the first sum and answer 2 to the second. An object moved or inserted here shifts
    // those numbers.
    return obj(
        {{"mode", mode},
         {"theme", "meadow"},
         {"themeFile", "meadow.json"},
         {"custom", obj({{"skin", "fox"}, {"hat", "cap"}})},
         {"questions", arr({obj({{"numbers", arr({"2", "+", "3"})}, {"answer", 5}}),
                            obj({{"numbers", arr({"4", "-", "1"})}, {"answer", 3}})})},
         {"answers", arr({arr({obj({{"value", 5}}), obj({{"value", 4}})}),
                          arr({obj({{"value", 3}}), obj({{"value", 2}})})})},
         {"objects",
          arr({obj({{"x", 700}, {"type", "coin"}, {"name", "coin A"}, {"lane", 3}}),
               obj({{"x", 1500}, {"type", "wall"}, {"lane", 2}, {"lanes", 2}}),
               obj({{"x", 1600}, {"type", "mobile"}, {"mobileType", "vertical"}, {"lane", 1}}),
               obj({{"x", 1700}, {"type", "booster"}, {"speedXRatio", 1}, {"gaugeMult", 2}}),
               obj({{"x", 1800}, {"type", "booster"}, {"speedXRatio", 0.25}}),
               obj({{"x", 1900}, {"type", "math"}, {"number", "2"}, {"questionIndex", 1}}),
               obj({{"x", 1960}, {"type", "math"}, {"number", "+"}, {"questionIndex", 2}}),
               obj({{"x", 2020}, {"type", "math"}, {"number", "3"}, {"questionIndex", 3}}),
               obj({{"x", 3500}, {"type", "answer"}, {"number", 5}, {"index", 1}}),
               obj({{"x", 3500}, {"type", "answer"}, {"number", 4}, {"index", 1}, {"lane", 4}}),
               obj({{"x", 4100}, {"type", "math"}, {"number", "4"}, {"questionIndex", 1}}),
               obj({{"x", 4400}, {"type", "answer"}, {"number", 2}, {"index", 2}}),
               obj({{"x", 9000}, {"type", "finish"}})})}});
}

class Runner : public ::testing::Test {
  protected:
    void SetUp() override {
        registerRunnerDoubles();
        RunnerDoubles::forget();
        c = constants();
        // The scene and the test share this one object, so a test can change a constant through c
        // before it opens the scene, as the endless run does with the gauge.
        runnerConstants() = c;
        testsupport::AppOptions o;
        o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        h = std::make_unique<testsupport::AppHarness>(o);
        // Tests begin from the home screen, which is also where the quit test expects to land.
        ASSERT_TRUE(h->runUntil(
            [] { return engine::composer().currentName() == app::gameConfLoader().HOMESCREEN(); }));
        // With the countdown off, a run moves as soon as the first touch is released. The flag is
        // global, so the countdown test's change is undone in TearDown.
        app::globals().DEBUG_NO_COUNTDOWN = true;
    }
    // GoogleTest calls this even after a failed ASSERT has ended the test early, so the global
    // state is restored here and not at the end of the tests.
    void TearDown() override {
        app::globals().DEBUG_NO_COUNTDOWN = true;
        runnerConstants().reset();
        RunnerDoubles::forget();
        h.reset();
    }
    // Returns null when the scene is not the current one or did not load, so callers assert on the
    // result first. It also sets d, which is null until then; touch() therefore needs an opened
    // scene.
    GameScene* open(const Value& lvl = level()) {
        engine::composer().gotoScene(GameScene::kName, "", 0, obj({{"level", lvl}}));
        h->frames(2);
        d = &RunnerDoubles::get();
        auto* s = dynamic_cast<GameScene*>(engine::composer().current());
        return s && s->loaded() ? s : nullptr;
    }
    // Opened and started with a release.
    GameScene* run(const Value& lvl = level()) {
        auto* s = open(lvl);
        // The tap ends in a release, which is what starts the run; a touch that is merely held
        // would leave it waiting.
        if (s) h->tap(600, 420);
        return s;
    }
    Player& p() { return *player(); }
    // Reports a contact between the player and the nth object of a type, counted from 0. Just the
    // objects built so far are found, so a test must first let the run come near enough for later
    // ones.
    void touch(const std::string& type, size_t nth = 0) {
        std::shared_ptr<WorldObject> o;
        for (const auto& b : d->factory->built)
            if (b->type == type && nth-- == 0) {
                o = b;
                break;
            }
        // A failed ASSERT in a helper returns from the helper alone; the test itself goes on with
        // its failure recorded.
        ASSERT_TRUE(o) << "no " << type << " built";
        d->factory->touch(o, p().sprite.get());
    }
    void advanceSeconds(double s) { h->advance(s * 1000); }

    std::shared_ptr<Constants> c;
    std::unique_ptr<testsupport::AppHarness> h;
    RunnerDoubles* d = nullptr;
};

TEST_F(Runner, LoadsAndStartsAtTheFirstRelease) {
    auto* s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(d->loader->shows, 1);
    EXPECT_EQ(d->loader->hides, 1);
    EXPECT_EQ(d->levelManager->generated, 1);
    EXPECT_EQ(d->factory->theme.asString(), "meadow");
    EXPECT_EQ(d->theme->file.asString(), "meadow.json");
    // The pair is true, false for a level and false, true for an endless run.
    EXPECT_EQ(d->ui->shown, (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_FALSE(d->bonusUI->active);
    EXPECT_TRUE(d->bonusUI->handler) << "the bar's buttons reach the player";
    EXPECT_FALSE(d->ui->onPause);
    EXPECT_EQ(d->ui->questionLabel->text(), _t("game_ui_question") + " 1/2");
    ASSERT_EQ(s->title.size(), 2u);
    EXPECT_EQ(s->title[1]->text(), _t("game_touch_start"));
    EXPECT_EQ(s->backgroundLayers.size(), 1u);
    ASSERT_EQ(p().sprite->parent(), s->worldGroup.get());

    // A touch that is not a release starts nothing.
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, 600, 420);
    in.touch(engine::TouchPhase::Moved, 0, 600, 470);
    h->frames(10);
    EXPECT_TRUE(s->game.waitingFirstTouch);
    EXPECT_EQ(s->worldGroup->x, 0);
    in.touch(engine::TouchPhase::Ended, 0, 600, 470);
    h->frames(1);
    EXPECT_FALSE(s->game.waitingFirstTouch);
    EXPECT_TRUE(s->title.empty());
    EXPECT_TRUE(d->bonusUI->active);
    EXPECT_TRUE(d->ui->onPause);
    EXPECT_TRUE(d->fx->texts.empty()) << "no countdown";
    advanceSeconds(1);
    // The world moves left under the player, so progress is a negative x.
    EXPECT_NEAR(s->worldGroup->x, -150, 10) << "150 units a second";
    EXPECT_NEAR(p().levelTime, 1, 0.05);
    EXPECT_NEAR(d->ui->chrono, p().levelTime, 1e-9);
    EXPECT_NEAR(d->theme->layer->x, s->worldGroup->x / 2, 5) << "the layer at half speed";
}

TEST_F(Runner, TheCountdownComesFirstWhenSwitchedOn) {
    // This must come before run(), whose release is what begins the countdown.
    app::globals().DEBUG_NO_COUNTDOWN = false;
    auto* s = run();
    ASSERT_TRUE(s);
    // Steering already works during the countdown.
    h->drag({{600, 420}, {600, 470}, {600, 520}});
    // At 2.8 seconds all three numbers have been shown but the third second is not over; the half
    // second added below takes the clock to 3.3, past the start.
    advanceSeconds(2.8);
    EXPECT_EQ(s->worldGroup->x, 0);
    ASSERT_GE(d->fx->texts.size(), 3u);
    EXPECT_EQ(d->fx->texts[0].text, "3");
    EXPECT_EQ(d->fx->texts[1].text, "2");
    EXPECT_EQ(d->fx->texts[2].text, "1");
    // The drag above has set a vertical destination although the world stands still.
    EXPECT_TRUE(p().yDest);
    advanceSeconds(0.5);
    EXPECT_LT(s->worldGroup->x, 0) << "the run starts after the third second";
}

TEST_F(Runner, SumsAnswersAndTheQuestionLabel) {
    auto* s = run();
    ASSERT_TRUE(s);
    // The sum's first element on screen opens the question zone.
    ASSERT_TRUE(h->runUntil([&] { return p().isInQuestionZone; }, 20000));
    // The menu button stays disabled from here until the sum is answered.
    EXPECT_FALSE(d->ui->buttonMenu->isEnabled());
    touch("math", 0);  // "2" met
    EXPECT_EQ(s->question.text, "2");
    EXPECT_EQ(p().score, 5);
    EXPECT_EQ(d->ui->question->text(), "2");
    // The others pass unnoticed and still join the line; the last brings the previews.
    ASSERT_TRUE(h->runUntil([&] { return s->question.text == "2+3"; }, 30000));
    EXPECT_TRUE(h->logged("missed +"));
    EXPECT_TRUE(h->logged("missed 3"));
    EXPECT_TRUE(p().isInQuestionZone);
    EXPECT_FALSE(d->ui->buttonMenu->isEnabled());
    // One preview for each of the two answers offered for this sum.
    ASSERT_EQ(d->factory->previews.size(), 2u);
    ASSERT_TRUE(s->physicPopAnswers);
    EXPECT_EQ(s->physicPopAnswers->size(), 2u);
    // The previews go once the answers come on screen.
    ASSERT_TRUE(h->runUntil([&] { return !s->physicPopAnswers; }, 20000));
    // Twelve of the level's thirteen objects: all but the finish at x 9000, so the answers and the
    // second sum can be touched.
    ASSERT_TRUE(h->runUntil([&] { return d->factory->built.size() >= 12; }, 20000));

    // Taken just before the contact, so that the 50 points measured are those of the answer alone.
    const double before = p().score;
    touch("answer", 0);  // 5, right
    EXPECT_EQ(s->question.text, "2+3 = 5");
    EXPECT_EQ(p().score, before + 50);
    EXPECT_EQ(p().stats.mathSum, 1);
    ASSERT_FALSE(d->fx->texts.empty());
    EXPECT_EQ(d->fx->texts.back().text, "Bien");
    auto plate =
        std::dynamic_pointer_cast<engine::Shape>(d->factory->firstOf("answer")->background);
    ASSERT_TRUE(plate);
    // Fill colours run from 0 to 1, so a green of 200 out of 255 is about 0.784.
    EXPECT_NEAR(plate->fill.color.g, 200 / 255.0, 1e-6);
    EXPECT_EQ(plate->fill.color.r, 0);
    EXPECT_EQ(d->ui->questionLabel->text(), _t("game_ui_question") + " 2/2");
    EXPECT_FALSE(p().isInQuestionZone);
    EXPECT_TRUE(d->ui->buttonMenu->isEnabled());
    // The answer is kept on the question itself; positions count from 1, so this is the first sum.
    EXPECT_EQ(d->levelManager->questions.at(1).get("playerAnswer").asNumber(), 5);
    EXPECT_EQ(d->levelManager->currentQuestion, 2);

    // Its other answer: already answered, nothing changes.
    h->clearLog();
    touch("answer", 1);
    EXPECT_TRUE(h->logged("player already answered"));
    EXPECT_EQ(p().score, before + 50);
    EXPECT_EQ(d->levelManager->currentQuestion, 2);

    // The next sum, answered wrongly; the label never goes past 2/2.
    touch("math", 3);
    // The new sum starts its line afresh. The level holds just the "4" of "4 - 1" as an object, so
    // the line stays that short.
    EXPECT_EQ(s->question.text, "4");
    touch("answer", 2);
    // The line is completed with the right answer, 3, and not with the 2 the player picked.
    EXPECT_EQ(s->question.text, "4 = 3");
    EXPECT_EQ(d->fx->texts.back().text, _t("game_poptext_bad_answer"));
    EXPECT_EQ(p().stats.mathCurrentSuccessive, 0);
    EXPECT_EQ(d->ui->questionLabel->text(), _t("game_ui_question") + " 2/2");
}

TEST_F(Runner, CoinsBuildACombo) {
    auto* s = run();
    ASSERT_TRUE(s);
    auto& f = *d->factory;
    // The first two coins count 10 each; the third raises the multiplier to 2 before it is counted
    // and brings 20, so 40 in all.
    for (int i = 0; i < 3; ++i) {
        auto coin = f.newPhysicObject(800 + 20 * i, 3, "coin");
        f.touch(coin, p().sprite.get());
    }
    EXPECT_EQ(p().stats.coinSum, 3);
    EXPECT_EQ(p().multiplicator.coin, 2);
    EXPECT_EQ(p().score, 10 + 10 + 20);
    EXPECT_EQ(d->ui->multiplicator->text(), "Combo x 2");
    // The coins not yet taken show the next tier's look.
    EXPECT_EQ(f.looks[f.firstOf("coin").get()], 2);
    EXPECT_EQ(f.plumeState, 2);
    // The first coin of the level passes unnoticed: the run breaks.
    ASSERT_TRUE(h->runUntil([&] { return p().stats.coinSumMissed == 1; }, 20000));
    EXPECT_TRUE(h->logged("missed coin A"));
    EXPECT_EQ(p().stats.coinCurrentSuccessive, 0);
    EXPECT_EQ(p().multiplicator.coin, 1);
    EXPECT_EQ(d->ui->multiplicator->text(), "");
    EXPECT_EQ(p().score, 40) << "a missed coin costs nothing";
    // The longest run is kept when the current one goes back to 0.
    EXPECT_EQ(p().stats.coinMaxSuccessive, 3);
}

TEST_F(Runner, HitsAndTheTwoShields) {
    auto* s = run();
    ASSERT_TRUE(s);
    h->frames(2);
    // Set by hand to make the steps easy to follow: 100 stays 100 under the gold shield, falls to
    // 80 under the plain one and to 50 with none.
    p().score = 100;
    // A combo in progress, so that keeping it and losing it can be told apart.
    p().stats.coinCurrentSuccessive = 4;

    p().activateBonus["shieldScore"] = c->BONUS["shieldScore"];
    touch("wall");
    EXPECT_TRUE(p().hitted);
    EXPECT_EQ(p().score, 100) << "the gold shield takes it all";
    EXPECT_EQ(p().invincibleTimer, 0);
    // Each shield is tried alone; one left active would soften the next hit too.
    p().activateBonus.clear();

    p().activateBonus["shield"] = c->BONUS["shield"];
    touch("mobile");
    EXPECT_TRUE(p().hitted);
    EXPECT_EQ(p().score, 80) << "the shield keeps the speed and the combo, not the points";
    EXPECT_EQ(p().speed.x, 150);
    EXPECT_EQ(p().stats.coinCurrentSuccessive, 4);
    EXPECT_EQ(p().blinkCount, -1);
    // The blink reaches the sprite in the frame after the contact, not in the contact itself.
    h->frames(1);
    EXPECT_EQ(p().sprite->alpha, 0.3) << "it blinks";
    p().activateBonus.clear();

    // Unshielded: points, speed and combo, and the obstacle fades out.
    auto wall2 = d->factory->newPhysicObject(900, 2, "wall");
    // The level's wall has already had its contact and another would be ignored, so the unshielded
    // hit needs a new object.
    wall2->type = "wall";
    d->factory->touch(wall2, p().sprite.get());
    EXPECT_FALSE(p().hitted);
    EXPECT_EQ(p().score, 50);
    EXPECT_EQ(p().stats.coinCurrentSuccessive, 0);
    // Half of the normal 150; the 1.2 seconds below outlast the one-second ramp back.
    EXPECT_EQ(p().speed.x, 75);
    EXPECT_EQ(wall2->view->alpha, 0);
    EXPECT_EQ(d->factory->plumeState, 1);
    advanceSeconds(1.2);
    EXPECT_NEAR(p().speed.x, 150, 1e-9) << "ramped back over a second";
    // A second contact with the same object is ignored, and so is its end.
    d->factory->touch(wall2, p().sprite.get());
    d->factory->touch(wall2, p().sprite.get(), "ended");
    EXPECT_EQ(p().score, 50);
}

TEST_F(Runner, BoostersUpAndDown) {
    auto* s = run();
    ASSERT_TRUE(s);
    h->frames(2);
    // This booster's ratio of 1 takes the speed from 150 to 300. The change is gradual, so it is
    // checked halfway and again after 1.2 seconds in all.
    touch("booster", 0);  // to 300
    EXPECT_EQ(d->fx->texts.back().text, _t("game_poptext_speed_up"));
    EXPECT_EQ(p().gaugeMult, 2);
    advanceSeconds(0.5);
    EXPECT_GT(p().speed.x, 160);
    EXPECT_LT(p().speed.x, 290) << "raised over the booster's time";
    advanceSeconds(0.7);
    EXPECT_DOUBLE_EQ(p().speed.x, 300);
    touch("booster", 1);  // to 75
    EXPECT_EQ(d->fx->texts.back().text, _t("game_poptext_speed_down"));
    h->frames(1);
    EXPECT_DOUBLE_EQ(p().speed.x, 75) << "lowered in one frame";
    // The saved speed follows the lowered one, so it is no longer the 300 of the first booster.
    EXPECT_EQ(p().speedSave.x, 75);
}

TEST_F(Runner, TheFreezeStopsClockWorldAndPlayer) {
    auto* s = run();
    ASSERT_TRUE(s);
    advanceSeconds(0.5);
    p().activateBonus["freeze"] = c->BONUS["freeze"];
    // One frame lets the scene take up the bonus before the reference values are read; otherwise a
    // last normal step could fall between them.
    h->frames(1);
    const double x = s->worldGroup->x, t = p().levelTime, px = p().sprite->x;
    const int steps = d->bonus->steps["freeze"];
    advanceSeconds(1);
    EXPECT_EQ(s->worldGroup->x, x);
    EXPECT_EQ(p().levelTime, t);
    EXPECT_EQ(p().sprite->x, px);
    EXPECT_GT(d->bonus->steps["freeze"], steps + 20) << "the bonus's own step runs";
    // The slow-all bonus halves both clock and world.
    p().activateBonus.clear();
    p().activateBonus["slowAll"] = c->BONUS["slowAll"];
    h->frames(1);
    const double x2 = s->worldGroup->x, t2 = p().levelTime;
    advanceSeconds(1);
    // Half of 150 units to the left in one real second, and half a second on the level's clock.
    EXPECT_NEAR(s->worldGroup->x - x2, -75, 6);
    EXPECT_NEAR(p().levelTime - t2, 0.5, 0.04);
}

TEST_F(Runner, SuspendsPauseBehindTheRightScreen) {
    auto* s = run();
    ASSERT_TRUE(s);
    h->frames(2);
    auto& rt = engine::runtime();
    // Suspending the app is the same event in play and in a question zone; the zone alone decides
    // which of the two screens shows.
    rt.dispatchSystem(engine::SystemEventType::Suspend);
    h->frames(1);
    EXPECT_TRUE(s->game.onPause);
    EXPECT_EQ(d->ui->pauseShown, 1);
    EXPECT_FALSE(d->bonusUI->active);
    const double x = s->worldGroup->x;
    advanceSeconds(1);
    EXPECT_EQ(s->worldGroup->x, x) << "paused";
    rt.dispatchSystem(engine::SystemEventType::Suspend);
    // The second suspend must neither show the menu again nor toggle the pause off.
    EXPECT_EQ(d->ui->pauseShown, 1) << "already paused";
    ASSERT_TRUE(d->ui->pauseMenu["resume"]->onRelease);
    d->ui->pauseMenu["resume"]->onRelease();
    EXPECT_FALSE(s->game.onPause);
    EXPECT_EQ(d->ui->pauseHidden, 1);
    h->frames(1);
    // Had the paused second counted, the world would have jumped by about 150 units, far beyond
    // the 10 allowed.
    EXPECT_NEAR(s->worldGroup->x, x, 10) << "the pause does not count as play";

    // Inside a question zone a suspend shows the anti-cheat screen instead.
    ASSERT_TRUE(h->runUntil([&] { return p().isInQuestionZone; }, 20000));
    rt.dispatchSystem(engine::SystemEventType::Suspend);
    EXPECT_EQ(d->ui->antiCheatShown, 1);
    // Still 1 from the first suspend: the anti-cheat screen replaces the pause menu and does not
    // come on top of it.
    EXPECT_EQ(d->ui->pauseShown, 1);
    EXPECT_TRUE(h->logged("ANTICHEAT"));
    // The UI's own pause button toggles through the same handler.
    d->ui->onPause();
    EXPECT_FALSE(s->game.onPause);
}

TEST_F(Runner, ASuspendAfterLeavingReachesNothingAndQuitGoesHome) {
    auto* s = run();
    ASSERT_TRUE(s);
    h->frames(2);
    d->ui->onPause();
    ASSERT_TRUE(s->game.onPause);
    ASSERT_TRUE(d->ui->pauseMenu["quit"]->onRelease);
    d->ui->pauseMenu["quit"]->onRelease();
    EXPECT_TRUE(h->logged("replay"));
    // The transition must be over as well as the name changed, so that the run's scene is gone
    // when the suspend is sent. The scene pointer is not used after this.
    ASSERT_TRUE(h->runUntil([] {
        return engine::composer().currentName() == app::gameConfLoader().HOMESCREEN() &&
               !engine::composer().inTransition();
    }));
    const int paused = d->ui->pauseShown, cheat = d->ui->antiCheatShown;
    // A listener that outlived its scene would raise one of the two counts saved above.
    engine::runtime().dispatchSystem(engine::SystemEventType::Suspend);
    h->frames(3);
    EXPECT_EQ(d->ui->pauseShown, paused);
    EXPECT_EQ(d->ui->antiCheatShown, cheat);
}

TEST_F(Runner, TheFinishPausesShowsItsEndAndLeadsBackWhereTheRunCameFrom) {
    // Opened from another screen than the home, with params of its own.
    const std::string from = "scenes.licences.magtoc";
    // These params are what the end's button has to hand back, checked in the last line of the
    // test.
    engine::composer().gotoScene(from, "", 0, obj({{"license", "Tillow"}}));
    h->frames(2);
    auto* s = run();
    ASSERT_TRUE(s);
    h->frames(2);
    // Counted before the end, which must add exactly one child, drawn last and so on top.
    const size_t children = s->view->children().size();
    // The level's own finish lies at x 9000, a minute away at 150 units a second, so a nearer one
    // is made by hand.
    d->factory->newPhysicObjectWithSkeleton(obj({{"x", 900}, {"type", "finish"}}));
    touch("finish");
    EXPECT_EQ(d->fx->texts.back().text, _t("game_poptext_finish"));
    // The input stops as the text shows.
    const auto yDest = p().yDest;
    h->drag({{600, 420}, {600, 600}});
    EXPECT_EQ(p().yDest, yDest);
    h->clearLog();
    // The end waits for the text: the contact alone does not pause the run, the second that
    // follows does.
    advanceSeconds(1);
    EXPECT_TRUE(s->game.onPause);
    EXPECT_TRUE(h->logged("show, end type"));
    // The record must hold the very player of the run and not a copy. If it has params, the
    // comparison is made with nullptr and fails.
    EXPECT_EQ(s->endRecord.get("params").isNil() ? s->endRecord.get("player").handleAs<Player>()
                                                 : nullptr,
              player());
    // Cast to the base type so that both sides are pointers to the same kind of object and compare
    // by identity.
    EXPECT_EQ(s->endRecord.get("levelManager").handleAs<LevelManager>(),
              std::static_pointer_cast<LevelManager>(d->levelManager));
    EXPECT_FALSE(d->ui->question->isVisible);
    // The end lies over the run: the score and a way out, the run below untouchable.
    ASSERT_TRUE(s->endGameGroup);
    EXPECT_EQ(s->view->children().size(), children + 1);
    EXPECT_EQ(s->view->children().back(), s->endGameGroup);
    auto score = std::dynamic_pointer_cast<engine::Text>(h->find("runner.endScore"));
    ASSERT_TRUE(score);
    // The score is shown rounded down, as whole points.
    EXPECT_EQ(score->text(), Value(std::floor(p().score)).asString());
    h->drag({{600, 420}, {600, 600}});
    EXPECT_EQ(p().yDest, yDest);
    d->ui->onPause();
    EXPECT_TRUE(s->game.onPause) << "an ended run is never resumed";
    const double x = s->worldGroup->x;
    advanceSeconds(1);
    EXPECT_EQ(s->worldGroup->x, x);
    EXPECT_EQ(engine::composer().currentName(), GameScene::kName) << "the run stays paused";
    // Its button leads back to the screen the run came from, as it was.
    ASSERT_TRUE(h->tapNamed("runner.endOk"));
    ASSERT_TRUE(h->runUntil([&] {
        return engine::composer().currentName() == from && !engine::composer().inTransition();
    }));
    EXPECT_EQ(engine::composer().currentParams()["license"].asString(), "Tillow");
}

TEST_F(Runner, TheEndlessRunEndsWithItsGauge) {
    // Set before the scene opens. Without it the gauge would also fall with time, and the end
    // could come before the hit meant to cause it.
    c->PLAYER_GAUGE_DEPLETE_EVERY = 0;  // the gauge falls only by contacts here
    auto* s = run(level("endless"));
    ASSERT_TRUE(s);
    EXPECT_EQ(d->levelManager->infinite, 1);
    EXPECT_EQ(d->ui->shown, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_EQ(d->ui->questionLabel->text(), _t("game_ui_question") + " 1/∞");
    // The same twelve objects as in the level run, so math 3 and answer 2 have been built when
    // they are touched below.
    ASSERT_TRUE(h->runUntil([&] { return d->factory->built.size() >= 12; }, 30000));
    touch("math", 0);
    touch("answer", 0);
    EXPECT_EQ(d->ui->questionLabel->text(), _t("game_ui_question") + " 2/∞");
    touch("math", 3);
    touch("answer", 2);  // the last generated question: more are made
    // Answering the second of the two questions uses up the supply; the request for more keeps the
    // label counting on to 3 with no upper limit.
    EXPECT_EQ(d->levelManager->more, 1);
    EXPECT_EQ(d->ui->questionLabel->text(), _t("game_ui_question") + " 3/∞");
    advanceSeconds(0.5);
    // Points from the sums above do not show here: a world at x -1234.5 gives a score of 1234.
    EXPECT_EQ(p().score, std::floor(-s->worldGroup->x)) << "the score is the distance";
    // Low enough that a single hit empties it, so the end comes within the contact itself.
    p().gauge = 3;
    touch("wall");
    EXPECT_TRUE(s->game.onPause) << "the hit empties the gauge";
    EXPECT_TRUE(s->endRecord.isTable());
}

TEST_F(Runner, TurnCoinsAndLaunchedMobiles) {
    auto* s = run();
    ASSERT_TRUE(s);
    // Waits until the mobile has been launched, so the bonus meets an obstacle already in motion.
    ASSERT_TRUE(h->runUntil([&] { return h->logged("LAUNCHING X"); }, 30000));
    auto wall = d->factory->firstOf("wall");
    ASSERT_TRUE(wall);
    p().activateBonus["turnCoins"] = c->BONUS["turnCoins"];
    h->frames(1);
    EXPECT_FALSE(wall->view->isVisible);
    EXPECT_FALSE(d->factory->firstOf("mobile")->view->isVisible);
    // The wall starts on lane 2 and covers two lanes, the mobile is on lane 1: lanes 1, 2 and 3
    // get one coin each.
    EXPECT_EQ(s->coinBonus.size(), 3u) << "a coin on each lane the wall and the mobile cover";
    auto coin = s->coinBonus.begin()->second;
    d->factory->touch(coin, p().sprite.get());
    // A coin taken leaves the map at once, so the end of the bonus has just the two others to
    // remove.
    EXPECT_EQ(s->coinBonus.size(), 2u);
    p().activateBonus.clear();
    // The swap is undone by the frame after the bonus has gone, not by removing it from the map.
    h->frames(1);
    EXPECT_TRUE(wall->view->isVisible);
    EXPECT_TRUE(s->coinBonus.empty());
}

}  // namespace

namespace {

TEST_F(Runner, WithoutItsConstantsTheSceneSaysSoAndStaysEmpty) {
    // Undoes what SetUp put in place, before the scene is created and looks for it.
    runnerConstants().reset();
    h->clearLog();
    // Opened directly, since open() would return null for a scene that has not loaded and the test
    // needs the scene itself.
    engine::composer().gotoScene(GameScene::kName, "", 0, obj({{"level", level()}}));
    h->frames(3);
    auto* s = dynamic_cast<GameScene*>(engine::composer().current());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->loaded());
    EXPECT_TRUE(h->logged("the runner's modules or constants are missing"));
    // A touch and a suspend both reach for things made while loading, so an unloaded scene must
    // let them pass without effect.
    h->tap(600, 420);
    engine::runtime().dispatchSystem(engine::SystemEventType::Suspend);
    h->frames(2);
    EXPECT_FALSE(s->worldGroup);
}

}  // namespace
