/*
 * Holds the named colours and converts between RGB and HSB, for C++ callers and, as a module, for
 * callers that pass Values. brighten and moveHue go through toHSB and back through toRGB with one
 * component changed in between. Conversions count components in 0..255, while the named colours
 * are 0..1 fractions, so a named colour has to be multiplied by 255 before it is converted.
 */
#include "corelib/ui/colors.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "engine/log.h"
#include "engine/value.h"

namespace corelib::color {

namespace {
const engine::Logger clog("COLOR");
// Being constexpr, it lets the colours below be set before any start-up code runs.
constexpr RGB c255(double r, double g, double b) { return {r / 255, g / 255, b / 255}; }
std::string str(const std::array<double, 3>& a) {
    return tostring(a[0]) + ", " + tostring(a[1]) + ", " + tostring(a[2]);
}
}  // namespace

const RGB softred = c255(255, 35, 57), softpink = c255(255, 70, 114),
          darkorange = c255(255, 135, 57), lightyellow = c255(240, 240, 114),
          brightpink = c255(255, 35, 157), lightbrightpink = c255(255, 70, 255),
          sapin = c255(50, 135, 57), brightgreen = c255(50, 255, 114),
          turquoise = c255(50, 135, 157), lightturquoise = c255(50, 255, 157),
          textBlue = c255(3, 102, 136), textBlue2 = c255(3, 134, 179), skyBlue = c255(97, 196, 248);

RGB named(const std::string& name) {
    static const std::map<std::string, const RGB*> table{
        {"softred", &softred},       {"softpink", &softpink},
        {"darkorange", &darkorange}, {"lightyellow", &lightyellow},
        {"brightpink", &brightpink}, {"lightbrightpink", &lightbrightpink},
        {"sapin", &sapin},           {"brightgreen", &brightgreen},
        {"turquoise", &turquoise},   {"lightturquoise", &lightturquoise},
        {"textBlue", &textBlue},     {"textBlue2", &textBlue2},
        {"skyBlue", &skyBlue}};
    auto it = table.find(name);
    return it == table.end() ? RGB{0, 0, 0} : *it->second;
}

// Worked through: (200, 100, 50) has its largest part in red, so the hue is 60 * (100 - 50) / (200
// - 50) = 20, the saturation 1 - 50/200 = 0.75 and the brightness 200/255.
HSB toHSB(const RGB& c) {
    clog("toHSB " + str(c));
    double r = c[0] / 255, g = c[1] / 255, b = c[2] / 255;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double h = 0;
    // A grey has no hue; it keeps 0 and avoids dividing by zero.
    if (mx != mn) {
        if (mx == r) {
            h = 60 * (g - b) / (mx - mn);
            // (255, 0, 51) gives -12, which becomes 348.
            if (g < b) h += 360;
        } else if (mx == g) {
            h = 60 * (b - r) / (mx - mn) + 120;
        } else {
            h = 60 * (r - g) / (mx - mn) + 240;
        }
    }
    double s = mx == 0 ? 0 : 1 - mn / mx;
    HSB out{h, s, mx};
    clog("max " + tostring(mx) + " min " + tostring(mn) + " -> " + str(out));
    return out;
}

RGB toRGB(const HSB& c) {
    clog("toRGB " + str(c));
    double H = std::isfinite(c[0]) ? c[0] : 0, S = c[1], V = c[2];
    // fmod keeps the sector within (-6, 6) for any finite hue.
    int sector = int(std::fmod(std::floor(H / 60), 6));
    // A hue of -30 falls in sector -1, which is sector 5, with f at 0.5.
    if (sector < 0) sector += 6;
    double f = H / 60 - std::floor(H / 60);
    // The lowest, falling and rising parts. For hue 20, saturation 0.75 and brightness 200/255, f
    // is 1/3 and sector 0 gives back (200, 100, 50).
    double l = V * (1 - S), m = V * (1 - f * S), n = V * (1 - (1 - f) * S);
    RGB o;
    switch (sector) {
        case 0:
            o = {V, n, l};
            break;
        case 1:
            o = {m, V, l};
            break;
        case 2:
            o = {l, V, n};
            break;
        case 3:
            o = {l, m, V};
            break;
        case 4:
            o = {n, l, V};
            break;
        default:
            o = {V, l, m};
    }
    // The small addition keeps a rounding error such as 199.9999999999 from being floored to 199.
    for (auto& x : o) x = std::floor(x * 255 + 1e-9);
    clog("-> " + str(o));
    return o;
}

RGB brighten(const RGB& rgb, double factor) {
    HSB h = toHSB(rgb);
    // Not clamped: a factor of 2 turns (200, 100, 50) into (400, 200, 100).
    h[2] *= factor;
    return toRGB(h);
}

RGB moveHue(const RGB& rgb, double amount) {
    HSB h = toHSB(rgb);
    h[0] = std::fmod(h[0] + amount, 360);
    // fmod keeps the sign, so hue 20 moved by -50 comes out as -30 and is lifted to 330.
    if (h[0] < 0) h[0] += 360;
    return toRGB(h);
}

namespace {
engine::Value list(const RGB& c) { return engine::Value(engine::Table::array({c[0], c[1], c[2]})); }
RGB rgbOf(const engine::Args& a) {
    engine::Value v = a.empty() ? engine::Value() : a[0];
    // List items count from 1, array items from 0.
    return {v.at(1).asNumber(), v.at(2).asNumber(), v.at(3).asNumber()};
}
double numberAt(const engine::Args& a, size_t i, double def) {
    return a.size() > i && a[i].isNumber() ? a[i].asNumber() : def;
}

const corelib::ModuleRegistration reg("ui.colors", [] {
    using engine::Args;
    using engine::Value;
    auto m = engine::Table::make();
    for (const char* name : {"softred", "softpink", "darkorange", "lightyellow", "brightpink",
                             "lightbrightpink", "sapin", "brightgreen", "turquoise",
                             "lightturquoise", "textBlue", "textBlue2", "skyBlue"})
        m->set(name, list(named(name)));
    m->set("toHSB", Value(engine::Function([](const Args& a) { return list(toHSB(rgbOf(a))); })));
    // RGB and HSB are the same array type, so rgbOf reads the hue triple too.
    m->set("toRGB", Value(engine::Function([](const Args& a) { return list(toRGB(rgbOf(a))); })));
    m->set("brighten", Value(engine::Function([](const Args& a) {
               return list(brighten(rgbOf(a), numberAt(a, 1, 1)));
           })));
    m->set("moveHue", Value(engine::Function([](const Args& a) {
               return list(moveHue(rgbOf(a), numberAt(a, 1, 1)));
           })));
    m->set("ret", Value(engine::Function([](const Args& a) {
               return list({numberAt(a, 0, 0), numberAt(a, 1, 0), numberAt(a, 2, 0)});
           })));
    return Value(m);
});
}  // namespace

}  // namespace corelib::color
