// The runner's player on the running app, over the runner's stand-in modules.
#include "app/game/player.h"

#include <gtest/gtest.h>

#include "app/game/runner_doubles.h"
#include "app/gameConf/gameConf.h"
#include "engine/scene.h"
#include "support/appHarness.h"

namespace {

using namespace runnertest;

// Starts the app over the doubles, then drives one Player directly: init begins a run,
// touchListener and onEveryFrame move it on, and the checks read the player's public fields and
// what the doubles recorded. The constants in c are the same object the game code gets from
// runnerConstants(), so a test can change a rule in the middle of a run. A test may call init
// again on the same player to start another run.
class RunnerPlayer : public ::testing::Test {
  protected:
    void SetUp() override {
        registerRunnerDoubles();
        // Drops the doubles of the test before, so the next get() builds new ones with empty
        // records.
        RunnerDoubles::forget();
        c = constants();
        runnerConstants() = c;
        testsupport::AppOptions o;
        o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        h = std::make_unique<testsupport::AppHarness>(o);
        // A failed wait ends SetUp here with d and p still null; gtest then skips the test body
        // but still runs TearDown.
        ASSERT_TRUE(h->runUntil(
            [] { return engine::composer().currentName() == app::gameConfLoader().HOMESCREEN(); }));
        d = &RunnerDoubles::get();
        // RunnerDoubles leaves ui null, and building a FakeUI creates display objects, so it is
        // made after the app has started.
        d->ui = std::make_shared<FakeUI>();
        p = player();
    }
    void TearDown() override {
        runnerConstants().reset();
        // The doubles hold display objects and are let go before the app ends. From here on d no
        // longer points at anything usable.
        RunnerDoubles::forget();
        h.reset();
    }
    void init(const std::string& mode = "level") {
        Value params(Table::object(
            {{"mode", mode}, {"custom", Value(Table::object({{"skin", "fox"}, {"hat", "cap"}}))}}));
        // The last argument becomes gaugeMult, which the endless test reads back as 1.5.
        p->init(0, d->ui, params, 0.5, 1.5);
    }
    std::string text(const std::shared_ptr<engine::Text>& t) { return t->text(); }

    std::shared_ptr<Constants> c;
    std::unique_ptr<testsupport::AppHarness> h;
    RunnerDoubles* d = nullptr;
    std::shared_ptr<Player> p;
};

TEST_F(RunnerPlayer, InitComboTiersAndScore) {
    init();
    EXPECT_EQ(d->skin->asked.lineHeight, 100);
    EXPECT_EQ(d->skin->asked.skin, "fox");
    EXPECT_EQ(d->skin->asked.hat, "cap");
    EXPECT_EQ(p->sprite->x, 200);
    EXPECT_EQ(p->sprite->y, 350) << "the third lane";
    EXPECT_EQ(p->speed.x, 150);
    EXPECT_EQ(p->speed.y, 600);
    EXPECT_EQ(p->blinkCount, -1);

    // The highest threshold reached counts: with {3, 2} and {6, 3}, 5 coins still give 2 and 6
    // give 3. Below the first threshold the factor is 1.
    for (auto [coins, mult] :
         {std::pair{0.0, 1.0}, {2.0, 1.0}, {3.0, 2.0}, {5.0, 2.0}, {6.0, 3.0}, {40.0, 3.0}})
        EXPECT_EQ(p->multiplicatorForCoin(coins), mult) << coins;

    p->updateScore(20);
    EXPECT_EQ(p->score, 20);
    EXPECT_EQ(text(d->ui->score), "20");
    EXPECT_EQ(text(d->ui->multiplicator), "");
    p->updateScore(-50);
    EXPECT_EQ(p->score, 0) << "penalties stop at 0";
    EXPECT_EQ(text(d->ui->score), "0");
    p->multiplicator.coin = 2;
    // Adding 0 refreshes the label without moving the score. A factor of 1 leaves the label empty,
    // as seen above.
    p->updateScore(0);
    EXPECT_EQ(text(d->ui->multiplicator), "Combo x 2");
    EXPECT_EQ(d->fx->pops, (std::vector<double>{20, -50})) << "no floating score for 0";
}

TEST_F(RunnerPlayer, EndlessScoreIsTheDistanceAndTheGauge) {
    init("endless");
    EXPECT_EQ(p->gauge, 10);
    EXPECT_EQ(p->gaugeMult, 1.5);
    p->updateScore(100);
    EXPECT_EQ(p->score, 0);
    // The world moves left, so its x is negative: -345.7 becomes 345, sign turned and fraction
    // dropped. The result 1 means the run goes on.
    EXPECT_EQ(p->onEveryFrame(0.1, -345.7), 1);
    EXPECT_EQ(p->score, 345);
    EXPECT_EQ(text(d->ui->score), "345");

    p->activateBonus["freeze"] = c->BONUS["freeze"];
    p->onEveryFrame(0.1, -900);
    EXPECT_EQ(p->score, 345) << "frozen: the shown distance stands";
    EXPECT_EQ(d->bonus->steps["freeze"], 1) << "the bonus's own step still runs";
    p->activateBonus.clear();

    EXPECT_EQ(p->updateGauge(std::string("answer_bad")), 1);
    // A wrong answer costs 2 * 1.5 = 3, so 10 falls to 7. Two good ones then make 7 + 2 + 2 = 11,
    // held at 10.
    EXPECT_EQ(p->gauge, 7) << "a wrong answer weighs gaugeMult times";
    p->updateGauge(std::string("answer_good"));
    p->updateGauge(std::string("answer_good"));
    EXPECT_EQ(p->gauge, 10) << "held at the maximum";
    // One point a second by time.
    for (int i = 0; i < 10; ++i) p->onEveryFrame(0.1, -1000);
    // The two frames run earlier add at most 0.2 s to this second, so just one point is due.
    EXPECT_EQ(p->gauge, 9);
    p->gauge = 3;
    // The wall takes at least 3 from a gauge of 3. The gauge stops at 0 and -1 reports that the
    // run is lost.
    EXPECT_EQ(p->updateGauge(std::string("wall")), -1);
    EXPECT_EQ(p->gauge, 0);
    EXPECT_EQ(text(d->ui->gauge), "0");

    // Zero is a special case that turns the loss by time off; the 100 frames below cover 10
    // seconds.
    c->PLAYER_GAUGE_DEPLETE_EVERY = 0;
    init("endless");
    for (int i = 0; i < 100; ++i) EXPECT_NE(p->onEveryFrame(0.1, -10), -1);
    EXPECT_EQ(p->gauge, 10) << "no depletion by time at 0";

    init("level");
    EXPECT_EQ(p->updateGauge(std::string("wall")), 1) << "a level has no gauge";
}

TEST_F(RunnerPlayer, SteeringAndARelease) {
    init();
    using engine::TouchPhase;
    auto touch = [&](TouchPhase ph, double x, double y) {
        engine::TouchEvent e;
        e.phase = ph;
        e.x = x;
        e.y = y;
        EXPECT_TRUE(p->touchListener(e));
    };
    touch(TouchPhase::Moved, 500, 500);
    EXPECT_FALSE(p->xDest) << "a move without a touch down is ignored";
    // A touch down takes the player's own place as the start, not the finger's, so the player does
    // not jump to 600.
    touch(TouchPhase::Began, 600, 300);
    EXPECT_EQ(p->xDest, 200);
    touch(TouchPhase::Moved, 630, 350);
    touch(TouchPhase::Moved, 650, 380);
    // Moves count from the touch down: 650 - 600 = 50 gives x 250, and 380 - 300 = 80 gives y 430.
    EXPECT_EQ(p->xDest, 250);
    EXPECT_EQ(p->yDest, 350 + 80);
    p->onEveryFrame(0.02, 0);  // steps of at most 12 units
    EXPECT_GT(p->sprite->rotation, 0) << "tilts while moving down";
    touch(TouchPhase::Ended, 650, 380);
    EXPECT_FALSE(p->xDest);
    ASSERT_TRUE(p->yDest) << "the last height asked for stays";
    // 80 units at 12 a frame need 7 frames, so 30 leave time to arrive and level out.
    for (int i = 0; i < 30; ++i) p->onEveryFrame(0.02, 0);
    EXPECT_DOUBLE_EQ(p->sprite->y, 430);
    EXPECT_EQ(p->sprite->rotation, 0) << "level again once there";
}

TEST_F(RunnerPlayer, BonusButtonsAndSpeeds) {
    init();
    auto shield = d->bonusUI->button("shield");
    auto freeze = d->bonusUI->button("freeze");
    // A visible marker blocks the button, though the listener still reports the touch as handled.
    d->bonusUI->entries["freeze"]->inactiveBonusUI->isVisible = true;  // not usable now
    EXPECT_TRUE(p->genericOnBonus(engine::TouchEvent{.target = freeze.get()}));
    EXPECT_TRUE(p->activateBonus.empty());
    p->genericOnBonus(engine::TouchEvent{.target = shield.get()});
    ASSERT_TRUE(p->isBonusActive("shield"));
    EXPECT_TRUE(h->logged("genericOnBonus Shield"));
    d->bonusUI->entries["freeze"]->inactiveBonusUI->isVisible = false;
    p->genericOnBonus(engine::TouchEvent{.target = freeze.get()});
    EXPECT_FALSE(p->isBonusActive("freeze")) << "a second bonus while one runs is ignored";
    EXPECT_EQ(d->bonusUI->used, (std::vector<std::string>{"shield"}));
    EXPECT_EQ(d->bonusUI->inactiveCalls, 1);

    p->accelerateUntilAnswer();
    EXPECT_EQ(p->speed.x, 300);
    EXPECT_EQ(p->speed.y, 1200);
    p->restoreSpeed();
    // restoreSpeed changes nothing while isAccelerating is set, so the flag has to be cleared
    // first.
    EXPECT_EQ(p->speed.x, 300) << "still boosted until the answer clears it";
    p->isAccelerating = false;
    p->restoreSpeed();
    EXPECT_EQ(p->speed.x, 150);
    p->resetSpeed();
    EXPECT_EQ(p->speed.x, 150);
    // Without arguments setSpeed stops the player on both axes.
    p->setSpeed();
    EXPECT_EQ(p->speed.x, 0);
    EXPECT_EQ(p->speed.y, 0);
}

TEST_F(RunnerPlayer, ASecondRunStartsWithoutTheFirstRunsBlinkOrRamp) {
    init();
    // Leaves the first run in the middle of a blink and a speed ramp, the state that init has to
    // clear. A blinkCount of -1 means no blinking.
    p->invincibleTimer = 5;
    p->timerBooster = 5;
    p->speedGoalX = 900;
    p->speedGoalXstep = 100;
    p->blinkCount = 0;
    p->onEveryFrame(0.1, 0);
    EXPECT_EQ(p->blinkCount, 1);
    EXPECT_EQ(p->sprite->alpha, 0.3);
    EXPECT_GT(p->speed.x, 150);

    init();
    for (int i = 0; i < 5; ++i) p->onEveryFrame(0.1, 0);
    EXPECT_EQ(p->blinkCount, -1);
    EXPECT_EQ(p->sprite->alpha, 1);
    EXPECT_EQ(p->speed.x, 150) << "no ramp towards the last run's speed";
    EXPECT_FALSE(p->touchLast);
}

}  // namespace
