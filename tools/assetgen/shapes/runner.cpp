// The runner games' world: an opaque sky, a tile of grassy ground, a floating
// platform, tiles of race track and of its verge, and a stack of tyres. The tiles repeat
// seamlessly side by side.
#include <cairo.h>

#include <cmath>

#include "../paint.h"

namespace assetgen {
namespace {

// A blue sky fading to pale at the horizon, with soft clouds kept clear of
// the side edges so that two skies side by side meet without a seam.
void drawSky(const Canvas& c) {
    cairo_t* cr = c.cr;
    cairo_pattern_t* g = cairo_pattern_create_linear(0, c.y, 0, c.y + c.h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.36, 0.66, 0.95);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.80, 0.92, 1.0);
    cairo_rectangle(cr, c.x, c.y, c.w, c.h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    Lcg rnd{static_cast<unsigned>(c.look.seed) * 7919u + 17u};
    const int clouds = 4;
    for (int i = 0; i < clouds; ++i) {
        const double r = c.h * (0.05 + 0.03 * rnd.next());
        const double cx = c.x + c.w * (0.12 + 0.76 * (i + 0.5) / clouds) + (rnd.next() - 0.5) * r;
        const double cy = c.y + c.h * (0.12 + 0.25 * rnd.next());
        cairo_new_path(cr);
        for (int k = 0; k < 4; ++k) {
            const double dx = (k - 1.5) * r * 0.9, rr = r * (k == 1 || k == 2 ? 1.0 : 0.7);
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx + dx, cy + (k == 1 || k == 2 ? -r * 0.25 : 0), rr, 0, 2 * M_PI);
        }
        setRgb(cr, kWhite, 0.92);
        cairo_fill(cr);
    }
}

// Soil under a band of grass, its blades and pebbles repeating every tile.
void drawGround(const Canvas& c) {
    cairo_t* cr = c.cr;
    const double grass = c.h * 0.22;
    cairo_rectangle(cr, c.x, c.y + grass * 0.6, c.w, c.h - grass * 0.6);
    setRgb(cr, {0.55, 0.36, 0.20});
    cairo_fill(cr);
    // Darker layers of earth.
    for (int i = 1; i <= 3; ++i) {
        cairo_rectangle(cr, c.x, c.y + grass + (c.h - grass) * i / 4.0, c.w, 3);
        setRgb(cr, {0.45, 0.29, 0.16});
        cairo_fill(cr);
    }
    Lcg rnd{static_cast<unsigned>(c.look.seed) + 5u};
    for (int i = 0; i < 6; ++i) {
        const double px = c.x + c.w * (0.1 + 0.8 * rnd.next());
        const double py = c.y + grass + (c.h - grass) * (0.2 + 0.7 * rnd.next());
        ellipse(cr, px, py, c.w * 0.025, c.w * 0.018);
        setRgb(cr, {0.68, 0.55, 0.42});
        cairo_fill(cr);
    }
    cairo_rectangle(cr, c.x, c.y, c.w, grass);
    setRgb(cr, {0.30, 0.72, 0.25});
    cairo_fill(cr);
    // Blades along the lower edge of the grass, a whole number of them per tile.
    const int blades = 10;
    cairo_new_path(cr);
    for (int i = 0; i < blades; ++i) {
        const double bx = c.x + c.w * i / blades, bw = c.w / blades;
        cairo_move_to(cr, bx, c.y + grass);
        cairo_line_to(cr, bx + bw / 2, c.y + grass * 1.35);
        cairo_line_to(cr, bx + bw, c.y + grass);
    }
    cairo_close_path(cr);
    setRgb(cr, {0.30, 0.72, 0.25});
    cairo_fill(cr);
    cairo_rectangle(cr, c.x, c.y, c.w, grass * 0.25);
    setRgb(cr, {0.45, 0.85, 0.35});
    cairo_fill(cr);
}

// A floating ledge: a grass top over wooden planks, rounded at its ends.
void drawPlatform(const Canvas& c) {
    cairo_t* cr = c.cr;
    const double r = c.h * 0.35, line = lineFor(c.w, c.h);
    cairo_new_path(cr);
    roundedRect(cr, c.x + line, c.y + c.h * 0.2, c.w - 2 * line, c.h * 0.8 - line, r);
    fillOutlined(cr, {0.62, 0.40, 0.22}, {0.35, 0.22, 0.12}, line);
    for (int i = 1; i < 6; ++i) {
        const double px = c.x + c.w * i / 6.0;
        cairo_move_to(cr, px, c.y + c.h * 0.35);
        cairo_line_to(cr, px, c.y + c.h * 0.9);
    }
    cairo_set_line_width(cr, line * 0.8);
    setRgb(cr, {0.40, 0.25, 0.13});
    cairo_stroke(cr);
    cairo_new_path(cr);
    roundedRect(cr, c.x + line, c.y + line, c.w - 2 * line, c.h * 0.38, c.h * 0.18);
    fillOutlined(cr, {0.35, 0.78, 0.30}, {0.18, 0.48, 0.15}, line);
}

// A strip of race track: grass at the top, a red and white kerb, the asphalt
// with its lane lines and a kerb at the bottom.
void drawTrack(const Canvas& c) {
    cairo_t* cr = c.cr;
    const double top = c.h * 0.06, kerb = c.h * 0.04;
    cairo_rectangle(cr, c.x, c.y, c.w, top);
    setRgb(cr, {0.33, 0.70, 0.28});
    cairo_fill(cr);
    cairo_rectangle(cr, c.x, c.y + top, c.w, c.h - top);
    setRgb(cr, {0.42, 0.43, 0.47});
    cairo_fill(cr);
    // Lane lines: dashes in a whole number per tile.
    const double road = c.h - top - 2 * kerb;
    for (int lane = 1; lane < 3; ++lane) {
        const double ly = c.y + top + kerb + road * lane / 3.0;
        for (int d = 0; d < 2; ++d) {
            cairo_rectangle(cr, c.x + c.w * (0.1 + 0.5 * d), ly - 3, c.w * 0.3, 6);
            setRgb(cr, {0.95, 0.95, 0.85});
            cairo_fill(cr);
        }
    }
    for (double ky : {c.y + top, c.y + c.h - kerb}) {
        const int blocks = 4;
        for (int b = 0; b < blocks; ++b) {
            cairo_rectangle(cr, c.x + c.w * b / blocks, ky, c.w / blocks, kerb);
            setRgb(cr, b % 2 ? kWhite : Rgb{0.85, 0.15, 0.15});
            cairo_fill(cr);
        }
    }
}

// The grass verge below a track, with a few flowers.
void drawVerge(const Canvas& c) {
    cairo_t* cr = c.cr;
    cairo_rectangle(cr, c.x, c.y, c.w, c.h);
    setRgb(cr, {0.30, 0.66, 0.25});
    cairo_fill(cr);
    cairo_rectangle(cr, c.x, c.y, c.w, c.h * 0.12);
    setRgb(cr, {0.24, 0.55, 0.20});
    cairo_fill(cr);
    Lcg rnd{static_cast<unsigned>(c.look.seed) + 11u};
    for (int i = 0; i < 4; ++i) {
        const double fx = c.x + c.w * (0.1 + 0.8 * rnd.next()),
                     fy = c.y + c.h * (0.35 + 0.5 * rnd.next());
        const double r = c.h * 0.06;
        for (int k = 0; k < 5; ++k) {
            const double a = k * 2 * M_PI / 5;
            ellipse(cr, fx + std::cos(a) * r, fy + std::sin(a) * r, r * 0.7, r * 0.7);
            setRgb(cr, i % 2 ? Rgb{1, 0.85, 0.2} : kWhite);
            cairo_fill(cr);
        }
        ellipse(cr, fx, fy, r * 0.6, r * 0.6);
        setRgb(cr, {0.95, 0.55, 0.1});
        cairo_fill(cr);
    }
}

// A stack of three tyres at the side of a track.
void drawTyres(const Canvas& c) {
    cairo_t* cr = c.cr;
    const double r = std::min(c.w / 6, c.h / 2) * 0.95, line = lineFor(c.w, c.h);
    for (int i = 0; i < 3; ++i) {
        const double cx = c.x + c.w * (i + 0.5) / 3, cy = c.y + c.h - r - line;
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        fillOutlined(cr, {0.15, 0.15, 0.17}, {0.05, 0.05, 0.06}, line);
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, r * 0.45, 0, 2 * M_PI);
        setRgb(cr, i == 1 ? kWhite : Rgb{0.85, 0.15, 0.15});
        cairo_fill(cr);
    }
}

}  // namespace
}  // namespace assetgen

namespace {
const char* const kRunnerVariants[] = {"sky", "ground", "platform", "track", "verge", "tyres"};
}

ASSETGEN_SHAPE("runner",
               {.draw =
                    [](const assetgen::Canvas& c) {
                        const std::string& v = c.look.variant;
                        if (v == "sky")
                            assetgen::drawSky(c);
                        else if (v == "ground")
                            assetgen::drawGround(c);
                        else if (v == "platform")
                            assetgen::drawPlatform(c);
                        else if (v == "tyres")
                            assetgen::drawTyres(c);
                        else if (v == "verge")
                            assetgen::drawVerge(c);
                        else
                            assetgen::drawTrack(c);
                    },
                .check = [](const std::string& v) -> std::string {
                    for (const char* known : kRunnerVariants)
                        if (v == known) return "";
                    return "runner is \"runner:sky\", ground, platform, track, verge or tyres";
                }});
