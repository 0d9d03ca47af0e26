// The word games' animals: "animal:<kind>" draws the animal's head (a
// butterfly whole) in flat colours, so that a picture can be matched with
// its word without naming it.
#include <cairo.h>

#include <cmath>
#include <set>
#include <string>

#include "../paint.h"

namespace assetgen {
namespace {

// The check below accepts exactly these names, and drawAnimal compares against the same words, so
// both have to change together. A name added only here would get the brown fur and a plain face
// without ears.
const std::set<std::string> kKinds = {
    "rabbit", "bunny", "butterfly", "hippopotamus", "frog", "owl", "tiger",
    "bear",   "teddy", "giraffe",   "mouse",        "pig",  "cow", "ox"};

void blob(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb fill, Rgb line, double w) {
    cairo_new_path(cr);
    ellipse(cr, cx, cy, rx, ry);
    fillOutlined(cr, fill, line, w);
}

void dot(cairo_t* cr, double cx, double cy, double r, Rgb c) {
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r);
    setRgb(cr, c);
    cairo_fill(cr);
}

// Two eyes with a shine, d apart, of radius r.
void eyes(cairo_t* cr, double cx, double cy, double d, double r) {
    // d is measured between the centres. The shine moves up and to the right in both eyes, since
    // its offset is not multiplied by s.
    for (double s : {-1.0, 1.0}) {
        dot(cr, cx + s * d / 2, cy, r, kInk);
        dot(cr, cx + s * d / 2 + r * 0.35, cy - r * 0.35, r * 0.35, kWhite);
    }
}

void whiskers(cairo_t* cr, double cx, double cy, double len, double w) {
    cairo_new_path(cr);
    cairo_set_line_width(cr, w);
    setRgb(cr, kInk);
    // Each side's three lines leave one point at 0.25 len and fan out to 0.24 len above, level
    // with and below it.
    for (double s : {-1.0, 1.0})
        for (double dy : {-0.12, 0.0, 0.12}) {
            cairo_move_to(cr, cx + s * len * 0.25, cy);
            cairo_line_to(cr, cx + s * len, cy + dy * len * 2);
        }
    cairo_stroke(cr);
}

void smile(cairo_t* cr, double cx, double cy, double r, double w) {
    cairo_new_path(cr);
    cairo_set_line_width(cr, w);
    setRgb(cr, kInk);
    // With y pointing down, 36 to 144 degrees is the lower part of the circle. Raising the centre
    // by 0.6 r puts the corners of the mouth about level with cy and its lowest point 0.4 r below.
    cairo_arc(cr, cx, cy - r * 0.6, r, M_PI * 0.2, M_PI * 0.8);
    cairo_stroke(cr);
}

void drawButterfly(cairo_t* cr, double cx, double cy, double s, double line) {
    const Rgb wing{0.95, 0.55, 0.1}, wing2{0.6, 0.25, 0.85};
    // Wings come before the body, which then covers the place where they meet. s is not the width:
    // the upper wings reach 0.42 + 0.4 = 0.82 s to either side.
    for (double side : {-1.0, 1.0}) {
        blob(cr, cx + side * s * 0.42, cy - s * 0.2, s * 0.4, s * 0.32, wing, darker(wing), line);
        blob(cr, cx + side * s * 0.32, cy + s * 0.32, s * 0.28, s * 0.24, wing2, darker(wing2),
             line);
        dot(cr, cx + side * s * 0.45, cy - s * 0.22, s * 0.1, kWhite);
    }
    blob(cr, cx, cy + s * 0.05, s * 0.08, s * 0.5, {0.25, 0.15, 0.1}, kInk, line);
    cairo_new_path(cr);
    cairo_set_line_width(cr, line);
    setRgb(cr, kInk);
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, cx, cy - s * 0.42);
        cairo_curve_to(cr, cx + side * s * 0.05, cy - s * 0.6, cx + side * s * 0.2, cy - s * 0.7,
                       cx + side * s * 0.25, cy - s * 0.72);
    }
    cairo_stroke(cr);
}

// Paints from back to front: ears and horns, the head over their roots, markings, then the face.
// The order matters, as the head has to hide the lower ends of what stands behind it. The owl, the
// frog and the animals with a broad muzzle return early, before the common nose and smile.
void drawAnimal(const Canvas& c) {
    cairo_t* cr = c.cr;
    const std::string& k = c.look.variant;
    // The head and its parts scale with r: on 100 by 100, s is 90 and r is 30.6, with the head's
    // centre 5.4 below the middle. line is kept at 1.5 or more.
    const double s = std::min(c.w, c.h) * 0.9, line = std::max(1.5, lineFor(c.w, c.h));
    const double cx = c.x + c.w / 2, cy = c.y + c.h / 2 + s * 0.06, r = s * 0.34;
    if (k == "butterfly") return drawButterfly(cr, cx, cy - s * 0.02, s * 0.58, line);

    Rgb fur{0.6, 0.4, 0.25};
    if (k == "rabbit") fur = {0.92, 0.9, 0.88};
    if (k == "bunny") fur = {0.75, 0.72, 0.7};
    if (k == "hippopotamus") fur = {0.6, 0.55, 0.75};
    if (k == "frog") fur = {0.35, 0.75, 0.3};
    if (k == "owl") fur = {0.55, 0.38, 0.22};
    if (k == "tiger") fur = {0.97, 0.55, 0.12};
    if (k == "teddy") fur = {0.85, 0.65, 0.4};
    if (k == "giraffe") fur = {0.98, 0.8, 0.3};
    if (k == "mouse") fur = {0.65, 0.65, 0.7};
    if (k == "pig") fur = {0.98, 0.7, 0.75};
    if (k == "cow") fur = {0.97, 0.97, 0.95};
    if (k == "ox") fur = {0.62, 0.38, 0.2};
    const Rgb edge = darker(fur, 0.5), pink{0.95, 0.55, 0.65};

    // Ears and horns behind the head.
    if (k == "rabbit" || k == "bunny")
        for (double sd : {-1.0, 1.0}) {
            blob(cr, cx + sd * r * 0.45, cy - r * 1.35, r * 0.22, r * 0.7, fur, edge, line);
            blob(cr, cx + sd * r * 0.45, cy - r * 1.3, r * 0.1, r * 0.5, pink, pink, 0);
        }
    if (k == "bear" || k == "teddy" || k == "mouse" || k == "hippopotamus") {
        // Mouse 0.55 r, hippopotamus 0.2 r, and 0.32 r for bear and teddy. The circles sit about
        // 1.1 r from the centre, so the head covers their inner side.
        const double er = k == "mouse" ? r * 0.55 : k == "hippopotamus" ? r * 0.2 : r * 0.32;
        for (double sd : {-1.0, 1.0}) {
            blob(cr, cx + sd * r * 0.78, cy - r * 0.78, er, er, fur, edge, line);
            blob(cr, cx + sd * r * 0.78, cy - r * 0.78, er * 0.55, er * 0.55,
                 k == "mouse" ? pink : mix(fur, kWhite, 0.4), edge, 0);
        }
    }
    if (k == "tiger" || k == "pig" || k == "owl")
        for (double sd : {-1.0, 1.0}) {
            cairo_new_path(cr);
            cairo_move_to(cr, cx + sd * r * 0.35, cy - r * 0.85);
            cairo_line_to(cr, cx + sd * r * 0.95, cy - r * 1.25);
            cairo_line_to(cr, cx + sd * r * 0.9, cy - r * 0.45);
            cairo_close_path(cr);
            fillOutlined(cr, k == "pig" ? mix(fur, pink, 0.5) : fur, edge, line);
        }
    if (k == "cow" || k == "ox")
        for (double sd : {-1.0, 1.0}) {
            cairo_new_path(cr);
            cairo_move_to(cr, cx + sd * r * 0.35, cy - r * 0.8);
            cairo_curve_to(cr, cx + sd * r * 0.6, cy - r * 1.4, cx + sd * r * 1.0, cy - r * 1.3,
                           cx + sd * r * 0.95, cy - r * 1.1);
            cairo_line_to(cr, cx + sd * r * 0.6, cy - r * 0.7);
            cairo_close_path(cr);
            fillOutlined(cr, {0.95, 0.9, 0.75}, {0.5, 0.45, 0.35}, line);
            blob(cr, cx + sd * r * 1.1, cy - r * 0.35, r * 0.35, r * 0.16, fur, edge, line);
        }
    if (k == "giraffe")
        for (double sd : {-1.0, 1.0}) {
            cairo_new_path(cr);
            cairo_set_line_width(cr, r * 0.14);
            setRgb(cr, darker(fur, 0.7));
            cairo_move_to(cr, cx + sd * r * 0.35, cy - r * 0.7);
            cairo_line_to(cr, cx + sd * r * 0.45, cy - r * 1.35);
            cairo_stroke(cr);
            blob(cr, cx + sd * r * 0.45, cy - r * 1.4, r * 0.14, r * 0.14, {0.5, 0.3, 0.15}, edge,
                 line);
            blob(cr, cx + sd * r * 1.0, cy - r * 0.45, r * 0.32, r * 0.14, fur, edge, line);
        }
    if (k == "frog")
        for (double sd : {-1.0, 1.0})
            blob(cr, cx + sd * r * 0.5, cy - r * 0.75, r * 0.34, r * 0.34, fur, edge, line);

    // The head.
    const double rx = k == "hippopotamus" || k == "frog" ? r * 1.15 : r;
    blob(cr, cx, cy, rx, r * (k == "giraffe" ? 1.05 : 0.95), fur, edge, line);

    // Markings.
    if (k == "tiger" || k == "cow" || k == "giraffe") {
        // Marks may start outside the head, as the tiger's side stripes do at x = r; the clip cuts
        // them off at its edge. Without the restore further down, the clip would also apply to
        // everything drawn after the markings.
        cairo_save(cr);
        cairo_new_path(cr);
        ellipse(cr, cx, cy, rx, r * 0.95);
        cairo_clip(cr);
        const Rgb mark = k == "tiger" ? kInk
                         : k == "cow" ? Rgb{0.15, 0.12, 0.12}
                                      : Rgb{0.65, 0.4, 0.15};
        if (k == "tiger") {
            cairo_set_line_width(cr, r * 0.1);
            setRgb(cr, mark);
            for (double sd : {-1.0, 1.0})
                for (double y : {-0.3, 0.0, 0.3}) {
                    cairo_move_to(cr, cx + sd * r, cy + y * r);
                    cairo_line_to(cr, cx + sd * r * 0.6, cy + y * r + r * 0.08);
                }
            for (double x : {-0.15, 0.0, 0.15}) {
                cairo_move_to(cr, cx + x * r, cy - r);
                cairo_line_to(cr, cx + x * r, cy - r * 0.65);
            }
            cairo_stroke(cr);
        } else {
            // A fixed seed gives the same spots on each run. Changing the number or order of the
            // next() calls moves them.
            Lcg rnd{k == "cow" ? 7u : 11u};
            const int n = k == "cow" ? 3 : 8;
            for (int i = 0; i < n; ++i) {
                // For next() from 0 to 1, d lies between 0.45 and 0.9, which keeps the spots'
                // centres off the middle of their ring; below, that ring is flattened to 0.6 and
                // raised by 0.2 r.
                const double a = rnd.next() * 2 * M_PI, d = 0.45 + 0.45 * rnd.next();
                const double sz = (k == "cow" ? 0.3 : 0.14) * r;
                dot(cr, cx + std::cos(a) * d * r, cy - r * 0.2 + std::sin(a) * d * r * 0.6, sz,
                    mark);
            }
        }
        cairo_restore(cr);
    }
    if (k == "teddy") {
        // A bow under the chin.
        const Rgb bow{0.9, 0.2, 0.3};
        // The two loops meet at 0.95 r below the centre, the lower edge of the teddy's head, and
        // being drawn later they lie over it.
        for (double sd : {-1.0, 1.0}) {
            cairo_new_path(cr);
            cairo_move_to(cr, cx, cy + r * 0.95);
            cairo_line_to(cr, cx + sd * r * 0.45, cy + r * 0.75);
            cairo_line_to(cr, cx + sd * r * 0.45, cy + r * 1.15);
            cairo_close_path(cr);
            fillOutlined(cr, bow, darker(bow), line);
        }
    }

    // The face.
    if (k == "owl") {
        // The owl gets ringed eyes and a beak and leaves; the shared eyes, nose and mouth below
        // would land on top of these.
        for (double sd : {-1.0, 1.0}) {
            blob(cr, cx + sd * r * 0.42, cy - r * 0.15, r * 0.36, r * 0.36, kWhite, edge, line);
            dot(cr, cx + sd * r * 0.42, cy - r * 0.15, r * 0.17, kInk);
        }
        cairo_new_path(cr);
        cairo_move_to(cr, cx - r * 0.12, cy + r * 0.15);
        cairo_line_to(cr, cx + r * 0.12, cy + r * 0.15);
        cairo_line_to(cr, cx, cy + r * 0.45);
        cairo_close_path(cr);
        fillOutlined(cr, {1, 0.75, 0.1}, {0.6, 0.4, 0}, line);
        return;
    }
    if (k == "frog") {
        for (double sd : {-1.0, 1.0}) {
            blob(cr, cx + sd * r * 0.5, cy - r * 0.78, r * 0.2, r * 0.2, kWhite, edge, 0);
            dot(cr, cx + sd * r * 0.5, cy - r * 0.78, r * 0.1, kInk);
        }
        smile(cr, cx, cy + r * 0.1, r * 0.7, line * 1.5);
        return;
    }
    eyes(cr, cx, cy - r * 0.2, r * 0.75, r * 0.1);
    if (k == "pig" || k == "cow" || k == "ox" || k == "hippopotamus") {
        // The last branch is the hippopotamus, the only other kind let in by the condition above.
        const Rgb muzzle = k == "pig"   ? mix(fur, pink, 0.6)
                           : k == "cow" ? Rgb{0.95, 0.7, 0.7}
                           : k == "ox"  ? Rgb{0.88, 0.7, 0.6}
                                        : mix(fur, kWhite, 0.3);
        const double mw = k == "hippopotamus" ? r * 0.75 : r * 0.45;
        blob(cr, cx, cy + r * 0.35, mw, r * 0.3, muzzle, edge, line);
        // Nostrils follow the muzzle's width: 0.3 r from the middle for the hippopotamus, 0.18 r
        // for the others. With the return, this group has no smile.
        for (double sd : {-1.0, 1.0}) dot(cr, cx + sd * mw * 0.4, cy + r * 0.35, r * 0.07, edge);
        return;
    }
    if (k == "bear" || k == "teddy")
        blob(cr, cx, cy + r * 0.35, r * 0.38, r * 0.28, mix(fur, kWhite, 0.45), edge, line);
    if (k == "giraffe")
        blob(cr, cx, cy + r * 0.5, r * 0.4, r * 0.3, mix(fur, {0.7, 0.5, 0.3}, 0.5), edge, line);
    // Left here are rabbit, bunny, mouse, bear, teddy, tiger and giraffe; the last four get the
    // dark nose.
    const Rgb nose = k == "rabbit" || k == "bunny" || k == "mouse" ? pink : kInk;
    blob(cr, cx, cy + r * 0.22, r * 0.12, r * 0.09, nose, kInk, line * 0.6);
    if (k == "rabbit" || k == "bunny" || k == "mouse" || k == "tiger")
        whiskers(cr, cx, cy + r * 0.3, r * 0.8, std::max(1.0, line * 0.5));
    smile(cr, cx, cy + r * 0.45, r * 0.22, line);
}

}  // namespace

// drawAnimal does not test the name itself, so unknown ones must be caught here; an empty string
// means the name is accepted.
ASSETGEN_SHAPE("animal", {.draw = drawAnimal, .check = [](const std::string& v) {
                              return kKinds.count(v) ? std::string()
                                                     : "no animal \"" + v + "\" to draw";
                          }});

}  // namespace assetgen
