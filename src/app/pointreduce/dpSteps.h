// The Douglas-Peucker steps shared by both point reductions; they differ only
// in the measure handed in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/pointreduce/point2d.h"

namespace app::pointreduce::dp {

// Appends to kept just the indices strictly between first and last, so the caller must add the two
// ends itself. They arrive in the order the splits are found, not in list order.
template <class Measure>
void reduce(const std::vector<point2d>& points, std::size_t first, std::size_t last,
            double tolerance, std::vector<std::size_t>& kept, const Measure& measure) {
    if (last <= first) return;
    double maxDistance = 0;
    std::size_t farthest = first;
    for (std::size_t i = first; i <= last; ++i) {
        const double d = measure(points[i], points[first], points[last]);
        if (d > maxDistance) {  // the earliest among equals
            maxDistance = d;
            farthest = i;
        }
    }
    // Ruling out both ends makes each half shorter than the range, so the recursion ends. A point
    // exactly at the tolerance is dropped.
    if (maxDistance > tolerance && farthest != first && farthest != last) {
        kept.push_back(farthest);
        reduce(points, first, farthest, tolerance, kept, measure);
        reduce(points, farthest, last, tolerance, kept, measure);
    }
}

template <class Measure>
std::vector<point2d> reduction(const std::vector<point2d>& points, double tolerance,
                               const Measure& measure) {
    if (points.size() < 3) return points;
    const std::size_t n = points.size();
    std::vector<std::size_t> kept = {0, n - 1};
    // Copies of the first point at the tail would give a base line of no length, for which a
    // measure may answer 0 everywhere. For A, B, C, A, last becomes 2; if all points are equal it
    // becomes 0 and reduce adds nothing.
    std::size_t last = n - 1;
    while (last > 0 && points[last] == points[0]) --last;
    reduce(points, 0, last, tolerance, kept, measure);
    // A split point is stored before those on its left, so sorting restores the stroke's order.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::vector<point2d> out;
    out.reserve(kept.size());
    for (std::size_t i : kept) out.push_back(points[i]);
    return out;
}

}  // namespace app::pointreduce::dp
