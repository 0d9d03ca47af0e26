// Everyday things, drawn once for every area that shows them: the series'
// items, the word cards and the dictionary, the hidden objects, the audio
// puzzle's pieces, the picture banks and the thumbnails.
//
//   "<thing>"          the thing alone on transparency, filling its picture
//   "<thing>:marker"   its dark silhouette with a pale outline (a place marker)
//   "<thing>:scene"    the thing large in a landscape, opaque to the corners
//   "<thing>:<colour>" the thing in that colour ("fish:purple"); a colour word
//                      in the picture's name does the same
//
// Each thing has its own colour, the one the sample items' `colors` give it
// (a red apple and hat, a blue ball and fish, a yellow cat and duck, a green
// egg and kite), so that a game sorting by colour shows what it says.
#include <cairo.h>

#include <cmath>
#include <map>
#include <string>

#include "../paint.h"

namespace assetgen {
namespace {

// What a thing function draws with: the box it must fill, the outline width and the two choices
// that change its colours. Each function builds a path on cr and then hands it to fill, flat or
// stroke, and goes straight on to the next shape, so each of these must leave the path empty. The
// context is only borrowed; drawThing makes a Pen for one call.
struct Pen {
    cairo_t* cr;
    double x, y, w, h, line;
    // Set for the silhouette: fill and stroke then ignore the colour given and flat paints
    // nothing.
    bool marker;
    std::optional<Rgb> tint;  // the colour asked for, in place of the thing's main one
    // Paints the current path: the colour, or the marker's shadow.
    void fill(Rgb c) const {
        // Every filled part gets the same dark colour and pale rim in a marker, whatever colour
        // the caller passes, so the parts read as one silhouette.
        if (marker)
            fillOutlined(cr, {0.15, 0.15, 0.22}, {0.95, 0.95, 1}, line, 0.75);
        else
            fillOutlined(cr, c, darker(c, 0.45), line);
    }
    // Paints the current path without an outline (details inside the thing).
    void flat(Rgb c, double alpha = 1) const {
        // The path has to be dropped, not just left unpainted: otherwise this detail would stay on
        // the context and be painted together with the next shape.
        if (marker) {
            cairo_new_path(cr);
            return;
        }
        setRgb(cr, c, alpha);
        cairo_fill(cr);
    }
    // The width and the round cap stay set on the context after the call, until drawThing restores
    // it. The width is used as given, so callers with thin lines put their own minimum on it.
    void stroke(Rgb c, double width) const {
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setRgb(cr, marker ? Rgb{0.15, 0.15, 0.22} : c);
        cairo_stroke(cr);
    }
    // Only the part whose colour goes through here follows the colour asked for. Each thing calls
    // it once, for its main colour, and the other parts keep their fixed colours.
    Rgb main(Rgb own) const { return tint.value_or(own); }
    // X and Y turn a fraction of the box into a coordinate: with x = 10 and w = 200, X(0.25) is
    // 60. Values outside 0 to 1 are not held back and land outside the box.
    double X(double f) const { return x + w * f; }
    double Y(double f) const { return y + h * f; }
    // Scaled by the shorter side, so a circle with this radius stays round when the box is wide or
    // tall. In a box of 150 by 100, S(0.1) is 10 in both directions.
    double S(double f) const { return std::min(w, h) * f; }
};

// Two eyes with a shine, looking at the child.
void eyes(const Pen& p, double cx, double cy, double apart, double r) {
    // Needed because the eyes are filled directly and not through Pen, so they would show up in
    // the silhouette.
    if (p.marker) return;
    for (double s : {-1.0, 1.0}) {
        ellipse(p.cr, cx + s * apart / 2, cy, r, r * 1.15);
        setRgb(p.cr, kInk);
        cairo_fill(p.cr);
        // The highlight is moved the same way in both eyes, up and to the right, and not mirrored
        // with s, so that the light seems to come from one side.
        ellipse(p.cr, cx + s * apart / 2 + r * 0.35, cy - r * 0.4, r * 0.35, r * 0.35);
        setRgb(p.cr, kWhite);
        cairo_fill(p.cr);
    }
}

// A half transparent white spot. It goes through flat, so in a marker it vanishes without the
// caller having to check.
void shine(const Pen& p, double cx, double cy, double rx, double ry) {
    ellipse(p.cr, cx, cy, rx, ry);
    p.flat(kWhite, 0.5);
}

// The body is four curves running clockwise from the dip at the top, the left pair mirroring the
// right. The stem and the leaf are painted after it, so they lie over the body.
void apple(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb red = p.main({0.88, 0.12, 0.12});
    // The centre sits below the middle to leave room above for the stem, whose tip is at 0.58 -
    // 1.2 * 0.4 = 0.1 of the height.
    const double cx = p.X(0.5), cy = p.Y(0.58), sx = p.w * 0.42, sy = p.h * 0.4;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy - sy * 0.7);
    cairo_curve_to(cr, cx + sx * 0.55, cy - sy * 1.1, cx + sx * 1.15, cy - sy * 0.55, cx + sx,
                   cy + sy * 0.35);
    cairo_curve_to(cr, cx + sx * 0.8, cy + sy * 0.95, cx + sx * 0.3, cy + sy * 1.0, cx,
                   cy + sy * 0.82);
    cairo_curve_to(cr, cx - sx * 0.3, cy + sy * 1.0, cx - sx * 0.8, cy + sy * 0.95, cx - sx,
                   cy + sy * 0.35);
    cairo_curve_to(cr, cx - sx * 1.15, cy - sy * 0.55, cx - sx * 0.55, cy - sy * 1.1, cx,
                   cy - sy * 0.7);
    cairo_close_path(cr);
    p.fill(red);
    shine(p, cx - sx * 0.5, cy - sy * 0.2, sx * 0.13, sy * 0.25);
    // The stem starts a little below the dip, at 0.65 against 0.7 of sy, so that no gap shows
    // between it and the body.
    cairo_move_to(cr, cx, cy - sy * 0.65);
    cairo_curve_to(cr, cx, cy - sy * 0.9, cx + sx * 0.05, cy - sy * 1.05, cx + sx * 0.15,
                   cy - sy * 1.2);
    p.stroke({0.4, 0.25, 0.1}, p.S(0.05));
    cairo_move_to(cr, cx + sx * 0.1, cy - sy * 0.98);
    cairo_curve_to(cr, cx + sx * 0.4, cy - sy * 1.32, cx + sx * 0.75, cy - sy * 1.18, cx + sx * 0.8,
                   cy - sy * 1.02);
    cairo_curve_to(cr, cx + sx * 0.55, cy - sy * 0.82, cx + sx * 0.3, cy - sy * 0.82, cx + sx * 0.1,
                   cy - sy * 0.98);
    p.fill({0.3, 0.68, 0.2});
}

// A play ball: one colour with two white bands and a shine.
void ball(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb c = p.main({0.15, 0.4, 0.92});
    const double r = p.S(0.46), cx = p.X(0.5), cy = p.Y(0.5);
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r);
    p.fill(c);
    // What follows sets colours directly, so a marker has to stop at the plain disc.
    if (p.marker) return;
    cairo_save(cr);
    // Filling used up the disc's path, so it is built again, this time to clip the bands to the
    // ball. The clip can only be lifted by the cairo_restore below.
    ellipse(cr, cx, cy, r, r);
    cairo_clip(cr);
    // Each band is the space between two circles with one centre outside the ball. Across the
    // middle, the right one runs from 1.55 - 1.2 = 0.35 to 1.55 - 1.02 = 0.53 of the radius.
    for (double s : {-1.0, 1.0}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + s * r * 1.55, cy, r * 1.2, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + s * r * 1.55, cy, r * 1.02, 0, 2 * M_PI);
    }
    // With this rule the area inside both circles counts twice and stays empty, leaving just the
    // ring. It is set between save and restore so that later shapes keep the former rule.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setRgb(cr, kWhite);
    cairo_fill(cr);
    cairo_restore(cr);
    shine(p, cx - r * 0.35, cy - r * 0.45, r * 0.2, r * 0.12);
}

// A basketball: orange, its black seams, a shine.
void basketball(const Pen& p) {
    cairo_t* cr = p.cr;
    // The radius is smaller by a whole line width because the outline is centred on the edge and
    // half of it lies outside; without this it would be cut at the picture's border.
    const double r = p.S(0.5) - p.line, cx = p.X(0.5), cy = p.Y(0.5);
    const Rgb orange = p.main({0.95, 0.45, 0.1}), seam{0.12, 0.06, 0.02};
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r);
    // The marker leaves here through Pen's fill. The normal ball calls fillOutlined itself,
    // because its outline has the seams' colour and not a darker shade of the ball's own.
    if (p.marker) return p.fill(orange);
    fillOutlined(cr, orange, seam, p.line);
    cairo_save(cr);
    ellipse(cr, cx, cy, r, r);
    cairo_clip(cr);
    cairo_set_line_width(cr, std::max(1.0, r * 0.06));
    setRgb(cr, seam);
    cairo_move_to(cr, cx - r, cy);
    cairo_line_to(cr, cx + r, cy);
    cairo_move_to(cr, cx, cy - r);
    cairo_line_to(cr, cx, cy + r);
    cairo_stroke(cr);
    // The curved seams are circles centred outside the ball, crossing its middle line at 1.25 -
    // 0.85 = 0.4 of the radius on each side; the clip hides the rest of them.
    for (double side : {-1.0, 1.0}) {
        // Without a new sub path cairo_arc would draw a straight line from the end of the first
        // circle to the start of the second.
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + side * r * 1.25, cy, r * 0.85, 0, 2 * M_PI);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    shine(p, cx - r * 0.4, cy - r * 0.45, r * 0.22, r * 0.13);
}

// A cat sitting, seen from the front: body, head with ears, eyes, nose and whiskers.
void cat(const Pen& p) {
    // Painted from back to front: tail, body, ears, head, then the face. Changing the order would
    // bring the tail or the roots of the ears out over the parts that hide them.
    cairo_t* cr = p.cr;
    const Rgb fur = p.main({1, 0.8, 0.18}), ink{0.35, 0.2, 0.05};
    const double cx = p.X(0.5);
    cairo_new_path(cr);
    // The tail curling up at the right, behind the body.
    cairo_move_to(cr, p.X(0.7), p.Y(0.9));
    cairo_curve_to(cr, p.X(0.98), p.Y(0.92), p.X(0.98), p.Y(0.62), p.X(0.86), p.Y(0.56));
    // The tail is an open curve and cannot be filled, so its outline comes from stroking it twice:
    // 0.11 wide in the dark shade, then 0.07 in the fur's colour, which leaves a rim of 0.02 on
    // each side.
    p.stroke(darker(fur, 0.45), p.S(0.11));
    cairo_move_to(cr, p.X(0.7), p.Y(0.9));
    cairo_curve_to(cr, p.X(0.98), p.Y(0.92), p.X(0.98), p.Y(0.62), p.X(0.86), p.Y(0.56));
    p.stroke(fur, p.S(0.07));
    ellipse(cr, cx, p.Y(0.74), p.w * 0.3, p.h * 0.22);
    p.fill(fur);
    const double hy = p.Y(0.4), hr = p.S(0.27);
    // The ears come before the head, so the head's ellipse covers their lower edges. The pink
    // inside is painted with flat and so is missing from a marker.
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, cx + side * hr * 0.95, hy - hr * 0.2);
        cairo_line_to(cr, cx + side * hr * 0.85, hy - hr * 1.3);
        cairo_line_to(cr, cx + side * hr * 0.2, hy - hr * 0.85);
        cairo_close_path(cr);
        p.fill(fur);
        cairo_move_to(cr, cx + side * hr * 0.8, hy - hr * 0.45);
        cairo_line_to(cr, cx + side * hr * 0.78, hy - hr * 1.05);
        cairo_line_to(cr, cx + side * hr * 0.4, hy - hr * 0.8);
        cairo_close_path(cr);
        p.flat({0.95, 0.6, 0.65});
    }
    ellipse(cr, cx, hy, hr, hr * 0.9);
    p.fill(fur);
    if (p.marker) return;
    ellipse(cr, cx, p.Y(0.78), p.w * 0.15, p.h * 0.13);
    p.flat(mix(fur, kWhite, 0.55));
    for (double side : {-1.0, 1.0}) {
        ellipse(cr, cx + side * hr * 0.4, hy - hr * 0.15, hr * 0.13, hr * 0.2);
        setRgb(cr, {0.15, 0.45, 0.15});
        cairo_fill(cr);
    }
    // The whiskers of both sides are gathered in one path and stroked once below. The nose is
    // painted after them and lies over their inner ends.
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, cx + side * hr * 0.25, hy + hr * 0.3);
        cairo_line_to(cr, cx + side * hr * 1.2, hy + hr * 0.15);
        cairo_move_to(cr, cx + side * hr * 0.25, hy + hr * 0.38);
        cairo_line_to(cr, cx + side * hr * 1.2, hy + hr * 0.45);
    }
    cairo_set_line_width(cr, std::max(1.0, p.line * 0.7));
    setRgb(cr, ink);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - hr * 0.12, hy + hr * 0.16);
    cairo_line_to(cr, cx + hr * 0.12, hy + hr * 0.16);
    cairo_line_to(cr, cx, hy + hr * 0.3);
    cairo_close_path(cr);
    setRgb(cr, {0.9, 0.4, 0.5});
    cairo_fill(cr);
}

void duck(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb body = p.main({1, 0.85, 0.15}), beak{1, 0.5, 0.1};
    cairo_new_path(cr);
    // The tail's tip, then the body and the head.
    cairo_move_to(cr, p.X(0.12), p.Y(0.62));
    cairo_line_to(cr, p.X(0.02), p.Y(0.42));
    cairo_line_to(cr, p.X(0.26), p.Y(0.54));
    cairo_close_path(cr);
    p.fill(body);
    // The body covers the root of the tail, and the head in turn overlaps the body. Only these
    // three parts take the colour asked for; the beak stays orange.
    ellipse(cr, p.X(0.45), p.Y(0.68), p.w * 0.4, p.h * 0.26);
    p.fill(body);
    ellipse(cr, p.X(0.68), p.Y(0.3), p.w * 0.2, p.h * 0.2);
    p.fill(body);
    cairo_move_to(cr, p.X(0.84), p.Y(0.27));
    cairo_line_to(cr, p.X(0.99), p.Y(0.34));
    cairo_line_to(cr, p.X(0.84), p.Y(0.41));
    cairo_close_path(cr);
    p.fill(beak);
    if (p.marker) return;
    ellipse(cr, p.X(0.72), p.Y(0.26), p.S(0.035), p.S(0.04));
    setRgb(cr, kInk);
    cairo_fill(cr);
    // The wing is the lower part of a circle: y grows downwards, so angles between 0 and pi lie
    // below the centre. The fill just before left no current point, so no line leads into the arc.
    cairo_arc(cr, p.X(0.4), p.Y(0.6), p.S(0.18), 0.2, M_PI - 0.4);
    p.stroke(darker(body, 0.8), p.line * 1.2);
}

// A painted egg: its colour with a zigzag band and dots.
void egg(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb c = p.main({0.3, 0.75, 0.3});
    // Builds the egg's path. It is called twice, since the fill uses the path up and the clip for
    // the pattern needs the same one again.
    auto outline = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, p.X(0.5), p.Y(0.04));
        // The lower control points lie wider apart and level with the bottom, which makes the egg
        // broad below and narrow at the top.
        cairo_curve_to(cr, p.X(0.9), p.Y(0.06), p.X(0.95), p.Y(0.96), p.X(0.5), p.Y(0.96));
        cairo_curve_to(cr, p.X(0.05), p.Y(0.96), p.X(0.1), p.Y(0.06), p.X(0.5), p.Y(0.04));
        cairo_close_path(cr);
    };
    outline();
    p.fill(c);
    if (p.marker) return;
    cairo_save(cr);
    outline();
    cairo_clip(cr);
    cairo_move_to(cr, p.X(0), p.Y(0.56));
    // The band's upper edge is walked from left to right and its lower edge back from right to
    // left, giving one closed shape. Even points lie at 0.56 and 0.66, odd ones at 0.48 and 0.58,
    // so the band is 0.1 high everywhere.
    for (int i = 0; i <= 10; ++i) cairo_line_to(cr, p.X(i * 0.1), p.Y(i % 2 ? 0.48 : 0.56));
    for (int i = 10; i >= 0; --i) cairo_line_to(cr, p.X(i * 0.1), p.Y(i % 2 ? 0.58 : 0.66));
    cairo_close_path(cr);
    setRgb(cr, {1, 0.88, 0.2});
    cairo_fill(cr);
    for (double fx : {0.3, 0.5, 0.7}) {
        ellipse(cr, p.X(fx), p.Y(0.8), p.S(0.04), p.S(0.04));
        // The comparison counts as 1 or 0, so the upper dots land at 0.4, 0.6 and 0.7: the last
        // one is not moved right, which keeps it away from the egg's edge.
        ellipse(cr, p.X(fx + 0.1 - 0.1 * (fx > 0.6)), p.Y(0.3), p.S(0.035), p.S(0.035));
    }
    setRgb(cr, kWhite);
    cairo_fill(cr);
    cairo_restore(cr);
    shine(p, p.X(0.36), p.Y(0.24), p.w * 0.06, p.h * 0.09);
}

// A fish facing right in one strong colour.
void fish(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb c = p.main({0.15, 0.45, 0.95});
    const double line = p.line, x = p.x, y = p.y, w = p.w, h = p.h;
    // The body begins at 22% of the width to leave the tail its place, and ends one line width
    // before the right edge so that the outline fits.
    const double bodyL = x + w * 0.22, bodyR = x + w - line, cy = y + h / 2;
    const double rx = (bodyR - bodyL) / 2, ry = h * 0.36, bx = bodyL + rx;
    const Rgb fin = darker(c, 0.75);
    cairo_new_path(cr);
    // The tail, then the fins, then the body over them.
    cairo_move_to(cr, bodyL + rx * 0.2, cy);
    cairo_line_to(cr, x + line, y + h * 0.12);
    cairo_curve_to(cr, x + w * 0.1, cy - h * 0.1, x + w * 0.1, cy + h * 0.1, x + line,
                   y + h * 0.88);
    cairo_close_path(cr);
    p.fill(fin);
    // The upper and the lower fin are two closed shapes in one path, painted by one fill. Both
    // start inside the body's ellipse, which then covers where they join.
    cairo_move_to(cr, bx - rx * 0.4, cy - ry * 0.8);
    cairo_curve_to(cr, bx - rx * 0.2, y + line, bx + rx * 0.3, y + line, bx + rx * 0.35,
                   cy - ry * 0.85);
    cairo_close_path(cr);
    cairo_move_to(cr, bx - rx * 0.1, cy + ry * 0.85);
    cairo_line_to(cr, bx - rx * 0.35, y + h - line);
    cairo_line_to(cr, bx + rx * 0.2, cy + ry * 0.8);
    cairo_close_path(cr);
    p.fill(fin);
    ellipse(cr, bx, cy, rx, ry);
    p.fill(c);
    if (p.marker) return;
    // A pale belly, a gill and an eye near the head on the right.
    ellipse(cr, bx + rx * 0.05, cy + ry * 0.45, rx * 0.6, ry * 0.35);
    setRgb(cr, mix(c, kWhite, 0.45));
    cairo_fill(cr);
    // The gill is an arc of 63 degrees above and below the horizontal, bulging towards the head.
    cairo_arc(cr, bx + rx * 0.25, cy, ry * 0.7, -M_PI * 0.35, M_PI * 0.35);
    p.stroke(darker(c, 0.35), std::max(1.0, line));
    // The minimum keeps the eye visible in a very small picture. The pupil is a little further
    // right than the white, so that the fish looks ahead.
    const double er = std::max(1.5, ry * 0.22);
    ellipse(cr, bx + rx * 0.62, cy - ry * 0.25, er, er);
    setRgb(cr, kWhite);
    cairo_fill(cr);
    ellipse(cr, bx + rx * 0.66, cy - ry * 0.25, er * 0.55, er * 0.55);
    setRgb(cr, {0.05, 0.05, 0.08});
    cairo_fill(cr);
}

// A top hat with a band.
void hat(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb c = p.main({0.88, 0.15, 0.15});
    cairo_new_path(cr);
    // The brim is painted first; the crown then covers its middle and its curved lower edge seems
    // to stand on it.
    ellipse(cr, p.X(0.5), p.Y(0.8), p.w * 0.47, p.h * 0.14);
    p.fill(c);
    cairo_move_to(cr, p.X(0.24), p.Y(0.8));
    cairo_line_to(cr, p.X(0.28), p.Y(0.14));
    cairo_curve_to(cr, p.X(0.4), p.Y(0.08), p.X(0.6), p.Y(0.08), p.X(0.72), p.Y(0.14));
    cairo_line_to(cr, p.X(0.76), p.Y(0.8));
    cairo_curve_to(cr, p.X(0.6), p.Y(0.86), p.X(0.4), p.Y(0.86), p.X(0.24), p.Y(0.8));
    cairo_close_path(cr);
    p.fill(c);
    // The band's corners follow the slanting sides of the crown: at a height of 0.56 the left side
    // is at 0.24 + 0.04 * 0.24 / 0.66, about 0.255. If the crown's corners change, these have to
    // change with them.
    cairo_move_to(cr, p.X(0.255), p.Y(0.56));
    cairo_curve_to(cr, p.X(0.4), p.Y(0.61), p.X(0.6), p.Y(0.61), p.X(0.745), p.Y(0.56));
    cairo_line_to(cr, p.X(0.755), p.Y(0.7));
    cairo_curve_to(cr, p.X(0.6), p.Y(0.75), p.X(0.4), p.Y(0.75), p.X(0.245), p.Y(0.7));
    cairo_close_path(cr);
    p.flat({0.15, 0.12, 0.12});
    ellipse(cr, p.X(0.62), p.Y(0.65), p.S(0.06), p.S(0.06));
    p.flat({1, 0.85, 0.2});
    shine(p, p.X(0.36), p.Y(0.3), p.w * 0.03, p.h * 0.12);
}

void kite(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb c = p.main({0.2, 0.72, 0.35});
    cairo_new_path(cr);
    // The string goes first, starting at 0.62, so that the kite's lower corner at 0.64 covers its
    // upper end.
    cairo_move_to(cr, p.X(0.55), p.Y(0.62));
    cairo_curve_to(cr, p.X(0.4), p.Y(0.78), p.X(0.7), p.Y(0.84), p.X(0.45), p.Y(0.98));
    p.stroke(kInk, p.S(0.02));
    // Bows along the tail.
    for (auto [bx, by] : {std::pair{0.5, 0.74}, {0.56, 0.86}}) {
        cairo_move_to(cr, p.X(bx), p.Y(by));
        cairo_line_to(cr, p.X(bx - 0.07), p.Y(by - 0.04));
        cairo_line_to(cr, p.X(bx - 0.07), p.Y(by + 0.04));
        cairo_close_path(cr);
        cairo_move_to(cr, p.X(bx), p.Y(by));
        cairo_line_to(cr, p.X(bx + 0.07), p.Y(by - 0.04));
        cairo_line_to(cr, p.X(bx + 0.07), p.Y(by + 0.04));
        cairo_close_path(cr);
        p.fill({1, 0.82, 0.2});
    }
    cairo_move_to(cr, p.X(0.55), p.Y(0.02));
    cairo_line_to(cr, p.X(0.92), p.Y(0.3));
    cairo_line_to(cr, p.X(0.55), p.Y(0.64));
    cairo_line_to(cr, p.X(0.18), p.Y(0.3));
    cairo_close_path(cr);
    p.fill(c);
    if (p.marker) return;
    // The upper right quarter is lightened before the two crossing sticks are drawn, so that the
    // sticks stay sharp along its edges.
    cairo_move_to(cr, p.X(0.55), p.Y(0.02));
    cairo_line_to(cr, p.X(0.92), p.Y(0.3));
    cairo_line_to(cr, p.X(0.55), p.Y(0.3));
    cairo_close_path(cr);
    p.flat(mix(c, kWhite, 0.35));
    cairo_move_to(cr, p.X(0.55), p.Y(0.02));
    cairo_line_to(cr, p.X(0.55), p.Y(0.64));
    cairo_move_to(cr, p.X(0.18), p.Y(0.3));
    cairo_line_to(cr, p.X(0.92), p.Y(0.3));
    p.stroke(darker(c), std::max(1.0, p.line * 0.6));
}

void drum(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb c = p.main({0.85, 0.2, 0.2});
    cairo_new_path(cr);
    // The side is a plain rectangle whose upper and lower edges pass through the centres of the
    // two ellipses, so both ends look round. The skin comes last and covers the top edge.
    cairo_rectangle(cr, p.X(0.1), p.Y(0.3), p.w * 0.8, p.h * 0.5);
    p.fill(c);
    ellipse(cr, p.X(0.5), p.Y(0.8), p.w * 0.4, p.h * 0.12);
    p.fill(c);
    ellipse(cr, p.X(0.5), p.Y(0.3), p.w * 0.4, p.h * 0.12);
    p.fill({0.97, 0.93, 0.82});
    if (p.marker) return;
    // The cords start 0.18 apart and each leans right by 0.09 on its way down. They share one
    // path, so one stroke draws them all.
    for (int i = 0; i < 5; ++i) {
        const double a = 0.14 + i * 0.18;
        cairo_move_to(cr, p.X(a), p.Y(0.36));
        cairo_line_to(cr, p.X(a + 0.09), p.Y(0.84));
    }
    p.stroke({1, 0.85, 0.3}, std::max(1.0, p.line * 0.7));
}

// A smiling sun with its rays.
void sun(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb c = p.main({1, 0.82, 0.1});
    const double cx = p.X(0.5), cy = p.Y(0.5), r = p.S(0.3);
    cairo_new_path(cr);
    // The rays are a star behind the disc, which covers its middle. Their colour is mixed from the
    // main one, so a coloured sun gets matching rays.
    starPath(cr, cx, cy, p.S(0.49), r * 1.08, 12, 0);
    p.fill(mix(c, {1, 0.55, 0.1}, 0.4));
    ellipse(cr, cx, cy, r, r);
    p.fill(c);
    eyes(p, cx, cy - r * 0.15, r * 0.7, r * 0.1);
    // The smile runs from 36 to 144 degrees, below the centre as y grows downwards. In a marker it
    // is still stroked, but in the silhouette's own dark colour.
    cairo_arc(cr, cx, cy + r * 0.05, r * 0.45, M_PI * 0.2, M_PI * 0.8);
    p.stroke({0.6, 0.3, 0.05}, std::max(1.0, p.line));
}

// A round tree: a brown trunk under a green crown with a few red fruit.
void tree(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb leaf = p.main({0.25, 0.65, 0.25}), bark{0.5, 0.32, 0.16};
    cairo_new_path(cr);
    cairo_move_to(cr, p.X(0.42), p.Y(0.98));
    cairo_line_to(cr, p.X(0.45), p.Y(0.5));
    cairo_line_to(cr, p.X(0.55), p.Y(0.5));
    cairo_line_to(cr, p.X(0.58), p.Y(0.98));
    cairo_close_path(cr);
    p.fill(bark);
    // Three overlapping ellipses share one path and one fill. The middle one reaches down to about
    // 0.55, so it hides the top of the trunk at 0.5.
    for (auto [fx, fy, fr] : {std::tuple{0.5, 0.3, 0.28}, {0.3, 0.44, 0.2}, {0.7, 0.44, 0.2}})
        ellipse(cr, p.X(fx), p.Y(fy), p.w * fr, p.h * fr * 0.9);
    p.fill(leaf);
    if (p.marker) return;
    for (auto [fx, fy] : {std::pair{0.38, 0.3}, {0.62, 0.22}, {0.7, 0.48}, {0.3, 0.52}}) {
        ellipse(cr, p.X(fx), p.Y(fy), p.S(0.035), p.S(0.035));
        p.flat({0.9, 0.15, 0.15});
    }
}

// A sailing boat on a wave: a red hull, a white sail, a flag on the mast.
void boat(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb hull = p.main({0.85, 0.2, 0.2});
    cairo_new_path(cr);
    // The mast ends at 0.72, below the hull's upper edge at 0.7; the hull is painted later and
    // hides its foot.
    cairo_move_to(cr, p.X(0.5), p.Y(0.06));
    cairo_line_to(cr, p.X(0.5), p.Y(0.72));
    p.stroke({0.4, 0.25, 0.12}, p.S(0.03));
    cairo_move_to(cr, p.X(0.53), p.Y(0.1));
    cairo_line_to(cr, p.X(0.86), p.Y(0.66));
    cairo_line_to(cr, p.X(0.53), p.Y(0.66));
    cairo_close_path(cr);
    p.fill({0.98, 0.98, 0.95});
    cairo_move_to(cr, p.X(0.47), p.Y(0.22));
    cairo_line_to(cr, p.X(0.47), p.Y(0.66));
    cairo_line_to(cr, p.X(0.2), p.Y(0.66));
    cairo_close_path(cr);
    p.fill({1, 0.85, 0.25});
    cairo_move_to(cr, p.X(0.5), p.Y(0.06));
    cairo_line_to(cr, p.X(0.64), p.Y(0.1));
    cairo_line_to(cr, p.X(0.5), p.Y(0.14));
    cairo_close_path(cr);
    p.fill({0.2, 0.5, 0.95});
    cairo_move_to(cr, p.X(0.06), p.Y(0.7));
    cairo_line_to(cr, p.X(0.94), p.Y(0.7));
    cairo_line_to(cr, p.X(0.8), p.Y(0.88));
    cairo_line_to(cr, p.X(0.2), p.Y(0.88));
    cairo_close_path(cr);
    p.fill(hull);
    cairo_move_to(cr, p.X(0.02), p.Y(0.92));
    // Six equal pieces of 0.16 take the wave from 0.02 to 0.98. Each bends up first and then down,
    // and ends at the height where it began, so the next one joins on.
    for (int i = 0; i < 6; ++i)
        cairo_curve_to(cr, p.X(0.02 + i * 0.16 + 0.04), p.Y(0.86), p.X(0.02 + i * 0.16 + 0.12),
                       p.Y(0.98), p.X(0.02 + (i + 1) * 0.16), p.Y(0.92));
    p.stroke({0.2, 0.55, 0.9}, p.S(0.04));
    if (p.marker) return;
    for (double fx : {0.35, 0.5, 0.65}) {
        ellipse(cr, p.X(fx), p.Y(0.78), p.S(0.03), p.S(0.03));
        p.flat(kWhite);
    }
}

// A birthday cake: sponge, pink icing with drips, candles and a cherry.
void cake(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb icing = p.main({1, 0.55, 0.72}), sponge{0.85, 0.6, 0.35};
    cairo_new_path(cr);
    ellipse(cr, p.X(0.5), p.Y(0.9), p.w * 0.46, p.h * 0.07);
    p.fill({0.92, 0.92, 0.96});
    roundedRect(cr, p.X(0.12), p.Y(0.45), p.w * 0.76, p.h * 0.43, p.S(0.04));
    p.fill(sponge);
    cairo_move_to(cr, p.X(0.1), p.Y(0.42));
    cairo_line_to(cr, p.X(0.9), p.Y(0.42));
    cairo_line_to(cr, p.X(0.9), p.Y(0.56));
    // The drips are drawn from right to left, following on from the right edge. Each is 0.8 / 6
    // wide: the first goes from 0.9 to about 0.77 and the last ends at 0.1, from where the path
    // closes up the left side.
    for (int i = 5; i >= 0; --i) {
        const double fx = 0.1 + i * 0.8 / 6;
        cairo_curve_to(cr, p.X(fx + 0.1), p.Y(0.68), p.X(fx + 0.03), p.Y(0.68), p.X(fx), p.Y(0.56));
    }
    cairo_close_path(cr);
    p.fill(icing);
    if (!p.marker) {
        cairo_rectangle(cr, p.X(0.12), p.Y(0.74), p.w * 0.76, p.h * 0.04);
        p.flat(mix(icing, kWhite, 0.4));
    }
    for (double fx : {0.3, 0.5, 0.7}) {
        roundedRect(cr, p.X(fx - 0.03), p.Y(0.2), p.w * 0.06, p.h * 0.22, p.S(0.01));
        // Comparing with == is sound here, since fx is the very value written in the list above
        // and never calculated.
        p.fill(fx == 0.5 ? Rgb{0.3, 0.6, 0.95} : Rgb{1, 0.85, 0.2});
        cairo_move_to(cr, p.X(fx), p.Y(0.06));
        cairo_curve_to(cr, p.X(fx + 0.05), p.Y(0.12), p.X(fx + 0.03), p.Y(0.18), p.X(fx),
                       p.Y(0.18));
        cairo_curve_to(cr, p.X(fx - 0.03), p.Y(0.18), p.X(fx - 0.05), p.Y(0.12), p.X(fx),
                       p.Y(0.06));
        p.fill({1, 0.6, 0.1});
    }
}

// A bus seen from the side: windows, a door, two wheels.
void bus(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb c = p.main({1, 0.78, 0.1});
    cairo_new_path(cr);
    roundedRect(cr, p.X(0.04), p.Y(0.22), p.w * 0.92, p.h * 0.52, p.S(0.07));
    p.fill(c);
    // The windows and the door use fill, which would draw their pale rims across the silhouette,
    // so the whole block is left out of a marker.
    if (!p.marker) {
        for (int i = 0; i < 4; ++i) {
            roundedRect(cr, p.X(0.1 + i * 0.17), p.Y(0.3), p.w * 0.13, p.h * 0.16, p.S(0.02));
            p.fill({0.7, 0.88, 1});
        }
        roundedRect(cr, p.X(0.8), p.Y(0.3), p.w * 0.1, p.h * 0.34, p.S(0.02));
        p.fill({0.7, 0.88, 1});
        cairo_rectangle(cr, p.X(0.04), p.Y(0.54), p.w * 0.92, p.h * 0.05);
        p.flat(darker(c, 0.7));
        ellipse(cr, p.X(0.94), p.Y(0.64), p.S(0.025), p.S(0.025));
        p.flat({1, 0.95, 0.7});
    }
    // The wheels belong to the marker too, as they reach below the body and shape its outline;
    // their hubs are flat and drop out.
    for (double fx : {0.25, 0.72}) {
        ellipse(cr, p.X(fx), p.Y(0.74), p.S(0.1), p.S(0.1));
        p.fill({0.2, 0.2, 0.24});
        ellipse(cr, p.X(fx), p.Y(0.74), p.S(0.04), p.S(0.04));
        p.flat({0.75, 0.75, 0.8});
    }
}

// A bee flying right: a striped body, two wings, a sting and antennae.
void bee(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb c = p.main({1, 0.8, 0.1});
    cairo_new_path(cr);
    // The wings come before the body, so their lower ends disappear behind it.
    for (auto [fx, fy] : {std::pair{0.38, 0.26}, {0.56, 0.24}}) {
        ellipse(cr, p.X(fx), p.Y(fy), p.w * 0.14, p.h * 0.2);
        p.fill({0.85, 0.93, 1});
    }
    cairo_move_to(cr, p.X(0.12), p.Y(0.58));
    cairo_line_to(cr, p.X(0.03), p.Y(0.6));
    cairo_line_to(cr, p.X(0.13), p.Y(0.66));
    cairo_close_path(cr);
    p.fill(kInk);
    ellipse(cr, p.X(0.45), p.Y(0.6), p.w * 0.34, p.h * 0.24);
    p.fill(c);
    if (!p.marker) {
        cairo_save(cr);
        ellipse(cr, p.X(0.45), p.Y(0.6), p.w * 0.34, p.h * 0.24);
        cairo_clip(cr);
        // The stripes are taller than the body, from 0.3 to 0.9 against 0.36 to 0.84, and the clip
        // trims them to its curve.
        for (double fx : {0.26, 0.42, 0.58})
            cairo_rectangle(cr, p.X(fx), p.Y(0.3), p.w * 0.07, p.h * 0.6);
        setRgb(cr, {0.15, 0.12, 0.1});
        cairo_fill(cr);
        cairo_restore(cr);
    }
    ellipse(cr, p.X(0.8), p.Y(0.54), p.S(0.15), p.S(0.15));
    p.fill({0.2, 0.17, 0.15});
    // Both feelers start at the same point and spread apart: dy puts their tips at 0.91 and 0.97
    // of the width.
    for (double dy : {-1.0, 1.0}) {
        cairo_move_to(cr, p.X(0.84), p.Y(0.42));
        cairo_curve_to(cr, p.X(0.86), p.Y(0.3), p.X(0.9 + 0.04 * dy), p.Y(0.24),
                       p.X(0.94 + 0.03 * dy), p.Y(0.26));
    }
    p.stroke(kInk, std::max(1.0, p.line));
    if (p.marker) return;
    ellipse(cr, p.X(0.85), p.Y(0.51), p.S(0.035), p.S(0.035));
    setRgb(cr, kWhite);
    cairo_fill(cr);
}

// An ice cream cone with two scoops and a cherry.
void icecream(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb cone{0.9, 0.68, 0.38}, scoop = p.main({1, 0.6, 0.75});
    cairo_new_path(cr);
    cairo_move_to(cr, p.X(0.28), p.Y(0.5));
    cairo_line_to(cr, p.X(0.72), p.Y(0.5));
    cairo_line_to(cr, p.X(0.5), p.Y(0.98));
    cairo_close_path(cr);
    p.fill(cone);
    if (!p.marker) {
        // The cone's path is repeated as a clip, because the waffle lines run past its slanting
        // sides. The restore has to come before the scoops, or they would be cut to the cone as
        // well.
        cairo_save(cr);
        cairo_move_to(cr, p.X(0.28), p.Y(0.5));
        cairo_line_to(cr, p.X(0.72), p.Y(0.5));
        cairo_line_to(cr, p.X(0.5), p.Y(0.98));
        cairo_close_path(cr);
        cairo_clip(cr);
        // Each round adds one line leaning right and one leaning left, crossing halfway down;
        // seven rounds spaced 0.1 apart cover the whole cone.
        for (int i = -3; i <= 3; ++i) {
            cairo_move_to(cr, p.X(0.5 + i * 0.1 - 0.3), p.Y(0.5));
            cairo_line_to(cr, p.X(0.5 + i * 0.1 + 0.3), p.Y(1.0));
            cairo_move_to(cr, p.X(0.5 + i * 0.1 + 0.3), p.Y(0.5));
            cairo_line_to(cr, p.X(0.5 + i * 0.1 - 0.3), p.Y(1.0));
        }
        p.stroke(darker(cone, 0.75), std::max(1.0, p.line * 0.6));
        cairo_restore(cr);
    }
    // The lower scoop hides the cone's upper edge and keeps its cream colour; only the upper scoop
    // takes the colour asked for.
    ellipse(cr, p.X(0.5), p.Y(0.46), p.w * 0.26, p.h * 0.15);
    p.fill({0.98, 0.95, 0.85});
    ellipse(cr, p.X(0.5), p.Y(0.3), p.w * 0.22, p.h * 0.15);
    p.fill(scoop);
    ellipse(cr, p.X(0.55), p.Y(0.12), p.S(0.06), p.S(0.06));
    p.fill({0.85, 0.1, 0.15});
}

// A house: walls, a red roof with its chimney, a door and two windows.
void house(const Pen& p) {
    cairo_t* cr = p.cr;
    // A coloured house has coloured walls; the roof stays red.
    const Rgb wall = p.main({1, 0.9, 0.6}), roof{0.85, 0.25, 0.2};
    cairo_new_path(cr);
    // The chimney comes before the roof, which covers its foot.
    cairo_rectangle(cr, p.X(0.68), p.Y(0.1), p.w * 0.1, p.h * 0.25);
    p.fill({0.6, 0.35, 0.25});
    cairo_rectangle(cr, p.X(0.14), p.Y(0.45), p.w * 0.72, p.h * 0.52);
    p.fill(wall);
    cairo_move_to(cr, p.X(0.04), p.Y(0.48));
    cairo_line_to(cr, p.X(0.5), p.Y(0.06));
    cairo_line_to(cr, p.X(0.96), p.Y(0.48));
    cairo_close_path(cr);
    p.fill(roof);
    // The door ends at 0.66 + 0.31 = 0.97, just where the wall does. It and the windows are
    // painted with fill and without a marker check, so a marker shows them by their pale rims.
    roundedRect(cr, p.X(0.42), p.Y(0.66), p.w * 0.16, p.h * 0.31, p.S(0.03));
    p.fill({0.55, 0.32, 0.18});
    for (double fx : {0.2, 0.66}) {
        cairo_rectangle(cr, p.X(fx), p.Y(0.58), p.w * 0.14, p.h * 0.14);
        p.fill({0.65, 0.85, 1});
    }
}

// A flower: petals round a yellow heart, on a stem with a leaf.
void flower(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb petal = p.main({0.95, 0.35, 0.6});
    cairo_new_path(cr);
    cairo_move_to(cr, p.X(0.5), p.Y(0.98));
    cairo_line_to(cr, p.X(0.5), p.Y(0.4));
    p.stroke({0.25, 0.6, 0.2}, p.S(0.05));
    ellipse(cr, p.X(0.64), p.Y(0.74), p.w * 0.12, p.h * 0.05);
    p.fill({0.3, 0.7, 0.25});
    // Six petals 60 degrees apart. Their centres are 0.2 from the heart and so also 0.2 from each
    // other, less than twice their radius of 0.13, so neighbours overlap. Using S for the ring
    // keeps it round in any box.
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        ellipse(cr, p.X(0.5) + std::cos(a) * p.S(0.2), p.Y(0.32) + std::sin(a) * p.S(0.2),
                p.S(0.13), p.S(0.13));
    }
    p.fill(petal);
    // The heart reaches down to 0.44 and so covers the upper end of the stem at 0.4.
    ellipse(cr, p.X(0.5), p.Y(0.32), p.S(0.12), p.S(0.12));
    p.fill({1, 0.85, 0.2});
}

// A car seen from the side, driving right.
void car(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb c = p.main({0.2, 0.5, 0.95});
    cairo_new_path(cr);
    cairo_move_to(cr, p.X(0.24), p.Y(0.46));
    cairo_line_to(cr, p.X(0.34), p.Y(0.24));
    cairo_line_to(cr, p.X(0.66), p.Y(0.24));
    cairo_line_to(cr, p.X(0.8), p.Y(0.46));
    cairo_close_path(cr);
    p.fill(c);
    roundedRect(cr, p.X(0.04), p.Y(0.44), p.w * 0.92, p.h * 0.3, p.S(0.08));
    p.fill(c);
    if (!p.marker) {
        // The two panes have upright sides where they face each other and slanting ones outside.
        // The tests pick out the outer corners: the left pane's lower one moves from 0.36 to 0.31,
        // the right pane's from 0.66 to 0.73.
        for (auto [a, b] : {std::pair{0.36, 0.49}, {0.53, 0.66}}) {
            cairo_move_to(cr, p.X(a), p.Y(0.3));
            cairo_line_to(cr, p.X(b), p.Y(0.3));
            cairo_line_to(cr, p.X(b + (b > 0.6 ? 0.07 : 0)), p.Y(0.44));
            cairo_line_to(cr, p.X(a - (a < 0.4 ? 0.05 : 0)), p.Y(0.44));
            cairo_close_path(cr);
            p.flat({0.7, 0.88, 1});
        }
        ellipse(cr, p.X(0.92), p.Y(0.52), p.S(0.03), p.S(0.03));
        p.flat({1, 0.95, 0.6});
    }
    for (double fx : {0.26, 0.74}) {
        ellipse(cr, p.X(fx), p.Y(0.74), p.S(0.12), p.S(0.12));
        p.fill({0.2, 0.2, 0.24});
        ellipse(cr, p.X(fx), p.Y(0.74), p.S(0.05), p.S(0.05));
        p.flat({0.75, 0.75, 0.8});
    }
}

// A snail: a spiral shell on a soft body, crawling right.
void snail(const Pen& p) {
    cairo_t* cr = p.cr;
    const Rgb shell = p.main({0.95, 0.55, 0.15}), body{0.75, 0.85, 0.45};
    cairo_new_path(cr);
    cairo_move_to(cr, p.X(0.06), p.Y(0.88));
    cairo_line_to(cr, p.X(0.78), p.Y(0.88));
    cairo_curve_to(cr, p.X(0.92), p.Y(0.88), p.X(0.96), p.Y(0.6), p.X(0.86), p.Y(0.52));
    cairo_curve_to(cr, p.X(0.8), p.Y(0.6), p.X(0.78), p.Y(0.72), p.X(0.7), p.Y(0.74));
    cairo_line_to(cr, p.X(0.1), p.Y(0.76));
    cairo_close_path(cr);
    p.fill(body);
    // The first feeler stands straight up, the second starts slightly to its right and leans away,
    // from about 0.88 to 0.92.
    for (double dx : {0.0, 0.06}) {
        cairo_move_to(cr, p.X(0.86 + dx * 0.3), p.Y(0.54));
        cairo_line_to(cr, p.X(0.86 + dx), p.Y(0.36));
    }
    p.stroke(darker(body, 0.5), std::max(1.0, p.line));
    ellipse(cr, p.X(0.42), p.Y(0.5), p.S(0.32), p.S(0.32));
    p.fill(shell);
    if (p.marker) return;
    cairo_move_to(cr, p.X(0.42), p.Y(0.5));
    // The spiral is made of short straight lines, the radius growing evenly with the angle. Forty
    // steps of 0.4 radians are 16 radians, about two and a half turns, and the end at 0.28 stays
    // inside the shell's 0.32.
    for (int i = 1; i <= 40; ++i) {
        const double a = i * 0.4, r = p.S(0.28) * i / 40.0;
        cairo_line_to(cr, p.X(0.42) + std::cos(a) * r, p.Y(0.5) + std::sin(a) * r);
    }
    p.stroke(darker(shell, 0.6), std::max(1.0, p.line));
}

using Draw = void (*)(const Pen&);
// The one list of names that can be drawn. The table is built on the first call, so code that runs
// while the program starts may use it too, without depending on the order of static objects.
const std::map<std::string, Draw>& things() {
    static const std::map<std::string, Draw> table = {
        {"apple", apple}, {"ball", ball},         {"basketball", basketball},
        {"bee", bee},     {"boat", boat},         {"bus", bus},
        {"cake", cake},   {"car", car},           {"cat", cat},
        {"drum", drum},   {"duck", duck},         {"egg", egg},
        {"fish", fish},   {"flower", flower},     {"hat", hat},
        {"house", house}, {"icecream", icecream}, {"kite", kite},
        {"snail", snail}, {"sun", sun},           {"tree", tree},
    };
    return table;
}

// The picture's box for a thing of about that ratio: a fish or a bus is wide,
// a kite or an ice cream tall; the others fill a square.
double ratioOf(const std::string& name) {
    // The ratio is width divided by height, so 1.5 is wide and 0.75 tall. A new thing gets a
    // square unless it is named here.
    if (name == "fish" || name == "bus" || name == "car") return 1.5;
    if (name == "duck" || name == "bee" || name == "snail") return 1.2;
    if (name == "kite" || name == "icecream" || name == "egg" || name == "tree") return 0.75;
    return 1;
}

}  // namespace

bool isThing(const std::string& name) { return things().count(name) > 0; }

// The names come out in alphabetical order, as the map keeps its keys sorted.
std::vector<std::string> thingNames() {
    std::vector<std::string> out;
    for (const auto& [name, draw] : things()) out.push_back(name);
    return out;
}

// Draws one thing into the box and leaves the context's settings as they were, with an empty path.
// An unknown name draws nothing and reports nothing, so callers who need to know ask isThing
// first. Without fit the thing is stretched to the box.
void drawThing(cairo_t* cr, const std::string& name, double x, double y, double w, double h,
               std::optional<Rgb> colour, bool marker, bool fit) {
    auto it = things().find(name);
    if (it == things().end()) return;
    if (fit) {
        // Keep the thing's own proportions inside the box, centred.
        const double r = ratioOf(name);
        // Only one side shrinks. With a ratio of 1.5, a box of 200 by 100 becomes 150 by 100 and
        // moves right by 25; a box of 100 by 100 becomes about 100 by 67 and moves down by about
        // 17.
        double bw = w, bh = h;
        if (bw / bh > r)
            bw = bh * r;
        else
            bh = bw / r;
        x += (w - bw) / 2;
        y += (h - bh) / 2;
        w = bw, h = bh;
    }
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The outline width comes from the fitted size, not from the box given, and never falls below
    // 1.5.
    it->second(Pen{cr, x, y, w, h, std::max(1.5, lineFor(w, h)), marker, colour});
    cairo_restore(cr);
    // The path is not part of what cairo_save keeps, so it has to be cleared separately.
    cairo_new_path(cr);
}

// Paints the scene from back to front: sky, sun, clouds, hills, ground, then the busy extras. The
// random numbers are taken in that order, so an added or removed call to next() changes everything
// painted after it. The extras come last, so a seed gives the same sky and hills with or without
// them.
void drawLandscape(cairo_t* cr, double x, double y, double w, double h, unsigned seed, bool busy) {
    // The multiplication moves neighbouring seeds far apart: 0 starts at 17 and 1 at 2654435778.
    // Unsigned arithmetic wraps round, so large seeds are fine.
    Lcg rng{seed * 2654435761u + 17};
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    // The hills and the ground are drawn larger than the box and rely on this clip.
    cairo_clip(cr);
    const Rgb top = hsv(195 + 25 * rng.next(), 0.5, 0.95);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
    // Below this stop the sky keeps its pale colour; the ground covers everything from 0.7 down.
    cairo_pattern_add_color_stop_rgb(sky, 0.75, 0.9, 0.96, 1);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this only gives up ours.
    cairo_pattern_destroy(sky);
    const double line = std::max(1.5, lineFor(w, h)), u = std::min(w, h);
    // The sun in a top corner, a few clouds.
    const bool sunLeft = rng.next() < 0.5;
    ellipse(cr, x + w * (sunLeft ? 0.1 : 0.9), y + h * 0.13, u * 0.08, u * 0.08);
    fillOutlined(cr, {1, 0.85, 0.2}, {0.95, 0.6, 0.1}, line);
    for (int i = 0; i < 3; ++i) {
        const double cx = x + w * (0.25 + 0.25 * i + 0.1 * (rng.next() - 0.5));
        const double cy = y + h * (0.1 + 0.12 * rng.next()), s = u * (0.05 + 0.02 * rng.next());
        cairo_new_path(cr);
        // A cloud is three circles in one path, the middle one larger and higher; all offsets are
        // multiples of s, so the cloud keeps its shape at every size.
        for (auto [dx, dy, r] : {std::tuple{-1.2, 0.2, 0.8}, {0.0, -0.2, 1.1}, {1.2, 0.2, 0.8}})
            ellipse(cr, cx + dx * s, cy + dy * s, r * s, r * s);
        fillOutlined(cr, kWhite, {0.75, 0.82, 0.92}, line * 0.6);
    }
    // Far and near hills.
    const double horizon = y + h * 0.62;
    for (int i = 0; i < 3; ++i) {
        const double cx = x + w * (0.15 + 0.35 * i + 0.1 * rng.next());
        ellipse(cr, cx, horizon + h * 0.12, w * (0.32 + 0.08 * rng.next()), h * 0.22);
        fillOutlined(cr, hsv(100 + 25 * i, 0.4, 0.8), {0.3, 0.5, 0.3}, line * 0.6);
    }
    // The grass starts at 0.62 + 0.08 = 0.7 of the height and is a full h high, so it surely
    // reaches the bottom edge.
    cairo_rectangle(cr, x, horizon + h * 0.08, w, h);
    setRgb(cr, {0.45, 0.78, 0.35});
    cairo_fill(cr);
    if (busy) {
        // Trees on the hills and flowers in the grass.
        for (int i = 0; i < 3; ++i) {
            const double tx = x + w * (0.08 + 0.3 * i + 0.12 * rng.next()), th = h * 0.2;
            // The box has the tree's own ratio of 0.75 and is nearly centred on tx. Its foot is at
            // 0.62 + 0.4 * 0.2 = 0.7 of the height, where the grass begins.
            drawThing(cr, "tree", tx - th * 0.37, horizon - th * 0.6, th * 0.75, th);
        }
        for (int i = 0; i < 6; ++i) {
            const double fx = x + w * (0.05 + 0.16 * i + 0.05 * rng.next()), fh = h * 0.07;
            drawThing(cr, "flower", fx, y + h * (0.86 + 0.08 * rng.next()) - fh, fh, fh,
                      hsv(360 * rng.next(), 0.6, 0.95));
        }
    }
    cairo_restore(cr);
    cairo_new_path(cr);
}

}  // namespace assetgen

namespace {

// Checks what follows the colon in a thing's name. An empty answer means that it is accepted, any
// other text is the message to show.
std::string thingVariant(const std::string& v) {
    if (v.empty() || v == "marker" || v == "scene" || v == "hue" ||
        assetgen::namedColour(v).has_value())
        return "";
    return "a thing is drawn alone, \":marker\", \":scene\" or in a colour (\":blue\")";
}

// A saturated violet whose hue turns give the fishing game's five colours:
// the filter turns it back by its angle, so 260 gives red, 60 blue, 150
// green, 200 yellow and 0 the violet itself.
const assetgen::Rgb kTurnedViolet{0.45, 0.14, 0.92};

// Draws a thing as its registered picture asks, either in a scene or alone.
void drawRegisteredThing(const assetgen::Canvas& c, const std::string& name) {
    using namespace assetgen;
    const std::string& v = c.look.variant;
    // The colour is looked for in the variant first and then in the picture's name, so the variant
    // wins; "hue" overrides both. With none of these it stays empty and the thing keeps its own
    // colour.
    std::optional<Rgb> colour = namedColour(v);
    if (!colour) colour = namedColour(c.look.name);
    if (v == "hue") colour = kTurnedViolet;
    if (v == "scene") {
        drawLandscape(c.cr, c.x, c.y, c.w, c.h, c.look.seed, false);
        // The thing large in the middle, standing in the grass.
        const double side = std::min(c.w, c.h) * 0.5;
        // The box is centred and its foot is at 0.78 of the height, below the grass line at 0.7.
        // In a picture of 400 by 300, side is 150 and the box is 195 by 150 with its corner at
        // 102.5 and 84.
        drawThing(c.cr, name, c.x + (c.w - side * 1.3) / 2, c.y + c.h * 0.78 - side, side * 1.3,
                  side, colour);
        return;
    }
    // A margin of 2% of the shorter side, but at least 1, leaves room for outlines that go over
    // the box's edge.
    const double m = std::max(1.0, std::min(c.w, c.h) * 0.02);
    // The last argument turns fitting off: a thing alone fills its picture, so the picture's own
    // shape sets its proportions.
    drawThing(c.cr, name, c.x + m, c.y + m, c.w - 2 * m, c.h - 2 * m, colour, v == "marker", false);
}

}  // namespace

// Registers one thing under its own name. The same word becomes both the picture's name and the
// key that drawThing looks up, so it has to be spelled as in the table of things().
#define ASSETGEN_THING(name)                                                                  \
    ASSETGEN_SHAPE(#name,                                                                     \
                   {.draw = [](const assetgen::Canvas& c) { drawRegisteredThing(c, #name); }, \
                    .check = thingVariant})

// This list and the table in things() have to be kept in step: a name registered here but missing
// there gives a picture with nothing drawn in it.
ASSETGEN_THING(apple);
ASSETGEN_THING(ball);
ASSETGEN_THING(basketball);
ASSETGEN_THING(bee);
ASSETGEN_THING(boat);
ASSETGEN_THING(bus);
ASSETGEN_THING(cake);
ASSETGEN_THING(car);
ASSETGEN_THING(cat);
ASSETGEN_THING(drum);
ASSETGEN_THING(duck);
ASSETGEN_THING(egg);
ASSETGEN_THING(fish);
ASSETGEN_THING(flower);
ASSETGEN_THING(hat);
ASSETGEN_THING(house);
ASSETGEN_THING(icecream);
ASSETGEN_THING(kite);
ASSETGEN_THING(snail);
ASSETGEN_THING(sun);
ASSETGEN_THING(tree);
// A busy landscape, opaque: sky, sun, clouds, hills, trees and flowers;
// "landscape:house+cat+kite" sets those things in it, large, side by side.
std::vector<std::string> thingsOf(const std::string& variant) {
    std::vector<std::string> out;
    for (size_t at = 0; at < variant.size();) {
        // When no plus is left, find gives the largest size_t and the minimum turns it into the
        // text's end, so the last name is cut off correctly.
        const size_t plus = std::min(variant.find('+', at), variant.size());
        out.push_back(variant.substr(at, plus - at));
        // Steps over the plus; after the last name it goes past the end and stops the loop.
        // "house+cat" gives two names, "cat+" just one, and an empty text none. Two plus signs in
        // a row give an empty name, which the check below refuses.
        at = plus + 1;
    }
    return out;
}

ASSETGEN_SHAPE("landscape",
               {.draw =
                    [](const assetgen::Canvas& c) {
                        assetgen::drawLandscape(c.cr, c.x, c.y, c.w, c.h, c.look.seed, true);
                        const auto things = thingsOf(c.look.variant);
                        // With no things this is 0, but the loop that divides by it does not run
                        // then.
                        const double n = double(things.size());
                        for (size_t i = 0; i < things.size(); ++i) {
                            // Each in its share of the width, standing on the grass; the
                            // middle one nearer, so larger.
                            const double share = c.w / n, side = std::min(share * 0.7, c.h * 0.36);
                            // For three things the middle is the second, for two it is the right
                            // one, and a single thing is always enlarged.
                            const double big = i == things.size() / 2 ? 1.15 : 1;
                            // The size is taken off from the centre of the share and from the
                            // ground line at 0.9, so the larger thing grows upwards and to both
                            // sides. In a picture of 600 by 400 with three things, side is 140 and
                            // the middle one 161.
                            const double x = c.x + share * (i + 0.5) - side * big / 2;
                            const double y = c.y + c.h * 0.9 - side * big;
                            assetgen::drawThing(c.cr, things[i], x, y, side * big, side * big);
                        }
                    },
                .check = [](const std::string& v) -> std::string {
                    // Stops at the first unknown name and puts it in the message. This is the
                    // place to catch it, since drawThing would just leave a gap. A plain
                    // "landscape" has no names and passes.
                    for (const auto& t : thingsOf(v))
                        if (!assetgen::isThing(t))
                            return "a landscape's things are things of shapes/things.cpp, not \"" +
                                   t + "\"";
                    return "";
                }});
