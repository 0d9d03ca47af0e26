// Delayed calls on the runtime clock: one-shot or repeating, cancel, pause, resume.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class TimerState { Running, Paused, Cancelled, Expired };
const char* timerStateName(TimerState s);  // "running", "paused", "cancelled", "expired"

class Timer;
using TimerHandle = std::shared_ptr<Timer>;

struct TimerEvent {
    int count = 0;    // 1 on the first call
    double time = 0;  // runtime ms of the call
    Timer* source = nullptr;
};

class Timer {
  public:
    bool cancel();    // false when already cancelled or expired
    double pause();   // ms left until the next call; 0 when not running
    double resume();  // ms left; 0 when not paused
    TimerState state() const { return state_; }
    const char* stateName() const { return timerStateName(state_); }
    int count() const { return count_; }
    int iterations() const { return iterations_; }  // 0: endless
    double delay() const { return delay_; }
    std::string tag;  // free for the caller (e.g. the scene that started it)

  private:
    friend class Timers;
    double delay_ = 0;
    int iterations_ = 1;
    int count_ = 0;
    double due_ = 0;        // runtime ms of the next call
    double remaining_ = 0;  // while paused
    TimerState state_ = TimerState::Running;
    std::function<void(const TimerEvent&)> fn_;
};

class Timers {
  public:
    // Calls fn after delay ms, iterations times (0 or negative: endless). The
    // first call comes at the first frame at least delay ms after now; a timer
    // that falls behind catches up, one call per delay passed.
    TimerHandle performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn,
                                 int iterations = 1);
    TimerHandle performWithDelay(double delayMs, std::function<void()> fn, int iterations = 1);

    void cancelAll();
    void pauseAll();
    void resumeAll();
    size_t activeCount() const;  // running or paused

    // Called by the runtime at the timers' place in the frame.
    void update(double now);

  private:
    std::vector<TimerHandle> timers_;
};

// Shorthands on the process-wide runtime.
TimerHandle performWithDelay(double delayMs, std::function<void()> fn, int iterations = 1);
TimerHandle performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn,
                             int iterations);

}  // namespace engine
