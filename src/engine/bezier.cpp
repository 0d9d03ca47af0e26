/*
 * Evaluates a Bezier curve at one parameter by repeated interpolation between neighbouring control
 * points; the sampler wraps that evaluation around points it owns.
 */
#include "engine/bezier.h"

#include <algorithm>

namespace engine::bezier {

std::pair<double, double> point(const std::vector<double>& xs, const std::vector<double>& ys,
                                double t) {
    size_t n = std::min(xs.size(), ys.size());
    if (n == 0) return {0, 0};
    t = std::clamp(t, 0.0, 1.0);
    // de Casteljau: stable for any degree, exact at both ends.
    std::vector<double> x(xs.begin(), xs.begin() + static_cast<long>(n));
    std::vector<double> y(ys.begin(), ys.begin() + static_cast<long>(n));
    // Works in place, since x[i] needs only the old x[i + 1]; each level leaves one point fewer:
    // 0, 10, 20 at t = 0.5 become 5, 15, then 10.
    for (size_t level = n - 1; level > 0; --level) {
        for (size_t i = 0; i < level; ++i) {
            x[i] = (1 - t) * x[i] + t * x[i + 1];
            y[i] = (1 - t) * y[i] + t * y[i + 1];
        }
    }
    return {x[0], y[0]};
}

std::function<std::pair<double, double>(double)> sampler(std::vector<double> xs,
                                                         std::vector<double> ys) {
    return [xs = std::move(xs), ys = std::move(ys)](double t) { return point(xs, ys, t); };
}

}  // namespace engine::bezier
