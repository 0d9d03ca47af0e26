// The browsing screens' bulb, island and tab.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "../paint.h"

namespace assetgen {
namespace {

// A light bulb: a yellow glass globe over a grey screw base, with a shine.
void drawBulb(cairo_t* cr, double x, double y, double w, double h) {
    const double line = std::max(1.5, lineFor(w, h) * 1.5);
    const double r = std::min(w * 0.46, h * 0.32), cx = x + w / 2, cy = y + line + r;
    const double neck = r * 0.45, baseTop = cy + r * 0.95, baseH = h - line - (baseTop - y);
    const Rgb glass{1, 0.88, 0.3}, metal{0.62, 0.64, 0.68};
    cairo_new_path(cr);
    // The globe narrows into the neck that sits on the base.
    cairo_arc(cr, cx, cy, r, M_PI * 0.8, M_PI * 2.2);
    cairo_line_to(cr, cx + neck, baseTop);
    cairo_line_to(cr, cx - neck, baseTop);
    cairo_close_path(cr);
    fillOutlined(cr, glass, darker(glass, 0.6), line);
    for (int i = 0; i < 3; ++i) {
        roundedRect(cr, cx - neck, baseTop + i * baseH / 3, 2 * neck, baseH / 3 - line * 0.3,
                    neck * 0.3);
        fillOutlined(cr, metal, darker(metal), line * 0.6);
    }
    ellipse(cr, cx - r * 0.4, cy - r * 0.35, r * 0.18, r * 0.3);
    setRgb(cr, kWhite, 0.7);
    cairo_fill(cr);
}

// A round island seen from above: sea, a sand ring, grass and one tree.
void drawIsland(cairo_t* cr, double x, double y, double w, double h, Rgb c,
                const std::string& text) {
    const double line = lineFor(w, h), r = std::min(w, h) / 2 - line;
    const double cx = x + w / 2, cy = y + h / 2;
    const Rgb sea{0.35, 0.7, 0.95}, sand{0.96, 0.86, 0.58}, leaf{0.2, 0.62, 0.25};
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r);
    fillOutlined(cr, sea, darker(sea), line);
    ellipse(cr, cx, cy, r * 0.8, r * 0.8);
    setRgb(cr, sand);
    cairo_fill(cr);
    ellipse(cr, cx, cy, r * 0.62, r * 0.62);
    setRgb(cr, mix(c, leaf, 0.6));
    cairo_fill(cr);
    roundedRect(cr, cx - r * 0.05, cy - r * 0.25, r * 0.1, r * 0.4, r * 0.03);
    setRgb(cr, {0.5, 0.33, 0.18});
    cairo_fill(cr);
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + (i - 2) * 0.55;
        ellipse(cr, cx + std::cos(a) * r * 0.16, cy - r * 0.25 + std::sin(a) * r * 0.1, r * 0.14,
                r * 0.06);
    }
    setRgb(cr, darker(leaf, 0.8));
    cairo_fill(cr);
    label(cr, text, cx, cy + r * 0.35, r * 1.0, r * 0.16, kWhite);
}

// A tab that slides in from the left edge: a long card with its mark in a
// white disc at the right end, the part that shows while the tab is pushed
// back; the left part stays free for the screen's own text.
// "tab:<pictogram>" draws that pictogram in the disc in place of a text.
void drawTab(cairo_t* cr, double x, double y, double w, double h, Rgb c, const std::string& text,
             const std::string& mark) {
    const double line = lineFor(w, h), r = h * 0.36;
    cairo_new_path(cr);
    roundedRect(cr, x + line, y + line, w - 2 * line, h - 2 * line, h * 0.25);
    fillOutlined(cr, c, darker(c), line);
    const double cx = x + w - line - h * 0.5, cy = y + h / 2;
    ellipse(cr, cx, cy, r, r);
    fillOutlined(cr, kWhite, darker(c), line);
    if (isPictogram(mark))
        drawPictogram(cr, mark, cx - r * 0.62, cy - r * 0.62, r * 1.24, darker(c, 0.75),
                      mix(c, kWhite, 0.3));
    else
        label(cr, text, cx, cy, r * 1.6, r * 0.8, darker(c, 0.6));
}

}  // namespace
}  // namespace assetgen

ASSETGEN_SHAPE("bulb", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawBulb(c.cr, c.x, c.y, c.w, c.h);
               }});
ASSETGEN_SHAPE("island", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawIsland(c.cr, c.x, c.y, c.w, c.h, c.colour, c.label);
               }});
ASSETGEN_SHAPE("tab", {.draw =
                           [](const assetgen::Canvas& c) {
                               assetgen::drawTab(c.cr, c.x, c.y, c.w, c.h, c.colour, c.label,
                                                 c.look.variant);
                           },
                       .check =
                           [](const std::string& v) {
                               return v.empty() || assetgen::isPictogram(v)
                                          ? std::string()
                                          : "a tab's mark is a pictogram, \"tab:brush\"";
                           }});
