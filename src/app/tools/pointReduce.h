// Douglas-Peucker reduction as the tools keep it (`pointReduce`): the same
// steps as app/pointreduce/pointReduce.h, with another measure: half the
// absolute dot product of the vectors from the point to the two ends, over
// |ab|. It is no distance to the line: 0 at either end and wherever the point
// sees the ends at a right angle, |ab| / 8 in the middle of ab.
#pragma once

#include <cstddef>
#include <vector>

#include "app/pointreduce/point2d.h"

namespace app::tools::pointReduce {

using app::pointreduce::point2d;

std::vector<point2d> dpReduction(const std::vector<point2d>& points, double tolerance);
void douglaspeucker(const std::vector<point2d>& points, std::size_t first, std::size_t last,
                    double tolerance, std::vector<std::size_t>& kept);
double dPointLine(const point2d& p, const point2d& a, const point2d& b);

}  // namespace app::tools::pointReduce
