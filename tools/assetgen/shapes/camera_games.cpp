// The camera games' art: the camera button, the picture book's footer bar,
// its recorder buttons and its page (a house in a meadow under the sun, laid
// out by fractions of the picture so the page's zones can name its pixels).
#include <cairo.h>

#include <cmath>

#include "../paint.h"

namespace assetgen {
namespace {

// Draws the camera games' pictures with cairo, each registered at the end under a name whose small
// lambda unpacks the canvas box and passes on only the colour or variant that drawing uses. Shapes
// are painted back to front, so a later fill covers the seams of an earlier one and the order of
// the calls matters. The camera and the recorder buttons scale by the shorter side and stay
// centred, while the footer bar and the page stretch with width and height separately.
void drawCamera(cairo_t* cr, double x, double y, double w, double h) {
    const double s = std::min(w, h), cx = x + w / 2, cy = y + h / 2, line = lineFor(w, h);
    const Rgb body{0.2, 0.24, 0.32}, lens{0.35, 0.65, 0.95};
    cairo_new_path(cr);
    roundedRect(cr, cx - s * 0.16, cy - s * 0.36, s * 0.32, s * 0.14, s * 0.04);
    fillOutlined(cr, body, kInk, line);
    // The body starts at cy - 0.26s but the hump above reaches down to cy - 0.22s, so painting the
    // body second hides the hump's lower edge.
    roundedRect(cr, cx - s * 0.44, cy - s * 0.26, s * 0.88, s * 0.58, s * 0.09);
    fillOutlined(cr, body, kInk, line);
    // The body runs from -0.26s to +0.32s around cy, so its middle is at +0.03s, where the lens
    // rings are centred.
    ellipse(cr, cx, cy + s * 0.03, s * 0.22, s * 0.22);
    fillOutlined(cr, kWhite, kInk, line);
    ellipse(cr, cx, cy + s * 0.03, s * 0.15, s * 0.15);
    fillOutlined(cr, lens, darker(lens), line);
    ellipse(cr, cx - s * 0.05, cy - s * 0.02, s * 0.04, s * 0.04);
    setRgb(cr, kWhite, 0.8);
    cairo_fill(cr);
    ellipse(cr, cx + s * 0.32, cy - s * 0.16, s * 0.04, s * 0.04);
    setRgb(cr, {1, 0.8, 0.2});
    cairo_fill(cr);
}

void drawFooterBar(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    cairo_new_path(cr);
    // The shape ends at y + 1.2h, below the box, so the bottom corners' rounding lies mostly
    // outside it and the bar looks cut off by the lower edge.
    roundedRect(cr, x, y + h * 0.08, w, h * 0.92 + h * 0.2, h * 0.25);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
    const Rgb top = mix(c, kWhite, 0.35), bottom = darker(c, 0.8);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    // Keeps the path so that the stroke below can outline the same shape.
    cairo_fill_preserve(cr);
    // The context holds its own reference to the gradient, so ours can be dropped here.
    cairo_pattern_destroy(g);
    // Below a height of about 67 the 2 unit minimum applies: 50 would give 1.5, while 100 gives 3.
    cairo_set_line_width(cr, std::max(2.0, h * 0.03));
    setRgb(cr, darker(c, 0.5));
    cairo_stroke(cr);
    // The word's window, between the flag and the buttons.
    roundedRect(cr, x + w * 0.17, y + h * 0.25, w * 0.44, h * 0.6, h * 0.2);
    // Slightly see-through, so the bar's gradient tints the window. At a width of 1000 it spans
    // 170 to 610.
    setRgb(cr, kWhite, 0.85);
    cairo_fill(cr);
}

void drawRecorderButton(cairo_t* cr, double x, double y, double w, double h,
                        const std::string& kind) {
    const double s = std::min(w, h), cx = x + w / 2, cy = y + h / 2, line = lineFor(w, h);
    // Green here stands for every kind but "rec"; "stop" is switched to blue when the disc is
    // filled.
    const Rgb face = kind == "rec" ? Rgb{0.95, 0.95, 0.95} : Rgb{0.3, 0.72, 0.4};
    cairo_new_path(cr);
    ellipse(cr, cx, cy, s * 0.45, s * 0.45);
    fillOutlined(cr, kind == "stop" ? Rgb{0.35, 0.55, 0.9} : face, kInk, line * 1.4);
    cairo_new_path(cr);
    if (kind == "play") {
        // The triangle reaches 0.13s left but 0.22s right, which puts its centre of mass near cx:
        // with s = 100, (-13 - 13 + 22) / 3 is about -1.3.
        cairo_move_to(cr, cx - s * 0.13, cy - s * 0.2);
        cairo_line_to(cr, cx + s * 0.22, cy);
        cairo_line_to(cr, cx - s * 0.13, cy + s * 0.2);
        cairo_close_path(cr);
        setRgb(cr, kWhite);
    } else if (kind == "rec") {
        ellipse(cr, cx, cy, s * 0.2, s * 0.2);
        setRgb(cr, {0.9, 0.1, 0.12});
    } else {
        // Any other kind ends up as the square; the check at registration lets only "stop" get
        // this far.
        roundedRect(cr, cx - s * 0.17, cy - s * 0.17, s * 0.34, s * 0.34, s * 0.04);
        setRgb(cr, kWhite);
    }
    cairo_fill(cr);
}

// Fractions of the page shared with the sample entry's zones.
void drawPage(cairo_t* cr, double x, double y, double w, double h) {
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, w, h);
    // The gradient ends at 0.7h, about where the meadow begins; below that cairo carries on with
    // the last colour.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, y, 0, y + h * 0.7);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.45, 0.72, 0.98);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.78, 0.9, 1);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    const double line = lineFor(w, h);
    // The meadow.
    cairo_move_to(cr, x, y + h * 0.7);
    cairo_curve_to(cr, x + w * 0.3, y + h * 0.64, x + w * 0.7, y + h * 0.76, x + w, y + h * 0.68);
    cairo_line_to(cr, x + w, y + h);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
    setRgb(cr, {0.42, 0.75, 0.32});
    cairo_fill(cr);
    // The sun: centre (0.78, 0.2), radius 0.1 of the height.
    starPath(cr, x + w * 0.78, y + h * 0.2, h * 0.15, h * 0.11, 12, 0);
    setRgb(cr, {1, 0.78, 0.15});
    cairo_fill(cr);
    // Both radii come from the height, so the sun stays round on a page of any proportions.
    ellipse(cr, x + w * 0.78, y + h * 0.2, h * 0.1, h * 0.1);
    fillOutlined(cr, {1, 0.88, 0.2}, {0.9, 0.55, 0.1}, line);
    // The house: walls from 0.18 to 0.42 across and 0.45 to 0.75 down, roof up to 0.28.
    cairo_new_path(cr);
    cairo_rectangle(cr, x + w * 0.18, y + h * 0.45, w * 0.24, h * 0.3);
    fillOutlined(cr, {0.98, 0.9, 0.72}, kInk, line);
    // The eaves overhang the walls by 0.02w on each side, and the roof's base at 0.46h covers the
    // walls' top line at 0.45h.
    cairo_move_to(cr, x + w * 0.16, y + h * 0.46);
    cairo_line_to(cr, x + w * 0.30, y + h * 0.28);
    cairo_line_to(cr, x + w * 0.44, y + h * 0.46);
    cairo_close_path(cr);
    fillOutlined(cr, {0.85, 0.25, 0.2}, kInk, line);
    // Centred under the ridge at 0.30w, with its foot at 0.6 + 0.15 = 0.75h, level with the
    // walls'.
    cairo_rectangle(cr, x + w * 0.27, y + h * 0.6, w * 0.06, h * 0.15);
    fillOutlined(cr, {0.55, 0.32, 0.18}, kInk, line);
    cairo_rectangle(cr, x + w * 0.2, y + h * 0.5, w * 0.05, h * 0.07);
    fillOutlined(cr, {0.6, 0.85, 1}, kInk, line);
    cairo_rectangle(cr, x + w * 0.35, y + h * 0.5, w * 0.05, h * 0.07);
    fillOutlined(cr, {0.6, 0.85, 1}, kInk, line);
}

}  // namespace
}  // namespace assetgen

ASSETGEN_SHAPE("camera", {.draw =
                              [](const assetgen::Canvas& c) {
                                  assetgen::drawCamera(c.cr, c.x, c.y, c.w, c.h);
                              },
                          .check = nullptr});
ASSETGEN_SHAPE("footerbar", {.draw =
                                 [](const assetgen::Canvas& c) {
                                     assetgen::drawFooterBar(c.cr, c.x, c.y, c.w, c.h, c.colour);
                                 },
                             .check = nullptr});
ASSETGEN_SHAPE("recorder",
               {.draw =
                    [](const assetgen::Canvas& c) {
                        assetgen::drawRecorderButton(c.cr, c.x, c.y, c.w, c.h, c.look.variant);
                    },
                .check = [](const std::string& v) -> std::string {
                    // An empty string accepts the variant, other text is the message. A bare
                    // "recorder" is refused too, as an empty variant matches none of the three.
                    return v == "play" || v == "rec" || v == "stop"
                               ? ""
                               : "a recorder button is \"recorder:play\", \"recorder:rec\" or "
                                 "\"recorder:stop\"";
                }});
ASSETGEN_SHAPE("picturebook",
               {.draw =
                    [](const assetgen::Canvas& c) { assetgen::drawPage(c.cr, c.x, c.y, c.w, c.h); },
                .check = nullptr});
