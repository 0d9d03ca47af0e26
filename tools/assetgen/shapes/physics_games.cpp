// The memory cards, the ball trap's ball and the fishing game's fish.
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

// A basketball: orange, its black seams, a shine.
void drawBall(cairo_t* cr, double x, double y, double w, double h) {
    const double line = std::max(1.0, lineFor(w, h)), r = std::min(w, h) / 2 - line;
    const double cx = x + w / 2, cy = y + h / 2;
    const Rgb orange{0.95, 0.45, 0.1}, seam{0.12, 0.06, 0.02};
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r);
    fillOutlined(cr, orange, seam, line);
    cairo_save(cr);
    ellipse(cr, cx, cy, r, r);
    cairo_clip(cr);
    cairo_set_line_width(cr, std::max(1.0, r * 0.06));
    setRgb(cr, seam);
    cairo_move_to(cr, cx - r, cy);
    cairo_line_to(cr, cx + r, cy);
    cairo_move_to(cr, cx, cy - r);
    cairo_line_to(cr, cx, cy + r);
    cairo_stroke(cr);
    for (double side : {-1.0, 1.0}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + side * r * 1.25, cy, r * 0.85, 0, 2 * M_PI);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    ellipse(cr, cx - r * 0.4, cy - r * 0.45, r * 0.22, r * 0.13);
    setRgb(cr, kWhite, 0.4);
    cairo_fill(cr);
}

// A fish facing right in one strong colour (tinted by a hue filter when drawn,
// so it stays saturated: every turn of the hue gives a clearly other fish).
void drawFish(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    const double line = std::max(1.0, lineFor(w, h));
    const double bodyL = x + w * 0.22, bodyR = x + w - line, cy = y + h / 2;
    const double rx = (bodyR - bodyL) / 2, ry = h * 0.36, bx = bodyL + rx;
    const Rgb fin = darker(c, 0.75), ink = darker(c, 0.35);
    cairo_new_path(cr);
    // The tail, then the fins, then the body over them.
    cairo_move_to(cr, bodyL + rx * 0.2, cy);
    cairo_line_to(cr, x + line, y + h * 0.12);
    cairo_curve_to(cr, x + w * 0.1, cy - h * 0.1, x + w * 0.1, cy + h * 0.1, x + line,
                   y + h * 0.88);
    cairo_close_path(cr);
    fillOutlined(cr, fin, ink, line);
    cairo_move_to(cr, bx - rx * 0.4, cy - ry * 0.8);
    cairo_curve_to(cr, bx - rx * 0.2, y + line, bx + rx * 0.3, y + line, bx + rx * 0.35,
                   cy - ry * 0.85);
    cairo_close_path(cr);
    cairo_move_to(cr, bx - rx * 0.1, cy + ry * 0.85);
    cairo_line_to(cr, bx - rx * 0.35, y + h - line);
    cairo_line_to(cr, bx + rx * 0.2, cy + ry * 0.8);
    cairo_close_path(cr);
    fillOutlined(cr, fin, ink, line);
    ellipse(cr, bx, cy, rx, ry);
    fillOutlined(cr, c, ink, line);
    // A pale belly, a gill and an eye near the head on the right.
    ellipse(cr, bx + rx * 0.05, cy + ry * 0.45, rx * 0.6, ry * 0.35);
    setRgb(cr, mix(c, kWhite, 0.45));
    cairo_fill(cr);
    cairo_arc(cr, bx + rx * 0.25, cy, ry * 0.7, -M_PI * 0.35, M_PI * 0.35);
    cairo_set_line_width(cr, std::max(1.0, line));
    setRgb(cr, ink);
    cairo_stroke(cr);
    const double er = std::max(1.5, ry * 0.22);
    ellipse(cr, bx + rx * 0.62, cy - ry * 0.25, er, er);
    setRgb(cr, kWhite);
    cairo_fill(cr);
    ellipse(cr, bx + rx * 0.66, cy - ry * 0.25, er * 0.55, er * 0.55);
    setRgb(cr, {0.05, 0.05, 0.08});
    cairo_fill(cr);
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
ASSETGEN_SHAPE("ball", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawBall(c.cr, c.x, c.y, c.w, c.h);
               }});
// A saturated violet: the hue filter's turns spread it round the wheel.
ASSETGEN_SHAPE("fish", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawFish(c.cr, c.x, c.y, c.w, c.h,
                                      assetgen::namedColour(c.look.name)
                                          .value_or(assetgen::Rgb{0.62, 0.15, 0.95}));
               }});
