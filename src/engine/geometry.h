// Small 2D helpers shared by the display tree and the renderer.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

struct Point {
    double x = 0, y = 0;
};

// Axis-aligned bounds in content units; empty when xMin > xMax.
struct Bounds {
    double xMin = std::numeric_limits<double>::infinity();
    double yMin = std::numeric_limits<double>::infinity();
    double xMax = -std::numeric_limits<double>::infinity();
    double yMax = -std::numeric_limits<double>::infinity();

    bool empty() const { return xMin > xMax || yMin > yMax; }
    double width() const { return empty() ? 0 : xMax - xMin; }
    double height() const { return empty() ? 0 : yMax - yMin; }
    void add(Point p) {
        xMin = std::min(xMin, p.x);
        yMin = std::min(yMin, p.y);
        xMax = std::max(xMax, p.x);
        yMax = std::max(yMax, p.y);
    }
    void add(const Bounds& b) {
        if (b.empty()) return;
        add(Point{b.xMin, b.yMin});
        add(Point{b.xMax, b.yMax});
    }
    bool contains(Point p) const {
        return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax;
    }
};

// Affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty (cairo's layout).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Matrix rotationDeg(double deg) {
        double r = deg * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // this applied after m: (this * m)(p) = this(m(p)).
    Matrix operator*(const Matrix& m) const {
        return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    double det() const { return a * d - b * c; }
    Matrix inverse() const {
        double k = det();
        if (k == 0) return {0, 0, 0, 0, 0, 0};
        double ia = d / k, ib = -b / k, ic = -c / k, id = a / k;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // Only translation and positive axis scaling: images take the fast blit path.
    bool axisAligned() const { return b == 0 && c == 0 && a > 0 && d > 0; }
    Bounds map(const Bounds& r) const {
        Bounds o;
        if (r.empty()) return o;
        o.add(apply({r.xMin, r.yMin}));
        o.add(apply({r.xMax, r.yMin}));
        o.add(apply({r.xMin, r.yMax}));
        o.add(apply({r.xMax, r.yMax}));
        return o;
    }
};

}  // namespace engine
