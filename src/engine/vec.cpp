/*
 * Plain 2D vector arithmetic and angles in degrees, on values with no shared state. toAngle and
 * turnTowards both finish with wrapAngle, so they answer in (-180, 180].
 */
#include "engine/vec.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::vec {
namespace {
constexpr double kDeg = 180.0 / std::numbers::pi;
}

Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 scale(Vec2 v, double k) { return {v.x * k, v.y * k}; }
double length(Vec2 v) { return std::hypot(v.x, v.y); }

Vec2 normalize(Vec2 v) {
    double l = length(v);
    if (l == 0) return {0, 0};
    return {v.x / l, v.y / l};
}

Vec2 fromAngle(double degrees) {
    double r = degrees / kDeg;
    return {std::cos(r), std::sin(r)};
}

double toAngle(Vec2 v) {
    if (v.x == 0 && v.y == 0) return 0;
    return wrapAngle(std::atan2(v.y, v.x) * kDeg);
}

double angleBetween(Vec2 a, Vec2 b) {
    if (length(a) == 0 || length(b) == 0) return 0;
    // atan2 of cross and dot stays exact near 0 and 180, where acos does not.
    double cross = a.x * b.y - a.y * b.x, dot = a.x * b.x + a.y * b.y;
    return std::atan2(std::abs(cross), dot) * kDeg;
}

double wrapAngle(double degrees) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 540 gives
    // 180, and -180 becomes 180.
    double a = std::fmod(degrees, 360.0);
    if (a <= -180) a += 360;
    if (a > 180) a -= 360;
    return a;
}

double turnTowards(double from, double to, double maxStep) {
    // Wrapping the difference picks the short way: from 170 to -170 gives 20, not -340, so a
    // maxStep of 5 ends at 175.
    double diff = wrapAngle(to - from);
    double step = std::min(std::abs(diff), std::abs(maxStep));
    return wrapAngle(from + (diff < 0 ? -step : step));
}

}  // namespace engine::vec
