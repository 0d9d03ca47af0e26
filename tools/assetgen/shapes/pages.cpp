// The shared pages' drawings: the replay button, the social login mark, the
// magazine's contents page and the book workshop's workbench.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../paint.h"

namespace assetgen {
namespace {

// A round button with a white arrow turning back on itself: "start again".
void drawReplay(cairo_t* cr, double x, double y, double w, double h) {
    const Rgb c{0.98, 0.55, 0.15};
    const double line = lineFor(w, h), r = std::min(w, h) / 2 - line;
    const double cx = x + w / 2, cy = y + h / 2;
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r);
    fillOutlined(cr, c, darker(c), line);
    // The arrow: three quarters of a ring, its head at the open end.
    const double ar = r * 0.52, thick = r * 0.2, a0 = -M_PI * 0.35, a1 = M_PI * 1.25;
    cairo_set_line_width(cr, thick);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, cx, cy, ar, a0, a1);
    setRgb(cr, kWhite);
    cairo_stroke(cr);
    const double hx = cx + std::cos(a0) * ar, hy = cy + std::sin(a0) * ar, head = r * 0.3;
    // The head points along the ring's direction at its start (backwards).
    const double tx = std::sin(a0), ty = -std::cos(a0);
    const double nx = std::cos(a0), ny = std::sin(a0);
    cairo_move_to(cr, hx + tx * head, hy + ty * head);
    cairo_line_to(cr, hx + nx * head * 0.8, hy + ny * head * 0.8);
    cairo_line_to(cr, hx - nx * head * 0.8, hy - ny * head * 0.8);
    cairo_close_path(cr);
    setRgb(cr, kWhite);
    cairo_fill(cr);
}

// A social network's login mark: a blue rounded square with a white "f".
void drawLoginMark(cairo_t* cr, double x, double y, double w, double h) {
    const double s = std::min(w, h), ox = x + (w - s) / 2, oy = y + (h - s) / 2;
    const Rgb blue{0.23, 0.35, 0.6};
    cairo_new_path(cr);
    roundedRect(cr, ox, oy, s, s, s * 0.18);
    setRgb(cr, blue);
    cairo_fill(cr);
    // The letter as strokes: a stem with a hook at the top and a crossbar.
    const double t = s * 0.13, stemX = ox + s * 0.6, top = oy + s * 0.24, hookR = s * 0.16;
    cairo_set_line_width(cr, t);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, stemX, oy + s);
    cairo_line_to(cr, stemX, top + hookR);
    cairo_arc(cr, stemX + hookR, top + hookR, hookR, M_PI, M_PI * 1.5);
    cairo_line_to(cr, stemX + hookR * 1.5, top);
    setRgb(cr, kWhite);
    cairo_stroke(cr);
    cairo_move_to(cr, stemX - s * 0.17, oy + s * 0.5);
    cairo_line_to(cr, stemX + s * 0.2, oy + s * 0.5);
    cairo_stroke(cr);
}

// A magazine's contents page: a sheet of paper with a coloured heading band
// and one row per article, each a small picture, two lines of writing, a dotted
// leader and its page number.
void drawContentsPage(cairo_t* cr, double x, double y, double w, double h) {
    const double line = lineFor(w, h), pad = std::min(w, h) * 0.05;
    const Rgb paper{1, 0.99, 0.95}, ink{0.35, 0.37, 0.45};
    cairo_new_path(cr);
    roundedRect(cr, x + line, y + line, w - 2 * line, h - 2 * line, pad * 0.5);
    fillOutlined(cr, paper, {0.7, 0.68, 0.6}, line);
    const double bandH = h * 0.1;
    roundedRect(cr, x + pad, y + pad, w - 2 * pad, bandH, bandH * 0.3);
    setRgb(cr, {0.98, 0.55, 0.25});
    cairo_fill(cr);
    for (int i = 0; i < 7; ++i) {
        ellipse(cr, x + pad + bandH * (0.6 + i * 0.9), y + pad + bandH / 2, bandH * 0.22,
                bandH * 0.22);
        setRgb(cr, kWhite, 0.8);
        cairo_fill(cr);
    }
    static const char* const things[] = {"fish", "kite", "cake", "bus", "flower", "duck"};
    const int rows = 5;
    const double top = y + pad * 2 + bandH, rowH = (y + h - pad - top) / rows;
    for (int i = 0; i < rows; ++i) {
        const double ry = top + i * rowH, pic = rowH * 0.8;
        const Rgb tint = hsv(40 + i * 67, 0.35, 1);
        roundedRect(cr, x + pad, ry + rowH * 0.1, pic * 1.3, pic, pic * 0.12);
        fillOutlined(cr, tint, darker(tint, 0.7), line * 0.6);
        drawThing(cr, things[i % 6], x + pad + pic * 0.15, ry + rowH * 0.15, pic, pic * 0.9);
        const double tx = x + pad * 1.5 + pic * 1.3, numW = rowH * 0.9;
        const double lineEnd = x + w - pad - numW;
        roundedRect(cr, tx, ry + rowH * 0.25, (lineEnd - tx) * (0.75 - 0.08 * (i % 3)), rowH * 0.13,
                    rowH * 0.06);
        setRgb(cr, ink);
        cairo_fill(cr);
        roundedRect(cr, tx, ry + rowH * 0.5, (lineEnd - tx) * (0.45 + 0.07 * (i % 2)), rowH * 0.09,
                    rowH * 0.045);
        setRgb(cr, ink, 0.5);
        cairo_fill(cr);
        for (double dx = tx + (lineEnd - tx) * 0.6; dx < lineEnd - rowH * 0.1; dx += rowH * 0.12) {
            ellipse(cr, dx, ry + rowH * 0.55, rowH * 0.025, rowH * 0.025);
            setRgb(cr, ink, 0.6);
            cairo_fill(cr);
        }
        label(cr, std::to_string(2 + i * 4), lineEnd + numW / 2, ry + rowH * 0.45, numW * 0.9,
              rowH * 0.38, ink);
    }
}

// A wooden table top from tableY down, its grain and front edge.
void drawTable(cairo_t* cr, double x, double y, double w, double h, double tableY, Rgb wood) {
    // The table top and its front edge.
    cairo_rectangle(cr, x, tableY, w, h - (tableY - y));
    setRgb(cr, wood);
    cairo_fill(cr);
    for (int i = 1; i < 6; ++i) {
        cairo_move_to(cr, x, tableY + i * h * 0.05);
        cairo_curve_to(cr, x + w * 0.3, tableY + i * h * 0.05 - h * 0.01, x + w * 0.7,
                       tableY + i * h * 0.05 + h * 0.012, x + w, tableY + i * h * 0.05);
        cairo_set_line_width(cr, std::max(1.0, h * 0.004));
        setRgb(cr, darker(wood, 0.85));
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, x, tableY, w, h * 0.02);
    setRgb(cr, darker(wood, 0.75));
    cairo_fill(cr);
}

// An open book lying on the table, a few lines of writing on each page.
void drawOpenBook(cairo_t* cr, double bx, double bt, double bw, double bh, double h) {
    // An open book in the middle of the table.
    for (int side = 0; side < 2; ++side) {
        const double px = bx + side * bw / 2;
        cairo_move_to(cr, px, bt + (side ? 0 : h * 0.01));
        cairo_line_to(cr, px + bw / 2, bt + (side ? h * 0.01 : 0));
        cairo_line_to(cr, px + bw / 2, bt + bh);
        cairo_line_to(cr, px, bt + bh);
        cairo_close_path(cr);
        fillOutlined(cr, kWhite, {0.6, 0.55, 0.5}, 1.5);
        for (int l = 1; l < 5; ++l) {
            cairo_rectangle(cr, px + bw * 0.05, bt + l * bh / 5.5, bw * 0.38, bh * 0.035);
            setRgb(cr, {0.6, 0.6, 0.68});
            cairo_fill(cr);
        }
    }
}

// The book workshop: a wall with a shelf of books over a wooden table that
// carries a pot of pencils, paint pots and an open book; `plain` keeps the
// wall bare and the table to the book, for a form laid over it. Opaque. The
// wall is dark enough for the screens' pale grey words (3:1 at least).
void drawWorkbench(cairo_t* cr, double x, double y, double w, double h, bool plain) {
    const Rgb wall{0.28, 0.42, 0.58}, wood{0.8, 0.58, 0.36};
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, w, h);
    setRgb(cr, wall);
    cairo_fill(cr);
    for (double sx = x + w * 0.04; sx < x + w; sx += w * 0.08) {
        cairo_rectangle(cr, sx, y, w * 0.02, h * 0.7);
        setRgb(cr, {0.25, 0.38, 0.53});
        cairo_fill(cr);
    }
    const double tableY = y + h * 0.7;
    drawTable(cr, x, y, w, h, tableY, wood);
    drawOpenBook(cr, x + w * 0.38, tableY + h * 0.04, w * 0.24, h * 0.16, h);
    if (plain) return;
    // The shelf, high on the right, with upright books.
    const double shelfY = y + h * 0.3, shelfX = x + w * 0.6, shelfW = w * 0.34;
    Lcg rnd{7};
    for (double bx = shelfX + w * 0.01; bx < shelfX + shelfW - w * 0.03;) {
        const double bw = w * (0.018 + 0.014 * rnd.next()), bh = h * (0.1 + 0.06 * rnd.next());
        const Rgb c = hsv(360 * rnd.next(), 0.6, 0.85);
        cairo_rectangle(cr, bx, shelfY - bh, bw, bh);
        fillOutlined(cr, c, darker(c), 1.5);
        bx += bw + w * 0.004;
    }
    cairo_rectangle(cr, shelfX, shelfY, shelfW, h * 0.025);
    setRgb(cr, darker(wood, 0.8));
    cairo_fill(cr);
    // A pot of pencils on the left.
    const double potX = x + w * 0.2, potW = w * 0.08, potH = h * 0.14;
    for (int i = 0; i < 4; ++i) {
        const double px = potX + potW * (0.15 + i * 0.22), ph = h * (0.12 + 0.03 * (i % 2));
        const Rgb c = hsv(i * 90 + 10, 0.75, 0.95);
        cairo_move_to(cr, px, tableY - potH * 0.8);
        cairo_line_to(cr, px + potW * 0.05, tableY - potH * 0.8 - ph);
        cairo_line_to(cr, px + potW * 0.1, tableY - potH * 0.8 - ph - h * 0.025);
        cairo_line_to(cr, px + potW * 0.15, tableY - potH * 0.8 - ph);
        cairo_line_to(cr, px + potW * 0.2, tableY - potH * 0.8);
        cairo_close_path(cr);
        fillOutlined(cr, c, darker(c), 1.5);
    }
    roundedRect(cr, potX, tableY - potH + h * 0.01, potW, potH, potW * 0.1);
    fillOutlined(cr, {0.35, 0.6, 0.85}, {0.2, 0.35, 0.55}, 2);
    // Paint pots along the table's right part.
    for (int i = 0; i < 3; ++i) {
        const double cx = x + w * (0.74 + i * 0.08), r = w * 0.03;
        const Rgb c = hsv(i * 120 + 200, 0.8, 0.9);
        roundedRect(cr, cx - r, tableY - r * 1.1 + h * 0.02, 2 * r, r * 1.2, r * 0.2);
        fillOutlined(cr, {0.92, 0.92, 0.95}, {0.55, 0.55, 0.6}, 1.5);
        ellipse(cr, cx, tableY - r * 1.1 + h * 0.02, r, r * 0.35);
        fillOutlined(cr, c, darker(c), 1.5);
    }
}

}  // namespace
}  // namespace assetgen

ASSETGEN_SHAPE("replay", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawReplay(c.cr, c.x, c.y, c.w, c.h);
               }});
ASSETGEN_SHAPE("loginmark", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawLoginMark(c.cr, c.x, c.y, c.w, c.h);
               }});
ASSETGEN_SHAPE("contents", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawContentsPage(c.cr, c.x, c.y, c.w, c.h);
               }});
ASSETGEN_SHAPE("workbench", {.draw =
                                 [](const assetgen::Canvas& c) {
                                     assetgen::drawWorkbench(c.cr, c.x, c.y, c.w, c.h,
                                                             c.look.variant == "plain");
                                 },
                             .check = [](const std::string& v) -> std::string {
                                 return v.empty() || v == "plain" ? ""
                                                                  : "workbench: no variant " + v;
                             }});
