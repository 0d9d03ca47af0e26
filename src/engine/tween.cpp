/*
 * Moves named numeric properties from one value to another over time. Tweens::add puts each tween
 * on a shared list; update, called once per frame, hands those neither done nor paused to step.
 * There the start and end values are settled once the delay is over, and each later call writes
 * the eased value for the time passed. Cancelling and pausing just change flags on the tween, and
 * update drops finished ones after its pass. Callbacks run through the runtime's guard and may
 * add, cancel or pause tweens.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/value.h"

namespace engine {

namespace {
// Slack in ms, so a frame whose time falls short by a rounding error still counts as reaching the
// start or the end of an iteration.
constexpr double kEps = 1e-6;

// The closures hold the object weakly, so a running tween does not keep it alive. Once it is gone,
// reads give 0, writes do nothing and alive turns false, which makes step end the tween.
TweenTarget targetOf(const std::shared_ptr<DisplayObject>& obj) {
    std::weak_ptr<DisplayObject> weak = obj;
    TweenTarget t;
    t.key = obj.get();
    t.get = [weak](const std::string& name) {
        auto o = weak.lock();
        return o ? o->getProperty(name).value_or(0) : 0;
    };
    t.set = [weak](const std::string& name, double v) {
        if (auto o = weak.lock()) o->setProperty(name, v);
    };
    t.alive = [weak] { return !weak.expired(); };
    return t;
}
}  // namespace

// Leaves the properties where they are. The done flag is set before the callback, so a second
// cancel from inside it returns at once.
void Tween::cancel() {
    if (done_) return;
    done_ = true;
    if (params_.onCancel) {
        // The copy keeps the function alive even if the callback drops the last handle to this
        // tween.
        auto fn = params_.onCancel;
        runtime().guard("transition", fn);
    }
}

void Tween::pause() {
    if (done_ || paused_) return;
    paused_ = true;
    pausedAt_ = runtime().now();
}

void Tween::resume() {
    if (done_ || !paused_) return;
    paused_ = false;
    // Moves the start by the length of the pause: begun at 1000, paused at 1200 and resumed at
    // 1700, it now begins at 1500, and 200 ms have passed as before. A pause within the delay
    // keeps the rest of the delay in the same way.
    begin_ += runtime().now() - pausedAt_;
}

TweenHandle Tweens::add(TweenTarget target, TweenParams p, bool isFrom) {
    auto t = std::make_shared<Tween>();
    t->target_ = std::move(target);
    t->params_ = std::move(p);
    // step calls the easing without a check, so an empty one must be replaced here.
    if (!t->params_.easing) t->params_.easing = easing::linear;
    // A bad time or delay from data runs as none rather than for ever.
    if (!std::isfinite(t->params_.time) || t->params_.time < 0) t->params_.time = 0;
    if (!std::isfinite(t->params_.delay) || t->params_.delay < 0) t->params_.delay = 0;
    t->isFrom_ = isFrom;
    t->created_ = runtime().now();
    t->begin_ = t->created_ + std::max(0.0, t->params_.delay);
    if (isFrom) {
        // The start values show at once, delay or not.
        for (auto& prop : t->params_.props) {
            // Read before the set below, since this is the value to end at. With x at 100 and a
            // value of 20, x jumps to 20 and runs back to 100; a relative 20 starts it at 120.
            double cur = t->target_.get(prop.name);
            double start = prop.relative ? cur + prop.value : prop.value;
            t->tracks_.push_back({prop.name, start, cur});
            t->target_.set(prop.name, start);
        }
    }
    tweens_.push_back(t);
    return t;
}

TweenHandle Tweens::to(const std::shared_ptr<DisplayObject>& obj, TweenParams p) {
    if (!obj) return nullptr;
    return add(targetOf(obj), std::move(p), false);
}
TweenHandle Tweens::from(const std::shared_ptr<DisplayObject>& obj, TweenParams p) {
    if (!obj) return nullptr;
    return add(targetOf(obj), std::move(p), true);
}
TweenHandle Tweens::to(TweenTarget target, TweenParams p) {
    return add(std::move(target), std::move(p), false);
}
TweenHandle Tweens::from(TweenTarget target, TweenParams p) {
    return add(std::move(target), std::move(p), true);
}

void Tweens::step(Tween& t, double now) {
    // A target without an alive function counts as living.
    if (t.target_.alive && !t.target_.alive()) {
        t.done_ = true;  // the object is gone: nothing to move, nobody to tell
        return;
    }
    if (!t.started_) {
        if (now + kEps < t.begin_) return;
        t.started_ = true;
        // Start values are read after the delay, so moves made meanwhile count: by 50 with x now
        // at 30 runs from 30 to 80.
        if (!t.isFrom_) {
            for (auto& prop : t.params_.props) {
                double cur = t.target_.get(prop.name);
                t.tracks_.push_back(
                    {prop.name, cur, prop.relative ? cur + prop.value : prop.value});
            }
        }
        if (t.params_.onStart) runtime().guard("transition", t.params_.onStart);
        // onStart may have cancelled the tween; nothing must be written after that.
        if (t.done_) return;
    }
    const double d = t.params_.time;
    const int iters = t.params_.iterations;
    double elapsed = std::max(0.0, now - t.begin_);
    // With no duration the end value is written directly, so the easing is not called with a zero
    // duration.
    auto apply = [&](double local) {
        for (auto& tr : t.tracks_) {
            double v = d <= 0 ? tr.to : t.params_.easing(local, d, tr.from, tr.to - tr.from);
            t.target_.set(tr.name, v);
        }
    };
    // A tiny duration from data makes the quotient too big for an int.
    int k = d <= 0 ? (iters > 0 ? iters : 1)
                   : clampedTo<int>(std::floor((elapsed + kEps) / d), 0, 1 << 30, 0);
    // k is the number of whole iterations passed. With a time of 500 and 3 iterations, 1200 ms
    // gives 2 and 1500 ms gives 3, which ends the tween.
    if (iters > 0 && k >= iters) {
        // End values and flags come before onComplete, so the callback sees the final state and a
        // cancel from it does nothing.
        apply(d);
        t.done_ = true;
        t.completed_ = true;
        if (t.params_.onComplete) runtime().guard("transition", t.params_.onComplete);
        return;
    }
    // A long frame may pass several iterations, and each gets its call unless one of them cancels
    // the tween.
    while (t.iteration_ < k && !t.done_) {
        ++t.iteration_;
        if (t.params_.onRepeat) runtime().guard("transition", t.params_.onRepeat);
    }
    if (t.done_) return;
    apply(d <= 0 ? 0 : elapsed - double(k) * d);
}

void Tweens::update(double now) {
    auto copy = tweens_;  // tweens made by a callback start next frame
    for (auto& t : copy) {
        // Checked per tween, as a callback earlier in this pass may have cancelled or paused it.
        if (t->done_ || t->paused_) continue;
        step(*t, now);
    }
    std::erase_if(tweens_, [](const TweenHandle& t) { return t->done_; });
}

void Tweens::cancel(const TweenHandle& t) {
    if (t) t->cancel();
}

int Tweens::cancel(const void* object) {
    int n = 0;
    // Walks a copy, because onCancel may add tweens and so reallocate the list. Those new ones are
    // left running.
    for (auto& t : std::vector<TweenHandle>(tweens_))
        if (!t->done_ && t->target_.key == object) {
            t->cancel();
            ++n;
        }
    return n;
}

int Tweens::cancelTag(const std::string& tag) {
    int n = 0;
    for (auto& t : std::vector<TweenHandle>(tweens_))
        if (!t->done_ && t->params_.tag == tag) {
            t->cancel();
            ++n;
        }
    return n;
}

int Tweens::cancelAll() {
    int n = 0;
    for (auto& t : std::vector<TweenHandle>(tweens_))
        if (!t->done_) {
            t->cancel();
            ++n;
        }
    return n;
}

void Tweens::pause(const void* object) {
    for (auto& t : tweens_)
        if (t->target_.key == object) t->pause();
}
void Tweens::resume(const void* object) {
    for (auto& t : tweens_)
        if (t->target_.key == object) t->resume();
}
void Tweens::pauseTag(const std::string& tag) {
    for (auto& t : tweens_)
        if (t->params_.tag == tag) t->pause();
}
void Tweens::resumeTag(const std::string& tag) {
    for (auto& t : tweens_)
        if (t->params_.tag == tag) t->resume();
}
void Tweens::pauseAll() {
    for (auto& t : tweens_) t->pause();
}
void Tweens::resumeAll() {
    for (auto& t : tweens_) t->resume();
}

size_t Tweens::activeCount() const {
    // Cancelled tweens stay on the list until the next update, so its size would count too many.
    return std::count_if(tweens_.begin(), tweens_.end(),
                         [](const TweenHandle& t) { return !t->done_; });
}

TweenParams tweenParams(const Value& record) {
    TweenParams p;
    auto t = record.asTable();
    if (!t) return p;
    auto callback = [](const Value& v) -> std::function<void()> {
        // An empty function makes step and cancel skip the call.
        if (!v.isFunction()) return nullptr;
        return [v] { v.call(); };
    };
    for (auto& [key, v] : t->entries()) {
        if (key == "time")
            p.time = v.asNumber(p.time);
        else if (key == "delay")
            p.delay = v.asNumber(0);
        else if (key == "iterations")
            p.iterations = int(v.asInt(1));
        else if (key == "tag")
            p.tag = v.asString();
        else if (key == "transition") {
            if (v.isString()) {
                p.easing = easing::byName(v.strRef());
                if (!p.easing) {
                    Logger("TRANSITION")("unknown easing \"" + v.strRef() + "\", using linear");
                    p.easing = easing::linear;
                }
            }
        } else if (key == "onStart")
            p.onStart = callback(v);
        else if (key == "onComplete")
            p.onComplete = callback(v);
        else if (key == "onRepeat")
            p.onRepeat = callback(v);
        else if (key == "onCancel")
            p.onCancel = callback(v);
        else if (v.isNumber())
            p.props.push_back({key, v.asNumber(), false});
        else if (v.isString()) {
            // "+=50" / "-=50": relative to where the property is at the start.
            const std::string& s = v.strRef();
            if (s.size() > 2 && (s[0] == '+' || s[0] == '-') && s[1] == '=') {
                char* end = nullptr;
                double d = std::strtod(s.c_str() + 2, &end);
                // The number must reach the end of the string: "-=50" gives -50, while "+=5px" is
                // ignored.
                if (end && *end == 0) p.props.push_back(by(key, s[0] == '-' ? -d : d));
            }
        }
    }
    return p;
}

TweenHandle tweenTo(const std::shared_ptr<DisplayObject>& obj, TweenParams p) {
    return runtime().tweens().to(obj, std::move(p));
}
TweenHandle tweenFrom(const std::shared_ptr<DisplayObject>& obj, TweenParams p) {
    return runtime().tweens().from(obj, std::move(p));
}

}  // namespace engine
