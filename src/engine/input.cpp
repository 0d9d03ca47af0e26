/*
 * Turns raw touch points into touch and tap events and offers each one to listeners until one
 * returns true. Input::touch keeps a record per finger in active_, builds the event and passes it
 * to dispatchTouch, which asks the focus holder first, then the objects under the point from the
 * top down, then the runtime listeners. A touch that ended near its start goes on to dispatchTap,
 * even if its touch event was taken. Listener lists are copied before they are walked, because a
 * listener may add or remove others while it runs.
 */
#include "engine/input.h"

#include <algorithm>
#include <cmath>

#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/value.h"

namespace engine {

namespace {
// The same event as a record, for listeners added with addEventListener("touch"/"tap").
Value touchRecord(const TouchEvent& e, const DisplayObjectRef& target) {
    return Value(Table::object({{"name", "touch"},
                                {"phase", e.phaseName()},
                                {"id", (long long)e.id},
                                {"x", e.x},
                                {"y", e.y},
                                {"xStart", e.xStart},
                                {"yStart", e.yStart},
                                {"time", e.time},
                                {"numTaps", e.numTaps},
                                {"target", Value::handle(target)}}));
}
Value tapRecord(const TapEvent& e, const DisplayObjectRef& target) {
    return Value(Table::object({{"name", "tap"},
                                {"x", e.x},
                                {"y", e.y},
                                {"numTaps", e.numTaps},
                                {"time", e.time},
                                {"target", Value::handle(target)}}));
}

// isHitTestable overrides both visibility and alpha, so an object can catch touches without being
// seen.
bool hittable(const DisplayObject& o) {
    return o.isHitTestable || (o.isVisible && o.alpha >= 0.01);
}

// Leaves under the point, top-most first.
void collect(const DisplayObjectRef& obj, double x, double y, std::vector<DisplayObjectRef>& out) {
    // Only the object's own flags and alpha are tested; a group that fails takes its whole subtree
    // out of the search.
    if (!obj || !hittable(*obj)) return;
    if (auto* g = dynamic_cast<Group*>(obj.get())) {
        // A group is tested against the point only when it has a clip rectangle; otherwise its
        // children decide. Groups are never added here, candidates() adds them from their leaves.
        if (g->clipRect() && !g->hitTest(x, y)) return;
        const auto& kids = g->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) collect(*it, x, y, out);
        return;
    }
    if (obj->hitTest(x, y)) out.push_back(obj);
}
}  // namespace

ListenerId Input::addTouchListener(const std::shared_ptr<DisplayObject>& obj, TouchListener fn) {
    // Ids start at 1, so 0 means that nothing was added and removeListener(0) finds nothing.
    if (!obj || !fn) return 0;
    ListenerId id = nextId_++;
    // The raw pointer serves only for comparing. The weak one tells whether the object still
    // lives, as a new object may get the address of a dead one.
    objListeners_.push_back({id, obj, obj.get(), std::move(fn), nullptr});
    return id;
}

ListenerId Input::addTapListener(const std::shared_ptr<DisplayObject>& obj, TapListener fn) {
    if (!obj || !fn) return 0;
    ListenerId id = nextId_++;
    objListeners_.push_back({id, obj, obj.get(), nullptr, std::move(fn)});
    return id;
}

ListenerId Input::addRuntimeTouchListener(TouchListener fn) {
    ListenerId id = nextId_++;
    runtimeTouch_.emplace_back(id, std::move(fn));
    return id;
}

ListenerId Input::addRuntimeTapListener(TapListener fn) {
    ListenerId id = nextId_++;
    runtimeTap_.emplace_back(id, std::move(fn));
    return id;
}

void Input::removeListener(ListenerId id) {
    // The three lists share one id counter, so an id belongs to one list only and the caller need
    // not say which.
    std::erase_if(objListeners_, [id](const ObjListener& l) { return l.id == id; });
    std::erase_if(runtimeTouch_, [id](const auto& l) { return l.first == id; });
    std::erase_if(runtimeTap_, [id](const auto& l) { return l.first == id; });
}

void Input::removeListenersOf(const DisplayObject* obj) {
    std::erase_if(objListeners_, [obj](const ObjListener& l) { return l.raw == obj; });
}

bool Input::hasListeners(const DisplayObject* obj) const {
    return std::any_of(objListeners_.begin(), objListeners_.end(),
                       [obj](const ObjListener& l) { return l.raw == obj && !l.obj.expired(); });
}

void Input::setFocus(const std::shared_ptr<DisplayObject>& obj, std::int64_t touchId) {
    // This changes touches that are down now; nothing is remembered for touches that begin later,
    // even with -1.
    for (auto& [id, at] : active_) {
        if (touchId != -1 && id != touchId) continue;
        at.focus = obj;
        // hasFocus is kept apart from the weak pointer so that a holder that died can be told from
        // no holder at all: dispatchTouch drops the touch in the first case and hit-tests in the
        // second.
        at.hasFocus = obj != nullptr;
    }
}

DisplayObject* Input::focusOf(std::int64_t touchId) const {
    auto it = active_.find(touchId);
    if (it == active_.end() || !it->second.hasFocus) return nullptr;
    return it->second.focus.lock().get();
}

void Input::addModal(const std::shared_ptr<DisplayObject>& root) {
    std::erase_if(modals_, [](const std::weak_ptr<DisplayObject>& m) { return m.expired(); });
    if (root) modals_.push_back(root);
}

DisplayObject* Input::modal() const {
    // The latest modal on the stage wins. One that is off the stage but still alive is skipped,
    // and counts again if it returns.
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
        if (auto m = it->lock(); m && m->isOnStage()) return m.get();
    return nullptr;
}

namespace {
bool within(const DisplayObject* obj, const DisplayObject* root) {
    for (const DisplayObject* o = obj; o; o = o->parent())
        if (o == root) return true;
    return false;
}
}  // namespace

std::shared_ptr<DisplayObject> Input::hitTest(double x, double y) const {
    std::vector<DisplayObjectRef> leaves;
    // Starts at the stage even while a modal view is up, unlike candidates(), and gives a leaf,
    // never a group.
    collect(display::stageRef(), x, y, leaves);
    return leaves.empty() ? nullptr : leaves.front();
}

std::shared_ptr<DisplayObject> Input::listenerAt(double x, double y) const {
    for (auto& obj : candidates(x, y))
        if (hasListeners(obj.get()) || obj->hasEventListener("touch") ||
            obj->hasEventListener("tap"))
            return obj;
    return nullptr;
}

std::vector<std::shared_ptr<DisplayObject>> Input::candidates(double x, double y) const {
    // Each hit object, then the groups holding it, from the top down.
    std::vector<DisplayObjectRef> leaves, out;
    DisplayObject* m = modal();
    collect(m ? m->shared_from_this() : display::stageRef(), x, y, leaves);
    for (auto& leaf : leaves) {
        for (DisplayObject* o = leaf.get(); o; o = o->parent()) {
            // Each object is listed once, at its highest place. With leaves A and B both in group
            // G the order is A, G, the groups above G, then B.
            if (std::none_of(out.begin(), out.end(),
                             [o](const DisplayObjectRef& r) { return r.get() == o; }))
                out.push_back(o->shared_from_this());
        }
    }
    return out;
}

bool Input::dispatchTouch(TouchEvent e, const ActiveTouch& at) {
    auto callOn = [&](const DisplayObjectRef& obj) {
        // Calls go through the copy, which also keeps a listener's function alive while it removes
        // itself.
        auto copy = objListeners_;
        for (auto& l : copy) {
            if (l.raw != obj.get() || !l.touch || l.obj.expired()) continue;
            // The copy may hold listeners that an earlier one has just removed, so the live list
            // is asked again before each call.
            bool live = std::any_of(objListeners_.begin(), objListeners_.end(),
                                    [&](const ObjListener& c) { return c.id == l.id; });
            if (!live) continue;
            e.target = obj.get();
            bool taken = false;
            runtime().guard("touch", [&] { taken = l.touch(e); });
            if (taken) return true;
        }
        if (obj->hasEventListener("touch")) {
            bool taken = false;
            runtime().guard("touch",
                            [&] { taken = obj->dispatchEvent("touch", touchRecord(e, obj)); });
            if (taken) return true;
        }
        return false;
    };
    DisplayObject* m = modal();
    if (at.hasFocus) {
        auto f = at.focus.lock();
        // The holder is gone, so the rest of its touch goes to nobody.
        if (!f) return false;
        if (!m || within(f.get(), m)) {
            if (callOn(f)) return true;
            // A holder that lets go of a moving touch without taking it (a button
            // dragged past its tap) hands it on to what lies beneath.
            if (e.phase != TouchPhase::Moved || focusOf(e.id)) return false;
        }
    }
    for (auto& obj : candidates(e.x, e.y))
        if (callOn(obj)) return true;
    if (m) return false;
    e.target = nullptr;
    auto copy = runtimeTouch_;
    for (auto& entry : copy) {
        auto& fn = entry.second;
        bool taken = false;
        runtime().guard("touch", [&] { taken = fn(e); });
        if (taken) return true;
    }
    return false;
}

void Input::dispatchTap(double x, double y, double time) {
    // Each tap is compared with the one before it, not with the first of the run: taps at times 0,
    // 300 and 600 in one place count 1, 2, 3 with an interval of 350. The initial lastTapTime_
    // lies so far back that the first tap starts a new run.
    if (time - lastTapTime_ <= multiTapInterval &&
        std::hypot(x - lastTapX_, y - lastTapY_) <= multiTapDistance)
        ++tapRun_;
    else
        tapRun_ = 1;
    lastTapTime_ = time;
    lastTapX_ = x;
    lastTapY_ = y;
    TapEvent e{x, y, tapRun_, nullptr, time};
    // Focus plays no part here: a tap goes to what lies under its end point.
    for (auto& obj : candidates(x, y)) {
        auto copy = objListeners_;
        for (auto& l : copy) {
            if (l.raw != obj.get() || !l.tap || l.obj.expired()) continue;
            bool live = std::any_of(objListeners_.begin(), objListeners_.end(),
                                    [&](const ObjListener& c) { return c.id == l.id; });
            if (!live) continue;
            e.target = obj.get();
            bool taken = false;
            runtime().guard("tap", [&] { taken = l.tap(e); });
            if (taken) return;
        }
        if (obj->hasEventListener("tap")) {
            e.target = obj.get();
            bool taken = false;
            runtime().guard("tap", [&] { taken = obj->dispatchEvent("tap", tapRecord(e, obj)); });
            if (taken) return;
        }
    }
    if (modal()) return;
    e.target = nullptr;
    auto copy = runtimeTap_;
    for (auto& entry : copy) {
        auto& fn = entry.second;
        bool taken = false;
        runtime().guard("tap", [&] { taken = fn(e); });
        if (taken) return;
    }
}

void Input::touch(TouchPhase phase, std::int64_t id, double x, double y) {
    double now = runtime().now();
    auto it = active_.find(id);
    if (phase == TouchPhase::Began) {
        if (it != active_.end()) return;               // a second "began" of one touch
        if (!multitouch_ && !active_.empty()) return;  // one finger at a time
        ActiveTouch at;
        at.xStart = x;
        at.yStart = y;
        at.startTime = now;
        it = active_.emplace(id, at).first;
    } else if (it == active_.end()) {
        return;  // a touch we never started (ignored finger)
    }
    ActiveTouch& at = it->second;
    // Once cleared, maybeTap stays false, so a finger that moves 30 units away and comes back
    // makes no tap. Exactly tapMoveLimit still counts.
    if (std::hypot(x - at.xStart, y - at.yStart) > tapMoveLimit) at.maybeTap = false;

    TouchEvent e;
    e.phase = phase;
    e.id = id;
    e.x = x;
    e.y = y;
    e.xStart = at.xStart;
    e.yStart = at.yStart;
    e.time = now;
    bool isEnd = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    bool tap = phase == TouchPhase::Ended && at.maybeTap;
    if (tap) {
        // Works out the count that dispatchTap will reach for this tap, with the same test.
        // tapRun_ is left alone here, since dispatchTap raises it; the two conditions must stay
        // alike.
        bool inRun = now - lastTapTime_ <= multiTapInterval &&
                     std::hypot(x - lastTapX_, y - lastTapY_) <= multiTapDistance;
        e.numTaps = inRun ? tapRun_ + 1 : 1;
    }
    // Focus is read at dispatch time, so a listener can set it for this touch.
    ActiveTouch snapshot = at;
    // Listeners can change active_, so the copy is passed and at is not used after this call.
    dispatchTouch(e, snapshot);
    // Erased before the tap goes out, so a tap listener no longer finds this touch active.
    if (isEnd) active_.erase(id);
    if (tap) dispatchTap(x, y, now);
    // Drops listeners of dead objects once this call's own dispatch loops are done.
    std::erase_if(objListeners_, [](const ObjListener& l) { return l.obj.expired(); });
}

ListenerId onTouch(const std::shared_ptr<DisplayObject>& obj, TouchListener fn) {
    return runtime().input().addTouchListener(obj, std::move(fn));
}
ListenerId onTap(const std::shared_ptr<DisplayObject>& obj, TapListener fn) {
    return runtime().input().addTapListener(obj, std::move(fn));
}
void setFocus(const std::shared_ptr<DisplayObject>& obj, std::int64_t touchId) {
    runtime().input().setFocus(obj, touchId);
}

}  // namespace engine
