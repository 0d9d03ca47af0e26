// Easing functions: f(t, d, b, c) with t elapsed of d ms, from b by change c.
#pragma once

#include <functional>
#include <string_view>

namespace engine {

using Easing = double (*)(double t, double d, double b, double c);

namespace easing {
double linear(double t, double d, double b, double c);
#define KIDSAPP_EASING_FAMILY(N)                             \
    double in##N(double t, double d, double b, double c);    \
    double out##N(double t, double d, double b, double c);   \
    double inOut##N(double t, double d, double b, double c); \
    double outIn##N(double t, double d, double b, double c);
KIDSAPP_EASING_FAMILY(Quad)
KIDSAPP_EASING_FAMILY(Cubic)
KIDSAPP_EASING_FAMILY(Quart)
KIDSAPP_EASING_FAMILY(Quint)
KIDSAPP_EASING_FAMILY(Sine)
KIDSAPP_EASING_FAMILY(Expo)
KIDSAPP_EASING_FAMILY(Circ)
KIDSAPP_EASING_FAMILY(Back)
KIDSAPP_EASING_FAMILY(Bounce)
KIDSAPP_EASING_FAMILY(Elastic)
#undef KIDSAPP_EASING_FAMILY
// Goes from b to b+c at half time and back to b at the end.
double continuousLoop(double t, double d, double b, double c);

// By name: "linear", "inQuad", "outBack", "inOutElastic", "continuousLoop", ...
// (an "easing." prefix is accepted). Unknown names give nullptr.
Easing byName(std::string_view name);
}  // namespace easing

}  // namespace engine
