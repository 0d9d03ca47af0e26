/*
 * Lets fingers move, turn and scale one display object. The listener that attach() puts on the
 * object gives each new touch a near-invisible circle on the stage, and that circle takes the
 * touch's focus, so later events reach it instead of the object. The circle's listener records the
 * position and passes the event to the owner, which changes the object by how the fingers' centre,
 * angles and distances have moved. Those references are measured afresh when a finger joins or
 * leaves others behind, so the object does not jump.
 */
#include "app/game/multiTouch.h"

#include <cmath>
#include <numbers>

#include "engine/input.h"
#include "engine/runtime.h"

namespace app::multitouch {

using engine::Point;
using engine::TouchEvent;
using engine::TouchPhase;

namespace {
constexpr double kDotRadius = 50;
double radians(double deg) { return deg * std::numbers::pi / 180; }
}  // namespace

double lengthOf(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

Point calcAvgCentre(const std::vector<Point>& points) {
    // With no points the division below would be 0 / 0 and give a centre of NaN.
    if (points.empty()) return {};
    Point c;
    for (auto& p : points) {
        c.x += p.x;
        c.y += p.y;
    }
    return {c.x / double(points.size()), c.y / double(points.size())};
}

Point calcAvgCentre(const Dots& dots) {
    std::vector<Point> pts;
    pts.reserve(dots.size());
    for (auto& d : dots) pts.push_back({d->x, d->y});
    return calcAvgCentre(pts);
}

double angleOfPoint(Point pt) {
    double a = std::atan2(pt.y, pt.x) * 180 / std::numbers::pi;
    // atan2 gives -180 to 180, so the point (0, -1) comes out as -90 and is returned as 270.
    return a < 0 ? a + 360 : a;
}

double angleBetweenPoints(Point a, Point b) { return angleOfPoint({b.x - a.x, b.y - a.y}); }

// Each call shifts the current readings into the previous ones, so call it once per step: repeated
// with the same centre and unmoved fingers, it leaves rotation 0 and scaling 1.
void updateTracking(Point centre, Dots& dots) {
    for (auto& d : dots) {
        d->prevAngle = d->angle;
        d->prevDistance = d->distance;
        d->angle = angleBetweenPoints(centre, {d->x, d->y});
        d->distance = lengthOf(centre, {d->x, d->y});
    }
}

double calcAverageScaling(const Dots& dots) {
    if (dots.empty()) return 1;
    double sum = 0;
    // A finger that sat on the centre has no earlier distance to compare with:
    // dividing by it would turn the picture's scale into infinity.
    for (auto& d : dots) sum += d->prevDistance > 0 ? d->distance / d->prevDistance : 1;
    return sum / double(dots.size());
}

// Both angles lie within 0 to 360, so correcting by one turn is enough. From 350 to 10 the plain
// difference is -340, returned as 20; uncorrected, it would swing the object almost a full turn
// backwards.
double smallestAngleDiff(double target, double source) {
    double d = target - source;
    if (d > 180) return d - 360;
    if (d < -180) return d + 360;
    return d;
}

double calcAverageRotation(const Dots& dots) {
    if (dots.empty()) return 0;
    double sum = 0;
    for (auto& d : dots) sum += smallestAngleDiff(d->angle, d->prevAngle);
    return sum / double(dots.size());
}

Point rotatePoint(Point p, double degrees) {
    const double t = radians(degrees), c = std::cos(t), s = std::sin(t);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// For example, (15, 10) about (5, 10) by 90 degrees: the offset (10, 0) turns into (0, 10), giving
// (5, 20).
Point rotateAboutPoint(Point p, Point centre, double degrees, bool round) {
    Point r = rotatePoint({p.x - centre.x, p.y - centre.y}, degrees);
    r = {r.x + centre.x, r.y + centre.y};
    if (round) r = {std::round(r.x), std::round(r.y)};
    return r;
}

// ---------------------------------------------------------------- dots

namespace {

double dotAlpha(DotStyle s) { return s == DotStyle::photobooth ? 0.01 : 0.001; }

// Gives the focus back only if this circle still holds it, so an object that has since taken the
// touch keeps it. A second call on the same dot does nothing.
void dropDot(TrackDot& d) {
    if (d.hasFocus && d.circle && engine::runtime().input().focusOf(d.touchId) == d.circle.get())
        engine::runtime().input().setFocus(nullptr, d.touchId);
    d.hasFocus = false;
    if (d.circle) {
        d.circle->removeSelf();
        d.circle.reset();
    }
}

}  // namespace

std::shared_ptr<TrackDot> newTrackDot(const TouchEvent& e, const std::shared_ptr<Owner>& owner) {
    auto dot = std::make_shared<TrackDot>();
    dot->x = e.x;
    dot->y = e.y;
    dot->touchId = e.id;
    dot->parent = owner;
    const DotStyle style = owner ? owner->options.dots : DotStyle::photobooth;
    // On the stage, so above every scene's objects.
    dot->circle = engine::display::newCircle(nullptr, e.x, e.y, kDotRadius);
    dot->circle->setFillColor({1, 0, 0, style == DotStyle::photobooth ? 0.01 : 1});
    dot->circle->alpha = dotAlpha(style);
    dot->circle->name = "multitouch.dot";
    // The dot owns the circle and the circle's listener refers to the dot: a shared pointer here
    // would keep both alive for good.
    std::weak_ptr<TrackDot> weak = dot;
    engine::onTouch(dot->circle, [weak, style](const TouchEvent& ev) {
        auto d = weak.lock();
        // Another finger landing on the dot belongs to whatever lies below it.
        if (!d || !d->hasFocus || ev.id != d->touchId) return false;
        if (d->circle) d->circle->alpha = dotAlpha(style);
        if (ev.phase == TouchPhase::Moved) {
            d->x = ev.x;
            d->y = ev.y;
            if (d->circle) {
                d->circle->x = ev.x;
                d->circle->y = ev.y;
            }
        } else {
            // The end position is not stored in the dot here: forwarded() compares it with the
            // last move to find a final step.
            engine::runtime().input().setFocus(nullptr, d->touchId);
            d->hasFocus = false;
        }
        if (auto o = d->parent.lock()) {
            o->forwarded(ev, *d);
        } else if (ev.phase != TouchPhase::Moved) {
            dropDot(*d);
        }
        return true;
    });
    engine::runtime().input().setFocus(dot->circle, e.id);
    dot->hasFocus = true;
    return dot;
}

// ---------------------------------------------------------------- owner

bool Owner::forwarded(const TouchEvent& e, TrackDot& dot) {
    auto self = shared_from_this();  // a release may drop the last outside handle
    auto o = obj.lock();
    if (!o) {
        clear();
        return true;
    }
    // A finger lifted away from its last move was last there: that step counts too.
    const bool lastStep = e.phase == TouchPhase::Ended && (e.x != dot.x || e.y != dot.y);
    if (lastStep) {
        dot.x = e.x;
        dot.y = e.y;
    }
    if (e.phase == TouchPhase::Moved || lastStep) follow(*o);
    if (e.phase == TouchPhase::Moved) return true;
    if (dots.empty()) return true;
    // A `released` hook that returns true lets go of all the fingers, not just the lifted one.
    if (options.released && options.released(e)) {
        clear();
        return true;
    }
    for (auto it = dots.begin(); it != dots.end(); ++it)
        if (it->get() == &dot) {
            auto keep = *it;
            dots.erase(it);
            dropDot(*keep);
            break;
        }
    if (!dots.empty()) {
        // With fingers at x 100 and 200 the centre is 150; when the second lifts it becomes 100.
        // Without this reset the next move would shift the object by -50.
        prevCentre = calcAvgCentre(dots);
        updateTracking(prevCentre, dots);
    }
    return true;
}

// One finger only moves the object; two or more also turn and scale it. Fingers at x 0 and 100
// have their centre at 50; if the second goes to 120, the centre becomes 60 and s is 1.2, so an
// object at x 40 lands at 60 + 1.2 * -10 = 48.
void Owner::follow(engine::DisplayObject& o) {
    const Point p = prevCentre, c = calcAvgCentre(dots);
    updateTracking(p, dots);
    double r = 0, s = 1;
    if (dots.size() >= 2) {
        r = calcAverageRotation(dots);
        s = calcAverageScaling(dots);
        o.rotation += r;
        o.xScale *= s;
        o.yScale *= s;
    }
    // The object keeps its place under the fingers: its offset from their
    // centre is scaled and turned with them.
    const Point off = rotatePoint({s * (o.x - p.x), s * (o.y - p.y)}, r);
    o.x = c.x + off.x;
    o.y = c.y + off.y;
    prevCentre = c;
}

void Owner::clear() {
    auto gone = std::move(dots);
    dots.clear();
    for (auto& d : gone) dropDot(*d);
}

// The circles sit on the stage, not under the object, so they have to be removed here.
Owner::~Owner() { clear(); }

// The listener holds the owner weakly, so the caller must keep the returned handle: once it is
// gone, new touches are left unhandled. A null obj gives an owner with no listener.
std::shared_ptr<Owner> attach(const engine::DisplayObjectRef& obj, Options options) {
    auto owner = std::make_shared<Owner>();
    owner->obj = obj;
    owner->options = std::move(options);
    if (!obj) return owner;
    std::weak_ptr<Owner> weak = owner;
    engine::onTouch(obj, [weak](const TouchEvent& e) {
        auto o = weak.lock();
        if (!o || e.phase != TouchPhase::Began) return false;
        o->dots.push_back(newTrackDot(e, o));
        o->prevCentre = calcAvgCentre(o->dots);
        updateTracking(o->prevCentre, o->dots);
        return true;
    });
    return owner;
}

}  // namespace app::multitouch
