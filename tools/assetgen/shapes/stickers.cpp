// The sticker reward's chest, key and the plate its word is written on.
#include <cairo.h>

#include <cmath>

#include "../paint.h"

namespace assetgen {
namespace {

// A treasure chest whose lid opens with the drawing number: 0 shut, 5 wide
// open with the gold inside showing; the lid stays on its hinge at the back.
void drawChest(cairo_t* cr, double x, double y, double w, double h, int pose) {
    const Rgb wood{0.62, 0.38, 0.17}, band{1, 0.78, 0.2}, inside{0.25, 0.13, 0.05};
    const double line = std::max(1.5, lineFor(w, h)), open = std::clamp(pose, 0, 5) / 5.0;
    const double bx = x + w * 0.08, bw = w * 0.84, hinge = y + h * 0.55, bottom = y + h - line;
    const double lidH = h * 0.25;
    cairo_new_path(cr);
    if (open > 0) {
        // The lid swung back, its underside showing above the open mouth.
        const double mouth = lidH * 0.5 * open, base = hinge - mouth;
        const double top = base - lidH * (0.5 + 0.7 * open);
        cairo_move_to(cr, bx, base);
        cairo_curve_to(cr, bx, top, bx + bw, top, bx + bw, base);
        cairo_close_path(cr);
        fillOutlined(cr, mix(wood, inside, 0.35), darker(wood), line);
        ellipse(cr, bx + bw / 2, hinge, bw / 2, mouth);
        setRgb(cr, inside);
        cairo_fill(cr);
        for (int i = 0; i < 5; ++i) {
            ellipse(cr, bx + bw * (0.22 + 0.14 * i), hinge - mouth * 0.2 * (i % 2), bw * 0.07,
                    std::min(bw * 0.05, mouth * 0.8 + 1));
            fillOutlined(cr, band, darker(band, 0.7), line * 0.5);
        }
    }
    // The body with two bands.
    roundedRect(cr, bx, hinge, bw, bottom - hinge, h * 0.04);
    fillOutlined(cr, wood, darker(wood), line);
    for (double fx : {0.18, 0.82}) {
        cairo_rectangle(cr, bx + bw * fx - bw * 0.04, hinge, bw * 0.08, bottom - hinge);
        setRgb(cr, band);
        cairo_fill(cr);
    }
    if (open == 0) {
        // Shut: the domed lid and its lock.
        cairo_move_to(cr, bx, hinge);
        cairo_curve_to(cr, bx, hinge - lidH * 1.3, bx + bw, hinge - lidH * 1.3, bx + bw, hinge);
        cairo_close_path(cr);
        fillOutlined(cr, wood, darker(wood), line);
        roundedRect(cr, x + w / 2 - w * 0.06, hinge - h * 0.06, w * 0.12, h * 0.14, w * 0.02);
        fillOutlined(cr, band, darker(band, 0.6), line);
    }
}

// A golden key pointing up and to the right: its ring at the bottom left.
void drawKey(cairo_t* cr, double x, double y, double w, double h) {
    const Rgb gold{1, 0.8, 0.15};
    const double line = std::max(1.5, lineFor(w, h)), s = std::min(w, h);
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_rotate(cr, -M_PI / 4);
    cairo_new_path(cr);
    ellipse(cr, -s * 0.28, 0, s * 0.16, s * 0.16);
    cairo_new_sub_path(cr);
    cairo_rectangle(cr, -s * 0.14, -s * 0.05, s * 0.56, s * 0.1);
    cairo_rectangle(cr, s * 0.26, s * 0.05, s * 0.06, s * 0.1);
    cairo_rectangle(cr, s * 0.36, s * 0.05, s * 0.06, s * 0.14);
    fillOutlined(cr, gold, darker(gold, 0.6), line);
    ellipse(cr, -s * 0.28, 0, s * 0.07, s * 0.07);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The plate under the won sticker's word: a deep blue rounded plate with a
// light rim, dark enough that the word's light blue letters stand out on it.
void drawWordPlate(cairo_t* cr, double x, double y, double w, double h) {
    const double line = std::max(1.5, lineFor(w, h)), bh = std::min(h, w * 0.5) - 2 * line;
    const double by = y + (h - bh) / 2;
    const Rgb plate{0.1, 0.14, 0.36};
    cairo_new_path(cr);
    roundedRect(cr, x + line, by, w - 2 * line, bh, bh / 2);
    fillOutlined(cr, plate, {0.55, 0.75, 1}, line);
    roundedRect(cr, x + line + bh * 0.1, by + bh * 0.1, w - 2 * line - bh * 0.2, bh * 0.8,
                bh * 0.4);
    cairo_set_line_width(cr, std::max(1.0, bh * 0.03));
    setRgb(cr, {0.55, 0.75, 1}, 0.6);
    cairo_stroke(cr);
}

}  // namespace
}  // namespace assetgen

ASSETGEN_SHAPE("chest", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawChest(c.cr, c.x, c.y, c.w, c.h, c.look.pose);
               }});
ASSETGEN_SHAPE("key", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawKey(c.cr, c.x, c.y, c.w, c.h);
               }});
ASSETGEN_SHAPE("wordplate", {.draw = [](const assetgen::Canvas& c) {
                   assetgen::drawWordPlate(c.cr, c.x, c.y, c.w, c.h);
               }});
