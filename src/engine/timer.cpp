/*
 * Runs callbacks on the runtime clock as update is called with the current time. Starting a timer
 * stores its due time and puts it in a list; update calls what is due, moves the due times on and
 * then drops ended timers. Cancel, pause and resume change only a timer's state and times, so a
 * callback may use them, or start timers, while update is running.
 */
#include "engine/timer.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"

namespace engine {

namespace {
// Tolerance in ms: a due time built up by repeated adding may land a hair past the frame's time
// and still fires then. Delays up to this count as zero.
constexpr double kEps = 1e-6;
}

const char* timerStateName(TimerState s) {
    switch (s) {
        case TimerState::Running:
            return "running";
        case TimerState::Paused:
            return "paused";
        case TimerState::Cancelled:
            return "cancelled";
        case TimerState::Expired:
            return "expired";
    }
    return "";
}

bool Timer::cancel() {
    if (state_ == TimerState::Cancelled || state_ == TimerState::Expired) return false;
    state_ = TimerState::Cancelled;
    return true;
}

double Timer::pause() {
    if (state_ != TimerState::Running) return 0;
    // An overdue call leaves 0, not a negative time. Due at 500 and paused at 420 keeps 80;
    // resumed at 1000, it is due at 1080.
    remaining_ = std::max(0.0, due_ - runtime().now());
    state_ = TimerState::Paused;
    return remaining_;
}

double Timer::resume() {
    if (state_ != TimerState::Paused) return 0;
    due_ = runtime().now() + remaining_;
    state_ = TimerState::Running;
    return remaining_;
}

TimerHandle Timers::performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn,
                                     int iterations) {
    auto t = std::make_shared<Timer>();
    // NaN and infinite delays become 0, so such a timer is due at once.
    t->delay_ = std::isfinite(delayMs) ? std::max(0.0, delayMs) : 0.0;
    t->iterations_ = iterations > 0 ? iterations : 0;
    t->due_ = runtime().now() + t->delay_;
    t->fn_ = std::move(fn);
    timers_.push_back(t);
    return t;
}

TimerHandle Timers::performWithDelay(double delayMs, std::function<void()> fn, int iterations) {
    return performWithDelay(
        delayMs, [fn = std::move(fn)](const TimerEvent&) { fn(); }, iterations);
}

void Timers::cancelAll() {
    for (auto& t : timers_) t->cancel();
}
void Timers::pauseAll() {
    for (auto& t : timers_) t->pause();
}
// Also wakes timers that were paused one by one.
void Timers::resumeAll() {
    for (auto& t : timers_) t->resume();
}

size_t Timers::activeCount() const {
    return std::count_if(timers_.begin(), timers_.end(), [](const TimerHandle& t) {
        return t->state() == TimerState::Running || t->state() == TimerState::Paused;
    });
}

void Timers::update(double now) {
    // Timers added by a callback wait for the next frame.
    auto due = timers_;
    for (auto& t : due) {
        // A zero-delay repeating timer fires once a frame, not for ever.
        bool firedZero = false;
        while (t->state_ == TimerState::Running && t->due_ <= now + kEps && !firedZero) {
            ++t->count_;
            TimerEvent e{t->count_, now, t.get()};
            // State and due time move on before the call, so cancel inside the last call returns
            // false, and pause inside an earlier one measures to the next due time. With delay 100
            // and due 100, an update at 350 calls three times and leaves 400.
            if (t->iterations_ > 0 && t->count_ >= t->iterations_) t->state_ = TimerState::Expired;
            t->due_ += t->delay_;
            if (t->delay_ <= kEps) {
                t->due_ = now + Runtime::kFrameMs / 2;
                firedZero = true;
            }
            auto fn = t->fn_;
            runtime().guard("timer", [&] { fn(e); });
        }
    }
    std::erase_if(timers_, [](const TimerHandle& t) {
        return t->state_ == TimerState::Cancelled || t->state_ == TimerState::Expired;
    });
}

TimerHandle performWithDelay(double delayMs, std::function<void()> fn, int iterations) {
    return runtime().timers().performWithDelay(delayMs, std::move(fn), iterations);
}

TimerHandle performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn,
                             int iterations) {
    return runtime().timers().performWithDelay(delayMs, std::move(fn), iterations);
}

}  // namespace engine
