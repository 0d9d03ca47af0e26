// The letter games' shapes: the word banner the write-the-word strip stands on.
#include <cmath>

#include "../paint.h"

namespace {

using namespace assetgen;

// A ribbon across the picture: a long band with notched tails folded behind it.
void drawBanner(const Canvas& c) {
    cairo_t* cr = c.cr;
    const double lw = lineFor(c.w, c.h);
    const double tail = std::min(c.w * 0.08, c.h * 0.6);
    const double top = c.y + c.h * 0.12, bottom = c.y + c.h * 0.88;
    const double mid = (top + bottom) / 2;
    const Rgb back = darker(c.colour, 0.75);
    // The tails, lower than the band, notched at their ends.
    for (int side : {-1, 1}) {
        const double outer = side < 0 ? c.x + lw : c.x + c.w - lw;
        const double inner = outer - side * tail * 1.6;
        cairo_move_to(cr, inner, top + c.h * 0.1);
        cairo_line_to(cr, outer, top + c.h * 0.1);
        cairo_line_to(cr, outer - side * tail * 0.6, mid + c.h * 0.05);
        cairo_line_to(cr, outer, bottom - lw);
        cairo_line_to(cr, inner, bottom - lw);
        cairo_close_path(cr);
        fillOutlined(cr, back, darker(c.colour, 0.4), lw);
    }
    // The band itself, gently curved.
    const double l = c.x + tail, r = c.x + c.w - tail, sag = c.h * 0.06;
    cairo_move_to(cr, l, top);
    cairo_curve_to(cr, l + (r - l) / 3, top + sag, l + 2 * (r - l) / 3, top + sag, r, top);
    cairo_line_to(cr, r, bottom - c.h * 0.1);
    cairo_curve_to(cr, l + 2 * (r - l) / 3, bottom - c.h * 0.1 + sag, l + (r - l) / 3,
                   bottom - c.h * 0.1 + sag, l, bottom - c.h * 0.1);
    cairo_close_path(cr);
    fillOutlined(cr, c.colour, darker(c.colour, 0.4), lw);
}

}  // namespace

ASSETGEN_SHAPE("banner", {.draw = drawBanner});
