/*
 * Keeps a drawn curve in step with its draggable control dots. The dots' positions are the only
 * source of the shape: setupCurve places them from the record, and edits and drags move, add or
 * remove dots and then call redrawBezier, which rebuilds the sampler, the line and the length. The
 * record itself is not updated by edits; getData builds a new one from the dots. Listeners are
 * registered for each dot and must be removed together with it, as removePoint and clean do.
 */
#include "app/pointreduce/curveFactory.h"

#include <algorithm>
#include <cmath>

#include "engine/bezier.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace app::curveFactory {

using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger llog("CURVE");

// A letter's curve has a handful of control points; every drawn point of a
// curve costs the square of their number, so a record with hundreds would
// stall the screen that reads it.
constexpr size_t kMostPoints = 64;

}  // namespace

// The cast holds because setupCurve fills parent_ from a Group. The weak pointer lets the group be
// destroyed before the curve.
engine::Group* Curve::parent() const {
    if (!hasParent_) return nullptr;
    auto p = parent_.lock();
    return p ? static_cast<engine::Group*>(p.get()) : nullptr;
}

std::pair<std::shared_ptr<CtrlPoint>, std::shared_ptr<CtrlPoint>> Curve::getEdges() const {
    if (ctrlPoints.empty()) return {};
    return {ctrlPoints.front(), ctrlPoints.back()};
}

// With a single point both edges are the same dot, so end wins.
void Curve::setEdges(engine::Point start, engine::Point end) {
    if (ctrlPoints.empty()) return;
    ctrlPoints.front()->dot->x = start.x;
    ctrlPoints.front()->dot->y = start.y;
    ctrlPoints.back()->dot->x = end.x;
    ctrlPoints.back()->dot->y = end.y;
    redrawBezier();
}

void Curve::showPoints(bool flag) {
    if (!editable) flag = false;
    editActive = flag;
    for (auto& p : ctrlPoints) p->dot->isVisible = flag;
}

// Passing false removes the handle lines but leaves editActive as it was, so the inner dots stay
// visible while editing is on. With four points those are the second and third; with three, both
// handles share the middle one.
void Curve::showDebug(bool flag) {
    if (!editable) flag = false;
    if (flag) editActive = true;
    const size_t n = ctrlPoints.size();
    for (size_t i = 0; i < n; ++i) {
        // The handles' inner ends: the second and the second-to-last point.
        const bool handle = n > 2 && (i == 1 || i == n - 2);
        ctrlPoints[i]->dot->isVisible = handle && editActive;
    }
    redrawLines(flag);
}

void Curve::redrawLines(std::optional<bool> force) {
    // Must be read before the lines are cleared below, since an unforced call takes the presence
    // of old lines to mean that they are shown.
    const bool draw = force ? *force : !ctrlLines.empty();
    for (auto& l : ctrlLines) l->removeSelf();
    ctrlLines.clear();
    const size_t n = ctrlPoints.size();
    if (!draw || n <= 2) return;
    auto at = [&](size_t i) { return engine::Point{ctrlPoints[i]->x(), ctrlPoints[i]->y()}; };
    ctrlLines.push_back(display::newLine(parent(), {at(0), at(1)}));
    ctrlLines.push_back(display::newLine(parent(), {at(n - 1), at(n - 2)}));
}

void Curve::raisePoints() {
    for (auto& p : ctrlPoints)
        if (p->dot && p->dot->parent()) p->dot->parent()->toFront(p->dot.get());
}

// Throws away the old line and draws a new one from the dots' current positions. One point gives a
// dot, none gives nothing, and in both cases length stays 0 and the previous sampler is left in
// place.
void Curve::redrawBezier() {
    length = 0;
    if (line) line->removeSelf();
    line = nullptr;
    std::vector<double> xs, ys;
    xs.reserve(ctrlPoints.size());
    ys.reserve(ctrlPoints.size());
    for (auto& p : ctrlPoints) {
        xs.push_back(p->x());
        ys.push_back(p->y());
    }
    const engine::Color colour{r, g, b, a};
    if (xs.size() == 1) {
        auto dot = display::newCircle(parent(), xs[0], ys[0], kDotRadius);
        dot->setFillColor(colour);
        line = dot;
    } else if (xs.size() >= 2) {
        bezier = engine::bezier::sampler(xs, ys);
        auto [x0, y0] = bezier(0.01);
        auto polyline = display::newLine(parent(), {{x0, y0}, {x0 + 1, y0 + 1}});
        polyline->setStrokeColor(colour);
        polyline->strokeWidth = lineWidth;
        // Starting from the first sample makes length the sum of the 98 steps between t = 0.01 and
        // t = 0.99, without the one-unit segment the line was created with.
        double px = x0, py = y0;
        for (int k = 2; k <= 99; ++k) {
            auto [sx, sy] = bezier(k / 100.0);
            // Appended points are relative to the line's own x and y, while the sampler returns
            // them in the parent's units.
            polyline->append(sx - polyline->x, sy - polyline->y);
            length += std::hypot(sx - px, sy - py);
            px = sx;
            py = sy;
        }
        line = polyline;
    }
    redrawLines();
    // Has to come after the new lines are created, or they would lie over the dots.
    raisePoints();
}

void Curve::addPoint(double x, double y, int position) {
    placePoint(x, y, position);
    redrawBezier();
}

// Needs a curve already owned by a shared_ptr, because weak_from_this is empty otherwise and
// touches would be ignored. The listener holds weak pointers, so it keeps neither the point nor
// the curve alive.
void Curve::placePoint(double x, double y, int position) {
    auto p = std::make_shared<CtrlPoint>();
    p->dot = display::newCircle(parent(), x, y, kDotRadius);
    p->dot->setFillColor({1, 1, 1, 1});
    p->curve = weak_from_this();
    std::weak_ptr<CtrlPoint> weak = p;
    std::weak_ptr<Curve> self = weak_from_this();
    p->listener = engine::onTouch(p->dot, [weak, self](const engine::TouchEvent& e) {
        auto point = weak.lock();
        auto curve = self.lock();
        return point && curve && curve->onDotTouch(*point, e);
    });
    // Position 2 of three points inserts between the first and the second. A position beyond the
    // current count appends.
    if (position > 0 && size_t(position) <= ctrlPoints.size())
        ctrlPoints.insert(ctrlPoints.begin() + (position - 1), p);
    else
        ctrlPoints.push_back(p);
}

void Curve::removePoint(int id) {
    const int n = int(ctrlPoints.size());
    if (n == 0) return;
    if (id == 0) id = std::max(1, n / 2);
    // An id outside 1..n is ignored without a redraw.
    if (id < 1 || id > n) return;
    auto p = ctrlPoints[size_t(id - 1)];
    engine::runtime().input().removeListener(p->listener);
    p->dot->removeSelf();
    ctrlPoints.erase(ctrlPoints.begin() + (id - 1));
    redrawBezier();
}

void Curve::addCurvePoint(double pos) {
    const size_t n = ctrlPoints.size();
    // Fewer than two points have no curve to take a point from.
    if (n < 2 || !bezier) return;
    auto [x, y] = bezier(pos);
    // The new control point is the curve's own point at pos, taken before addPoint replaces the
    // sampler. With four points and pos 0.5 the position is floor(2.5) = 2, so it becomes the
    // second point. Control points pull on the curve, so its shape can change.
    addPoint(x, y, int(std::floor(double(n) * pos + 0.5)));
}

Value Curve::getData() const {
    Value rec(Table::make());
    // Rounded down to hundredths: 12.349 is written as 12.34.
    rec.set("length", std::floor(length * 100) / 100);
    Value points(Table::make());
    for (auto& p : ctrlPoints) {
        Value pt(Table::make());
        pt.set("x", p->x());
        pt.set("y", p->y());
        points.push(pt);
    }
    rec.set("points", points);
    return rec;
}

void Curve::show(bool flag) {
    for (auto& p : ctrlPoints) p->dot->isVisible = flag;
    if (line) line->isVisible = flag;
}

// The record, colours and parent survive, so points can be added again afterwards.
void Curve::clean() {
    for (auto& p : ctrlPoints) {
        engine::runtime().input().removeListener(p->listener);
        p->dot->removeSelf();
    }
    ctrlPoints.clear();
    for (auto& l : ctrlLines) l->removeSelf();
    ctrlLines.clear();
    if (line) line->removeSelf();
    line = nullptr;
    editActive = false;
}

// Returns whether the touch was handled. A drag runs from Began, which stores the dot's position
// and takes the focus for this touch, to the ending phase, which clears both.
bool Curve::onDotTouch(CtrlPoint& p, const engine::TouchEvent& e) {
    using engine::TouchPhase;
    switch (e.phase) {
        case TouchPhase::Began:
            p.mark = engine::Point{p.x(), p.y()};
            p.isDragged = true;
            engine::setFocus(p.dot, e.id);
            return true;
        case TouchPhase::Moved:
            if (!p.mark) return false;
            // Moving by the finger's offset keeps the dot from jumping under it: a dot at (100,
            // 50) touched at (105, 52) and dragged to (115, 60) goes to (110, 58).
            p.dot->x = p.mark->x + (e.x - e.xStart);
            p.dot->y = p.mark->y + (e.y - e.yStart);
            redrawBezier();
            return true;
        default:  // ended, cancelled
            redrawBezier();
            p.isDragged = false;
            p.mark.reset();
            engine::setFocus(nullptr, e.id);
            return true;
    }
}

std::shared_ptr<Curve> setupCurve(Value data, bool /*editable*/, engine::Group* parent) {
    auto c = std::make_shared<Curve>();
    if (!data.isTable()) data = Value(Table::make());
    c->data = data;
    // The parent is set before any point is placed, since placePoint creates the dots in it. The
    // group must itself be owned by a shared_ptr, or shared_from_this throws.
    if (parent) {
        c->parent_ = parent->shared_from_this();
        c->hasParent_ = true;
    }
    c->editable = true;
    c->r = data.get("r").asNumber(1);
    c->g = data.get("g").asNumber(0);
    c->b = data.get("b").asNumber(0);
    c->a = data.get("a").asNumber(1);
    c->lineWidth = data.get("lineWidth").asNumber(10);
    Value points = data.get("points");
    // Only a missing or non-table value gets the default points; an empty list stays empty and
    // gives a curve that draws nothing.
    if (!points.isTable()) {
        points = Value(Table::make());
        for (auto [x, y] : {std::pair{10, 10}, {110, 120}, {310, 200}}) {
            Value pt(Table::make());
            pt.set("x", x);
            pt.set("y", y);
            points.push(pt);
        }
        data.set("points", points);
    }
    if (points.size() > kMostPoints)
        llog("a curve of " + std::to_string(points.size()) + " points: the first " +
             std::to_string(kMostPoints) + " kept");
    // Table positions start at 1. Points past the limit stay in the record but get no dot, so
    // getData leaves them out.
    for (size_t i = 1; i <= std::min(points.size(), kMostPoints); ++i) {
        Value pt = points.at(i);
        c->placePoint(pt.get("x").asNumber(0), pt.get("y").asNumber(0), 0);
    }
    c->redrawBezier();
    return c;
}

}  // namespace app::curveFactory
