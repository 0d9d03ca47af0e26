/*
 * Passes its own measure to the shared reduction steps, so only dPointLine is computed here.
 */
#include "app/tools/pointReduce.h"

#include <cmath>

#include "app/pointreduce/dpSteps.h"

namespace app::tools::pointReduce {

double dPointLine(const point2d& p, const point2d& a, const point2d& b) {
    const double base = a.distance(b);
    // Coinciding ends would divide by zero.
    if (base == 0) return 0;
    // With a (0,0), b (8,0) and p (4,3): |-16 + 9| / 16 = 0.4375.
    return std::fabs((b.x - p.x) * (a.x - p.x) + (b.y - p.y) * (a.y - p.y)) / (2 * base);
}

void douglaspeucker(const std::vector<point2d>& points, size_t first, size_t last, double tolerance,
                    std::vector<size_t>& kept) {
    app::pointreduce::dp::reduce(points, first, last, tolerance, kept, dPointLine);
}

std::vector<point2d> dpReduction(const std::vector<point2d>& points, double tolerance) {
    return app::pointreduce::dp::reduction(points, tolerance, dPointLine);
}

}  // namespace app::tools::pointReduce
