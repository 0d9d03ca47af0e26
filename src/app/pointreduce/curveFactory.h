// Editable Bezier curves (`curveFactory`): one curve over all its control
// points (degree n - 1), drawn as a thick polyline of 99 samples and measured
// on every redraw, its control points white dots that a finger drags.
//
// The curve record: `points` (list of {x, y}, in the parent's units; absent:
// (10, 10), (110, 120), (310, 200), stored into the record), `r`, `g`, `b`,
// `a` (0..1, default opaque red), `lineWidth` (default 10); `getData` writes
// `length` (two decimals) and `points`.
//
// Every operation also takes a curve whose points were all removed: it then
// draws nothing and reads no point.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/value.h"

namespace app::curveFactory {

class Curve;

// A control-point dot and its drag state.
struct CtrlPoint {
    std::shared_ptr<engine::Circle> dot;
    std::weak_ptr<Curve> curve;
    bool isDragged = false;
    std::optional<engine::Point> mark;  // markX, markY: where the dot was when the touch began
    engine::ListenerId listener = 0;
    double x() const { return dot->x; }
    double y() const { return dot->y; }
};

class Curve : public std::enable_shared_from_this<Curve> {
  public:
    static constexpr double kDotRadius = 10;

    engine::Value data;  // the record passed in (not copied)
    bool editable = true;
    bool editActive = false;
    double length = 0;
    std::vector<std::shared_ptr<CtrlPoint>> ctrlPoints;
    double r = 1, g = 0, b = 0, a = 1, lineWidth = 10;
    engine::DisplayObjectRef line;  // polyline, dot (one point) or null
    std::vector<std::shared_ptr<engine::Line>> ctrlLines;
    // The curve at t (0..1); rebuilt by every redraw of two points or more.
    std::function<std::pair<double, double>(double)> bezier;

    // The group the curve draws into (the stage when it was given none or has gone).
    engine::Group* parent() const;

    std::pair<std::shared_ptr<CtrlPoint>, std::shared_ptr<CtrlPoint>> getEdges() const;
    void setEdges(engine::Point start, engine::Point end);
    void showPoints(bool flag);
    void showDebug(bool flag);
    // Force unset: redrawn only when shown; false: removed; true: drawn with
    // more than two points, else removed.
    void redrawLines(std::optional<bool> force = std::nullopt);
    // Its handles in front of what its layer holds (the curves' lines).
    void raisePoints();
    void redrawBezier();
    // position (from 1) above 0: inserted there, else appended.
    void addPoint(double x, double y, int position = 0);
    // id (from 1) 0: floor(n / 2), at least 1.
    void removePoint(int id = 0);
    void addCurvePoint(double pos = 0.5);
    engine::Value getData() const;
    void show(bool flag);
    void clean();

  private:
    friend std::shared_ptr<Curve> setupCurve(engine::Value, bool, engine::Group*);
    // addPoint without the redraw: a curve read whole draws once.
    void placePoint(double x, double y, int position);
    bool onDotTouch(CtrlPoint& p, const engine::TouchEvent& e);
    std::weak_ptr<engine::DisplayObject> parent_;
    bool hasParent_ = false;
};

// A curve built from the record: fields, one dot per point, drawn. The flag is
// accepted and has no effect: every new curve is editable.
std::shared_ptr<Curve> setupCurve(engine::Value data, bool editable = true,
                                  engine::Group* parent = nullptr);

}  // namespace app::curveFactory
