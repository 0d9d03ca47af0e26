// The letter-tracing letters: each letter a to z and A to Z as strokes of
// Bezier curves (2 to 4 control points; consecutive curves of one stroke share
// their end point), drawn as the pictures "letters/min/<a..z>.png" and
// "letters/maj/<A..Z>.png" (shape "tracing", its label the letter) and written,
// in the activity layer's units, as "letters/letters.json": the picture is
// 400 by 400, centred at (600, 400) of the 1200 by 800 area.
#include <cairo.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../paint.h"

namespace assetgen {
namespace {

// The table below holds points in glyph units; inPicture turns them into picture pixels, which
// drawTracing and lettersJson use. The number of points in a Curve sets its degree: two make a
// straight line, four a cubic.
struct Pt {
    double x, y;
};
using Curve = std::vector<Pt>;
using Stroke = std::vector<Curve>;
using Letter = std::vector<Stroke>;

// Glyph units: cap line and ascender at 0, x-height at 45, baseline at 100,
// descender at 135.
constexpr double kUnit = 2.2;     // pixels of the picture per unit
constexpr double kTop = 40;       // where unit 0 lies in the picture
constexpr double kPicture = 400;  // the picture's side
constexpr double kCentreX = 600, kCentreY = 400;

Curve line(double x1, double y1, double x2, double y2) { return {{x1, y1}, {x2, y2}}; }

// Lines through the points, each its own curve, end to end.
Stroke polyline(std::vector<Pt> pts) {
    Stroke s;
    for (size_t i = 1; i < pts.size(); ++i)
        s.push_back(line(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y));
    return s;
}

// An elliptic arc as cubic curves of at most 90 degrees; angles in degrees, y
// downwards (90 is straight down), from a0 to a1 either way.
Stroke arc(double cx, double cy, double rx, double ry, double a0, double a1) {
    Stroke s;
    // The 1e-9 keeps a sweep that rounds to just above a multiple of 90 from gaining an extra
    // piece: 360 / 90 gives 4, while 315 / 90 = 3.5 gives 4 pieces of 78.75 degrees. At least one
    // piece avoids dividing by zero when a0 equals a1.
    const int pieces = std::max(1, int(std::ceil(std::fabs(a1 - a0) / 90 - 1e-9)));
    // The step keeps the sign of a1 - a0. As y points down, a falling angle runs anticlockwise on
    // screen, so 0 to -360 starts at the right and goes up first.
    const double step = (a1 - a0) / pieces * M_PI / 180;
    // Handle length that makes a cubic follow the arc closely, about 0.5523 for 90 degrees. It
    // carries the sign of step, so the formulas below hold for both directions.
    const double k = 4.0 / 3 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double t0 = a0 * M_PI / 180 + i * step, t1 = t0 + step;
        const Pt p0{cx + rx * std::cos(t0), cy + ry * std::sin(t0)};
        const Pt p3{cx + rx * std::cos(t1), cy + ry * std::sin(t1)};
        const Pt p1{p0.x - k * rx * std::sin(t0), p0.y + k * ry * std::cos(t0)};
        const Pt p2{p3.x + k * rx * std::sin(t1), p3.y - k * ry * std::cos(t1)};
        s.push_back({p0, p1, p2, p3});
    }
    return s;
}

// Nothing checks that a ends where b starts; the table must see to it. In "e" the bar ends at x
// 47, where the arc about 25 with radius 22 begins.
Stroke join(Stroke a, const Stroke& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::map<std::string, Letter>& letters() {
    // Built on the first call and kept until the program ends, so references into it stay valid.
    // The map sorts by byte value, which puts A to Z before a to z in the written file.
    static const std::map<std::string, Letter> table = [] {
        std::map<std::string, Letter> t;
        // Lower case.
        t["a"] = {arc(24, 72.5, 22, 27.5, 0, -360), {line(46, 45, 46, 100)}};
        t["b"] = {{line(4, 0, 4, 100)}, arc(26, 72.5, 22, 27.5, 180, 540)};
        t["c"] = {arc(25, 72.5, 23, 27.5, -45, -315)};
        t["d"] = {arc(24, 72.5, 22, 27.5, 0, -360), {line(46, 0, 46, 100)}};
        t["e"] = {join({line(3, 72.5, 47, 72.5)}, arc(25, 72.5, 22, 27.5, 0, -315))};
        t["f"] = {{{{40, 5}, {30, -2}, {16, 0}, {16, 20}}, line(16, 20, 16, 100)},
                  {line(4, 45, 34, 45)}};
        // A cubic stays short of its inner points: with both at 140 the tail dips only to about
        // 134.7, just above the descender line.
        t["g"] = {arc(24, 70, 22, 25, 0, -360),
                  {line(46, 45, 46, 115), {{46, 115}, {46, 140}, {10, 140}, {5, 122}}}};
        t["h"] = {{line(4, 0, 4, 100)},
                  {{{4, 65}, {12, 40}, {44, 38}, {44, 65}}, line(44, 65, 44, 100)}};
        t["i"] = {{line(10, 45, 10, 100)}, {line(10, 25, 10, 30)}};
        t["j"] = {{line(30, 45, 30, 115), {{30, 115}, {30, 138}, {5, 138}, {2, 122}}},
                  {line(30, 25, 30, 30)}};
        t["k"] = {{line(4, 0, 4, 100)}, polyline({{40, 45}, {4, 75}, {42, 100}})};
        t["l"] = {{line(10, 0, 10, 100)}};
        t["m"] = {{line(4, 45, 4, 100)},
                  {{{4, 65}, {8, 40}, {34, 40}, {34, 65}}, line(34, 65, 34, 100)},
                  {{{34, 65}, {38, 40}, {64, 40}, {64, 65}}, line(64, 65, 64, 100)}};
        t["n"] = {{line(4, 45, 4, 100)},
                  {{{4, 65}, {10, 40}, {44, 38}, {44, 65}}, line(44, 65, 44, 100)}};
        t["o"] = {arc(25, 72.5, 23, 27.5, -90, -450)};
        t["p"] = {{line(4, 45, 4, 135)}, arc(26, 72.5, 22, 27.5, 180, 540)};
        t["q"] = {arc(24, 72.5, 22, 27.5, 0, -360), {line(46, 45, 46, 135)}};
        t["r"] = {{line(4, 45, 4, 100)}, {{{4, 70}, {10, 45}, {28, 40}, {40, 48}}}};
        t["s"] = {{{{40, 50}, {30, 40}, {6, 42}, {6, 58}},
                   {{6, 58}, {6, 72}, {42, 70}, {42, 86}},
                   {{42, 86}, {42, 104}, {10, 104}, {2, 92}}}};
        t["t"] = {{line(16, 10, 16, 90), {{16, 90}, {16, 102}, {30, 102}, {36, 96}}},
                  {line(4, 45, 34, 45)}};
        t["u"] = {{line(4, 45, 4, 80), {{4, 80}, {4, 104}, {44, 104}, {44, 80}}},
                  {line(44, 45, 44, 100)}};
        t["v"] = {polyline({{2, 45}, {24, 100}, {46, 45}})};
        t["w"] = {polyline({{2, 45}, {16, 100}, {32, 60}, {48, 100}, {62, 45}})};
        t["x"] = {{line(4, 45, 44, 100)}, {line(44, 45, 4, 100)}};
        t["y"] = {{line(2, 45, 24, 100)}, {line(46, 45, 14, 135)}};
        t["z"] = {polyline({{4, 45}, {44, 45}, {4, 100}, {44, 100}})};
        // Capitals.
        t["A"] = {polyline({{4, 100}, {30, 0}, {56, 100}}), {line(14, 62, 46, 62)}};
        t["B"] = {{line(6, 0, 6, 100)},
                  {{{6, 0}, {52, 0}, {52, 48}, {6, 48}}, {{6, 48}, {58, 48}, {58, 100}, {6, 100}}}};
        t["C"] = {arc(30, 50, 28, 50, -40, -320)};
        t["D"] = {{line(6, 0, 6, 100)}, {{{6, 0}, {68, 0}, {68, 100}, {6, 100}}}};
        t["E"] = {polyline({{46, 0}, {6, 0}, {6, 100}, {46, 100}}), {line(6, 50, 38, 50)}};
        t["F"] = {polyline({{46, 0}, {6, 0}, {6, 100}}), {line(6, 50, 38, 50)}};
        // The arc ends at -360, that is (58, 50), exactly where the bar starts on its way inwards.
        t["G"] = {join(arc(30, 50, 28, 50, -40, -360), {line(58, 50, 36, 50)})};
        t["H"] = {{line(6, 0, 6, 100)}, {line(50, 0, 50, 100)}, {line(6, 50, 50, 50)}};
        t["I"] = {{line(10, 0, 10, 100)}};
        t["J"] = {{line(40, 0, 40, 72), {{40, 72}, {40, 106}, {4, 106}, {2, 78}}}};
        t["K"] = {{line(6, 0, 6, 100)}, polyline({{46, 0}, {6, 55}, {48, 100}})};
        t["L"] = {polyline({{6, 0}, {6, 100}, {44, 100}})};
        t["M"] = {polyline({{4, 100}, {4, 0}, {32, 60}, {60, 0}, {60, 100}})};
        t["N"] = {polyline({{6, 100}, {6, 0}, {50, 100}, {50, 0}})};
        t["O"] = {arc(30, 50, 28, 50, -90, -450)};
        t["P"] = {{line(6, 0, 6, 100)}, {{{6, 0}, {56, 0}, {56, 52}, {6, 52}}}};
        t["Q"] = {arc(30, 50, 28, 50, -90, -450), {line(36, 70, 58, 104)}};
        t["R"] = {{line(6, 0, 6, 100)},
                  {{{6, 0}, {56, 0}, {56, 52}, {6, 52}}, line(6, 52, 50, 100)}};
        t["S"] = {{{{50, 12}, {36, -6}, {4, 0}, {6, 24}},
                   {{6, 24}, {8, 48}, {54, 46}, {54, 74}},
                   {{54, 74}, {54, 104}, {12, 106}, {2, 86}}}};
        t["T"] = {{line(2, 0, 54, 0)}, {line(28, 0, 28, 100)}};
        t["U"] = {
            {line(6, 0, 6, 66), {{6, 66}, {6, 108}, {52, 108}, {52, 66}}, line(52, 66, 52, 0)}};
        t["V"] = {polyline({{2, 0}, {28, 100}, {54, 0}})};
        t["W"] = {polyline({{2, 0}, {18, 100}, {36, 30}, {54, 100}, {70, 0}})};
        t["X"] = {{line(4, 0, 52, 100)}, {line(52, 0, 4, 100)}};
        t["Y"] = {{line(2, 0, 28, 50)}, polyline({{54, 0}, {28, 50}, {28, 100}})};
        t["Z"] = {polyline({{4, 0}, {50, 0}, {4, 100}, {50, 100}})};
        return t;
    }();
    return table;
}

// The letter's control points in the picture's pixels, centred across by the
// control points' extent.
std::vector<std::vector<Pt>> inPicture(const Letter& letter) {
    // Measured over control points, not over the drawn line: "B" spans 6 to 58 and so has its
    // middle at 32, though its bowls reach only 45. Moving one outer control point therefore
    // shifts the whole letter.
    double lo = 1e9, hi = -1e9;
    for (auto& s : letter)
        for (auto& c : s)
            for (auto& p : c) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    const double mid = (lo + hi) / 2;
    std::vector<std::vector<Pt>> curves;
    for (auto& s : letter)
        for (auto& c : s) {
            std::vector<Pt> out;
            for (auto& p : c)
                out.push_back({kPicture / 2 + kUnit * (p.x - mid), kTop + kUnit * p.y});
            // The strokes are flattened here: callers get the curves in table order but no mark of
            // where one stroke ends and the next begins.
            curves.push_back(out);
        }
    return curves;
}

// The curve over all its points (degree n - 1), as the app samples it.
Pt sample(const std::vector<Pt>& pts, double t) {
    // De Casteljau's scheme on a copy: each level blends neighbours and leaves one point fewer.
    // Going up in i works in place because v[i + 1] still holds the previous level's value. There
    // must be at least one point, as front() of an empty vector is undefined.
    std::vector<Pt> v = pts;
    for (size_t level = 1; level < v.size(); ++level)
        for (size_t i = 0; i + level < v.size(); ++i)
            v[i] = {(1 - t) * v[i].x + t * v[i + 1].x, (1 - t) * v[i].y + t * v[i + 1].y};
    return v.front();
}

void drawTracing(const Canvas& c) {
    // "a" and "A" are different letters here, and a label outside the table draws nothing.
    auto it = letters().find(c.label);
    if (it == letters().end()) return;
    cairo_t* cr = c.cr;
    const double s = std::min(c.w, c.h) / kPicture;
    const double ox = c.x + (c.w - kPicture * s) / 2, oy = c.y + (c.h - kPicture * s) / 2;
    cairo_new_path(cr);
    for (const auto& curve : inPicture(it->second)) {
        // 49 points from t 0 to 1, both ends included. Each curve begins its own subpath, so the
        // round caps set below, not the joins, close the corners between curves.
        for (int k = 0; k <= 48; ++k) {
            const Pt p = sample(curve, k / 48.0);
            if (k == 0)
                cairo_move_to(cr, ox + p.x * s, oy + p.y * s);
            else
                cairo_line_to(cr, ox + p.x * s, oy + p.y * s);
        }
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const Rgb colour = c.colour;
    setRgb(cr, darker(colour), 1);
    cairo_set_line_width(cr, 40 * s);
    // The path must survive for the second, narrower pen, which leaves (40 - 32) / 2 = 4 picture
    // pixels of the darker colour on either side. One path for all curves keeps that edge from
    // showing where strokes cross.
    cairo_stroke_preserve(cr);
    setRgb(cr, colour, 1);
    cairo_set_line_width(cr, 32 * s);
    cairo_stroke(cr);
}

std::string lettersJson() {
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    for (const auto& [name, letter] : letters()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& curve : inPicture(letter)) {
            nlohmann::ordered_json points = nlohmann::ordered_json::array();
            double length = 0;
            // The length is summed over 98 chords from t 0.01 to 0.99, so it leaves out both tips:
            // a straight stem of 220 pixels counts as about 215.6.
            Pt prev = sample(curve, 0.01);
            for (int k = 2; k <= 99; ++k) {
                const Pt p = sample(curve, k / 100.0);
                length += std::hypot(p.x - prev.x, p.y - prev.y);
                prev = p;
            }
            for (const auto& p : curve) {
                const double x = kCentreX - kPicture / 2 + p.x, y = kCentreY - kPicture / 2 + p.y;
                points.push_back(
                    {{"x", std::round(x * 100) / 100}, {"y", std::round(y * 100) / 100}});
            }
            // Rounded down, unlike the coordinates, so the written length does not exceed the
            // measured one.
            list.push_back({{"length", std::floor(length * 100) / 100}, {"points", points}});
        }
        table[name] = list;
    }
    return table.dump() + "\n";
}

}  // namespace

// drawTracing does not read the variant, so the check accepts whatever it is given; an empty
// string means no complaint.
ASSETGEN_SHAPE("tracing",
               {.draw = drawTracing, .check = [](const std::string&) { return std::string(); }});
ASSETGEN_FILE("letters/letters.json", lettersJson);

}  // namespace assetgen
