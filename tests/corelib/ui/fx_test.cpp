/*
 * Runs the fireworks effect by advancing time in steps and reading back its group, the captured
 * log and the physics world. Each test starts an effect, moves past chosen burst times and checks
 * what is on screen, what was played and whether the completion callback ran. The steps add up, so
 * an expectation belongs to the sum of the advances above it, and changing one shifts the rest.
 * The second fixture also cleans up the physics world and gravity, which are shared between tests.
 */
#include "corelib/ui/fx.h"

#include <gtest/gtest.h>

#include "corelib/ui/objectData.h"
#include "engine/physics.h"
#include "engine/tween.h"
#include "ui_fixture.h"

namespace {
class FxTest : public UiFixture {
  protected:
    // True counts the text objects and false all the others, so rockets and sparks both fall under
    // false.
    static size_t count(const engine::Group& g, bool texts) {
        size_t n = 0;
        for (size_t i = 0; i < g.numChildren(); ++i)
            n += (dynamic_cast<engine::Text*>(g.child(i).get()) != nullptr) == texts;
        return n;
    }
    // Counts play requests in the captured log, so a sound that has ended still counts.
    static size_t plays(const std::string& path) {
        size_t n = 0;
        for (const auto& l : engine::logcapture::lines())
            n += l.find("Play " + path + " called") != std::string::npos;
        return n;
    }
};
}  // namespace

TEST_F(FxTest, RocketsBurstIntoSparksAndATextThatFade) {
    engine::runtime().seed(7);
    auto parent = engine::display::newGroup();
    int done = 0;
    corelib::fx::FireworksOptions o;
    o.parent = parent.get();
    o.text = "Bravo";
    o.onComplete = [&] { ++done; };
    auto g = corelib::fx::fireworks(o);
    EXPECT_EQ(g->parent(), parent.get());
    EXPECT_EQ(g->numChildren(), 4u);  // the rockets
    EXPECT_EQ(plays(corelib::fx::kWhistle), 4u);
    double startY = g->child(0)->y;
    EXPECT_GT(startY, 700);

    advance(1100);
    EXPECT_LT(g->child(0)->y, startY);  // rising
    EXPECT_EQ(count(*g, true), 0u);
    advance(200);  // the first rocket bursts into the text at 1200 ms
    EXPECT_EQ(count(*g, true), 1u);
    EXPECT_GE(plays(corelib::fx::kExplosion), 1u);

    advance(1800);  // every rocket has burst by 3000 ms
    // The clock stands at 1100 + 200 + 1800 = 3100 ms. One rocket became the text, which leaves
    // three bursts of sparks.
    EXPECT_EQ(count(*g, false), 3u * corelib::fx::kSparks);
    EXPECT_EQ(plays(corelib::fx::kExplosion), 4u);
    EXPECT_EQ(done, 0);

    // From 3100 ms this leads to 1400 + kFadeMs, 200 ms after the text from 1200 ms has had its
    // full fade.
    advance(1200 + corelib::fx::kFadeMs - 3000 + 100);  // the text has faded
    EXPECT_EQ(done, 1);
    EXPECT_EQ(count(*g, true), 0u);
    advance(6000);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(g->numChildren(), 0u);  // faded sparks are removed
}

TEST_F(FxTest, WithoutTextTheFirstSparksEndIt_AndARemovedEffectStaysQuiet) {
    int done = 0;
    auto g = corelib::fx::fireworks(json("{}"));
    (void)g;
    corelib::Value opts(engine::Table::make());
    opts.set("centerX", 300);
    opts.set("onComplete", corelib::Value(engine::Function([&](const engine::Args&) {
                 ++done;
                 return corelib::Value();
             })));
    auto g2 = corelib::fx::fireworks(opts);
    EXPECT_NEAR(g2->child(1)->x, 300 - 60, 1e-9);
    advance(3000 + corelib::fx::kFadeMs + 100);
    EXPECT_EQ(done, 1);

    int late = 0;
    corelib::fx::FireworksOptions o;
    o.onComplete = [&] { ++late; };
    auto gone = corelib::fx::fireworks(o);
    advance(500);
    // The group leaves at 500 ms and the test drops its own reference too, so a callback still
    // pending would show in late.
    gone->removeSelf();
    gone.reset();
    advance(10000);
    EXPECT_EQ(late, 0);
}

namespace {
namespace ph = engine::physics;

class FxWorldTest : public FxTest {
  protected:
    void TearDown() override {
        ph::stop();
        ph::setGravity(0, 9.8);
        FxTest::TearDown();
    }
    // A child without a body gives NAN, which fails both the less-than and the near checks instead
    // of passing as a speed of zero. Negative values point up the screen.
    static double vy(const engine::Group& g, size_t i) {
        auto* b = ph::bodyOf(g.child(i).get());
        return b ? b->linearVelocity().y : NAN;
    }
};
}  // namespace

TEST_F(FxWorldTest, RocketsRiseInTheirOwnWorldWhichGoesWithTheLastOne) {
    ph::setGravity(0, 9.8);
    ASSERT_EQ(ph::worldId(), 0u);
    auto g = corelib::fx::fireworks(corelib::fx::FireworksOptions{});
    ASSERT_NE(ph::worldId(), 0u);
    EXPECT_EQ(ph::gravity().y, 10);
    EXPECT_EQ(ph::bodyCount(), 4u);
    const double y0 = g->child(2)->y;
    advance(100);  // three steps: rising, slowed by 10 m/s^2 (300 units/s^2)
    const double v1 = vy(*g, 2);
    EXPECT_LT(v1, 0);
    EXPECT_LT(g->child(2)->y, y0);
    advance(100);
    // Each of the three steps adds 10 units/s, so a tolerance of 0.5 also catches one step too
    // many or too few.
    EXPECT_NEAR(vy(*g, 2) - v1, 300 * 0.1, 0.5);

    advance(2900);  // every rocket has burst: the world is gone, the old gravity back
    EXPECT_EQ(ph::worldId(), 0u);
    EXPECT_NEAR(ph::gravity().y, 9.8, 1e-5);
    EXPECT_EQ(count(*g, false), 4u * corelib::fx::kSparks);  // the sparks fade on tweens

    // Shown in a scene that goes away before the bursts: the world goes with it.
    auto view = engine::display::newGroup();
    corelib::fx::FireworksOptions o;
    o.parent = view.get();
    auto g2 = corelib::fx::fireworks(o);
    advance(300);
    ASSERT_NE(ph::worldId(), 0u);
    // At 300 ms no rocket has burst. g2 keeps the group alive after the view goes, so its children
    // can still be counted.
    view->removeSelf();
    advance(40);
    EXPECT_EQ(ph::worldId(), 0u);
    EXPECT_EQ(ph::bodyCount(), 0u);
    advance(3000);
    EXPECT_EQ(count(*g2, false), 0u);  // nothing burst off screen
}

TEST_F(FxWorldTest, InAScenesWorldTheRocketsLeaveItAsItWas) {
    ph::setGravity(0, 5);
    ph::start();
    const auto world = ph::worldId();
    auto ball = engine::display::newCircle(nullptr, 100, 100, 10);
    ph::addBody(ball);
    auto g = corelib::fx::fireworks(corelib::fx::FireworksOptions{});
    EXPECT_EQ(ph::worldId(), world);
    EXPECT_EQ(ph::gravity().y, 5);  // the scene's gravity stays
    EXPECT_EQ(ph::bodyCount(), 5u);
    advance(100);
    const double v1 = vy(*g, 1);
    advance(100);
    // The scene's gravity of 5 would add only 15 units/s in this time, not 30.
    EXPECT_NEAR(vy(*g, 1) - v1, 300 * 0.1, 0.5);  // the rockets still feel 10
    advance(3000);
    EXPECT_EQ(ph::worldId(), world);  // not stopped: it is the scene's
    EXPECT_EQ(ph::gravity().y, 5);
    EXPECT_EQ(ph::bodyCount(), 1u);
    EXPECT_TRUE(ph::bodyOf(ball.get()));
}
