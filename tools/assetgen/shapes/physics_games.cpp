// The memory cards (the ball trap's ball and the fishing game's fish are
// shared things, shapes/things.cpp).
#include <cairo.h>

#include <cmath>

#include "../paint.h"

namespace assetgen {
namespace {

// A playing card in the memory cards' layout: the art is drawn for a side of
// 316 with the face inset 10 at the top and left and 23 at the bottom and
// right, where its shadow falls. "playcard:back" shows the series' pattern,
// "playcard:front" a white face with an inner line 10 inside its edge.
void drawPlayCard(cairo_t* cr, double x, double y, double w, double h, Rgb c, bool back) {
    const double sx = w / 316, sy = h / 316;
    const double fx = x + 10 * sx, fy = y + 10 * sy, fw = w - 33 * sx, fh = h - 33 * sy;
    const double r = std::min(fw, fh) * 0.07;
    cairo_new_path(cr);
    roundedRect(cr, fx + 13 * sx, fy + 13 * sy, fw, fh, r);
    cairo_set_source_rgba(cr, 0, 0, 0.1, 0.3);
    cairo_fill(cr);
    roundedRect(cr, fx, fy, fw, fh, r);
    const double line = std::max(1.5, std::min(fw, fh) * 0.012);
    if (!back) {
        fillOutlined(cr, kWhite, {0.55, 0.55, 0.62}, line);
        const double in = 10 * std::min(sx, sy);
        roundedRect(cr, fx + in, fy + in, fw - 2 * in, fh - 2 * in, r * 0.6);
        cairo_set_line_width(cr, std::max(1.0, line));
        setRgb(cr, mix(c, kWhite, 0.35));
        cairo_stroke(cr);
        return;
    }
    fillOutlined(cr, c, darker(c), line);
    // Diamonds on the back, inside a pale border.
    const double in = 14 * std::min(sx, sy);
    cairo_save(cr);
    roundedRect(cr, fx + in, fy + in, fw - 2 * in, fh - 2 * in, r * 0.6);
    cairo_clip_preserve(cr);
    cairo_set_line_width(cr, std::max(1.0, line * 1.5));
    setRgb(cr, mix(c, kWhite, 0.6));
    cairo_stroke(cr);
    const int n = 6;
    const double dw = (fw - 2 * in) / n, dh = (fh - 2 * in) / n;
    cairo_new_path(cr);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            if ((i + j) % 2) continue;
            const double cx = fx + in + i * dw, cy = fy + in + j * dh;
            cairo_move_to(cr, cx, cy - dh * 0.42);
            cairo_line_to(cr, cx + dw * 0.42, cy);
            cairo_line_to(cr, cx, cy + dh * 0.42);
            cairo_line_to(cr, cx - dw * 0.42, cy);
            cairo_close_path(cr);
        }
    setRgb(cr, mix(c, kWhite, 0.3));
    cairo_fill(cr);
    cairo_restore(cr);
    starPath(cr, fx + fw / 2, fy + fh / 2, std::min(fw, fh) * 0.18, std::min(fw, fh) * 0.08, 5, 0);
    fillOutlined(cr, {1, 0.85, 0.2}, darker(c, 0.4), line);
}

}  // namespace
}  // namespace assetgen

ASSETGEN_SHAPE("playcard",
               {.draw =
                    [](const assetgen::Canvas& c) {
                        assetgen::drawPlayCard(c.cr, c.x, c.y, c.w, c.h, c.colour,
                                               c.look.variant == "back");
                    },
                .check = [](const std::string& variant) -> std::string {
                    return variant == "back" || variant == "front"
                               ? ""
                               : "a playing card is \"playcard:back\" or \"playcard:front\"";
                }});
