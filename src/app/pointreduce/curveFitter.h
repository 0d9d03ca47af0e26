// The stroke fitter (`curveFitter`): a digitised stroke becomes a chain of
// cubic Bezier segments (Schneider's least-squares fit with Newton-Raphson
// reparameterisation and splitting at the worst point).
//
// The result is flat: three points per segment, its second, third and fourth
// control points; each segment starts where the one before ends (the first at
// the stroke's first point, which the list does not hold).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "app/pointreduce/point2d.h"

namespace engine {
class Group;
}

namespace app::pointreduce::curveFitter {

using Bezier = std::array<point2d, 4>;

// err bounds the squared distance between a point and the fitted curve. Every
// accepted segment is drawn at once into parent (the stage when null). Repeats
// of the first or the last point are dropped first (their tangent would have
// no direction); fewer than two points left give an empty list. Inner repeats
// stay and weigh in the fit.
std::vector<point2d> fitCurve(std::vector<point2d> points, double err,
                              engine::Group* parent = nullptr);

// The steps, on the range first..last (0-based, ends included).
vector2d computeLeftTangent(const std::vector<point2d>& d, std::size_t end);
vector2d computeRightTangent(const std::vector<point2d>& d, std::size_t end);
vector2d computeCenterTangent(const std::vector<point2d>& d, std::size_t center);
std::vector<double> chordLengthParam(const std::vector<point2d>& d, std::size_t first,
                                     std::size_t last);
Bezier generateBeizer(const std::vector<point2d>& d, std::size_t first, std::size_t last,
                      const std::vector<double>& u, const vector2d& t1, const vector2d& t2);
struct MaxError {
    double error = 0;
    std::size_t splitPoint = 0;
};
MaxError computeMaxError(const std::vector<point2d>& d, std::size_t first, std::size_t last,
                         const Bezier& bez, const std::vector<double>& u);
double rootFind(const Bezier& q, const point2d& p, double u);
std::vector<double> reParam(const std::vector<point2d>& d, std::size_t first, std::size_t last,
                            const std::vector<double>& u, const Bezier& bez);
void fitCubic(const std::vector<point2d>& d, std::size_t first, std::size_t last,
              const vector2d& t1, const vector2d& t2, double err, std::vector<point2d>& out,
              engine::Group* parent = nullptr);

}  // namespace app::pointreduce::curveFitter
