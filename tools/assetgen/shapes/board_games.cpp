// Everyday things for the picture and board games: the hidden objects and the
// audio puzzle's pieces ("apple", "cat", "duck", "egg", "hat", "kite", "drum";
// the ball and the fish come from the physics games), and the puzzle's place
// markers ("<thing>:marker", a dark silhouette with a pale outline).
#include <cairo.h>

#include <cmath>

#include "../paint.h"

namespace assetgen {
namespace {

struct Pen {
    cairo_t* cr;
    double x, y, w, h, line;
    bool marker;
    // Paints the current path: the thing's colour, or the marker's shadow.
    void fill(Rgb c) const {
        if (marker)
            fillOutlined(cr, {0.15, 0.15, 0.22}, {0.95, 0.95, 1}, line, 0.75);
        else
            fillOutlined(cr, c, darker(c, 0.45), line);
    }
    double X(double f) const { return x + w * f; }
    double Y(double f) const { return y + h * f; }
    double S(double f) const { return std::min(w, h) * f; }
};

Pen pen(const Canvas& c) {
    return {c.cr, c.x, c.y, c.w, c.h, std::max(1.5, lineFor(c.w, c.h)), c.look.variant == "marker"};
}

void apple(const Pen& p) {
    cairo_new_path(p.cr);
    ellipse(p.cr, p.X(0.38), p.Y(0.58), p.w * 0.28, p.h * 0.34);
    ellipse(p.cr, p.X(0.62), p.Y(0.58), p.w * 0.28, p.h * 0.34);
    p.fill({0.9, 0.15, 0.12});
    cairo_move_to(p.cr, p.X(0.5), p.Y(0.28));
    cairo_curve_to(p.cr, p.X(0.48), p.Y(0.15), p.X(0.5), p.Y(0.08), p.X(0.55), p.Y(0.04));
    cairo_set_line_width(p.cr, p.S(0.05));
    setRgb(p.cr, p.marker ? Rgb{0.15, 0.15, 0.22} : Rgb{0.4, 0.25, 0.1});
    cairo_stroke(p.cr);
    ellipse(p.cr, p.X(0.66), p.Y(0.14), p.w * 0.13, p.h * 0.06);
    p.fill({0.3, 0.7, 0.2});
}

void cat(const Pen& p) {
    cairo_new_path(p.cr);
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(p.cr, p.X(0.5 + side * 0.36), p.Y(0.42));
        cairo_line_to(p.cr, p.X(0.5 + side * 0.38), p.Y(0.06));
        cairo_line_to(p.cr, p.X(0.5 + side * 0.1), p.Y(0.26));
        cairo_close_path(p.cr);
    }
    p.fill({0.95, 0.6, 0.2});
    ellipse(p.cr, p.X(0.5), p.Y(0.56), p.w * 0.4, p.h * 0.38);
    p.fill({0.95, 0.6, 0.2});
    if (p.marker) return;
    for (double side : {-1.0, 1.0}) {
        ellipse(p.cr, p.X(0.5 + side * 0.16), p.Y(0.5), p.S(0.06), p.S(0.08));
        setRgb(p.cr, {0.1, 0.3, 0.1});
        cairo_fill(p.cr);
    }
    for (double side : {-1.0, 1.0}) {
        for (double dy : {-0.03, 0.03}) {
            cairo_move_to(p.cr, p.X(0.5 + side * 0.12), p.Y(0.66));
            cairo_line_to(p.cr, p.X(0.5 + side * 0.42), p.Y(0.66 + dy * 2));
        }
    }
    cairo_set_line_width(p.cr, std::max(1.0, p.line * 0.6));
    setRgb(p.cr, kInk);
    cairo_stroke(p.cr);
    cairo_move_to(p.cr, p.X(0.46), p.Y(0.6));
    cairo_line_to(p.cr, p.X(0.54), p.Y(0.6));
    cairo_line_to(p.cr, p.X(0.5), p.Y(0.65));
    cairo_close_path(p.cr);
    setRgb(p.cr, {0.9, 0.4, 0.5});
    cairo_fill(p.cr);
}

void duck(const Pen& p) {
    cairo_new_path(p.cr);
    ellipse(p.cr, p.X(0.45), p.Y(0.68), p.w * 0.4, p.h * 0.26);
    p.fill({1, 0.85, 0.15});
    ellipse(p.cr, p.X(0.68), p.Y(0.3), p.w * 0.2, p.h * 0.2);
    p.fill({1, 0.85, 0.15});
    cairo_move_to(p.cr, p.X(0.84), p.Y(0.28));
    cairo_line_to(p.cr, p.X(0.99), p.Y(0.34));
    cairo_line_to(p.cr, p.X(0.84), p.Y(0.4));
    cairo_close_path(p.cr);
    p.fill({1, 0.5, 0.1});
    if (p.marker) return;
    ellipse(p.cr, p.X(0.72), p.Y(0.26), p.S(0.035), p.S(0.035));
    setRgb(p.cr, kInk);
    cairo_fill(p.cr);
    cairo_arc(p.cr, p.X(0.4), p.Y(0.62), p.S(0.18), 0.2, M_PI - 0.4);
    cairo_set_line_width(p.cr, p.line);
    setRgb(p.cr, {0.85, 0.65, 0.1});
    cairo_stroke(p.cr);
}

void egg(const Pen& p) {
    cairo_new_path(p.cr);
    cairo_move_to(p.cr, p.X(0.5), p.Y(0.04));
    cairo_curve_to(p.cr, p.X(0.9), p.Y(0.06), p.X(0.95), p.Y(0.96), p.X(0.5), p.Y(0.96));
    cairo_curve_to(p.cr, p.X(0.05), p.Y(0.96), p.X(0.1), p.Y(0.06), p.X(0.5), p.Y(0.04));
    cairo_close_path(p.cr);
    p.fill({0.98, 0.95, 0.85});
    if (p.marker) return;
    ellipse(p.cr, p.X(0.38), p.Y(0.35), p.w * 0.08, p.h * 0.12);
    setRgb(p.cr, kWhite, 0.8);
    cairo_fill(p.cr);
}

void hat(const Pen& p) {
    cairo_new_path(p.cr);
    ellipse(p.cr, p.X(0.5), p.Y(0.78), p.w * 0.47, p.h * 0.14);
    p.fill({0.25, 0.3, 0.75});
    roundedRect(p.cr, p.X(0.24), p.Y(0.16), p.w * 0.52, p.h * 0.62, p.S(0.08));
    p.fill({0.25, 0.3, 0.75});
    cairo_rectangle(p.cr, p.X(0.24), p.Y(0.56), p.w * 0.52, p.h * 0.1);
    p.fill({0.9, 0.2, 0.25});
}

void kite(const Pen& p) {
    cairo_new_path(p.cr);
    cairo_move_to(p.cr, p.X(0.55), p.Y(0.62));
    cairo_curve_to(p.cr, p.X(0.4), p.Y(0.78), p.X(0.7), p.Y(0.84), p.X(0.45), p.Y(0.98));
    cairo_set_line_width(p.cr, p.S(0.025));
    setRgb(p.cr, p.marker ? Rgb{0.15, 0.15, 0.22} : kInk);
    cairo_stroke(p.cr);
    cairo_move_to(p.cr, p.X(0.55), p.Y(0.02));
    cairo_line_to(p.cr, p.X(0.92), p.Y(0.3));
    cairo_line_to(p.cr, p.X(0.55), p.Y(0.64));
    cairo_line_to(p.cr, p.X(0.18), p.Y(0.3));
    cairo_close_path(p.cr);
    p.fill({0.2, 0.75, 0.4});
    if (p.marker) return;
    cairo_move_to(p.cr, p.X(0.55), p.Y(0.02));
    cairo_line_to(p.cr, p.X(0.55), p.Y(0.64));
    cairo_move_to(p.cr, p.X(0.18), p.Y(0.3));
    cairo_line_to(p.cr, p.X(0.92), p.Y(0.3));
    cairo_set_line_width(p.cr, std::max(1.0, p.line * 0.6));
    setRgb(p.cr, darker({0.2, 0.75, 0.4}));
    cairo_stroke(p.cr);
}

void drum(const Pen& p) {
    cairo_new_path(p.cr);
    cairo_rectangle(p.cr, p.X(0.1), p.Y(0.3), p.w * 0.8, p.h * 0.5);
    p.fill({0.85, 0.2, 0.2});
    ellipse(p.cr, p.X(0.5), p.Y(0.8), p.w * 0.4, p.h * 0.12);
    p.fill({0.85, 0.2, 0.2});
    ellipse(p.cr, p.X(0.5), p.Y(0.3), p.w * 0.4, p.h * 0.12);
    p.fill({0.97, 0.93, 0.82});
    if (p.marker) return;
    for (int i = 0; i < 5; ++i) {
        const double a = 0.14 + i * 0.18;
        cairo_move_to(p.cr, p.X(a), p.Y(0.36));
        cairo_line_to(p.cr, p.X(a + 0.09), p.Y(0.84));
    }
    cairo_set_line_width(p.cr, std::max(1.0, p.line * 0.7));
    setRgb(p.cr, {1, 0.85, 0.3});
    cairo_stroke(p.cr);
}

// A busy picture for the picture banks: sky, sun, two hills, and in each of its
// twelve parts (4 x 3) a different thing, so that every part can be told apart.
void bankScene(const Canvas& c) {
    cairo_t* cr = c.cr;
    Lcg rng{c.look.seed * 2654435761u + 7};
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, c.y, 0, c.y + c.h);
    const Rgb top = hsv(190 + 30 * rng.next(), 0.45, 0.95);
    cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.97, 1);
    cairo_rectangle(cr, c.x, c.y, c.w, c.h);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    const double line = std::max(1.5, lineFor(c.w, c.h));
    ellipse(cr, c.x + c.w * (0.1 + 0.8 * rng.next()), c.y + c.h * 0.12, c.h * 0.07, c.h * 0.07);
    fillOutlined(cr, {1, 0.85, 0.2}, {0.9, 0.6, 0.1}, line);
    for (int i = 0; i < 2; ++i) {
        const double cx = c.x + c.w * (0.2 + 0.6 * i + 0.1 * rng.next());
        ellipse(cr, cx, c.y + c.h * 1.05, c.w * 0.45, c.h * (0.35 + 0.1 * i));
        fillOutlined(cr, hsv(95 + 30 * i, 0.55, 0.75 - 0.1 * i), {0.2, 0.4, 0.2}, line);
    }
    void (*things[])(const Pen&) = {apple, cat, duck, egg, hat, kite, drum};
    const int n = int(sizeof things / sizeof things[0]);
    const int first = int(rng.next() * n);
    for (int k = 0; k < 12; ++k) {
        const int col = k % 4, row = k / 4;
        const double cw = c.w / 4, ch = c.h / 3,
                     side = std::min(cw, ch) * (0.45 + 0.25 * rng.next());
        const double x = c.x + col * cw + (cw - side) * (0.15 + 0.7 * rng.next());
        const double y = c.y + row * ch + (ch - side) * (0.15 + 0.7 * rng.next());
        cairo_save(cr);
        things[(first + k * 3) % n](Pen{cr, x, y, side, side, line, false});
        cairo_restore(cr);
    }
}

// The audio puzzle's tray: a pale panel with four slots, one per quarter of its height.
void tray(const Canvas& c) {
    cairo_t* cr = c.cr;
    const double line = std::max(2.0, lineFor(c.w, c.h));
    const Rgb wood{0.85, 0.66, 0.42};
    cairo_new_path(cr);
    roundedRect(cr, c.x + line, c.y + line, c.w - 2 * line, c.h - 2 * line, c.w * 0.06);
    fillOutlined(cr, wood, darker(wood), line * 2);
    for (int k = 0; k < 4; ++k) {
        const double m = c.w * 0.08, top = c.y + c.h * k / 4 + m;
        roundedRect(cr, c.x + m, top, c.w - 2 * m, c.h / 4 - 2 * m, c.w * 0.05);
        fillOutlined(cr, mix(wood, kWhite, 0.6), darker(wood, 0.8), line);
    }
}

std::string markerOnly(const std::string& v) {
    return v.empty() || v == "marker" ? "" : "the only variant is \":marker\"";
}

}  // namespace
}  // namespace assetgen

#define BOARD_THING(name)                                                                        \
    ASSETGEN_SHAPE(#name,                                                                        \
                   {.draw = [](const assetgen::Canvas& c) { assetgen::name(assetgen::pen(c)); }, \
                    .check = assetgen::markerOnly})

BOARD_THING(apple);
BOARD_THING(cat);
BOARD_THING(duck);
BOARD_THING(egg);
BOARD_THING(hat);
BOARD_THING(kite);
BOARD_THING(drum);
ASSETGEN_SHAPE("puzzletray", {.draw = assetgen::tray, .check = nullptr});
ASSETGEN_SHAPE("bankscene", {.draw = assetgen::bankScene, .check = nullptr});
