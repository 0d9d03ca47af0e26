/*
 * Computes eased values from elapsed time, duration, start and change. Each family supplies only
 * its "in" curve; the apply templates mirror or join that curve to get the out, inOut and outIn
 * forms. applyIn turns time into progress and pins both ends for them all. byName finds the
 * finished functions by their text names.
 */
#include "engine/easing.h"

#include <cmath>
#include <string>
#include <utility>

namespace engine::easing {

namespace {
// Shapes on p in [0, 1] giving [0, 1] at the ends; the families build on them.
double pIn(double p, int n) { return std::pow(p, n); }
double sineIn(double p) { return 1 - std::cos(p * M_PI / 2); }
// The power alone would give about 0.001 at the start instead of 0.
double expoIn(double p) { return p <= 0 ? 0 : std::pow(2, 10 * (p - 1)); }
// The max keeps the root's argument from going below zero.
double circIn(double p) { return 1 - std::sqrt(std::max(0.0, 1 - p * p)); }
// Dips below 0 before rising: p = 0.5 gives about -0.088, so the eased value can leave the range
// between start and end.
double backIn(double p) {
    const double s = 1.70158;
    return p * p * ((s + 1) * p - s);
}
double bounceOut(double p) {
    if (p < 1 / 2.75) return 7.5625 * p * p;
    if (p < 2 / 2.75) {
        p -= 1.5 / 2.75;
        return 7.5625 * p * p + 0.75;
    }
    if (p < 2.5 / 2.75) {
        p -= 2.25 / 2.75;
        return 7.5625 * p * p + 0.9375;
    }
    p -= 2.625 / 2.75;
    return 7.5625 * p * p + 0.984375;
}
double bounceIn(double p) { return 1 - bounceOut(1 - p); }
double elasticIn(double p) {
    if (p <= 0) return 0;
    if (p >= 1) return 1;
    // The quarter-period shift makes the sine's peak fall on p = 1, so the swing ends at full
    // height.
    const double period = 0.3, s = period / 4;
    p -= 1;
    return -(std::pow(2, 10 * p) * std::sin((p - s) * (2 * M_PI) / period));
}

// A duration of zero or less jumps to the end value, which also avoids the division. Times outside
// the range give exactly b or b + c. With a square curve, t 500 of 1000, b 10 and c 100 give 10 +
// 100 * 0.25 = 35.
template <class F>
double applyIn(F f, double t, double d, double b, double c) {
    if (d <= 0) return b + c;
    double p = t / d;
    if (p <= 0) return b;
    if (p >= 1) return b + c;
    return b + c * f(p);
}
// Runs the curve backwards and upside down: the same square example gives 85.
template <class F>
double applyOut(F f, double t, double d, double b, double c) {
    return applyIn([&](double p) { return 1 - f(1 - p); }, t, d, b, c);
}
template <class F>
double applyInOut(F f, double t, double d, double b, double c) {
    return applyIn([&](double p) { return p < 0.5 ? f(2 * p) / 2 : 1 - f(2 - 2 * p) / 2; }, t, d, b,
                   c);
}
// The halves swap places here: a square curve at p = 0.25 gives 0.375.
template <class F>
double applyOutIn(F f, double t, double d, double b, double c) {
    return applyIn(
        [&](double p) { return p < 0.5 ? (1 - f(1 - 2 * p)) / 2 : 0.5 + f(2 * p - 1) / 2; }, t, d,
        b, c);
}
}  // namespace

double linear(double t, double d, double b, double c) {
    return applyIn([](double p) { return p; }, t, d, b, c);
}

#define FAMILY(N, F)                                                                              \
    double in##N(double t, double d, double b, double c) { return applyIn(F, t, d, b, c); }       \
    double out##N(double t, double d, double b, double c) { return applyOut(F, t, d, b, c); }     \
    double inOut##N(double t, double d, double b, double c) { return applyInOut(F, t, d, b, c); } \
    double outIn##N(double t, double d, double b, double c) { return applyOutIn(F, t, d, b, c); }

FAMILY(Quad, [](double p) { return pIn(p, 2); })
FAMILY(Cubic, [](double p) { return pIn(p, 3); })
FAMILY(Quart, [](double p) { return pIn(p, 4); })
FAMILY(Quint, [](double p) { return pIn(p, 5); })
FAMILY(Sine, sineIn)
FAMILY(Expo, expoIn)
FAMILY(Circ, circIn)
FAMILY(Back, backIn)
FAMILY(Bounce, bounceIn)
FAMILY(Elastic, elasticIn)
#undef FAMILY

double continuousLoop(double t, double d, double b, double c) {
    // The loop ends where it began, so a finished or empty run gives b, not b + c.
    if (d <= 0) return b;
    double p = t / d;
    if (p <= 0 || p >= 1) return b;
    return b + c * (p < 0.5 ? 2 * p : 2 - 2 * p);
}

// The match is exact, including case, and the prefix is removed only once. Callers must check for
// nullptr before calling the result.
Easing byName(std::string_view name) {
    if (name.starts_with("easing.")) name.remove_prefix(7);
    static const std::pair<const char*, Easing> table[] = {
#define ROW(N) {"in" #N, in##N}, {"out" #N, out##N}, {"inOut" #N, inOut##N}, {"outIn" #N, outIn##N}
        {"linear", linear}, {"continuousLoop", continuousLoop},
        ROW(Quad),          ROW(Cubic),
        ROW(Quart),         ROW(Quint),
        ROW(Sine),          ROW(Expo),
        ROW(Circ),          ROW(Back),
        ROW(Bounce),        ROW(Elastic),
#undef ROW
    };
    for (auto& [n, f] : table)
        if (name == n) return f;
    return nullptr;
}

}  // namespace engine::easing
