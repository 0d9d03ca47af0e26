// A cubic Bezier sampler (`beizer`) and de Casteljau evaluation of a Bezier
// curve of any degree.
#pragma once

#include <vector>

#include "app/pointreduce/point2d.h"

namespace engine {
class Group;
}

namespace app::pointreduce {

class beizer {
  public:
    beizer(point2d a, point2d b, point2d c, point2d d, int samples)
        : p1(a), p2(b), p3(c), p4(d), granularity(samples) {}
    point2d p1, p2, p3, p4;
    int granularity;

    // granularity samples, the i-th (from 0) at t = i / granularity: the end
    // (t = 1) is not among them.
    std::vector<point2d> computeSegments() const;
    // granularity - 1 plain lines between consecutive samples, into parent
    // (the stage when null).
    void draw(engine::Group* parent = nullptr) const;

    // The point at t of the curve of that degree over points[0..degree], by
    // repeated linear interpolation on a copy. Missing points count as (0, 0).
    static point2d computeParam(int degree, const std::vector<point2d>& points, double t);
};

}  // namespace app::pointreduce
