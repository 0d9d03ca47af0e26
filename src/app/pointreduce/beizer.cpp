/*
 * Samples a cubic through its four Bernstein weights, and evaluates a curve of any degree by
 * repeated interpolation.
 */
#include "app/pointreduce/beizer.h"

#include "engine/display.h"

namespace app::pointreduce {

std::vector<point2d> beizer::computeSegments() const {
    std::vector<point2d> out;
    if (granularity <= 0) return out;
    out.reserve(size_t(granularity));
    for (int i = 0; i < granularity; ++i) {
        // With granularity 4, t runs 0, 0.25, 0.5, 0.75; at 0.5 the weights are 0.125, 0.375,
        // 0.375, 0.125, which sum to 1.
        const double t = double(i) / granularity, s = 1 - t;
        const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
        out.push_back({b0 * p1.x + b1 * p2.x + b2 * p3.x + b3 * p4.x,
                       b0 * p1.y + b1 * p2.y + b2 * p3.y + b3 * p4.y});
    }
    return out;
}

void beizer::draw(engine::Group* parent) const {
    const auto samples = computeSegments();
    for (size_t i = 1; i < samples.size(); ++i)
        engine::display::newLine(
            parent, {{samples[i - 1].x, samples[i - 1].y}, {samples[i].x, samples[i].y}});
}

point2d beizer::computeParam(int degree, const std::vector<point2d>& points, double t) {
    if (degree < 0) return {};
    std::vector<point2d> v(size_t(degree) + 1);
    for (size_t i = 0; i < v.size() && i < points.size(); ++i) v[i] = points[i];
    // Rising i reads v[i + 1] before it is overwritten, so one array is enough. For (0, 0), (1,
    // 2), (2, 0) at t = 0.5, level 1 gives (0.5, 1), (1.5, 1) and level 2 gives (1, 1).
    for (int level = 1; level <= degree; ++level)
        for (int i = 0; i <= degree - level; ++i)
            v[size_t(i)] = {(1 - t) * v[size_t(i)].x + t * v[size_t(i) + 1].x,
                            (1 - t) * v[size_t(i)].y + t * v[size_t(i) + 1].y};
    return v[0];
}

}  // namespace app::pointreduce
