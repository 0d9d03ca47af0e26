// The runtime: clock, frame loop, service hooks, system/key/memory events and the
// unhandled-error catch. One per process, reached through engine::runtime().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clock.h"
#include "engine/events.h"

namespace engine {

class Group;
class Timers;
class Tweens;
class Input;
class SceneManager;

// Fixed places in a frame, in this order. Services register a hook at their place.
enum class FramePhase { Input, EnterFrame, Timers, Tweens, Sprites, Physics, Network, Render };

struct RuntimeOptions {
    bool virtualClock = true;
    double unixStart = 0;    // Unix seconds at ms 0 (0: real time)
    std::uint64_t seed = 0;  // 0: seeded from the real time
};

class Runtime {
  public:
    static constexpr double kFps = 30;
    static constexpr double kFrameMs = 1000.0 / kFps;

    explicit Runtime(RuntimeOptions opts = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // --- Clock
    Clock& clock() { return clock_; }
    double now() const { return clock_.now(); }  // ms since start (the frame's time in a frame)
    double unixTime() const { return clock_.unixTime(); }
    int weekday() const { return clock_.weekday(); }
    std::int64_t frameCount() const { return frames_; }
    // A number no other runtime of the process has: a module that keeps a
    // listener id beyond one run checks it before removing the listener.
    std::uint64_t serial() const { return serial_; }

    // Runs one frame: virtual clock one frame interval later, real clock at the real time.
    void frame();
    // Virtual clock: runs frames back to back until ms more have passed.
    void advance(double ms);
    // Runs the render hooks once before the first frame: the first screen is on
    // screen before the rest of start-up (the scene manager calls it when the
    // first scene is shown). Later calls do nothing.
    void renderFirstScreen();
    // Asks the main loop to stop after this frame.
    void quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // --- Random (seedable; the same seed gives the same sequence)
    void seed(std::uint64_t s);
    double random();                               // [0, 1)
    long long random(long long lo, long long hi);  // lo..hi inclusive
    std::mt19937_64& rng() { return rng_; }

    // --- Content area (content units, display::configure sets it) and the display root
    double contentWidth() const;
    double contentHeight() const;
    Group& stage();

    // Headless frame loop: before a frame, waits (real time, at most timeoutMs)
    // while a pending check reports work, running the network hooks meanwhile.
    void waitForPending(double timeoutMs = 30000);

    // --- Listeners. Every add returns an id for removeListener (of any kind).
    ListenerId addEnterFrameListener(std::function<void(const FrameEvent&)> fn);
    // A service's step at its place in the frame (network poll, sprite animation, physics...).
    ListenerId addFrameHook(FramePhase phase, std::string name,
                            std::function<void(double dtMs)> fn);
    // A service that has work under way (a transfer, a decode) tells the headless
    // frame loop to wait for it before the next frame.
    ListenerId addPendingCheck(std::string name, std::function<bool()> busy);
    bool hasPendingWork() const;
    ListenerId addSystemListener(std::function<void(const SystemEvent&)> fn);
    // A key listener returns true when it handled the key.
    ListenerId addKeyListener(std::function<bool(const KeyEvent&)> fn);
    ListenerId addMemoryWarningListener(std::function<void()> fn);
    ListenerId addAccelerometerListener(std::function<void(const AccelerometerEvent&)> fn);
    size_t accelerometerListenerCount() const { return accel_.size(); }
    void removeListener(ListenerId id);

    void dispatchSystem(SystemEventType type);
    bool dispatchKey(const KeyEvent& e);  // true when a listener handled it
    void memoryWarning();
    void dispatchAccelerometer(const AccelerometerEvent& e);

    // --- Errors. Every dispatch (listeners, timers, tweens, scenes, hooks) runs
    // through guard(): an exception becomes an unhandled error, the handler sees
    // it and the frame goes on. Without a handler, or when it returns false, the
    // error is logged ("[RUNTIME] unhandled error in <where>: <message>").
    using ErrorHandler = std::function<bool(const std::string& message, const std::string& where)>;
    void setUnhandledErrorHandler(ErrorHandler h) { errorHandler_ = std::move(h); }
    bool guard(std::string_view where, const std::function<void()>& fn);  // false when fn threw
    int unhandledErrorCount() const { return errorCount_; }

    // --- Subsystems
    Timers& timers() { return *timers_; }
    Tweens& tweens() { return *tweens_; }
    Input& input() { return *input_; }
    SceneManager& scenes() { return *scenes_; }

  private:
    template <class Fn>
    struct Slot {
        ListenerId id;
        std::string name;
        FramePhase phase;
        std::shared_ptr<std::function<Fn>> fn;
    };
    template <class Fn>
    using Slots = std::vector<Slot<Fn>>;
    void runFrameAt(double t);
    void runHooks(FramePhase phase, double dt);
    template <class Fn, class... A>
    void each(const Slots<Fn>& slots, const char* where, A&&... args);

    Clock clock_;
    std::uint64_t serial_;
    std::mt19937_64 rng_;
    std::int64_t frames_ = 0;
    double lastFrameTime_ = 0;
    bool quit_ = false;
    bool inFrame_ = false;
    bool firstScreenRendered_ = false;
    ListenerId nextId_ = 1;
    double advanceTarget_ = 0;
    Slots<void(const FrameEvent&)> enterFrame_;
    Slots<void(double)> hooks_;
    Slots<bool()> pending_;
    Slots<void(const SystemEvent&)> system_;
    Slots<bool(const KeyEvent&)> keys_;
    Slots<void()> memory_;
    Slots<void(const AccelerometerEvent&)> accel_;
    ErrorHandler errorHandler_;
    int errorCount_ = 0;
    std::unique_ptr<Timers> timers_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<SceneManager> scenes_;
};

// The process-wide runtime; made with defaults (virtual clock) on first use
// unless resetRuntime() made one first.
Runtime& runtime();
// Replaces the process-wide runtime with a fresh one (main at start, each test).
Runtime& resetRuntime(RuntimeOptions opts = {});
bool hasRuntime();

// Runs a callback of a service poll under the runtime's guard (or a plain catch when
// there is none), so that one throwing listener neither stops the poll nor loses the
// events still to be delivered in it.
bool guardCall(std::string_view where, const std::function<void()>& fn);

}  // namespace engine
