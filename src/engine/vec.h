// 2D vectors for screen geometry. Angles are in degrees; with the screen's y
// axis pointing down, growing angles turn clockwise.
#pragma once

namespace engine::vec {

struct Vec2 {
    double x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

Vec2 sub(Vec2 a, Vec2 b);
Vec2 add(Vec2 a, Vec2 b);
Vec2 scale(Vec2 v, double k);
double length(Vec2 v);
// The unit vector of v; the zero vector stays zero.
Vec2 normalize(Vec2 v);
// The unit vector at an angle: (cos a, sin a).
Vec2 fromAngle(double degrees);
// The angle of v from the x axis, in (-180, 180]; 0 for the zero vector.
double toAngle(Vec2 v);
// The angle between two vectors, 0 to 180; 0 when either is zero.
double angleBetween(Vec2 a, Vec2 b);
// Wraps an angle into (-180, 180].
double wrapAngle(double degrees);
// Turns `from` towards `to` the short way round by at most maxStep degrees
// (reaching `to` when it is closer than that); the result is wrapped.
double turnTowards(double from, double to, double maxStep);

}  // namespace engine::vec
