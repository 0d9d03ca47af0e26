// Tweens of named numeric properties (x, y, alpha, xScale, rotation, ...) on the
// runtime clock, with delay, iterations, relative moves and completion calls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/easing.h"

namespace engine {

class DisplayObject;
class Value;

struct TweenProp {
    std::string name;
    double value = 0;
    bool relative = false;  // value is added to the property's value when the tween starts
};
// A relative move: by("x", 50) ends 50 further than where the tween starts ("+=").
inline TweenProp by(std::string name, double delta) { return {std::move(name), delta, true}; }

struct TweenParams {
    std::vector<TweenProp> props;  // {{"x", 100}, {"alpha", 0}, engine::by("y", -20)}
    double time = 500;             // ms per iteration
    double delay = 0;              // ms before the start
    int iterations = 1;            // 0 or negative: endless; each iteration starts again
    Easing easing = easing::linear;
    std::function<void()> onStart{};     // when the delay is over
    std::function<void()> onComplete{};  // after the last iteration
    std::function<void()> onRepeat{};    // after each iteration but the last
    std::function<void()> onCancel{};
    std::string tag{};  // cancel/pause by tag
};

// The short forms: props over ms with an easing, or (linear) with an end.
inline TweenParams tweenOver(std::vector<TweenProp> props, double ms,
                             Easing e = easing::linear) {
    TweenParams p;
    p.props = std::move(props);
    p.time = ms;
    p.easing = e;
    return p;
}
inline TweenParams tweenOver(std::vector<TweenProp> props, double ms,
                             std::function<void()> onComplete) {
    TweenParams p = tweenOver(std::move(props), ms);
    p.onComplete = std::move(onComplete);
    return p;
}

// Any object with named numeric properties; `alive` false ends its tweens quietly.
struct TweenTarget {
    const void* key = nullptr;  // identity for cancel/pause of an object
    std::function<double(const std::string&)> get{};
    std::function<void(const std::string&, double)> set{};
    std::function<bool()> alive{};  // optional
};

class Tween {
  public:
    void cancel();
    void pause();
    void resume();
    bool isActive() const { return !done_; }  // not completed nor cancelled
    bool isPaused() const { return paused_; }
    bool isCompleted() const { return completed_; }
    const std::string& tag() const { return params_.tag; }

  private:
    friend class Tweens;
    struct Track {
        std::string name;
        double from = 0, to = 0;
    };
    TweenTarget target_;
    TweenParams params_;
    bool isFrom_ = false;
    double created_ = 0;
    double begin_ = 0;  // runtime ms of the start (after the delay)
    bool started_ = false;
    bool paused_ = false;
    double pausedAt_ = 0;
    bool done_ = false;
    bool completed_ = false;
    int iteration_ = 0;
    std::vector<Track> tracks_;
};
using TweenHandle = std::shared_ptr<Tween>;

class Tweens {
  public:
    // From the object's current values to the given ones.
    TweenHandle to(const std::shared_ptr<DisplayObject>& obj, TweenParams p);
    // From the given values (set at once) back to the object's current ones.
    TweenHandle from(const std::shared_ptr<DisplayObject>& obj, TweenParams p);
    TweenHandle to(TweenTarget target, TweenParams p);
    TweenHandle from(TweenTarget target, TweenParams p);

    void cancel(const TweenHandle& t);
    int cancel(const void* object);  // every tween of that object; count cancelled
    int cancelTag(const std::string& tag);
    int cancelAll();
    void pause(const void* object);
    void resume(const void* object);
    void pauseTag(const std::string& tag);
    void resumeTag(const std::string& tag);
    void pauseAll();
    void resumeAll();
    size_t activeCount() const;

    // Called by the runtime at the tweens' place in the frame.
    void update(double now);

  private:
    TweenHandle add(TweenTarget target, TweenParams p, bool isFrom);
    void step(Tween& t, double now);
    void finishCancel(Tween& t);
    std::vector<TweenHandle> tweens_;
};

// Params from a loose record, as layouts and configuration give them: number
// keys are properties ({x = 10}), "+=N" / "-=N" strings relative moves; "time",
// "delay", "iterations", "transition" (an easing name; unknown ones log and
// run linear), "tag", and functions "onStart", "onComplete", "onRepeat", "onCancel".
TweenParams tweenParams(const Value& record);

// Shorthands on the process-wide runtime.
TweenHandle tweenTo(const std::shared_ptr<DisplayObject>& obj, TweenParams p);
TweenHandle tweenFrom(const std::shared_ptr<DisplayObject>& obj, TweenParams p);

}  // namespace engine
