// Named colours (0..1 fractions) and hue/saturation/brightness conversions on
// 0..255 components ("ui.colors").
#pragma once

#include <array>
#include <string>

namespace corelib::color {

using RGB = std::array<double, 3>;  // 0..255 in conversions, 0..1 for named colours
using HSB = std::array<double, 3>;  // hue 0..360, saturation and brightness 0..1

extern const RGB softred, softpink, darkorange, lightyellow, brightpink, lightbrightpink, sapin,
    brightgreen, turquoise, lightturquoise, textBlue, textBlue2, skyBlue;
// A named colour by name (black when unknown).
RGB named(const std::string& name);

HSB toHSB(const RGB& rgb);
RGB toRGB(const HSB& hsb);  // whole numbers
RGB brighten(const RGB& rgb, double factor = 1);
RGB moveHue(const RGB& rgb, double amount = 1);
inline RGB ret(double a, double b, double c) { return {a, b, c}; }

}  // namespace corelib::color
