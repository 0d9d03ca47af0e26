// Douglas-Peucker reduction of a stroke's points (`pointReduce`), measuring a
// point's distance to the line through the range's ends. The tools' module of
// the same name (app/tools/pointReduce.h) differs only in its measure.
#pragma once

#include <cstddef>
#include <vector>

#include "app/pointreduce/point2d.h"

namespace app::pointreduce::pointReduce {

// The kept points, in list order. Fewer than 3 points: the list itself. A
// stroke that ends where it began is reduced over its open part, its last
// point kept.
std::vector<point2d> dpReduction(const std::vector<point2d>& points, double tolerance);
// Keeps (in `kept`) the farthest point of first..last (0-based) when it lies
// farther than the tolerance, then reduces the two halves.
void douglaspeucker(const std::vector<point2d>& points, std::size_t first, std::size_t last,
                    double tolerance, std::vector<std::size_t>& kept);
// Perpendicular distance from p to the line ab (0 when a and b coincide).
double dPointLine(const point2d& p, const point2d& a, const point2d& b);

}  // namespace app::pointreduce::pointReduce
