// Bezier curves over all their control points: n points give a curve of
// degree n - 1 through the first point (t = 0) and the last (t = 1).
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine::bezier {

// The point at t (clamped to 0..1) of the curve over xs[i], ys[i]; the lists
// are cut to the shorter one. No point gives (0, 0).
std::pair<double, double> point(const std::vector<double>& xs, const std::vector<double>& ys,
                                double t);
// A sampler of that curve, keeping its own copy of the points.
std::function<std::pair<double, double>(double)> sampler(std::vector<double> xs,
                                                         std::vector<double> ys);

}  // namespace engine::bezier
