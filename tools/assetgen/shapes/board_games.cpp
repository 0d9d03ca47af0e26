// The picture and board games' own pictures: the picture banks' busy scenes
// and the audio puzzle's tray. Their things (apple, cat, drum, ...) are the
// shared drawings of shapes/things.cpp.
#include <cairo.h>

#include <cmath>

#include "../paint.h"

namespace assetgen {
namespace {

// A busy picture for the picture banks: a landscape, and in each of its
// twelve parts (4 x 3) a different thing, so that every part can be told apart.
void bankScene(const Canvas& c) {
    cairo_t* cr = c.cr;
    Lcg rng{c.look.seed * 2654435761u + 7};
    drawLandscape(cr, c.x, c.y, c.w, c.h, c.look.seed, false);
    static const char* const things[] = {"apple", "cat",  "duck", "egg",  "hat",   "kite",
                                         "drum",  "ball", "fish", "boat", "house", "flower",
                                         "bus",   "cake", "bee",  "tree", "car",   "snail"};
    const int n = int(sizeof things / sizeof things[0]);
    const int first = int(rng.next() * n);
    for (int k = 0; k < 12; ++k) {
        const int col = k % 4, row = k / 4;
        const double cw = c.w / 4, ch = c.h / 3, side = std::min(cw, ch) * (0.6 + 0.2 * rng.next());
        const double x = c.x + col * cw + (cw - side) * (0.15 + 0.7 * rng.next());
        const double y = c.y + row * ch + (ch - side) * (0.15 + 0.7 * rng.next());
        drawThing(cr, things[(first + k * 5) % n], x, y, side, side);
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

}  // namespace
}  // namespace assetgen

ASSETGEN_SHAPE("puzzletray", {.draw = assetgen::tray, .check = nullptr});
ASSETGEN_SHAPE("bankscene", {.draw = assetgen::bankScene, .check = nullptr});
