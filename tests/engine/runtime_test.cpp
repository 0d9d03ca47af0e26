/*
 * Runs the frame loop on a virtual clock and checks what happens in which order. Time moves when a
 * test calls advance or frames on its harness, and the hooks, listeners, timers and tweens
 * registered on the Runtime then run phase by phase. Callbacks write into local counters and
 * vectors captured by reference, which the expectations read once the frames are done. Apart from
 * the seed test, each test builds its own Harness, so frame counts and listeners start fresh.
 */
#include "engine/runtime.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/log.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "support/harness.h"

using namespace engine;

TEST(Runtime, VirtualClockRunsWholeFramesAndCarriesTheRest) {
    testsupport::Harness h;
    EXPECT_DOUBLE_EQ(h.rt().now(), 0);
    // One second gives thirty frames, so a frame lasts about 33.3 ms.
    h.advance(1000);
    EXPECT_EQ(h.rt().frameCount(), 30);
    EXPECT_NEAR(h.rt().now(), 1000, 1e-6);
    // Half a frame twice makes one frame.
    h.advance(Runtime::kFrameMs / 2);
    EXPECT_EQ(h.rt().frameCount(), 30);
    h.advance(Runtime::kFrameMs / 2);
    EXPECT_EQ(h.rt().frameCount(), 31);
}

TEST(Runtime, UnixTimeAndWeekdayFollowTheVirtualClock) {
    testsupport::HarnessOptions o;
    o.unixStart = 1767311940;  // Thursday 2026-01-01 23:59 UTC
    testsupport::Harness h(o);
    // The weekday depends on the local time zone, so the process is pinned to UTC. In a zone east
    // of Greenwich 23:59 UTC would already be Friday.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_DOUBLE_EQ(h.rt().unixTime(), 1767311940);
    // Days count from Sunday as 1, which makes Thursday 5 and Friday 6.
    EXPECT_EQ(h.rt().weekday(), 5);
    // Two minutes on the virtual clock cross midnight into Friday.
    h.advance(120 * 1000.0);
    EXPECT_NEAR(h.rt().unixTime(), 1767311940 + 120, 1e-3);
    EXPECT_EQ(h.rt().weekday(), 6);
}

TEST(Runtime, SameSeedSameSequence) {
    Runtime a({true, 0, 42}), b({true, 0, 42});
    for (int i = 0; i < 5; ++i) {
        // Ranged and plain draws alternate, so the two generators must stay in step across both
        // kinds of call.
        EXPECT_EQ(a.random(1, 1000), b.random(1, 1000));
        double r = a.random();
        EXPECT_EQ(r, b.random());
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 1);
    }
}

TEST(Runtime, FramePhasesRunInTheirOrder) {
    testsupport::Harness h;
    std::vector<std::string> order;
    auto& rt = h.rt();
    // Registered out of order on purpose.
    rt.addFrameHook(FramePhase::Render, "render", [&](double) { order.push_back("render"); });
    rt.addFrameHook(FramePhase::Network, "net", [&](double) { order.push_back("network"); });
    rt.addFrameHook(FramePhase::Physics, "phys", [&](double) { order.push_back("physics"); });
    rt.addFrameHook(FramePhase::Sprites, "spr", [&](double) { order.push_back("sprites"); });
    rt.addEnterFrameListener([&](const FrameEvent&) { order.push_back("enterFrame"); });
    rt.addFrameHook(FramePhase::Input, "in", [&](double) { order.push_back("input"); });
    // A delay of zero still waits for the timer phase. It fires after enterFrame but before the
    // hook on that phase, because a hook runs after the phase's own work.
    rt.timers().performWithDelay(0, [&] { order.push_back("timer"); });
    rt.addFrameHook(FramePhase::Tweens, "afterTweens", [&](double) { order.push_back("tweens"); });
    rt.addFrameHook(FramePhase::Timers, "afterTimers", [&](double) { order.push_back("timers"); });
    TweenParams p;
    p.time = 100;
    p.onStart = [&] { order.push_back("tween"); };
    // The getter and setter are empty because the tween is here for its onStart, which fires in
    // the tween phase of the frame and not inside to().
    rt.tweens().to(TweenTarget{nullptr, [](const std::string&) { return 0.0; },
                               [](const std::string&, double) {}},
                   p);
    h.frames(1);
    EXPECT_EQ(order,
              (std::vector<std::string>{"input", "enterFrame", "timer", "timers", "tween", "tweens",
                                        "sprites", "physics", "network", "render"}));
}

TEST(Runtime, ListenerRemovedDuringDispatchIsNotCalledAgain) {
    testsupport::Harness h;
    int a = 0, b = 0;
    ListenerId idB = 0;
    h.rt().addEnterFrameListener([&](const FrameEvent&) {
        ++a;
        h.rt().removeListener(idB);
    });
    // The first listener captures idB by reference because the id does not exist until this line.
    // It removes this listener in frame one before its turn comes; in frames two and three it
    // removes the same id again, which must do no harm.
    idB = h.rt().addEnterFrameListener([&](const FrameEvent&) { ++b; });
    h.frames(3);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 0);
}

TEST(Runtime, UnhandledErrorIsCaughtAndTheFrameGoesOn) {
    testsupport::Harness h;
    std::vector<std::string> seen;
    int after = 0;
    h.rt().addEnterFrameListener([](const FrameEvent&) { throw std::runtime_error("boom"); });
    h.rt().addEnterFrameListener([&](const FrameEvent&) { ++after; });
    h.frames(1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(h.rt().unhandledErrorCount(), 1);
    EXPECT_TRUE(h.logged("[RUNTIME] unhandled error in enterFrame: boom"));

    // With a handler that takes it, nothing is logged; a throwing timer is caught too.
    h.clearLog();
    h.rt().setUnhandledErrorHandler([&](const std::string& msg, const std::string& where) {
        seen.push_back(where + "|" + msg);
        // Returning true marks the error as handled and keeps it out of the log.
        return true;
    });
    // Ten milliseconds is less than a frame, so this fires in the next one, after the enterFrame
    // listeners. Their error is therefore seen[0] and this one seen[1].
    h.rt().timers().performWithDelay(10, [] { throw std::logic_error("late"); });
    h.frames(1);
    EXPECT_EQ(after, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "timer|late");
    EXPECT_FALSE(h.logged("unhandled error"));
}

TEST(Runtime, SystemKeyAndMemoryEvents) {
    testsupport::Harness h;
    std::vector<std::string> sys;
    h.rt().addSystemListener([&](const SystemEvent& e) { sys.push_back(e.name()); });
    h.rt().dispatchSystem(SystemEventType::Suspend);
    h.rt().dispatchSystem(SystemEventType::Resume);
    EXPECT_EQ(sys, (std::vector<std::string>{"applicationSuspend", "applicationResume"}));

    std::vector<std::string> keys;
    auto first = h.rt().addKeyListener([&](const KeyEvent& e) {
        keys.push_back(e.phase + ":" + e.keyName);
        // True takes the key: dispatchKey stops there and returns true. Other keys go on to the
        // next listener.
        return e.isBack();
    });
    int second = 0;
    // The comma counts the call and then yields false, so this listener never takes a key.
    h.rt().addKeyListener([&](const KeyEvent&) { return ++second, false; });
    EXPECT_TRUE(h.rt().dispatchKey({"up", "back"}));
    EXPECT_EQ(second, 0);  // taken by the first
    EXPECT_FALSE(h.rt().dispatchKey({"down", "a"}));
    EXPECT_EQ(second, 1);
    h.rt().removeListener(first);
    EXPECT_FALSE(h.rt().dispatchKey({"up", "back"}));
    // The entries are up:back and down:a; the last dispatch came after the removal.
    EXPECT_EQ(keys.size(), 2u);

    int warnings = 0;
    h.rt().addMemoryWarningListener([&] { ++warnings; });
    h.rt().memoryWarning();
    EXPECT_EQ(warnings, 1);

    double gx = 0;
    auto acc =
        h.rt().addAccelerometerListener([&](const AccelerometerEvent& e) { gx = e.xGravity; });
    EXPECT_EQ(h.rt().accelerometerListenerCount(), 1u);
    h.rt().dispatchAccelerometer({0.5, -0.25});
    EXPECT_EQ(gx, 0.5);
    h.rt().removeListener(acc);
    EXPECT_EQ(h.rt().accelerometerListenerCount(), 0u);
}

TEST(Runtime, WaitForPendingRunsNetworkHooksUntilIdle) {
    testsupport::Harness h;
    int polls = 0;
    // The third poll turns this check false, and the wait has to end right there, since one more
    // pass would leave polls at 4.
    h.rt().addPendingCheck("transfer", [&] { return polls < 3; });
    h.rt().addFrameHook(FramePhase::Network, "poll", [&](double) { ++polls; });
    EXPECT_TRUE(h.rt().hasPendingWork());
    h.rt().waitForPending(5000);
    EXPECT_EQ(polls, 3);
    EXPECT_FALSE(h.rt().hasPendingWork());
    EXPECT_EQ(h.rt().frameCount(), 0);  // waiting is not a frame
}
