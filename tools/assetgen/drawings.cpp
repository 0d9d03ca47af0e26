// The drawings of the colouring and scratch pictures: a figure's line art (dark
// lines on white), its cut-out mask (opaque white with the figure cleared, its
// edge inked), the canvas tools, and the dots rule that reads a mask's clear
// points the way the colour-sample tool does.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "assetgen.h"

namespace assetgen {
namespace {

// Draws figures and canvas tools through cairo, and reads a finished mask's pixels back as points.
// drawLineart and drawCutout shift the origin to the middle of their box with toBox and then take
// their outline from the same silhouette function, so a line picture and a mask of equal size line
// up. drawTool works from the box's top-left corner instead. The state they share is the cairo
// context: each drawing entry point saves and restores it, while the path helpers only add to its
// path and leave painting to the caller. dotsJson needs the finished surface, so it runs after the
// drawing.
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Without a fresh sub-path, cairo_arc would draw a line from the current point to the start of
    // the ellipse.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Restoring before anything is stroked keeps the stretch out of the pen: the path keeps its
    // shape, but the line width stays even all round.
    cairo_restore(cr);
}

// The first point starts a sub-path and the rest extend it. Closing it, rather than drawing a line
// back to the start, gives the last corner a proper join.
void polygonPath(cairo_t* cr, std::initializer_list<std::pair<double, double>> pts) {
    bool first = true;
    for (auto [px, py] : pts) {
        if (first)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
        first = false;
    }
    cairo_close_path(cr);
}

// The figure's silhouette as one path, in a box of u by v units centred on (0, 0).
void silhouette(cairo_t* cr, const std::string& f, double u, double v) {
    // Drops any path left over, then leaves the new one unpainted for the caller to fill, clear or
    // stroke. Both painting calls use up the path, so a caller that needs it twice calls again or
    // uses a preserving call.
    cairo_new_path(cr);
    if (f == "apple") {
        // With u = 200 and v = 100 this lobe is centred on (-28, 5) with radii 48 and 36, reaching
        // x = 20, while its mirror starts at x = -20. Both ellipses run the same way round, so
        // their overlap stays filled.
        ellipsePath(cr, -0.14 * u, 0.05 * v, 0.24 * u, 0.36 * v);
        ellipsePath(cr, 0.14 * u, 0.05 * v, 0.24 * u, 0.36 * v);
        cairo_rectangle(cr, -0.02 * u, -0.45 * v, 0.04 * u, 0.18 * v);
        ellipsePath(cr, 0.09 * u, -0.38 * v, 0.08 * u, 0.04 * v);
    } else if (f == "ball") {
        ellipsePath(cr, 0, 0, 0.3 * u, 0.4 * v);
    } else if (f == "cat") {
        ellipsePath(cr, 0, 0.12 * v, 0.3 * u, 0.3 * v);
        polygonPath(cr, {{-0.28 * u, 0.0}, {-0.25 * u, -0.42 * v}, {-0.05 * u, -0.16 * v}});
        polygonPath(cr, {{0.28 * u, 0.0}, {0.25 * u, -0.42 * v}, {0.05 * u, -0.16 * v}});
    } else if (f == "duck") {
        ellipsePath(cr, 0.04 * u, 0.16 * v, 0.34 * u, 0.22 * v);
        ellipsePath(cr, -0.2 * u, -0.18 * v, 0.13 * u, 0.17 * v);
        polygonPath(cr, {{-0.3 * u, -0.2 * v}, {-0.44 * u, -0.14 * v}, {-0.3 * u, -0.08 * v}});
        polygonPath(cr, {{0.34 * u, 0.06 * v}, {0.44 * u, -0.06 * v}, {0.38 * u, 0.16 * v}});
    } else if (f == "egg") {
        // Two mirrored curves run from the top point down and back up. The lower control points
        // stand wider (0.34u against 0.3u), which puts the broad end at the bottom.
        cairo_move_to(cr, 0, -0.42 * v);
        cairo_curve_to(cr, 0.3 * u, -0.42 * v, 0.34 * u, 0.4 * v, 0, 0.42 * v);
        cairo_curve_to(cr, -0.34 * u, 0.4 * v, -0.3 * u, -0.42 * v, 0, -0.42 * v);
        cairo_close_path(cr);
    } else if (f == "fish") {
        ellipsePath(cr, -0.06 * u, 0, 0.3 * u, 0.26 * v);
        // The tail's point at 0.18u lies inside the body, which ends at -0.06u + 0.3u = 0.24u, so
        // no gap can show between them.
        polygonPath(cr, {{0.18 * u, 0}, {0.42 * u, -0.26 * v}, {0.42 * u, 0.26 * v}});
    } else {  // house
        // Any name without a branch above ends here too and is drawn as a house. The roof's base
        // at -0.06v sits just below the wall's top at -0.08v, so the two overlap.
        cairo_rectangle(cr, -0.3 * u, -0.08 * v, 0.6 * u, 0.48 * v);
        polygonPath(cr, {{-0.4 * u, -0.06 * v}, {0, -0.42 * v}, {0.4 * u, -0.06 * v}});
    }
}

// Inner lines of the line art: what makes the figure read as itself.
void details(cairo_t* cr, const std::string& f, double u, double v) {
    // These are mostly open lines, meant to be stroked and not filled. They use the same centred
    // box as silhouette, so both must be given the same u and v.
    cairo_new_path(cr);
    if (f == "apple") {
        cairo_move_to(cr, 0, -0.26 * v);
        cairo_curve_to(cr, -0.03 * u, -0.2 * v, 0.03 * u, -0.15 * v, 0, -0.1 * v);
    } else if (f == "ball") {
        cairo_move_to(cr, -0.3 * u, 0);
        cairo_curve_to(cr, -0.1 * u, 0.12 * v, 0.1 * u, 0.12 * v, 0.3 * u, 0);
        cairo_move_to(cr, 0, -0.4 * v);
        cairo_curve_to(cr, 0.12 * u, -0.1 * v, 0.12 * u, 0.1 * v, 0, 0.4 * v);
    } else if (f == "cat") {
        ellipsePath(cr, -0.11 * u, 0.04 * v, 0.03 * u, 0.04 * v);
        ellipsePath(cr, 0.11 * u, 0.04 * v, 0.03 * u, 0.04 * v);
        cairo_move_to(cr, -0.04 * u, 0.16 * v);
        cairo_line_to(cr, 0, 0.2 * v);
        cairo_line_to(cr, 0.04 * u, 0.16 * v);
        // The sign mirrors the whiskers. For u = v = 100 and s = 1 the upper one goes from (6, 20)
        // to (24, 16) and the lower one from (6, 22) to (24, 26).
        for (double s : {-1.0, 1.0}) {
            cairo_move_to(cr, s * 0.06 * u, 0.2 * v);
            cairo_line_to(cr, s * 0.24 * u, 0.16 * v);
            cairo_move_to(cr, s * 0.06 * u, 0.22 * v);
            cairo_line_to(cr, s * 0.24 * u, 0.26 * v);
        }
    } else if (f == "duck") {
        ellipsePath(cr, -0.22 * u, -0.22 * v, 0.02 * u, 0.03 * v);
        cairo_move_to(cr, -0.02 * u, 0.1 * v);
        cairo_curve_to(cr, 0.08 * u, 0.22 * v, 0.2 * u, 0.2 * v, 0.26 * u, 0.08 * v);
    } else if (f == "egg") {
        cairo_move_to(cr, -0.2 * u, 0.05 * v);
        // A zigzag in eight steps of 0.05u, from -0.2u to 0.2u: odd steps go up to -0.02v and even
        // ones down to 0.05v, so it ends at the height where it began.
        for (int i = 1; i <= 8; ++i)
            cairo_line_to(cr, -0.2 * u + i * 0.05 * u, i % 2 ? -0.02 * v : 0.05 * v);
    } else if (f == "fish") {
        ellipsePath(cr, -0.24 * u, -0.06 * v, 0.025 * u, 0.035 * v);
        cairo_move_to(cr, -0.12 * u, -0.2 * v);
        cairo_curve_to(cr, -0.08 * u, -0.05 * v, -0.08 * u, 0.05 * v, -0.12 * u, 0.2 * v);
        cairo_move_to(cr, 0.0, 0.12 * v);
        cairo_line_to(cr, 0.08 * u, 0.2 * v);
    } else {
        // The door's foot, 0.16v + 0.24v = 0.4v, meets the foot of the wall in silhouette; move
        // one and the other must follow.
        cairo_rectangle(cr, -0.07 * u, 0.16 * v, 0.14 * u, 0.24 * v);
        cairo_rectangle(cr, -0.24 * u, 0.02 * v, 0.12 * u, 0.12 * v);
        cairo_rectangle(cr, 0.12 * u, 0.02 * v, 0.12 * u, 0.12 * v);
    }
}

// Only the origin moves and the scale stays, which is why the figure functions take w and h as
// their units. The shift lasts until the caller's cairo_restore.
void toBox(cairo_t* cr, double x, double y, double w, double h) {
    cairo_translate(cr, x + w / 2, y + h / 2);
}

// Ink follows the shorter side but never falls below 2: a 512 by 384 box gets 4.608, a 100 by 100
// box gets 2 instead of 1.2.
double inkWidth(double w, double h) { return std::max(2.0, std::min(w, h) * 0.012); }

}  // namespace

// Matches the whole name, case included, so a name ending in "+colours" is not a figure here. A
// name added to this list also needs its branches in silhouette and details, or it is drawn as a
// house.
bool isFigure(const std::string& name) {
    static const char* const names[] = {"apple", "ball", "cat", "duck", "egg", "fish", "house"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The list must keep step with the branches of drawTool, which draws a name it does not know as
// sand.
bool isTool(const std::string& name) {
    static const char* const names[] = {"pencil", "tip",    "eraser", "knob",
                                        "pot",    "camera", "sand",   "sheet"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Paints from back to front: background, colour fill if asked for, outline, inner lines. ctx must
// be a cairo_t*, as the cast checks nothing.
void drawLineart(void* ctx, double x, double y, double w, double h, const std::string& name) {
    cairo_t* cr = static_cast<cairo_t*>(ctx);
    cairo_save(cr);
    // "<figure>+colours": the figure coloured in, on a sky over a meadow (a
    // picture to scratch free); else its lines on white.
    const bool coloured = name.size() > 8 && name.compare(name.size() - 8, 8, "+colours") == 0;
    // "cat+colours" has 11 characters, so the first 3 give "cat". A bare "+colours" is not longer
    // than 8 and is taken as a figure name.
    const std::string figure = coloured ? name.substr(0, name.size() - 8) : name;
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source_rgb(cr, 1, 1, 1);
    if (coloured) {
        // The gradient runs in the coordinates of the whole picture, so it has to be painted
        // before toBox moves the origin.
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, y, 0, y + h);
        cairo_pattern_add_color_stop_rgb(sky, 0, 0.45, 0.72, 0.95);
        cairo_pattern_add_color_stop_rgb(sky, 0.7, 0.8, 0.92, 1);
        // A second stop at the same 0.7 makes a hard horizon instead of a blend: in a box 300 high
        // it lies 210 below the top.
        cairo_pattern_add_color_stop_rgb(sky, 0.7, 0.45, 0.78, 0.35);
        cairo_pattern_add_color_stop_rgb(sky, 1, 0.3, 0.62, 0.25);
        cairo_set_source(cr, sky);
        cairo_fill(cr);
        // The context holds its own reference to the pattern, so this gives up only ours.
        cairo_pattern_destroy(sky);
        cairo_arc(cr, x + w * 0.88, y + h * 0.14, std::min(w, h) * 0.07, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 1, 0.85, 0.2);
    }
    // Fills whichever path is pending: the white box for plain line art, or the sun when coloured,
    // as the sky's fill has already used up the box.
    cairo_fill(cr);
    toBox(cr, x, y, w, h);
    if (coloured) {
        silhouette(cr, figure, w, h);
        cairo_set_source_rgb(cr, 0.93, 0.42, 0.32);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, inkWidth(w, h));
    // The colour fill consumed the path, so the outline is built again and inked on top of the
    // colour.
    silhouette(cr, figure, w, h);
    cairo_stroke(cr);
    details(cr, figure, w, h);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The surface needs an alpha channel, since the figure is cut by making pixels transparent. The
// name "none" leaves the box entirely white.
void drawCutout(void* ctx, double x, double y, double w, double h, const std::string& figure) {
    cairo_t* cr = static_cast<cairo_t*>(ctx);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    if (figure != "none") {
        toBox(cr, x, y, w, h);
        silhouette(cr, figure, w, h);
        // Under the even-odd rule the apple's middle, where its two lobes overlap, would stay
        // white.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        // CLEAR ignores the source colour and empties the pixels; preserving the path lets the
        // same outline be inked next.
        cairo_fill_preserve(cr);
        // The edge, inked on the mask so the outline stays crisp over any paint.
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
        cairo_set_line_width(cr, inkWidth(w, h));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// Coordinates are fractions of the box, measured from (x, y), and later shapes cover earlier ones,
// so the order of the fills matters.
void drawTool(void* ctx, double x, double y, double w, double h, const std::string& tool) {
    cairo_t* cr = static_cast<cairo_t*>(ctx);
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Also serves as the inset of the outlined bodies: a stroke reaches half its width outward, so
    // an inset of a full width keeps it within the box.
    const double line = std::max(1.5, std::min(w, h) * 0.05);
    if (tool == "pencil") {
        // A pencil's body, pale so that a tint gives its colour; the tip is apart.
        roundedRectPath(cr, x + line, y + h * 0.1, w - 2 * line, h * 0.8, h * 0.2);
        cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.82, 0.82, 0.84);
        cairo_rectangle(cr, x + w * 0.06, y + h * 0.38, w * 0.88, h * 0.1);
        cairo_fill(cr);
    } else if (tool == "tip") {
        // The sharpened wood with its dark lead, pointing right.
        cairo_move_to(cr, x, y + h * 0.1);
        cairo_line_to(cr, x + w * 0.95, y + h * 0.5);
        cairo_line_to(cr, x, y + h * 0.9);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.93, 0.78, 0.55);
        cairo_fill(cr);
        cairo_move_to(cr, x + w * 0.62, y + h * 0.32);
        cairo_line_to(cr, x + w * 0.95, y + h * 0.5);
        cairo_line_to(cr, x + w * 0.62, y + h * 0.68);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.22);
        cairo_fill(cr);
    } else if (tool == "eraser") {
        roundedRectPath(cr, x + line, y + line, w - 2 * line, h - 2 * line, h * 0.15);
        cairo_set_source_rgb(cr, 1, 0.62, 0.7);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.75, 0.35, 0.45);
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
        // For a 100 by 60 box the line is 3 and the band runs from 62 to 95, just short of the
        // outline centred on 97.
        cairo_rectangle(cr, x + w * 0.62, y + line, w * 0.36 - line, h - 2 * line);
        cairo_set_source_rgb(cr, 0.35, 0.55, 0.9);
        cairo_fill(cr);
    } else if (tool == "knob") {
        roundedRectPath(cr, x + line, y + line, w - 2 * line, h - 2 * line, w * 0.4);
        cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.45, 0.33, 0.2);
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
        for (int i = -1; i <= 1; ++i) {
            cairo_move_to(cr, x + w * 0.3, y + h * (0.5 + i * 0.1));
            cairo_line_to(cr, x + w * 0.7, y + h * (0.5 + i * 0.1));
        }
        // The three grip lines, at 0.4, 0.5 and 0.6 of the height, are collected in one path and
        // stroked together in the outline's colour and width.
        cairo_stroke(cr);
    } else if (tool == "pot") {
        // A paint pot, pale so that a tint gives its paint's colour.
        cairo_move_to(cr, x + w * 0.12, y + h * 0.3);
        cairo_line_to(cr, x + w * 0.2, y + h * 0.95);
        cairo_line_to(cr, x + w * 0.8, y + h * 0.95);
        cairo_line_to(cr, x + w * 0.88, y + h * 0.3);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.92, 0.92, 0.94);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_translate(cr, x + w / 2, y + h * 0.3);
        cairo_scale(cr, w * 0.38, h * 0.1);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // Cairo's path is not part of the saved state, so the ellipse survives this restore while
        // the scaling ends. Its half width of 0.38w matches the rim, which runs from 0.12w to
        // 0.88w.
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        cairo_move_to(cr, x + w * 0.35, y + h * 0.3);
        cairo_curve_to(cr, x + w * 0.3, y + h * 0.5, x + w * 0.4, y + h * 0.55, x + w * 0.42,
                       y + h * 0.45);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, line * 2);
        cairo_stroke(cr);
    } else if (tool == "camera") {
        roundedRectPath(cr, x + w * 0.08, y + h * 0.28, w * 0.84, h * 0.56, w * 0.08);
        cairo_set_source_rgb(cr, 0.25, 0.27, 0.32);
        cairo_fill(cr);
        // Overlaps the body by 0.02h and keeps its colour, so both read as one piece.
        cairo_rectangle(cr, x + w * 0.34, y + h * 0.18, w * 0.32, h * 0.12);
        cairo_fill(cr);
        cairo_arc(cr, x + w / 2, y + h * 0.56, w * 0.2, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.85, 0.88, 0.95);
        cairo_fill(cr);
        cairo_arc(cr, x + w / 2, y + h * 0.56, w * 0.12, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.2, 0.35, 0.6);
        cairo_fill(cr);
        cairo_arc(cr, x + w * 0.8, y + h * 0.36, w * 0.04, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 1, 0.8, 0.2);
        cairo_fill(cr);
    } else if (tool == "sheet") {
        // A sheet of drawing paper on a soft shadow, its top-right corner folded.
        const double m = std::min(w, h) * 0.03, fold = std::min(w, h) * 0.1;
        // In a 200 by 200 box m is 6: the shadow ends at 196.4 and the paper at 194, so a thin
        // edge shows at the right and bottom.
        roundedRectPath(cr, x + m * 1.6, y + m * 1.6, w - 2.2 * m, h - 2.2 * m, m);
        cairo_set_source_rgba(cr, 0.3, 0.25, 0.2, 0.35);
        cairo_fill(cr);
        cairo_move_to(cr, x + m, y + m);
        cairo_line_to(cr, x + w - m - fold, y + m);
        cairo_line_to(cr, x + w - m, y + m + fold);
        cairo_line_to(cr, x + w - m, y + h - m);
        cairo_line_to(cr, x + m, y + h - m);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.995, 0.99, 0.97);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.78, 0.76, 0.72);
        cairo_set_line_width(cr, std::max(1.0, line * 0.1));
        cairo_stroke(cr);
        // The flap fills the inner side of the cut corner; at 200 by 200 its points are (174, 6),
        // (174, 26) and (194, 26) from the box's corner.
        cairo_move_to(cr, x + w - m - fold, y + m);
        cairo_line_to(cr, x + w - m - fold, y + m + fold);
        cairo_line_to(cr, x + w - m, y + m + fold);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.88, 0.86, 0.82);
        cairo_fill(cr);
    } else {  // sand: warm beige grains, opaque to the corners
        cairo_rectangle(cr, x, y, w, h);
        cairo_set_source_rgb(cr, 0.89, 0.79, 0.58);
        cairo_fill(cr);
        // A fixed seed puts the same grains in the same places on every run, so the picture does
        // not change between builds.
        unsigned seed = 12345;
        // One grain for every 90 square units: a 300 by 180 box gets 600.
        const int grains = int(w * h / 90);
        for (int i = 0; i < grains; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat quickly, so they are shifted out. The
            // remainder over 10000.0 gives a fraction from 0 up to 0.9999. Unsigned overflow in
            // the step above simply wraps.
            const double gx = x + (seed >> 8) % 10000 / 10000.0 * w;
            seed = seed * 1103515245u + 12345u;
            const double gy = y + (seed >> 8) % 10000 / 10000.0 * h;
            const double shade = (seed >> 4) % 3 == 0 ? 0.72 : 0.96;
            cairo_set_source_rgb(cr, shade, shade * 0.88, shade * 0.62);
            cairo_rectangle(cr, gx, gy, 2, 2);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

// Returns a JSON list of points, or the text "null" when nothing is clear. It expects an image
// surface with four bytes a pixel and alpha in the top byte.
std::string dotsJson(void* surfacePtr) {
    auto* s = static_cast<cairo_surface_t*>(surfacePtr);
    // Finishes pending drawing, so that the bytes read directly below are up to date.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Clear where a white mask over any colour would read within 0.15 of it.
    auto clear = [&](double px, double py) {
        const int ix = int(px), iy = int(py);
        // Both grids step off the picture: the coarse one reaches px = w at i = 70, and the fine
        // one is widened past the edges. Such points count as not clear and must never be read.
        if (ix < 0 || iy < 0 || ix >= w || iy >= h) return false;
        std::uint32_t p;
        // Rows are a stride apart, which may be more than w * 4. Copying the bytes avoids reading
        // them through a pointer of another type.
        std::memcpy(&p, data + size_t(iy) * stride + size_t(ix) * 4, 4);
        // Alpha alone decides: 38 / 255 is about 0.149 and passes, 39 / 255 is about 0.153 and
        // does not.
        return (p >> 24) / 255.0 < 0.15;
    };
    // A coarse 70 by 70 grid finds the clear region; a 10 px grid over it,
    // widened by 30, gives the points, column by column, each top to bottom.
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 1; i <= 70; ++i)
        for (int j = 1; j <= 70; ++j) {
            const double px = std::floor(double(i) * w / 70), py = std::floor(double(j) * h / 70);
            if (!clear(px, py)) continue;
            // The first hit sets all four bounds; starting from the zeros would stretch the box to
            // the top-left corner.
            if (!any) minX = maxX = px, minY = maxY = py;
            minX = std::min(minX, px), maxX = std::max(maxX, px);
            minY = std::min(minY, py), maxY = std::max(maxY, py);
            any = true;
        }
    std::ostringstream out;
    size_t count = 0;
    if (any) {
        // The coarse steps can miss the rim of the clear region. At 1400 px wide they are 20 px
        // apart, so a margin of 30 reaches past it.
        minX -= 30, minY -= 30, maxX += 30, maxY += 30;
        // Hits from 100 to 300 widen to 70 and 330, giving ni = 26 and, with the inclusive loop,
        // 27 columns.
        const int ni = int(std::floor((maxX - minX) / 10)),
                  nj = int(std::floor((maxY - minY) / 10));
        for (int i = 0; i <= ni; ++i)
            for (int j = 0; j <= nj; ++j) {
                const double px = minX + 10 * i, py = minY + 10 * j;
                if (!clear(px, py)) continue;
                // The count before the increment picks the separator: the first point opens the
                // list, later ones follow a comma.
                out << (count++ ? ",\n  " : "[\n  ") << "{\"x\": " << px << ", \"y\": " << py
                    << "}";
            }
    }
    return count ? out.str() + "\n]\n" : "null\n";
}

}  // namespace assetgen
