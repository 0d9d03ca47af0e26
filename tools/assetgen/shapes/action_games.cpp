// The action games' pictures: the slicing game's cut mask, the shadow
// theatre's half moon and ground, the train game's locomotive, rail and barrier.
#include <cairo.h>

#include <cmath>

#include "../paint.h"

namespace assetgen {
namespace {

// White above a line through the centre, clear below: a mask that shows one
// half of what it lies on.
void drawCutMask(const Canvas& c) {
    cairo_new_path(c.cr);
    cairo_rectangle(c.cr, c.x, c.y, c.w, c.h / 2);
    setRgb(c.cr, kWhite);
    cairo_fill(c.cr);
}

// A crescent opening to the right (the theatre fills it black).
void drawHalfMoon(const Canvas& c) {
    const double r = std::min(c.w, c.h) / 2 * 0.96, cx = c.x + c.w / 2, cy = c.y + c.h / 2;
    cairo_new_path(c.cr);
    cairo_arc(c.cr, cx, cy, r, 0, 2 * M_PI);
    setRgb(c.cr, {0.98, 0.9, 0.45});
    cairo_fill(c.cr);
    // The bite, cleared.
    cairo_save(c.cr);
    cairo_set_operator(c.cr, CAIRO_OPERATOR_CLEAR);
    cairo_arc(c.cr, cx + r * 0.45, cy - r * 0.1, r * 0.82, 0, 2 * M_PI);
    cairo_fill(c.cr);
    cairo_restore(c.cr);
}

// Rolling ground along the bottom with a few tufts (filled black on the stage).
void drawGround(const Canvas& c) {
    cairo_t* cr = c.cr;
    const double top = c.y + c.h * 0.35;
    cairo_new_path(cr);
    cairo_move_to(cr, c.x, c.y + c.h);
    cairo_line_to(cr, c.x, top + c.h * 0.2);
    const int hills = 5;
    for (int i = 0; i < hills; ++i) {
        const double x0 = c.x + c.w * i / hills, x1 = c.x + c.w * (i + 1) / hills;
        const double peak = top + (i % 2 ? c.h * 0.18 : 0);
        cairo_curve_to(cr, x0 + (x1 - x0) * 0.3, peak - c.h * 0.15, x0 + (x1 - x0) * 0.7,
                       peak - c.h * 0.15, x1, top + c.h * 0.2);
    }
    cairo_line_to(cr, c.x + c.w, c.y + c.h);
    cairo_close_path(cr);
    setRgb(cr, {0.25, 0.45, 0.2});
    cairo_fill(cr);
    Lcg rng{c.look.seed + 7};
    for (int i = 0; i < 14; ++i) {
        const double x = c.x + c.w * rng.next(), y = top + c.h * (0.15 + 0.1 * rng.next());
        const double s = c.h * 0.12;
        cairo_move_to(cr, x - s * 0.3, y + s * 0.4);
        cairo_line_to(cr, x, y - s);
        cairo_line_to(cr, x + s * 0.3, y + s * 0.4);
        cairo_close_path(cr);
    }
    setRgb(cr, {0.2, 0.38, 0.16});
    cairo_fill(cr);
}

// A rail seen from the side: ballast, sleepers and the rail on top.
void drawRailroad(const Canvas& c) {
    cairo_t* cr = c.cr;
    cairo_new_path(cr);
    cairo_rectangle(cr, c.x, c.y + c.h * 0.45, c.w, c.h * 0.55);
    setRgb(cr, {0.55, 0.5, 0.45});
    cairo_fill(cr);
    const double step = c.h * 1.2;
    for (double x = c.x + step / 4; x < c.x + c.w; x += step) {
        cairo_rectangle(cr, x, c.y + c.h * 0.25, step * 0.45, c.h * 0.4);
    }
    setRgb(cr, {0.45, 0.3, 0.18});
    cairo_fill(cr);
    cairo_rectangle(cr, c.x, c.y + c.h * 0.05, c.w, c.h * 0.22);
    fillOutlined(cr, {0.7, 0.72, 0.76}, {0.35, 0.36, 0.4}, std::max(1.0, c.h * 0.03));
}

// A level-crossing barrier: a post with its red and white bar raised.
void drawBarrier(const Canvas& c) {
    cairo_t* cr = c.cr;
    const double line = std::max(1.0, lineFor(c.w, c.h));
    const double px = c.x + c.w * 0.2, pw = c.w * 0.08;
    cairo_new_path(cr);
    cairo_rectangle(cr, px - pw / 2, c.y + c.h * 0.25, pw, c.h * 0.73);
    fillOutlined(cr, {0.3, 0.3, 0.34}, kInk, line);
    cairo_rectangle(cr, px - pw * 1.2, c.y + c.h * 0.9, pw * 2.4, c.h * 0.08);
    fillOutlined(cr, {0.3, 0.3, 0.34}, kInk, line);
    // The bar, angled up to the right, in red and white stripes.
    cairo_save(cr);
    cairo_translate(cr, px, c.y + c.h * 0.35);
    cairo_rotate(cr, -0.35);
    const double len = c.w * 0.78, bh = c.h * 0.07;
    const int stripes = 7;
    for (int i = 0; i < stripes; ++i) {
        cairo_rectangle(cr, len * i / stripes, -bh / 2, len / stripes, bh);
        setRgb(cr, i % 2 ? kWhite : Rgb{0.85, 0.1, 0.1});
        cairo_fill(cr);
    }
    cairo_rectangle(cr, 0, -bh / 2, len, bh);
    cairo_set_line_width(cr, line);
    setRgb(cr, kInk);
    cairo_stroke(cr);
    cairo_restore(cr);
    ellipse(cr, px, c.y + c.h * 0.35, pw, pw);
    fillOutlined(cr, {0.95, 0.75, 0.1}, kInk, line);
}

// A steam locomotive facing right, its wheels at the wagons' size (a wagon's
// wheel is 0.17 of a 306 high wagon): cabin at the back, boiler, chimney in
// front; the wheels' spokes turn with the drawing number.
void drawLocomotive(const Canvas& c) {
    cairo_t* cr = c.cr;
    const Rgb body = c.look.name.empty() ? Rgb{0.15, 0.35, 0.75} : c.colour;
    const Rgb ink = darker(body, 0.45), dark{0.18, 0.18, 0.22};
    const double line = std::max(1.0, lineFor(c.w, c.h));
    const double wheel = c.h * 0.104, ground = c.y + c.h - line;
    const double axle = ground - wheel;
    const double floorY = axle - wheel * 0.3;
    // Frame, cabin with its window and roof.
    cairo_new_path(cr);
    roundedRect(cr, c.x + c.w * 0.04, floorY - c.h * 0.07, c.w * 0.9, c.h * 0.08, c.h * 0.02);
    fillOutlined(cr, dark, kInk, line);
    const double cabX = c.x + c.w * 0.05, cabW = c.w * 0.32, cabTop = c.y + c.h * 0.3;
    roundedRect(cr, cabX, cabTop, cabW, floorY - c.h * 0.06 - cabTop, c.h * 0.02);
    fillOutlined(cr, body, ink, line);
    roundedRect(cr, cabX - c.w * 0.02, cabTop - c.h * 0.05, cabW + c.w * 0.04, c.h * 0.06,
                c.h * 0.02);
    fillOutlined(cr, {0.8, 0.15, 0.15}, ink, line);
    roundedRect(cr, cabX + cabW * 0.2, cabTop + c.h * 0.06, cabW * 0.6, c.h * 0.14, c.h * 0.02);
    fillOutlined(cr, {0.75, 0.9, 1}, ink, line);
    // The boiler, its front, the chimney and the dome.
    const double bx = cabX + cabW, bw = c.w * 0.52, by = c.y + c.h * 0.45;
    const double bh = floorY - c.h * 0.06 - by;
    roundedRect(cr, bx, by, bw, bh, bh * 0.3);
    fillOutlined(cr, body, ink, line);
    for (double f : {0.3, 0.6}) {
        cairo_rectangle(cr, bx + bw * f, by, bw * 0.04, bh);
        setRgb(cr, {1, 0.82, 0.15});
        cairo_fill(cr);
    }
    const double chX = bx + bw * 0.78, chW = bw * 0.14;
    cairo_move_to(cr, chX - chW * 0.8, c.y + c.h * 0.12);
    cairo_line_to(cr, chX + chW * 0.8, c.y + c.h * 0.12);
    cairo_line_to(cr, chX + chW * 0.5, by + line);
    cairo_line_to(cr, chX - chW * 0.5, by + line);
    cairo_close_path(cr);
    fillOutlined(cr, dark, kInk, line);
    ellipse(cr, bx + bw * 0.45, by, bw * 0.09, c.h * 0.06);
    fillOutlined(cr, {1, 0.82, 0.15}, ink, line);
    ellipse(cr, bx + bw, by + bh * 0.45, c.w * 0.025, bh * 0.25);
    fillOutlined(cr, {1, 0.95, 0.6}, ink, line);
    // A cowcatcher under the front.
    cairo_move_to(cr, bx + bw - c.w * 0.02, floorY - c.h * 0.03);
    cairo_line_to(cr, c.x + c.w - line, ground - wheel * 0.2);
    cairo_line_to(cr, bx + bw - c.w * 0.02, ground - wheel * 0.2);
    cairo_close_path(cr);
    fillOutlined(cr, {0.8, 0.15, 0.15}, kInk, line);
    // Wheels, turning.
    const double turn = c.look.pose * M_PI / 8;
    for (double fx : {0.16, 0.4, 0.62, 0.84}) {
        const double wx = c.x + c.w * fx;
        ellipse(cr, wx, axle, wheel, wheel);
        fillOutlined(cr, {0.25, 0.25, 0.3}, {0.1, 0.1, 0.1}, line);
        cairo_set_line_width(cr, std::max(1.0, wheel * 0.12));
        setRgb(cr, {0.75, 0.75, 0.8});
        for (int k = 0; k < 3; ++k) {
            const double a = turn + k * M_PI / 3;
            cairo_move_to(cr, wx - wheel * 0.8 * std::cos(a), axle - wheel * 0.8 * std::sin(a));
            cairo_line_to(cr, wx + wheel * 0.8 * std::cos(a), axle + wheel * 0.8 * std::sin(a));
        }
        cairo_stroke(cr);
    }
    // The rod between the wheels, moving with them.
    const double ry = axle + wheel * 0.45 * std::sin(turn);
    cairo_rectangle(cr, c.x + c.w * 0.4, ry - wheel * 0.08, c.w * 0.44, wheel * 0.16);
    fillOutlined(cr, {0.75, 0.75, 0.8}, kInk, std::max(1.0, line * 0.5));
}

}  // namespace
}  // namespace assetgen

ASSETGEN_SHAPE("cutmask", {.draw = assetgen::drawCutMask});
ASSETGEN_SHAPE("halfmoon", {.draw = assetgen::drawHalfMoon});
ASSETGEN_SHAPE("ground", {.draw = assetgen::drawGround});
ASSETGEN_SHAPE("locomotive", {.draw = assetgen::drawLocomotive});
ASSETGEN_SHAPE("railroad", {.draw = assetgen::drawRailroad});
ASSETGEN_SHAPE("barrier", {.draw = assetgen::drawBarrier});
