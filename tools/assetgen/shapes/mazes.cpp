// The maze's hedge and footprints, and the word puzzle's pictures (a cat, an apple).
#include <cairo.h>

#include <cmath>

#include "../paint.h"

namespace assetgen {
namespace {

// A clipped hedge lying across the picture: a dark green body with rounded
// ends and lighter leaf tufts along it.
void drawHedge(cairo_t* cr, double x, double y, double w, double h) {
    const Rgb leaf{0.2, 0.55, 0.2}, dark{0.1, 0.32, 0.1}, light{0.45, 0.75, 0.3};
    const double line = std::max(1.0, h * 0.05);
    cairo_new_path(cr);
    roundedRect(cr, x + line, y + h * 0.12, w - 2 * line, h * 0.76, h * 0.38);
    fillOutlined(cr, leaf, dark, line);
    Lcg rng{unsigned(w * 13 + h)};
    const int tufts = std::max(3, int(w / (h * 0.45)));
    for (int i = 0; i < tufts; ++i) {
        const double cx = x + h * 0.35 + (w - h * 0.7) * (i + 0.5) / tufts;
        const double cy = y + h * (0.35 + 0.3 * rng.next());
        ellipse(cr, cx, cy, h * 0.16, h * 0.12);
        setRgb(cr, light);
        cairo_fill(cr);
    }
}

// One bare footprint pointing up: a sole and five toes.
void footprint(cairo_t* cr, double cx, double cy, double s, Rgb c) {
    ellipse(cr, cx, cy + s * 0.15, s * 0.28, s * 0.45);
    setRgb(cr, c);
    cairo_fill(cr);
    const double toes[5][3] = {{-0.22, -0.42, 0.11},
                               {-0.08, -0.5, 0.1},
                               {0.06, -0.5, 0.09},
                               {0.18, -0.44, 0.08},
                               {0.27, -0.34, 0.07}};
    for (const auto& t : toes) {
        ellipse(cr, cx + t[0] * s, cy + t[1] * s, t[2] * s, t[2] * s * 1.1);
        cairo_fill(cr);
    }
}

// A pair of footprints walking up the picture, the left one behind.
void drawFootsteps(cairo_t* cr, double x, double y, double w, double h) {
    const Rgb brown{0.42, 0.27, 0.14};
    const double s = std::min(w, h) * 0.42;
    cairo_save(cr);
    cairo_translate(cr, x + w * 0.3, y + h * 0.66);
    cairo_scale(cr, -1, 1);  // the left foot mirrors the right one
    footprint(cr, 0, 0, s, brown);
    cairo_restore(cr);
    footprint(cr, x + w * 0.7, y + h * 0.34, s, brown);
}

// A sitting cat seen from the front: head with ears, eyes, nose and whiskers.
void drawCat(cairo_t* cr, double x, double y, double w, double h) {
    const Rgb fur{0.95, 0.6, 0.25}, ink{0.3, 0.15, 0.05};
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, w, h);
    setRgb(cr, {0.75, 0.9, 1});
    cairo_fill(cr);
    cairo_rectangle(cr, x, y + h * 0.8, w, h * 0.2);
    setRgb(cr, {0.5, 0.8, 0.4});
    cairo_fill(cr);
    const double cx = x + w / 2, s = std::min(w, h), line = std::max(1.5, s * 0.012);
    // Body, then the head over it.
    ellipse(cr, cx, y + h * 0.68, s * 0.26, s * 0.22);
    fillOutlined(cr, fur, ink, line);
    const double hy = y + h * 0.4, hr = s * 0.22;
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, cx + side * hr * 0.95, hy - hr * 0.2);
        cairo_line_to(cr, cx + side * hr * 0.85, hy - hr * 1.35);
        cairo_line_to(cr, cx + side * hr * 0.2, hy - hr * 0.85);
        cairo_close_path(cr);
        fillOutlined(cr, fur, ink, line);
    }
    ellipse(cr, cx, hy, hr, hr * 0.9);
    fillOutlined(cr, fur, ink, line);
    for (double side : {-1.0, 1.0}) {
        ellipse(cr, cx + side * hr * 0.4, hy - hr * 0.15, hr * 0.14, hr * 0.2);
        setRgb(cr, {0.2, 0.6, 0.2});
        cairo_fill(cr);
        cairo_move_to(cr, cx + side * hr * 0.25, hy + hr * 0.3);
        cairo_line_to(cr, cx + side * hr * 1.2, hy + hr * 0.15);
        cairo_move_to(cr, cx + side * hr * 0.25, hy + hr * 0.38);
        cairo_line_to(cr, cx + side * hr * 1.2, hy + hr * 0.45);
    }
    cairo_set_line_width(cr, line);
    setRgb(cr, ink);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - hr * 0.12, hy + hr * 0.18);
    cairo_line_to(cr, cx + hr * 0.12, hy + hr * 0.18);
    cairo_line_to(cr, cx, hy + hr * 0.32);
    cairo_close_path(cr);
    setRgb(cr, {0.9, 0.4, 0.5});
    cairo_fill(cr);
}

// A red apple with its stalk and a leaf.
void drawApple(cairo_t* cr, double x, double y, double w, double h) {
    const Rgb red{0.85, 0.12, 0.12}, ink{0.35, 0.05, 0.05};
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, w, h);
    setRgb(cr, {1, 0.96, 0.85});
    cairo_fill(cr);
    const double cx = x + w / 2, cy = y + h * 0.56, s = std::min(w, h) * 0.34;
    const double line = std::max(1.5, s * 0.03);
    cairo_move_to(cr, cx, cy - s * 0.7);
    cairo_curve_to(cr, cx + s * 0.6, cy - s * 1.1, cx + s * 1.25, cy - s * 0.5, cx + s * 1.0,
                   cy + s * 0.4);
    cairo_curve_to(cr, cx + s * 0.8, cy + s * 1.0, cx + s * 0.3, cy + s * 1.05, cx, cy + s * 0.85);
    cairo_curve_to(cr, cx - s * 0.3, cy + s * 1.05, cx - s * 0.8, cy + s * 1.0, cx - s * 1.0,
                   cy + s * 0.4);
    cairo_curve_to(cr, cx - s * 1.25, cy - s * 0.5, cx - s * 0.6, cy - s * 1.1, cx, cy - s * 0.7);
    cairo_close_path(cr);
    fillOutlined(cr, red, ink, line);
    ellipse(cr, cx - s * 0.45, cy - s * 0.25, s * 0.15, s * 0.25);
    setRgb(cr, kWhite, 0.45);
    cairo_fill(cr);
    cairo_move_to(cr, cx, cy - s * 0.65);
    cairo_curve_to(cr, cx, cy - s * 0.9, cx + s * 0.05, cy - s * 1.1, cx + s * 0.15, cy - s * 1.25);
    cairo_set_line_width(cr, line * 2);
    setRgb(cr, {0.4, 0.25, 0.1});
    cairo_stroke(cr);
    cairo_move_to(cr, cx + s * 0.1, cy - s * 1.0);
    cairo_curve_to(cr, cx + s * 0.4, cy - s * 1.35, cx + s * 0.75, cy - s * 1.2, cx + s * 0.8,
                   cy - s * 1.05);
    cairo_curve_to(cr, cx + s * 0.55, cy - s * 0.85, cx + s * 0.3, cy - s * 0.85, cx + s * 0.1,
                   cy - s * 1.0);
    fillOutlined(cr, {0.3, 0.65, 0.2}, {0.1, 0.3, 0.05}, line);
}

}  // namespace
}  // namespace assetgen

ASSETGEN_SHAPE("hedge", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawHedge(c.cr, c.x, c.y, c.w, c.h);
               }});
ASSETGEN_SHAPE("footsteps", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawFootsteps(c.cr, c.x, c.y, c.w, c.h);
               }});
ASSETGEN_SHAPE("cat", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawCat(c.cr, c.x, c.y, c.w, c.h);
               }});
ASSETGEN_SHAPE("apple", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawApple(c.cr, c.x, c.y, c.w, c.h);
               }});
