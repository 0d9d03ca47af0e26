/*
 * Checks the easing curves on their own, then tweens run against simulated time. A test fills a
 * TweenParams, starts a tween on an object or on a pair of accessors, advances the harness and
 * reads the moved properties and the callback counters. Steps of 100 ms are three whole frames,
 * which makes the expected positions plain fractions of the move. The harness comes before the
 * first tween, because its runtime steps them.
 */
#include "engine/tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/display.h"
#include "engine/runtime.h"
#include "support/harness.h"

using namespace engine;

namespace {
// The tests count on its starting state: x, y and rotation at 0, alpha and xScale at 1.
std::shared_ptr<Rect> box() { return display::newRect(nullptr, 0, 0, 10, 10); }
}  // namespace

// The arguments are elapsed time, duration, start value and change, not end value: a start of 10
// with a change of 90 must end at 100.
TEST(Easing, EveryFunctionMeetsItsEndpoints) {
    std::vector<std::string> all = {"linear"};
    for (const char* fam :
         {"Quad", "Cubic", "Quart", "Quint", "Sine", "Expo", "Circ", "Back", "Bounce", "Elastic"})
        for (const char* kind : {"in", "out", "inOut", "outIn"})
            all.push_back(kind + std::string(fam));
    for (auto& n : all) {
        Easing f = easing::byName(n);
        // An assertion that stops the test, because the next lines call through f.
        ASSERT_NE(f, nullptr) << n;
        EXPECT_NEAR(f(0, 500, 10, 90), 10, 1e-9) << n;
        EXPECT_NEAR(f(500, 500, 10, 90), 100, 1e-9) << n;
    }
    EXPECT_EQ(easing::byName("easing.outQuad"), easing::outQuad);
    EXPECT_EQ(easing::byName("wobbly"), nullptr);
    // At half time the "in" curve has done 0.5 squared, 25 of 100; "out" mirrors it at 75.
    EXPECT_NEAR(easing::inQuad(250, 500, 0, 100), 25, 1e-9);
    EXPECT_NEAR(easing::outQuad(250, 500, 0, 100), 75, 1e-9);
    EXPECT_NEAR(easing::inOutQuad(250, 500, 0, 100), 50, 1e-9);
    EXPECT_LT(easing::inBack(100, 500, 0, 100), 0);  // back overshoots below the start
    // The continuous loop goes out and comes back.
    EXPECT_NEAR(easing::continuousLoop(250, 500, 0, 100), 100, 1e-9);
    // Ending where it started breaks the endpoint rule, so this curve is not in the list above.
    EXPECT_NEAR(easing::continuousLoop(500, 500, 0, 100), 0, 1e-9);
}

TEST(Tween, ToMovesOverItsTimeAfterTheDelayAndCompletes) {
    testsupport::Harness h;
    auto r = box();
    int started = 0, done = 0;
    TweenParams p;
    p.props = {{"x", 300}, {"alpha", 0}};
    p.time = 300;
    p.delay = 100;
    p.onStart = [&] { ++started; };
    p.onComplete = [&] { ++done; };
    auto t = tweenTo(r, p);
    h.advance(100);  // delay over: starts, no move yet
    EXPECT_EQ(started, 1);
    EXPECT_NEAR(r->x, 0, 1e-6);
    h.advance(100);  // a third of the way
    // 100 of 300 ms have run since the delay ended. With the default linear easing x has made a
    // third of its way to 300, and alpha has lost a third of its 1.
    EXPECT_NEAR(r->x, 100, 1e-6);
    EXPECT_NEAR(r->alpha, 2.0 / 3, 1e-6);
    h.advance(200);
    EXPECT_NEAR(r->x, 300, 1e-6);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(t->isCompleted());
    h.advance(1000);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(h.rt().tweens().activeCount(), 0u);
}

TEST(Tween, RelativeMovesStartWhereTheObjectIsWhenTheDelayEnds) {
    testsupport::Harness h;
    auto r = box();
    r->x = 50;
    TweenParams p;
    p.props = {by("x", 100), by("y", -20)};
    p.time = 200;
    p.delay = 200;
    tweenTo(r, p);
    h.advance(100);
    r->x = 80;  // moved before the start: the move is from here
    h.advance(400);
    // The start is read at 200 ms, when x is 80, so the move ends at 180. A start taken when the
    // tween was made would give 150.
    EXPECT_NEAR(r->x, 180, 1e-6);
    EXPECT_NEAR(r->y, -20, 1e-6);
}

TEST(Tween, FromShowsTheStartAtOnceAndReturns) {
    testsupport::Harness h;
    auto r = box();
    r->x = 400;
    TweenParams p;
    p.props = {{"x", 0}, {"xScale", 3}};
    p.time = 100;
    p.delay = 500;
    tweenFrom(r, p);
    // No frame has run yet: tweenFrom writes the given values itself and keeps the current ones,
    // 400 and 1, as the end of the move.
    EXPECT_NEAR(r->x, 0, 1e-6);
    EXPECT_NEAR(r->xScale, 3, 1e-6);
    h.advance(600);
    EXPECT_NEAR(r->x, 400, 1e-6);
    EXPECT_NEAR(r->xScale, 1, 1e-6);
}

TEST(Tween, IterationsRepeatFromTheStartAndEndlessKeepsGoing) {
    testsupport::Harness h;
    auto r = box();
    int repeats = 0, done = 0;
    TweenParams p;
    p.props = {{"x", 100}};
    p.time = 200;
    p.iterations = 3;
    p.onRepeat = [&] { ++repeats; };
    p.onComplete = [&] { ++done; };
    tweenTo(r, p);
    h.advance(300);  // middle of the second pass
    EXPECT_NEAR(r->x, 50, 1e-6);
    EXPECT_EQ(repeats, 1);
    h.advance(300);
    EXPECT_EQ(done, 1);
    // onRepeat runs between passes, so three passes give two calls; the end of the last pass calls
    // onComplete instead.
    EXPECT_EQ(repeats, 2);
    EXPECT_NEAR(r->x, 100, 1e-6);

    auto spin = box();
    TweenParams e;
    e.props = {{"rotation", 360}};
    e.time = 1000;
    e.iterations = -1;
    auto t = tweenTo(spin, e);
    h.advance(10300);
    // 10300 ms is ten whole turns and 300 ms of the next one: 0.3 of 360 is 108.
    EXPECT_NEAR(spin->rotation, 108, 1e-6);
    EXPECT_TRUE(t->isActive());
}

TEST(Tween, CancelPauseAndResume) {
    testsupport::Harness h;
    auto a = box(), b = box();
    int cancelled = 0, completed = 0;
    TweenParams p;
    p.props = {{"x", 100}};
    p.time = 3000;
    p.onCancel = [&] { ++cancelled; };
    p.onComplete = [&] { ++completed; };
    auto ta = tweenTo(a, p);
    auto tb = tweenTo(b, p);
    // Running tweens keep the parameters they were started with, so p can be changed and reused
    // while ta and tb still move x.
    p.props = {{"y", 100}};
    p.tag = "group";
    tweenTo(b, p);
    h.advance(500);
    ta->pause();
    h.advance(1000);
    EXPECT_NEAR(a->x, 100.0 / 6, 1e-6);  // frozen while paused
    ta->resume();
    h.advance(1000);
    // 500 ms before the pause and 1000 after it count, 1500 of 3000, so x is halfway.
    EXPECT_NEAR(a->x, 50, 1e-6);
    EXPECT_EQ(h.rt().tweens().cancelTag("group"), 1);
    EXPECT_EQ(h.rt().tweens().cancel(b.get()), 1);  // the tagged one is gone already
    // One call for the tagged tween and one for tb, as both were started with the same onCancel.
    EXPECT_EQ(cancelled, 2);
    EXPECT_FALSE(tb->isActive());
    EXPECT_EQ(completed, 0);
    // Just ta is left. Cancelling leaves a where it was, at 50, neither back at its start nor
    // moved on to its end.
    EXPECT_EQ(h.rt().tweens().cancelAll(), 1);
    h.advance(1000);
    EXPECT_EQ(completed, 0);
    EXPECT_NEAR(a->x, 50, 1e-6);
}

TEST(Tween, AGoneObjectEndsItsTweensQuietly) {
    testsupport::Harness h;
    int done = 0;
    {
        auto r = std::make_shared<Rect>(10, 10);  // held by nobody but this scope
        TweenParams p;
        p.props = {{"x", 100}};
        p.onComplete = [&] { ++done; };
        tweenTo(r, p);
    }
    // The tween must not keep its object alive. Once the object is gone the tween is dropped
    // without onComplete, so code that needs a completion call cannot count on one here.
    h.advance(1000);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(h.rt().tweens().activeCount(), 0u);
}

TEST(Tween, AnyTargetThroughAccessors) {
    testsupport::Harness h;
    double volume = 1;
    // The getter and setter take the place of an object's properties. They capture a local by
    // reference, so it has to outlive the tween.
    TweenTarget t{&volume, [&](const std::string&) { return volume; },
                  [&](const std::string&, double v) { volume = v; }, nullptr};
    TweenParams p;
    p.props = {{"volume", 0}};
    p.time = 200;
    p.easing = easing::byName("outQuad");
    h.rt().tweens().to(t, p);
    h.advance(100);
    // outQuad has covered 0.75 of the way at half time, and 1 - 0.75 leaves 0.25.
    EXPECT_NEAR(volume, 0.25, 1e-6);
    h.advance(100);
    // The last step has to land on the end value itself, with no rounding error left over.
    EXPECT_DOUBLE_EQ(volume, 0);
}

TEST(Tween, ParamsFromARecord) {
    testsupport::Harness h;
    auto r = box();
    r->x = 100;
    int done = 0;
    auto rec = Value(Table::object({{"x", "+=50"},
                                    {"y", 30},
                                    {"alpha", "-=0.5"},
                                    {"time", 300},
                                    {"delay", 100},
                                    {"transition", "easing.inOutQuad"},
                                    {"onComplete", Value([&](const Args&) -> Value {
                                         ++done;
                                         return {};
                                     })},
                                    {"bogus", "+=abc"}}));
    TweenParams p = tweenParams(rec);
    // x, y and alpha remain. The time, delay, transition and callback go to fields of their own,
    // and "+=abc" is dropped because no number follows its sign.
    ASSERT_EQ(p.props.size(), 3u);
    EXPECT_EQ(p.easing, easing::inOutQuad);
    tweenTo(r, p);
    h.advance(400);
    // Signed strings are offsets, 100 + 50 and 1 - 0.5, while the plain 30 is an end value.
    EXPECT_NEAR(r->x, 150, 1e-6);
    EXPECT_NEAR(r->y, 30, 1e-6);
    EXPECT_NEAR(r->alpha, 0.5, 1e-6);
    EXPECT_EQ(done, 1);
    // A misspelt name in the data falls back to linear and leaves a log line, so the tween still
    // runs.
    EXPECT_EQ(tweenParams(Value(Table::object({{"transition", "wobble"}}))).easing, easing::linear);
    EXPECT_TRUE(h.logged("unknown easing \"wobble\""));
}

TEST(Tween, BadTimesFromDataEndAtOnce) {
    testsupport::Harness h;
    auto r = box();
    int done = 0;
    TweenParams p;
    p.props = {{"x", 70}};
    // A test such as elapsed >= NaN is false at any time, so without special handling the tween
    // would not end.
    p.time = std::nan("");
    p.delay = -5;
    p.onComplete = [&] { ++done; };
    tweenTo(r, p);
    h.frames(1);
    EXPECT_EQ(r->x, 70);
    EXPECT_EQ(done, 1);
}
