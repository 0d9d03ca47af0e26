/*
 * Steps a game loop and delivers its events, with time coming from a virtual or a real clock. A
 * frame picks its time, then runs hooks phase by phase, with the enter-frame listeners, timers,
 * tweens, scenes and sprites updated at fixed points between them. Listeners, hooks and pending
 * checks sit in separate lists but draw their ids from one counter, so an id alone is enough to
 * remove one. Callbacks run through guard(), which turns an exception into a counted error and
 * lets the loop continue. The process-wide instance is created on first use or replaced by
 * resetRuntime().
 */
#include "engine/runtime.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "engine/display.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace engine {

namespace {
const Logger llog("RUNTIME");
// A function-local static is built on first call, so it does not depend on the initialization
// order of other files. Callers get a reference to the pointer itself and can fill or replace it.
std::unique_ptr<Runtime>& instance() {
    static std::unique_ptr<Runtime> rt;
    return rt;
}
}  // namespace

const char* touchPhaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "";
}

const char* systemEventName(SystemEventType t) {
    switch (t) {
        case SystemEventType::Start:
            return "applicationStart";
        case SystemEventType::Resume:
            return "applicationResume";
        case SystemEventType::Suspend:
            return "applicationSuspend";
        case SystemEventType::Exit:
            return "applicationExit";
    }
    return "";
}

Runtime::Runtime(RuntimeOptions opts)
    : clock_(opts.virtualClock, opts.unixStart),
      serial_([] {
          // Shared by the whole process: the first runtime gets 1, the one after a reset gets 2,
          // so an id kept from an earlier run can be told apart.
          static std::uint64_t next = 0;
          return ++next;
      }()),
      timers_(std::make_unique<Timers>()),
      tweens_(std::make_unique<Tweens>()),
      input_(std::make_unique<Input>()),
      scenes_(std::make_unique<SceneManager>()) {
    seed(opts.seed ? opts.seed
                   : std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
    // The first frame measures its dt from here, and advance() counts from the same moment.
    lastFrameTime_ = clock_.now();
    advanceTarget_ = lastFrameTime_;
}

Runtime::~Runtime() {
    // Scenes and tweens hold display objects and callbacks; drop them before the
    // rest so that their destructors still see a runtime.
    scenes_.reset();
    tweens_.reset();
    timers_.reset();
    input_.reset();
}

double Runtime::contentWidth() const { return display::contentWidth(); }
double Runtime::contentHeight() const { return display::contentHeight(); }
Group& Runtime::stage() { return display::stage(); }

void Runtime::seed(std::uint64_t s) { rng_.seed(s); }

// Draws from the same generator as the integer overload and rng(), so an extra draw anywhere
// shifts the values that follow for a given seed.
double Runtime::random() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }

long long Runtime::random(long long lo, long long hi) {
    // uniform_int_distribution requires lo <= hi; swapped bounds are accepted, so (6, 1) draws
    // from 1 to 6.
    if (hi < lo) std::swap(lo, hi);
    return std::uniform_int_distribution<long long>(lo, hi)(rng_);
}

template <class Fn, class... A>
void Runtime::each(const Slots<Fn>& slots, const char* where, A&&... args) {
    // A listener may add or remove listeners: walk a copy, skip the removed.
    auto copy = slots;
    // The copied slot shares ownership of its function, so a listener that removes itself stays
    // alive until its call returns. One added during the walk first hears the next dispatch.
    for (auto& s : copy) {
        bool live = false;
        for (auto& cur : slots)
            if (cur.id == s.id) live = true;
        if (!live) continue;
        // The arguments go on as lvalues, not forwarded, because the next listener needs them too.
        guard(where, [&] { (*s.fn)(args...); });
    }
}

// Runs the hooks of one phase in the order they were added. Each call copies the list afresh, so a
// hook added for a later phase already runs in the current frame.
void Runtime::runHooks(FramePhase phase, double dt) {
    auto copy = hooks_;
    for (auto& h : copy) {
        if (h.phase != phase) continue;
        bool live = false;
        for (auto& cur : hooks_)
            if (cur.id == h.id) live = true;
        if (!live) continue;
        guard(h.name, [&] { (*h.fn)(dt); });
    }
}

void Runtime::runFrameAt(double t) {
    double dt = t - lastFrameTime_;
    // A real clock may not have moved since construction; the first frame then reports one nominal
    // interval instead of zero.
    if (frames_ == 0 && dt <= 0) dt = kFrameMs;
    lastFrameTime_ = t;
    // Counted before any callback runs, so the first FrameEvent carries 1 and renderFirstScreen()
    // is already ruled out.
    ++frames_;
    inFrame_ = true;
    runHooks(FramePhase::Input, dt);
    FrameEvent fe{t, dt, frames_};
    each(enterFrame_, "enterFrame", fe);
    runHooks(FramePhase::EnterFrame, dt);
    guard("timer", [&] { timers_->update(t); });
    runHooks(FramePhase::Timers, dt);
    guard("transition", [&] { tweens_->update(t); });
    guard("scene transition", [&] { scenes_->update(t); });
    runHooks(FramePhase::Tweens, dt);
    guard("sprite", [&] { display::animateSprites(dt); });
    runHooks(FramePhase::Sprites, dt);
    runHooks(FramePhase::Physics, dt);
    runHooks(FramePhase::Network, dt);
    runHooks(FramePhase::Render, dt);
    inFrame_ = false;
}

void Runtime::frame() {
    if (clock_.isVirtual()) {
        // Frame times are whole multiples of the interval, so that long runs do
        // not drift.
        double t = double(frames_ + 1) * kFrameMs;
        // The clock may already be past the next multiple; time must not run backwards, so the
        // frame happens at the clock's time.
        if (t < clock_.now()) t = clock_.now();
        clock_.set(t);
        // Frames run directly count as time advanced. After three of them the target is 100 ms, so
        // advance(50) aims at 150 and runs only the frame at 133.3.
        if (advanceTarget_ < t) advanceTarget_ = t;
        runFrameAt(t);
    } else {
        runFrameAt(clock_.now());
    }
}

void Runtime::renderFirstScreen() {
    if (frames_ > 0 || inFrame_ || firstScreenRendered_) return;
    // Set before the hooks run, so a render hook that ends up here again returns at once.
    firstScreenRendered_ = true;
    runHooks(FramePhase::Render, 0);
}

void Runtime::advance(double ms) {
    if (!clock_.isVirtual()) return;
    // The remainder carries over: from 0, advance(50) runs the frame at 33.3, and a second
    // advance(50) runs those at 66.7 and 100. The small tolerance keeps rounding from holding back
    // a frame that is exactly due.
    advanceTarget_ += ms;
    while (double(frames_ + 1) * kFrameMs <= advanceTarget_ + 1e-6) frame();
}

void Runtime::waitForPending(double timeoutMs) {
    auto start = std::chrono::steady_clock::now();
    while (hasPendingWork()) {
        // The network hooks are what let pending work finish here, as no frame runs meanwhile. dt
        // is 0 because no frame time passes.
        runHooks(FramePhase::Network, 0);
        if (!hasPendingWork()) break;
        double waited =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // Measured on the steady clock, since a virtual clock stands still during the wait. Timing
        // out cancels nothing; the caller simply goes on.
        if (waited > timeoutMs) {
            llog("pending work still running after " + std::to_string(int(timeoutMs)) +
                 " ms, going on");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

ListenerId Runtime::addEnterFrameListener(std::function<void(const FrameEvent&)> fn) {
    ListenerId id = nextId_++;
    // The phase is only read for entries of hooks_; in the other lists it just fills the slot.
    enterFrame_.push_back(
        {id, "enterFrame", FramePhase::EnterFrame,
         std::make_shared<std::function<void(const FrameEvent&)>>(std::move(fn))});
    return id;
}

ListenerId Runtime::addFrameHook(FramePhase phase, std::string name,
                                 std::function<void(double)> fn) {
    ListenerId id = nextId_++;
    hooks_.push_back(
        {id, std::move(name), phase, std::make_shared<std::function<void(double)>>(std::move(fn))});
    return id;
}

ListenerId Runtime::addPendingCheck(std::string name, std::function<bool()> busy) {
    ListenerId id = nextId_++;
    pending_.push_back({id, std::move(name), FramePhase::Network,
                        std::make_shared<std::function<bool()>>(std::move(busy))});
    return id;
}

bool Runtime::hasPendingWork() const {
    auto copy = pending_;  // a check may remove itself
    for (auto& p : copy) {
        bool busy = false;
        // A check that throws leaves busy false and counts as idle, so it cannot hold up the loop.
        // The cast is needed because guard() updates the error count.
        const_cast<Runtime*>(this)->guard(p.name, [&] { busy = (*p.fn)(); });
        if (busy) return true;
    }
    return false;
}

ListenerId Runtime::addSystemListener(std::function<void(const SystemEvent&)> fn) {
    ListenerId id = nextId_++;
    system_.push_back({id, "system", FramePhase::Input,
                       std::make_shared<std::function<void(const SystemEvent&)>>(std::move(fn))});
    return id;
}

ListenerId Runtime::addKeyListener(std::function<bool(const KeyEvent&)> fn) {
    ListenerId id = nextId_++;
    keys_.push_back({id, "key", FramePhase::Input,
                     std::make_shared<std::function<bool(const KeyEvent&)>>(std::move(fn))});
    return id;
}

ListenerId Runtime::addMemoryWarningListener(std::function<void()> fn) {
    ListenerId id = nextId_++;
    memory_.push_back({id, "memoryWarning", FramePhase::Input,
                       std::make_shared<std::function<void()>>(std::move(fn))});
    return id;
}

ListenerId Runtime::addAccelerometerListener(std::function<void(const AccelerometerEvent&)> fn) {
    ListenerId id = nextId_++;
    accel_.push_back(
        {id, "accelerometer", FramePhase::Input,
         std::make_shared<std::function<void(const AccelerometerEvent&)>>(std::move(fn))});
    return id;
}

void Runtime::dispatchAccelerometer(const AccelerometerEvent& e) {
    each(accel_, "accelerometer", e);
}

void Runtime::removeListener(ListenerId id) {
    auto drop = [id](auto& v) { std::erase_if(v, [id](const auto& s) { return s.id == id; }); };
    drop(enterFrame_);
    drop(hooks_);
    drop(pending_);
    drop(system_);
    drop(keys_);
    drop(memory_);
    drop(accel_);
}

void Runtime::dispatchSystem(SystemEventType type) {
    SystemEvent e{type};
    each(system_, "system", e);
}

bool Runtime::dispatchKey(const KeyEvent& e) {
    // Walks the list itself instead of using each(), which drops return values: the first listener
    // to return true ends the dispatch. One that throws counts as not having handled the key, and
    // the next is asked.
    auto copy = keys_;
    for (auto& s : copy) {
        bool live = std::any_of(keys_.begin(), keys_.end(),
                                [&](const auto& cur) { return cur.id == s.id; });
        if (!live) continue;
        bool handled = false;
        guard("key", [&] { handled = (*s.fn)(e); });
        if (handled) return true;
    }
    return false;
}

void Runtime::memoryWarning() { each(memory_, "memoryWarning"); }

bool Runtime::guard(std::string_view where, const std::function<void()>& fn) {
    std::string message;
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown error";
    }
    // Counts errors the handler accepts as well as those that get logged.
    ++errorCount_;
    bool handled = false;
    if (errorHandler_) {
        // The handler itself must not take the loop down.
        try {
            handled = errorHandler_(message, std::string(where));
        } catch (...) {
            handled = false;
        }
    }
    if (!handled) llog("unhandled error in " + std::string(where) + ": " + message);
    return false;
}

Runtime& runtime() {
    auto& rt = instance();
    if (!rt) rt = std::make_unique<Runtime>();
    return *rt;
}

Runtime& resetRuntime(RuntimeOptions opts) {
    auto& rt = instance();
    // Destroys the old runtime before the new one is constructed; assigning directly would build
    // the new one first. References taken from runtime() earlier are invalid from here on.
    rt.reset();
    rt = std::make_unique<Runtime>(opts);
    return *rt;
}

bool hasRuntime() { return instance() != nullptr; }

bool guardCall(std::string_view where, const std::function<void()>& fn) {
    // Checked first because runtime() would create an instance. Without one, the error is only
    // logged: there is no count and no handler.
    if (hasRuntime()) return runtime().guard(where, fn);
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        llog("unhandled error in " + std::string(where) + ": " + e.what());
    } catch (...) {
        llog("unhandled error in " + std::string(where) + ": unknown error");
    }
    return false;
}

}  // namespace engine
