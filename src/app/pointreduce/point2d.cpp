/*
 * Works out distances and lengths in double precision, each root being taken over the squared
 * form.
 */
#include "app/pointreduce/point2d.h"

#include <cmath>

namespace app::pointreduce {

double point2d::sqDistance(const point2d& p) const {
    return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y);
}

double point2d::distance(const point2d& p) const { return std::sqrt(sqDistance(p)); }

double point2d::dToLine(const point2d& p1, const point2d& p2) const {
    const double base = p1.distance(p2);
    // Equal ends span no line to divide by, so the distance to that one point is used.
    if (base == 0) return distance(p1);
    const double twiceArea = std::fabs((p2.x - p1.x) * (p1.y - y) - (p1.x - x) * (p2.y - p1.y));
    return twiceArea / base;
}

double vector2d::getLength() const { return std::sqrt(getSqLength()); }

}  // namespace app::pointreduce
