/*
 * Gives vector shapes their size, their look digest and their drawing, and provides the factories
 * that put them into a group. A shape's drawContent turns its geometry into a path and passes it
 * to the backend with the paints, the stroke width and the alpha. The digestLook overrides run the
 * base class first and then add their own fields. The factories announce the creation, build the
 * object, set its position and only then call place(), so the create hook sees it positioned.
 */
#include "engine/backend.h"
#include "engine/display.h"
#include "engine/display_state.h"

namespace engine {

using namespace displaystate;

// ---- Shapes ----

std::optional<double> Shape::getProperty(std::string_view k) const {
    if (k == "strokeWidth") return strokeWidth;
    return DisplayObject::getProperty(k);
}
bool Shape::setProperty(std::string_view k, double v) {
    if (k == "strokeWidth") {
        strokeWidth = v;
        return true;
    }
    return DisplayObject::setProperty(k, v);
}
void Shape::digestLook(LookDigest& d) const {
    DisplayObject::digestLook(d);
    d.add(fill);
    d.add(stroke);
    d.add(strokeWidth);
}
// The stroke is taken as centred on the outline, so half its width lies outside: a 10 by 10 box
// with strokeWidth 4 gives 14 by 14.
Bounds Shape::inkBounds() const {
    Bounds b = localBounds();
    if (stroke.kind == Paint::Kind::None || strokeWidth <= 0 || b.empty()) return b;
    double h = strokeWidth / 2;
    return {b.xMin - h, b.yMin - h, b.xMax + h, b.yMax + h};
}

Rect::Rect(double w, double h) {
    width_ = w;
    height_ = h;
}
void Rect::drawContent(RenderBackend& be, double a) const {
    Bounds b = localBounds();
    Path p = rectPath(b);
    be.fillAndStrokePath(p, fill, stroke, strokeWidth, b, a);
}

RoundedRect::RoundedRect(double w, double h, double r) : cornerRadius(r) {
    width_ = w;
    height_ = h;
}
void RoundedRect::digestLook(LookDigest& d) const {
    Shape::digestLook(d);
    d.add(cornerRadius);
}
void RoundedRect::drawContent(RenderBackend& be, double a) const {
    Bounds b = localBounds();
    Path p = roundedRectPath(b, cornerRadius);
    be.fillAndStrokePath(p, fill, stroke, strokeWidth, b, a);
}

// The radius is kept only as the two sizes: radius 5 gives 10 by 10.
Circle::Circle(double r) { width_ = height_ = 2 * r; }
void Circle::drawContent(RenderBackend& be, double a) const {
    Bounds b = localBounds();
    Path p = ellipsePath(b);
    be.fillAndStrokePath(p, fill, stroke, strokeWidth, b, a);
}

// The size comes from the points, through Line's own localBounds(), which ignores the anchor.
Line::Line(std::vector<Point> pts) : points_(std::move(pts)) {
    fill = Paint();
    stroke = Paint::solid({1, 1, 1, 1});
    strokeWidth = 1;
    anchorX = anchorY = 0;
    Bounds b = localBounds();
    width_ = b.width();
    height_ = b.height();
}
// Takes the point in the line's own coordinates, not the parent's. The size must be measured again
// because the new point may widen the bounds.
void Line::append(double px, double py) {
    points_.push_back({px, py});
    lookChanged();
    Bounds b = localBounds();
    width_ = b.width();
    height_ = b.height();
}
Bounds Line::localBounds() const {
    Bounds b;
    for (Point p : points_) b.add(p);
    return b;
}
void Line::digestLook(LookDigest& d) const {
    Shape::digestLook(d);
    // Only the number of points is digested, not their coordinates. append() always raises it.
    d.add(std::uint64_t(points_.size()));
}
void Line::drawContent(RenderBackend& be, double a) const {
    // A single point has no segment to stroke.
    if (points_.size() < 2) return;
    be.strokePath(polyPath(points_, false), stroke, strokeWidth, localBounds(), a);
}

// Recentres the vertices on the middle of their bounding box, so only the shape survives: x values
// from 10 to 30 are stored as -10 to 10, with width 20.
Polygon::Polygon(std::vector<Point> v) {
    Bounds b;
    for (Point p : v) b.add(p);
    double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    for (Point& p : v) p = {p.x - cx, p.y - cy};
    vertices_ = std::move(v);
    width_ = b.width();
    height_ = b.height();
}
void Polygon::drawContent(RenderBackend& be, double a) const {
    Bounds b = localBounds();
    // The stored vertices surround (0, 0), so they are shifted to the middle of the local bounds
    // before drawing.
    double ox = (b.xMin + b.xMax) / 2, oy = (b.yMin + b.yMax) / 2;
    std::vector<Point> pts;
    pts.reserve(vertices_.size());
    for (Point p : vertices_) pts.push_back({p.x + ox, p.y + oy});
    Path p = polyPath(pts, true);
    be.fillAndStrokePath(p, fill, stroke, strokeWidth, b, a);
}

namespace display {

std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h) {
    auto cr = beginCreation("newRect");
    auto r = std::make_shared<Rect>(w, h);
    r->x = x;
    r->y = y;
    return place(parent, r, cr);
}

std::shared_ptr<RoundedRect> newRoundedRect(Group* parent, double x, double y, double w, double h,
                                            double radius) {
    auto cr = beginCreation("newRoundedRect");
    auto r = std::make_shared<RoundedRect>(w, h, radius);
    r->x = x;
    r->y = y;
    return place(parent, r, cr);
}

std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius) {
    auto cr = beginCreation("newCircle");
    auto c = std::make_shared<Circle>(radius);
    c->x = x;
    c->y = y;
    return place(parent, c, cr);
}

std::shared_ptr<Line> newLine(Group* parent, std::vector<Point> pts) {
    auto cr = beginCreation("newLine");
    // This must be a copy: a reference to the front point would become (0, 0) in the loop's first
    // pass and leave the others unshifted. Points (100, 50) and (130, 90) become (0, 0) and (30,
    // 40), with the line at (100, 50).
    Point first = pts.empty() ? Point{} : pts.front();
    for (Point& p : pts) p = {p.x - first.x, p.y - first.y};
    auto l = std::make_shared<Line>(std::move(pts));
    l->x = first.x;
    l->y = first.y;
    return place(parent, l, cr);
}

std::shared_ptr<Polygon> newPolygon(Group* parent, double x, double y,
                                    std::vector<Point> vertices) {
    auto cr = beginCreation("newPolygon");
    auto p = std::make_shared<Polygon>(std::move(vertices));
    p->x = x;
    p->y = y;
    return place(parent, p, cr);
}

}  // namespace display
}  // namespace engine
