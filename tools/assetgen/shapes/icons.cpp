// Button pictures that show what the button does, without a word on them:
//
//   "icon:<kind>"  a round button in its colour with a white pictogram: home
//                  (a house), sound (a speaker), mute (a speaker crossed out),
//                  parents (a grown-up and a child), lang (a globe), games
//                  (a die), videos (a screen playing), brush, grow (a sprout),
//                  book (an open book: the picture dictionary)
//   "ring"         a bright ring, clear inside, that points at what lies under
//                  it (the readers' "touch here" help)
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../paint.h"

namespace assetgen {
namespace {

const char* const kIcons[] = {"home",  "sound",  "mute",  "parents", "lang",
                              "games", "videos", "brush", "grow",    "book"};

// The speaker's body and cone, facing right, within the unit box of (x, y, s).
void speaker(cairo_t* cr, double x, double y, double s) {
    cairo_move_to(cr, x + 0.0 * s, y + 0.36 * s);
    cairo_line_to(cr, x + 0.2 * s, y + 0.36 * s);
    cairo_line_to(cr, x + 0.48 * s, y + 0.12 * s);
    cairo_line_to(cr, x + 0.48 * s, y + 0.88 * s);
    cairo_line_to(cr, x + 0.2 * s, y + 0.64 * s);
    cairo_line_to(cr, x + 0.0 * s, y + 0.64 * s);
    cairo_close_path(cr);
}

void drawIcon(const Canvas& c) {
    cairo_t* cr = c.cr;
    const double s = std::min(c.w, c.h), cx = c.x + c.w / 2, cy = c.y + c.h / 2;
    const double line = std::max(1.0, s * 0.04);
    const Rgb base = c.colour;  // already paled for a light (pressed) picture
    ellipse(cr, cx, cy, s / 2 - line, s / 2 - line);
    fillOutlined(cr, base, darker(base, 0.5), line);
    // A gloss at the top left, as on the other round buttons.
    ellipse(cr, cx - s * 0.18, cy - s * 0.26, s * 0.12, s * 0.06);
    setRgb(cr, kWhite, 0.35);
    cairo_fill(cr);

    // The pictogram in a box of 0.56 of the button, centred.
    const double u = s * 0.56;
    // White on a strong colour, dark on a pale one.
    const bool pale = 0.3 * base.r + 0.59 * base.g + 0.11 * base.b > 0.7;
    drawPictogram(cr, c.look.variant, cx - u / 2, cy - u / 2, u, pale ? darker(base, 0.35) : kWhite,
                  pale ? kWhite : darker(base, 0.45));
}

}  // namespace

bool isPictogram(const std::string& kind) {
    for (const char* k : kIcons)
        if (kind == k) return true;
    return false;
}

void drawPictogram(cairo_t* cr, const std::string& kind, double x, double y, double u, Rgb ink,
                   Rgb shade) {
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (kind == "home") {
        cairo_move_to(cr, x + 0.5 * u, y + 0.04 * u);
        cairo_line_to(cr, x + 1.0 * u, y + 0.48 * u);
        cairo_line_to(cr, x + 0.86 * u, y + 0.48 * u);
        cairo_line_to(cr, x + 0.86 * u, y + 0.96 * u);
        cairo_line_to(cr, x + 0.14 * u, y + 0.96 * u);
        cairo_line_to(cr, x + 0.14 * u, y + 0.48 * u);
        cairo_line_to(cr, x + 0.0 * u, y + 0.48 * u);
        cairo_close_path(cr);
        setRgb(cr, ink);
        cairo_fill(cr);
        roundedRect(cr, x + 0.4 * u, y + 0.62 * u, 0.2 * u, 0.34 * u, 0.04 * u);
        setRgb(cr, shade);
        cairo_fill(cr);
    } else if (kind == "sound" || kind == "mute") {
        speaker(cr, x, y, u);
        setRgb(cr, ink);
        cairo_fill(cr);
        cairo_set_line_width(cr, u * 0.09);
        if (kind == "sound") {
            for (double r : {0.2, 0.36}) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, x + 0.5 * u, y + 0.5 * u, r * u, -0.9, 0.9);
            }
            cairo_stroke(cr);
        } else {
            cairo_move_to(cr, x + 0.62 * u, y + 0.32 * u);
            cairo_line_to(cr, x + 0.98 * u, y + 0.68 * u);
            cairo_move_to(cr, x + 0.98 * u, y + 0.32 * u);
            cairo_line_to(cr, x + 0.62 * u, y + 0.68 * u);
            cairo_stroke(cr);
        }
    } else if (kind == "parents") {
        // A grown-up and a child side by side: heads and rounded bodies.
        setRgb(cr, ink);
        ellipse(cr, x + 0.32 * u, y + 0.16 * u, 0.14 * u, 0.14 * u);
        cairo_fill(cr);
        roundedRect(cr, x + 0.12 * u, y + 0.36 * u, 0.4 * u, 0.62 * u, 0.16 * u);
        cairo_fill(cr);
        ellipse(cr, x + 0.76 * u, y + 0.44 * u, 0.11 * u, 0.11 * u);
        cairo_fill(cr);
        roundedRect(cr, x + 0.6 * u, y + 0.6 * u, 0.32 * u, 0.38 * u, 0.12 * u);
        cairo_fill(cr);
    } else if (kind == "lang") {
        // A globe: its outline, the equator, two parallels and a meridian.
        cairo_set_line_width(cr, u * 0.07);
        setRgb(cr, ink);
        ellipse(cr, x + 0.5 * u, y + 0.5 * u, 0.46 * u, 0.46 * u);
        cairo_stroke(cr);
        ellipse(cr, x + 0.5 * u, y + 0.5 * u, 0.2 * u, 0.46 * u);
        cairo_stroke(cr);
        cairo_move_to(cr, x + 0.04 * u, y + 0.5 * u);
        cairo_line_to(cr, x + 0.96 * u, y + 0.5 * u);
        for (double py : {0.26, 0.74}) {
            const double half = std::sqrt(0.46 * 0.46 - (py - 0.5) * (py - 0.5));
            cairo_move_to(cr, x + (0.5 - half) * u, y + py * u);
            cairo_line_to(cr, x + (0.5 + half) * u, y + py * u);
        }
        cairo_stroke(cr);
    } else if (kind == "book") {
        // An open book seen from above: two pages and lines of writing.
        for (double side : {-1.0, 1.0}) {
            cairo_move_to(cr, x + 0.5 * u, y + 0.22 * u);
            cairo_curve_to(cr, x + (0.5 + side * 0.2) * u, y + 0.1 * u, x + (0.5 + side * 0.38) * u,
                           y + 0.12 * u, x + (0.5 + side * 0.5) * u, y + 0.16 * u);
            cairo_line_to(cr, x + (0.5 + side * 0.5) * u, y + 0.84 * u);
            cairo_curve_to(cr, x + (0.5 + side * 0.38) * u, y + 0.8 * u, x + (0.5 + side * 0.2) * u,
                           y + 0.78 * u, x + 0.5 * u, y + 0.9 * u);
            cairo_close_path(cr);
            setRgb(cr, ink);
            cairo_fill(cr);
            cairo_set_line_width(cr, 0.05 * u);
            setRgb(cr, shade);
            for (double row : {0.34, 0.48, 0.62})
                cairo_move_to(cr, x + (0.5 + side * 0.12) * u, y + row * u),
                    cairo_line_to(cr, x + (0.5 + side * 0.4) * u, y + (row - 0.02) * u);
            cairo_stroke(cr);
        }
    } else if (kind == "games") {
        // A die showing five.
        roundedRect(cr, x + 0.06 * u, y + 0.06 * u, 0.88 * u, 0.88 * u, 0.18 * u);
        setRgb(cr, ink);
        cairo_fill(cr);
        setRgb(cr, shade);
        for (auto [px, py] :
             {std::pair{0.3, 0.3}, {0.7, 0.3}, {0.5, 0.5}, {0.3, 0.7}, {0.7, 0.7}}) {
            ellipse(cr, x + px * u, y + py * u, 0.09 * u, 0.09 * u);
            cairo_fill(cr);
        }
    } else if (kind == "videos") {
        // A screen with a play triangle.
        roundedRect(cr, x, y + 0.14 * u, u, 0.72 * u, 0.12 * u);
        setRgb(cr, ink);
        cairo_fill(cr);
        cairo_move_to(cr, x + 0.4 * u, y + 0.32 * u);
        cairo_line_to(cr, x + 0.68 * u, y + 0.5 * u);
        cairo_line_to(cr, x + 0.4 * u, y + 0.68 * u);
        cairo_close_path(cr);
        setRgb(cr, shade);
        cairo_fill(cr);
    } else if (kind == "brush") {
        // A paintbrush leaning right, a dab of paint at its tip.
        cairo_set_line_width(cr, 0.12 * u);
        setRgb(cr, ink);
        cairo_move_to(cr, x + 0.86 * u, y + 0.1 * u);
        cairo_line_to(cr, x + 0.42 * u, y + 0.56 * u);
        cairo_stroke(cr);
        cairo_move_to(cr, x + 0.44 * u, y + 0.5 * u);
        cairo_curve_to(cr, x + 0.2 * u, y + 0.5 * u, x + 0.2 * u, y + 0.8 * u, x + 0.06 * u,
                       y + 0.92 * u);
        cairo_curve_to(cr, x + 0.3 * u, y + 0.92 * u, x + 0.52 * u, y + 0.8 * u, x + 0.5 * u,
                       y + 0.56 * u);
        cairo_close_path(cr);
        setRgb(cr, shade);
        cairo_fill(cr);
    } else if (kind == "grow") {
        // A sprout: a stem and two leaves over a mound of earth.
        cairo_set_line_width(cr, 0.08 * u);
        setRgb(cr, ink);
        cairo_move_to(cr, x + 0.5 * u, y + 0.84 * u);
        cairo_line_to(cr, x + 0.5 * u, y + 0.34 * u);
        cairo_stroke(cr);
        for (double side : {-1.0, 1.0}) {
            cairo_move_to(cr, x + 0.5 * u, y + 0.44 * u);
            cairo_curve_to(cr, x + (0.5 + side * 0.1) * u, y + 0.1 * u, x + (0.5 + side * 0.42) * u,
                           y + 0.12 * u, x + (0.5 + side * 0.46) * u, y + 0.16 * u);
            cairo_curve_to(cr, x + (0.5 + side * 0.4) * u, y + 0.42 * u,
                           x + (0.5 + side * 0.16) * u, y + 0.5 * u, x + 0.5 * u, y + 0.44 * u);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        ellipse(cr, x + 0.5 * u, y + 0.96 * u, 0.36 * u, 0.12 * u);
        setRgb(cr, shade);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

namespace {

std::string checkIcon(const std::string& variant) {
    return isPictogram(variant) ? ""
                                : "an icon is \"icon:home\", sound, mute, parents, lang, games, "
                                  "videos, brush, grow or book";
}

// A yellow ring with a white edge inside and out, so that it shows on a light
// sky and a dark tree alike; what it points at stays visible through it.
void drawRing(const Canvas& c) {
    cairo_t* cr = c.cr;
    const double s = std::min(c.w, c.h), cx = c.x + c.w / 2, cy = c.y + c.h / 2;
    const double band = s * 0.09, r = s / 2 - band;
    cairo_set_line_width(cr, band * 1.9);
    setRgb(cr, kWhite, 0.9);
    ellipse(cr, cx, cy, r, r);
    cairo_stroke(cr);
    cairo_set_line_width(cr, band);
    const Rgb gold = c.look.light ? Rgb{1, 0.9, 0.3} : Rgb{1, 0.75, 0.1};
    setRgb(cr, gold);
    ellipse(cr, cx, cy, r, r);
    cairo_stroke(cr);
}

}  // namespace

ASSETGEN_SHAPE("icon", {.draw = drawIcon, .check = checkIcon});
ASSETGEN_SHAPE("ring", {.draw = drawRing});

}  // namespace assetgen
