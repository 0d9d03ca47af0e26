/*
 * Drives timers through a test harness that supplies simulated time: a test makes a timer,
 * advances the harness, then checks which calls ran and what state the timer is in. Calls run as
 * frames are processed, so the expected figures depend on a frame step of about 33.3 ms. The
 * harness is set up first in a test, because its runtime steps the timers.
 */
#include "engine/timer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime.h"
#include "support/harness.h"

using namespace engine;

TEST(Timer, OneShotFiresAtTheFirstFrameAfterItsDelay) {
    testsupport::Harness h;
    double firedAt = -1;
    auto t = performWithDelay(100, [&] { firedAt = h.rt().now(); });
    EXPECT_EQ(t->state(), TimerState::Running);
    // Two frames fit into 99 ms, the second at about 66.7; the next 34 ms bring in the third, at
    // 100.
    h.advance(99);
    EXPECT_LT(firedAt, 0);
    h.advance(34);
    EXPECT_NEAR(firedAt, 100, 1e-6);  // 3 frames
    EXPECT_EQ(t->state(), TimerState::Expired);
    EXPECT_STREQ(t->stateName(), "expired");
    h.advance(500);
    EXPECT_EQ(t->count(), 1);
}

TEST(Timer, RepeatingCountsAndCatchesUpWithoutDrift) {
    testsupport::Harness h;
    std::vector<int> counts;
    auto t = h.rt().timers().performWithDelay(
        10, [&](const TimerEvent& e) { counts.push_back(e.count); }, 5);
    h.advance(Runtime::kFrameMs);  // 33 ms: three calls due
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    // Calls 4 and 5 are left of the limit of 5; the rest of the second adds none.
    h.advance(1000);
    EXPECT_EQ(counts.size(), 5u);
    EXPECT_EQ(t->state(), TimerState::Expired);

    int endless = 0;
    // A count of 0 sets no limit: 1000 ms at 100 ms apart gives 10 calls.
    auto e = performWithDelay(
        100, [&](const TimerEvent&) { ++endless; }, 0);
    h.advance(1000);
    EXPECT_EQ(endless, 10);
    EXPECT_EQ(e->state(), TimerState::Running);
    EXPECT_TRUE(e->cancel());
    EXPECT_FALSE(e->cancel());
    h.advance(1000);
    EXPECT_EQ(endless, 10);
    EXPECT_STREQ(e->stateName(), "cancelled");
}

TEST(Timer, PauseKeepsTheRemainingTime) {
    testsupport::Harness h;
    int fired = 0;
    auto t = performWithDelay(1000, [&] { ++fired; });
    h.advance(400);
    EXPECT_NEAR(t->pause(), 600, 1e-6);
    EXPECT_EQ(t->state(), TimerState::Paused);
    EXPECT_EQ(t->pause(), 0);  // already paused
    h.advance(5000);
    EXPECT_EQ(fired, 0);
    EXPECT_NEAR(t->resume(), 600, 1e-6);
    // 566 ms falls short of the 600 left and 34 more reach it, so the 5000 ms spent paused did not
    // count.
    h.advance(566);
    EXPECT_EQ(fired, 0);
    h.advance(34);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(t->resume(), 0);
}

TEST(Timer, CancelFromItsOwnCallbackAndTimersMadeInACallback) {
    testsupport::Harness h;
    int calls = 0, inner = 0;
    TimerHandle self;
    self = performWithDelay(
        10,
        [&](const TimerEvent& e) {
            ++calls;
            // Call 3 is due in the same frame, at 30 ms, so cancelling has to take effect in the
            // middle of the catch-up.
            if (e.count == 2) e.source->cancel();
            performWithDelay(0, [&] { ++inner; });
        },
        0);
    h.advance(Runtime::kFrameMs);  // calls 1 and 2 in this frame, then cancelled
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(inner, 0);  // the new ones wait for the next frame
    h.frames(1);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(self->state(), TimerState::Cancelled);
    EXPECT_EQ(h.rt().timers().activeCount(), 0u);
}

TEST(Timer, CancelAllAndPauseAll) {
    testsupport::Harness h;
    int n = 0;
    auto a = performWithDelay(100, [&] { ++n; });
    auto b = performWithDelay(200, [&] { ++n; });
    h.rt().timers().pauseAll();
    h.advance(1000);
    EXPECT_EQ(n, 0);
    h.rt().timers().resumeAll();
    h.advance(100);
    // Timer a kept its full 100 ms through the pause; b has 100 left when it is cancelled.
    EXPECT_EQ(n, 1);
    h.rt().timers().cancelAll();
    h.advance(1000);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(b->state(), TimerState::Cancelled);
}

TEST(Timer, BadDelaysFromDataRunAtTheNextFrame) {
    testsupport::Harness h;
    int n = 0;
    performWithDelay(-50, [&] { ++n; });
    // NaN fails ordered comparisons, so it must be turned into a usable delay before a due time is
    // checked.
    performWithDelay(std::nan(""), [&] { ++n; });
    h.frames(1);
    EXPECT_EQ(n, 2);
}
