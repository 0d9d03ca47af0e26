/*
 * Fits a chain of cubic Bezier pieces to a list of stroke points. fitCurve trims repeated ends and
 * hands the whole range to fitCubic, which guesses a parameter per point, solves for the two
 * handle lengths and measures the worst distance. A fit that is close enough is accepted, a near
 * miss is refined by adjusting the parameters, and anything else is split at the worst point and
 * fitted as two halves. Accepted pieces are drawn and added to the output in stroke order.
 */
#include "app/pointreduce/curveFitter.h"

#include <cmath>

#include "app/pointreduce/beizer.h"

namespace app::pointreduce::curveFitter {

namespace {

vector2d sub(const point2d& a, const point2d& b) { return {a.x - b.x, a.y - b.y}; }
point2d plus(const point2d& p, const vector2d& v) { return {p.x + v.x, p.y + v.y}; }
point2d scaled(const point2d& p, double s) { return {p.x * s, p.y * s}; }
point2d sum(const point2d& a, const point2d& b) { return {a.x + b.x, a.y + b.y}; }

// The piece's first point is left out because it is the end of the piece before. Two pieces
// therefore give six points, and the stroke's very first point is never in the output.
void accept(const Bezier& bez, std::vector<point2d>& out, engine::Group* parent) {
    out.push_back(bez[1]);
    out.push_back(bez[2]);
    out.push_back(bez[3]);
    beizer(bez[0], bez[1], bez[2], bez[3], 20).draw(parent);
}

}  // namespace

vector2d computeLeftTangent(const std::vector<point2d>& d, size_t end) {
    return sub(d[end + 1], d[end]).unit();
}

// Points backwards from the end into the stroke, as the handle at the end of a piece must.
// Requires end to be at least 1.
vector2d computeRightTangent(const std::vector<point2d>& d, size_t end) {
    return sub(d[end - 1], d[end]).unit();
}

// Both differences point backwards along the stroke, so the result suits the end of the left piece
// and is negated for the start of the right one. For (0, 0), (1, 1), (2, 0) they are (-1, -1) and
// (-1, 1), whose mean is (-1, 0).
vector2d computeCenterTangent(const std::vector<point2d>& d, size_t center) {
    const vector2d v1 = sub(d[center - 1], d[center]), v2 = sub(d[center], d[center + 1]);
    vector2d mean = v1.addVector(v2).mul(0.5);
    // A stroke that turns straight back (or repeats its neighbours) has no mean
    // direction there: the side that has one stands in for it.
    if (mean.getSqLength() == 0) mean = v1.getSqLength() > 0 ? v1 : v2;
    if (mean.getSqLength() == 0) return {};
    return mean.unit();
}

// Gives each point its share of the travelled distance, from 0 to 1: (0, 0), (3, 0), (4, 0) yield
// 0, 0.75, 1.
std::vector<double> chordLengthParam(const std::vector<point2d>& d, size_t first, size_t last) {
    std::vector<double> u(last - first + 1, 0.0);
    for (size_t i = first + 1; i <= last; ++i)
        u[i - first] = u[i - first - 1] + d[i].distance(d[i - 1]);
    const double total = u.back();
    for (size_t i = 1; i < u.size(); ++i)
        // A range of one repeated point: spread evenly, so no parameter is 0 / 0.
        u[i] = total > 0 ? u[i] / total : double(i) / double(u.size() - 1);
    return u;
}

// Ends and handle directions are fixed, so only the handle lengths alphaL and alphaR are unknown.
// The sums build the 2 x 2 least-squares equations for them, solved below by Cramer's rule; u must
// hold one parameter per point of the range.
Bezier generateBeizer(const std::vector<point2d>& d, size_t first, size_t last,
                      const std::vector<double>& u, const vector2d& t1, const vector2d& t2) {
    const point2d p0 = d[first], p3 = d[last];
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
    for (size_t i = 0; i < u.size(); ++i) {
        const double t = u[i], s = 1 - t;
        const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
        const vector2d a1 = t1.mul(b1), a2 = t2.mul(b2);
        c11 += a1.dot(a1);
        c12 += a1.dot(a2);
        c22 += a2.dot(a2);
        // The curve's point if both handles had length zero; the remaining difference is what the
        // handles have to cover.
        const point2d base = sum(scaled(p0, b0 + b1), scaled(p3, b2 + b3));
        const vector2d diff = sub(d[first + i], base);
        x1 += a1.dot(diff);
        x2 += a2.dot(diff);
    }
    const double det = c11 * c22 - c12 * c12;
    double alphaL = det == 0 ? 0 : (x1 * c22 - x2 * c12) / det;
    double alphaR = det == 0 ? 0 : (c11 * x2 - c12 * x1) / det;
    const double segLength = p0.distance(p3);
    // A negative length would turn a handle round and a tiny one would lose the direction, so both
    // fall back to a third of the distance between the ends.
    if (alphaL < 1e-6 * segLength || alphaR < 1e-6 * segLength) alphaL = alphaR = segLength / 3;
    return {p0, plus(p0, t1.mul(alphaL)), plus(p3, t2.mul(alphaR)), p3};
}

MaxError computeMaxError(const std::vector<point2d>& d, size_t first, size_t last,
                         const Bezier& bez, const std::vector<double>& u) {
    MaxError m;
    // Starting value for the split: an inner point whenever the range has three or more, for
    // example 1 for 0..2.
    m.splitPoint = (last - first + 1) / 2 + first;
    const std::vector<point2d> q(bez.begin(), bez.end());
    for (size_t i = first + 1; i < last; ++i) {
        const double dist = beizer::computeParam(3, q, u[i - first]).sqDistance(d[i]);
        // Distances are squared, and on a tie the later point is taken. The ends are not tested
        // since the curve passes through them.
        if (dist >= m.error) {
            m.error = dist;
            m.splitPoint = i;
        }
    }
    return m;
}

// One Newton step towards the parameter where the curve is nearest to p, that is where the offset
// is perpendicular to the tangent. On the even line (0, 0), (1, 0), (2, 0), (3, 0) with p = (1.8,
// 0) and u = 0.5, the step is -0.9 / 9, giving 0.6.
double rootFind(const Bezier& q, const point2d& p, double u) {
    std::vector<point2d> q1(3), q2(2);
    for (size_t i = 0; i < 3; ++i) q1[i] = {3 * (q[i + 1].x - q[i].x), 3 * (q[i + 1].y - q[i].y)};
    for (size_t i = 0; i < 2; ++i)
        q2[i] = {2 * (q1[i + 1].x - q1[i].x), 2 * (q1[i + 1].y - q1[i].y)};
    const point2d qu = beizer::computeParam(3, {q.begin(), q.end()}, u);
    const point2d q1u = beizer::computeParam(2, q1, u);
    const point2d q2u = beizer::computeParam(1, q2, u);
    const vector2d off = sub(qu, p);
    const vector2d d1{q1u.x, q1u.y}, d2{q2u.x, q2u.y};
    const double numerator = off.dot(d1);
    const double denominator = d1.getSqLength() + off.dot(d2);
    if (denominator == 0) return u;
    return u - numerator / denominator;
}

std::vector<double> reParam(const std::vector<point2d>& d, size_t first, size_t last,
                            const std::vector<double>& u, const Bezier& bez) {
    std::vector<double> out(u.size());
    for (size_t i = first; i <= last; ++i) out[i - first] = rootFind(bez, d[i], u[i - first]);
    return out;
}

// Needs last greater than first. Splits fall on an inner point, so both halves are shorter and
// keep at least two points, which ends the recursion.
void fitCubic(const std::vector<point2d>& d, size_t first, size_t last, const vector2d& t1,
              const vector2d& t2, double err, std::vector<point2d>& out, engine::Group* parent) {
    if (last - first + 1 == 2) {
        const double dist = d[first].distance(d[last]) / 3;
        accept({d[first], plus(d[first], t1.mul(dist)), plus(d[last], t2.mul(dist)), d[last]}, out,
               parent);
        return;
    }
    std::vector<double> u = chordLengthParam(d, first, last);
    Bezier bez = generateBeizer(d, first, last, u, t1, t2);
    MaxError m = computeMaxError(d, first, last, bez, u);
    // The error is a squared distance compared with err directly, so err 4 accepts points less
    // than 2 units off.
    if (m.error < err) {
        accept(bez, out, parent);
        return;
    }
    // With err 4, an error from 4 to just below 16 gets up to four rounds of refinement before
    // splitting; a larger one splits at once.
    if (m.error < err * err) {
        for (int i = 0; i < 4; ++i) {
            u = reParam(d, first, last, u, bez);
            bez = generateBeizer(d, first, last, u, t1, t2);
            m = computeMaxError(d, first, last, bez, u);
            if (m.error < err) {
                accept(bez, out, parent);
                return;
            }
        }
    }
    const vector2d center = computeCenterTangent(d, m.splitPoint);
    // Left before right keeps the output in stroke order, and the shared tangent makes the two
    // pieces meet without a corner.
    fitCubic(d, first, m.splitPoint, t1, center, err, out, parent);
    fitCubic(d, m.splitPoint, last, center.negate(), t2, err, out, parent);
}

std::vector<point2d> fitCurve(std::vector<point2d> points, double err, engine::Group* parent) {
    std::vector<point2d> out;
    while (points.size() >= 2 && points[0] == points[1]) points.erase(points.begin() + 1);
    // Repeated end points would leave the end tangents without a direction: A A B C C becomes A B
    // C. A stroke of one repeated point shrinks to a single point and returns an empty list.
    while (points.size() >= 2 && points[points.size() - 1] == points[points.size() - 2])
        points.erase(points.end() - 2);
    if (points.size() < 2) return out;
    const size_t n = points.size();
    fitCubic(points, 0, n - 1, computeLeftTangent(points, 0), computeRightTangent(points, n - 1),
             err, out, parent);
    return out;
}

}  // namespace app::pointreduce::curveFitter
