/*
 * Supplies the line measure to the shared Douglas-Peucker steps; the recursion and the choice of
 * kept points happen there.
 */
#include "app/pointreduce/pointReduce.h"

#include <cmath>

#include "app/pointreduce/dpSteps.h"

namespace app::pointreduce::pointReduce {

double dPointLine(const point2d& p, const point2d& a, const point2d& b) {
    const double base = a.distance(b);
    // Unlike dToLine, this gives 0 when the ends coincide, so a range with equal ends is never
    // split.
    if (base == 0) return 0;
    return std::fabs(a.x * b.y + b.x * p.y + p.x * a.y - b.x * a.y - p.x * b.y - a.x * p.y) / base;
}

void douglaspeucker(const std::vector<point2d>& points, size_t first, size_t last, double tolerance,
                    std::vector<size_t>& kept) {
    dp::reduce(points, first, last, tolerance, kept, dPointLine);
}

std::vector<point2d> dpReduction(const std::vector<point2d>& points, double tolerance) {
    return dp::reduction(points, tolerance, dPointLine);
}

}  // namespace app::pointreduce::pointReduce
