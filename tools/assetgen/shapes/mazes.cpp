// The maze's hedge and footprints.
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

}  // namespace
}  // namespace assetgen

ASSETGEN_SHAPE("hedge", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawHedge(c.cr, c.x, c.y, c.w, c.h);
               }});
ASSETGEN_SHAPE("footsteps", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawFootsteps(c.cr, c.x, c.y, c.w, c.h);
               }});
