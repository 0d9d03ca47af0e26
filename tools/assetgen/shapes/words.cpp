// The word planet's globe, skies, moon, night planets and saucer, and the
// word cards' hearts.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "../paint.h"

namespace assetgen {
namespace {

// Scattered five-pointed stars over the upper night sky.
void starField(cairo_t* cr, double x, double y, double w, double h, unsigned seed) {
    Lcg rnd{seed};
    const int n = std::max(4, int(w * h / 8000));
    const double big = std::min(w, h) * 0.06;
    cairo_new_path(cr);
    for (int i = 0; i < n; ++i) {
        const double r = big * (0.3 + 0.7 * rnd.next());
        const double sx = x + r + (w - 2 * r) * rnd.next(), sy = y + r + (h - 2 * r) * rnd.next();
        starPath(cr, sx, sy, r, r * 0.45, 5, rnd.next());
    }
    setRgb(cr, {1, 0.95, 0.7});
    cairo_fill(cr);
}

// The planet: a globe of sea and land filling 72% of the picture's width,
// inside a thin halo; the rest is clear, so that words stand around it.
// "globe:front" is its rim alone: a ring of bushes that the middle words
// stand behind.
void drawGlobe(cairo_t* cr, double x, double y, double w, double h, unsigned seed, bool front) {
    const double cx = x + w / 2, cy = y + h / 2, r = std::min(w, h) * 0.36;
    const double line = std::max(2.0, lineFor(w, h));
    const Rgb sea{0.22, 0.5, 0.9}, land{0.3, 0.72, 0.32}, bush{0.2, 0.6, 0.25};
    Lcg rnd{seed};
    if (front) {
        cairo_new_path(cr);
        const int n = 40;
        for (int i = 0; i < n; ++i) {
            const double a = i * 2 * M_PI / n, br = r * (0.05 + 0.03 * rnd.next());
            ellipse(cr, cx + r * std::cos(a), cy + r * std::sin(a), br, br);
        }
        fillOutlined(cr, bush, darker(bush), line);
        return;
    }
    ellipse(cr, cx, cy, r * 1.06, r * 1.06);
    setRgb(cr, {0.75, 0.9, 1.0}, 0.35);
    cairo_fill(cr);
    ellipse(cr, cx, cy, r, r);
    fillOutlined(cr, sea, darker(sea), line);
    cairo_save(cr);
    ellipse(cr, cx, cy, r, r);
    cairo_clip(cr);
    for (int i = 0; i < 7; ++i) {
        const double a = rnd.next() * 2 * M_PI, d = r * (0.2 + 0.6 * rnd.next());
        const double lx = cx + d * std::cos(a), ly = cy + d * std::sin(a);
        cairo_new_path(cr);
        for (int k = 0; k < 4; ++k)
            ellipse(cr, lx + r * 0.12 * (rnd.next() - 0.5) * 2,
                    ly + r * 0.12 * (rnd.next() - 0.5) * 2, r * (0.08 + 0.1 * rnd.next()),
                    r * (0.06 + 0.08 * rnd.next()));
        fillOutlined(cr, land, darker(land), line / 2);
    }
    cairo_restore(cr);
}

// An opaque sky from top to bottom: blue by day, deep blue with stars by night.
void drawSky(cairo_t* cr, double x, double y, double w, double h, bool night, unsigned seed) {
    cairo_pattern_t* g = cairo_pattern_create_linear(x, y, x, y + h);
    if (night) {
        cairo_pattern_add_color_stop_rgb(g, 0, 0.03, 0.05, 0.2);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.15, 0.18, 0.45);
    } else {
        cairo_pattern_add_color_stop_rgb(g, 0, 0.35, 0.7, 1.0);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.85, 0.95, 1.0);
    }
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    if (night) starField(cr, x, y, w, h * 0.8, seed);
}

// The moon: pale with grey craters by day, a bright crescent in a glow by night.
void drawMoon(cairo_t* cr, double x, double y, double w, double h, bool night) {
    const double cx = x + w / 2, cy = y + h / 2, r = std::min(w, h) / 2 * 0.8;
    const double line = lineFor(w, h);
    if (night) {
        ellipse(cr, cx, cy, r * 1.2, r * 1.2);
        setRgb(cr, {1, 0.95, 0.6}, 0.25);
        cairo_fill(cr);
        // The moon's disc less a bite out of its upper right: clip to the
        // disc first, so that the bite's outside stays clear. The bite is
        // night sky, hiding the day moon that stays beneath at the switch.
        cairo_save(cr);
        cairo_new_path(cr);
        ellipse(cr, cx, cy, r, r);
        cairo_clip(cr);
        setRgb(cr, {0.07, 0.09, 0.28});
        cairo_paint(cr);
        cairo_new_path(cr);
        ellipse(cr, cx, cy, r, r);
        ellipse(cr, cx + r * 0.45, cy - r * 0.2, r * 0.85, r * 0.85);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        setRgb(cr, {1, 0.92, 0.35});
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2 * line);  // half of it falls outside the clip
        setRgb(cr, {0.85, 0.65, 0.1});
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    }
    const Rgb pale{0.93, 0.93, 0.88};
    ellipse(cr, cx, cy, r, r);
    fillOutlined(cr, pale, darker(pale, 0.75), line);
    const double craters[][3] = {{-0.3, -0.25, 0.2}, {0.3, 0.1, 0.15}, {-0.1, 0.4, 0.12}};
    for (const auto& k : craters) {
        ellipse(cr, cx + k[0] * r, cy + k[1] * r, k[2] * r, k[2] * r);
        setRgb(cr, darker(pale, 0.82));
        cairo_fill(cr);
    }
}

// A small planet with a tilted ring.
void drawRingedPlanet(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    const double cx = x + w / 2, cy = y + h / 2, r = std::min(w, h) * 0.3;
    const double line = lineFor(w, h);
    const Rgb ring = mix(c, kWhite, 0.45);
    auto ringPath = [&] {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, -0.35);
        cairo_scale(cr, 1, 0.28);
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, r * 1.6, 0, 2 * M_PI);
        cairo_restore(cr);
    };
    ringPath();
    cairo_set_line_width(cr, r * 0.18);
    setRgb(cr, ring);
    cairo_stroke(cr);
    ellipse(cr, cx, cy, r, r);
    fillOutlined(cr, c, darker(c), line);
    // The ring's near half passes in front of the ball.
    cairo_save(cr);
    cairo_rectangle(cr, x, cy, w, h / 2);
    cairo_clip(cr);
    ringPath();
    cairo_set_line_width(cr, r * 0.18);
    setRgb(cr, ring);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A flying saucer: a glass dome on a disc with lights.
void drawSaucer(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    const double cx = x + w / 2, line = lineFor(w, h);
    const double discY = y + h * 0.62, rx = w * 0.46, ry = h * 0.2;
    ellipse(cr, cx, y + h * 0.45, w * 0.2, h * 0.3);
    fillOutlined(cr, {0.7, 0.9, 1.0}, {0.35, 0.5, 0.65}, line, 0.9);
    ellipse(cr, cx, discY, rx, ry);
    fillOutlined(cr, c, darker(c), line);
    for (int i = 0; i < 5; ++i) {
        ellipse(cr, cx + rx * (-0.6 + 0.3 * i), discY + ry * 0.15, ry * 0.22, ry * 0.22);
        setRgb(cr, {1, 0.95, 0.4});
        cairo_fill(cr);
    }
}

// A heart, filled, or "heart:empty", its outline alone.
void drawHeart(cairo_t* cr, double x, double y, double w, double h, Rgb c, bool empty) {
    const double line = std::max(1.5, lineFor(w, h) * 1.5);
    const double cx = x + w / 2, top = y + h * 0.3, bottom = y + h - line;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, bottom);
    cairo_curve_to(cr, x + line, y + h * 0.62, x + line, y + line, cx - w * 0.22, y + line);
    cairo_curve_to(cr, cx - w * 0.08, y + line, cx, top - h * 0.1, cx, top);
    cairo_curve_to(cr, cx, top - h * 0.1, cx + w * 0.08, y + line, cx + w * 0.22, y + line);
    cairo_curve_to(cr, x + w - line, y + line, x + w - line, y + h * 0.62, cx, bottom);
    cairo_close_path(cr);
    if (empty) {
        cairo_set_line_width(cr, line);
        setRgb(cr, darker(c, 0.8));
        cairo_stroke(cr);
        return;
    }
    fillOutlined(cr, c, darker(c), line / 2);
}

}  // namespace
}  // namespace assetgen

namespace {
std::string dayOrNight(const std::string& variant) {
    return variant == "day" || variant == "night" ? ""
                                                  : "a sky or a moon is \":day\" or \":night\"";
}
}  // namespace

ASSETGEN_SHAPE("globe", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawGlobe(c.cr, c.x, c.y, c.w, c.h, c.look.seed,
                                       c.look.variant == "front");
               }});
ASSETGEN_SHAPE("sky", {.draw =
                           [](const assetgen::Canvas& c) {
                               assetgen::drawSky(c.cr, c.x, c.y, c.w, c.h,
                                                 c.look.variant == "night", c.look.seed);
                           },
                       .check = dayOrNight});
ASSETGEN_SHAPE("moon", {.draw =
                            [](const assetgen::Canvas& c) {
                                assetgen::drawMoon(c.cr, c.x, c.y, c.w, c.h,
                                                   c.look.variant == "night");
                            },
                        .check = dayOrNight});
ASSETGEN_SHAPE("planet", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawRingedPlanet(c.cr, c.x, c.y, c.w, c.h, c.colour);
               }});
ASSETGEN_SHAPE("saucer", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawSaucer(
                       c.cr, c.x, c.y, c.w, c.h,
                       assetgen::namedColour(c.look.name).value_or(assetgen::Rgb{0.6, 0.62, 0.7}));
               }});
ASSETGEN_SHAPE("heart", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawHeart(
                       c.cr, c.x, c.y, c.w, c.h,
                       assetgen::namedColour(c.look.name).value_or(assetgen::Rgb{0.9, 0.15, 0.3}),
                       c.look.variant == "empty");
               }});
