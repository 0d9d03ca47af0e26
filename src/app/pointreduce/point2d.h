// Points and vectors of the curve geometry (`point2d`, `vector2d`): plain
// records whose operations never change them.
#pragma once

namespace app::pointreduce {

struct point2d {
    double x = 0, y = 0;
    point2d() = default;
    point2d(double px, double py) : x(px), y(py) {}
    double sqDistance(const point2d& p) const;
    double distance(const point2d& p) const;
    // Perpendicular distance to the line through p1 and p2: twice the
    // triangle's area over the length of p1p2.
    double dToLine(const point2d& p1, const point2d& p2) const;
    bool operator==(const point2d& o) const { return x == o.x && y == o.y; }
};

struct vector2d {
    double x = 0, y = 0;
    vector2d() = default;
    vector2d(double vx, double vy) : x(vx), y(vy) {}
    vector2d add(double mx, double my) const { return {x + mx, y + my}; }
    vector2d addVector(const vector2d& v) const { return add(v.x, v.y); }
    vector2d mul(double d) const { return {x * d, y * d}; }
    double getSqLength() const { return x * x + y * y; }
    double getLength() const;
    vector2d negate() const { return mul(-1); }
    // A zero vector has no direction: its unit is not a number.
    vector2d unit() const { return mul(1 / getLength()); }
    double dot(const vector2d& v) const { return x * v.x + y * v.y; }
    double cross(const vector2d& v) const { return x * v.y - y * v.x; }
};

}  // namespace app::pointreduce
