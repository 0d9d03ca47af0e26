// The tiles' thumbnails: "thumb:<game>" shows a moment of that game (its
// cards, its pieces, its train), "thumb:video" a clip, "thumb:story" a
// storybook, "thumb:article" a magazine page, "thumb:surprise" a present;
// the picture's seed picks the things and colours of the moment.
#include <cairo.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "../paint.h"

namespace assetgen {
namespace {

// The cairo context, target rectangle and seeds that a scene function gets, so scenes can place
// everything in fractions of the rectangle and work at any size. The shape's draw handler at the
// end fills one in and hands it to the scene found in kinds(); scenes that paint a smaller picture
// inside their own build a second one. It is filled by position, so reordering the fields would
// silently swap values in those places.
struct Box {
    cairo_t* cr;
    double x, y, w, h;
    unsigned seed;
    // Zero means no series is known, and character() then falls back to the picture's own seed.
    // Boxes built inside scenes leave it at zero.
    unsigned character = 0;  // the seed of the series' character (its looks)
    // Turns a fraction into an absolute position: in a box at x = 10 that is 200 wide, X(0.5) is
    // 110. It includes the box's origin, so widths are written as b.w * f instead.
    double X(double f) const { return x + w * f; }
    double Y(double f) const { return y + h * f; }
    // A length measured on the shorter side, used for radii, corners and line widths so that
    // circles stay round and strokes keep their weight in a wide or tall box. In a 200 by 100 box
    // S(0.1) is 10.
    double S(double f) const { return std::min(w, h) * f; }
};

// The series' own character, as its pictures show it.
void character(const Box& b, double fx, double fy, double fw, double fh) {
    Look look;
    look.shape = Shape::Character;
    // With a series seed, the character looks the same in that series' thumbnails however their
    // own seeds differ. A hash that happens to be zero counts as no series.
    look.seed = b.character ? b.character : b.seed;
    drawPicture(b.cr, b.X(fx), b.Y(fy), b.w * fw, b.h * fh, "", look);
}

// Any shape of the tables, drawn into part of the thumbnail.
void put(const Box& b, const std::string& spec, double fx, double fy, double fw, double fh,
         const std::string& text = "", const std::string& name = "") {
    // The spec chooses the shape, while the name passed on to the drawing is the spec itself
    // unless another is given. The train uses this: its wagons share the spec "wagon" but are
    // named "wagon_green", "wagon_yellow" and "wagon_red".
    Look look = parseShape(spec, "thumbnail");
    look.seed = b.seed;
    look.name = name.empty() ? spec : name;
    drawPicture(b.cr, b.X(fx), b.Y(fy), b.w * fw, b.h * fh, text, look);
}

// Draws one of the named things into a part of the box given in fractions. Without a colour it
// passes on an empty optional, so the choice stays with drawThing.
void thing(const Box& b, const std::string& name, double fx, double fy, double fw, double fh,
           std::optional<Rgb> colour = std::nullopt) {
    drawThing(b.cr, name, b.X(fx), b.Y(fy), b.w * fw, b.h * fh, colour);
}

// A table game's ground: one soft colour with paler dots.
void table(const Box& b, Rgb c) {
    cairo_t* cr = b.cr;
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    setRgb(cr, c);
    cairo_fill(cr);
    // A fresh generator per call makes the dots repeat for the same seed. The offset starts it
    // elsewhere than the generators in candies() and hiddenSquares(), which use the bare seed.
    Lcg rng{b.seed + 3};
    for (int i = 0; i < 14; ++i) {
        ellipse(cr, b.X(rng.next()), b.Y(rng.next()), b.S(0.03), b.S(0.03));
        setRgb(cr, mix(c, kWhite, 0.35));
        cairo_fill(cr);
    }
}

void outdoors(const Box& b) { drawLandscape(b.cr, b.x, b.y, b.w, b.h, b.seed, false); }

// Outlined card used for tiles, crayons and sheets. The rim is a darker shade of the fill and
// never thinner than one unit, so it stays visible on small thumbnails.
void roundCard(const Box& b, double fx, double fy, double fw, double fh, Rgb c) {
    // Cairo keeps a path until it is consumed or cleared, so this stops leftover segments from
    // being filled along with the card.
    cairo_new_path(b.cr);
    roundedRect(b.cr, b.X(fx), b.Y(fy), b.w * fw, b.h * fh, b.S(0.04));
    fillOutlined(b.cr, c, darker(c, 0.6), std::max(1.0, b.S(0.012)));
}

// A letter glyph, big, in a colour with a dark rim.
void glyph(const Box& b, const std::string& letter, double fx, double fy, double fw, double fh) {
    Look look;
    look.shape = Shape::Letter;
    look.name = "letter";
    look.seed = b.seed;
    // Keeps whatever drawPicture changes in the cairo state, such as line width or source, from
    // reaching the caller's later strokes.
    cairo_save(b.cr);
    drawPicture(b.cr, b.X(fx), b.Y(fy), b.w * fw, b.h * fh, letter, look);
    cairo_restore(b.cr);
}

const char* const kThings[] = {"apple", "cat", "duck", "fish", "ball", "kite", "hat", "egg"};
// Picks a thing from the seed, with k to ask for different ones in the same scene. Seed 20 gives
// 20 / 7 = 2, so k = 0 is "duck" and k = 2 is "ball". Two values of k less than 8 apart give
// different things, and the same k gives the same thing again, which the matching games rely on. A
// changed list length must also change the 8.
std::string someThing(const Box& b, int k) { return kThings[(b.seed / 7 + unsigned(k)) % 8]; }

// The jigsaw: a picture with one piece lifted out of its hole.
void puzzle(const Box& b, bool flying) {
    cairo_t* cr = b.cr;
    // Kept as a lambda because it is painted twice: once as the whole picture and once, shifted
    // and clipped, as the face of the lifted piece. Both runs must paint the same things, or the
    // piece would not match its hole.
    auto picture = [&] {
        outdoors(b);
        thing(b, "house", 0.08, 0.3, 0.34, 0.45);
        thing(b, someThing(b, 0), 0.5, 0.45, 0.3, 0.38);
        thing(b, "tree", 0.78, 0.28, 0.18, 0.45);
    };
    picture();
    // The cuts.
    cairo_set_line_width(cr, std::max(1.0, b.S(0.012)));
    setRgb(cr, kWhite, 0.8);
    // These give four columns and three rows. piecePath() measures its cell from the same quarters
    // and thirds, so a different grid has to be changed in both places.
    for (double f : {0.25, 0.5, 0.75}) {
        cairo_move_to(cr, b.X(f), b.y);
        cairo_line_to(cr, b.X(f), b.Y(1));
    }
    for (double f : {1 / 3.0, 2 / 3.0}) {
        cairo_move_to(cr, b.x, b.Y(f));
        cairo_line_to(cr, b.X(1), b.Y(f));
    }
    cairo_stroke(cr);
    // A piece with its tabs, out of the second cell of the middle row.
    auto piecePath = [&](double ox, double oy) {
        const double px = b.X(0.5) + ox, py = b.Y(1 / 3.0) + oy, pw = b.w * 0.25, ph = b.h / 3;
        const double r = std::min(pw, ph) * 0.18;
        cairo_new_path(cr);
        cairo_move_to(cr, px, py);
        cairo_line_to(cr, px + pw / 2 - r, py);
        // cairo_arc runs towards growing angles, so from 0.8 pi it goes on past pi to 2.2 pi. With
        // y pointing down that passes over the top, and the tab bulges upwards out of the edge.
        cairo_arc(cr, px + pw / 2, py - r * 0.4, r, M_PI * 0.8, M_PI * 0.2);
        cairo_line_to(cr, px + pw, py);
        cairo_line_to(cr, px + pw, py + ph / 2 - r);
        // Sweeps through angle 0, so this tab bulges to the right. The left and bottom edges stay
        // straight.
        cairo_arc(cr, px + pw + r * 0.4, py + ph / 2, r, -M_PI * 0.7, M_PI * 0.7);
        cairo_line_to(cr, px + pw, py + ph);
        cairo_line_to(cr, px, py + ph);
        cairo_close_path(cr);
    };
    piecePath(0, 0);
    // A see-through dark fill, so the hole still shows a dim trace of the picture under it.
    setRgb(cr, {0.2, 0.2, 0.3}, 0.55);
    cairo_fill(cr);
    // How far the piece is lifted: in a 400 by 300 box, 48 to the right and 66 up. The same offset
    // serves the shadow, the clip, the shifted picture and the outline, which keeps them together.
    const double ox = b.w * 0.12, oy = -b.h * 0.22;
    // The shadow lies a little further right and down than the piece and is filled first, so that
    // the piece covers all but its edge.
    piecePath(ox + b.S(0.02), oy + b.S(0.03));
    setRgb(cr, {0, 0, 0}, 0.3);
    cairo_fill(cr);
    cairo_save(cr);
    piecePath(ox, oy);
    // The clip is set before the translation, so it stays at the lifted place while the picture
    // moves under it. What lay in the hole then lands exactly inside the piece.
    cairo_clip(cr);
    cairo_translate(cr, ox, oy);
    picture();
    cairo_restore(cr);
    // cairo_clip used up the earlier path, so the outline is traced again. By now the restore has
    // removed the clip, which would have cut off the outer half of the white line.
    piecePath(ox, oy);
    cairo_set_line_width(cr, std::max(1.0, b.S(0.015)));
    setRgb(cr, kWhite);
    cairo_stroke(cr);
    // Three slanted lines mark the motion, each set 5% further left and 8% lower than the one
    // before.
    if (flying)
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, b.X(0.45 - i * 0.05), b.Y(0.34 + i * 0.08));
            cairo_line_to(cr, b.X(0.58 - i * 0.05), b.Y(0.22 + i * 0.08));
            cairo_set_line_width(cr, b.S(0.015));
            setRgb(cr, kWhite, 0.8);
            cairo_stroke(cr);
        }
}

// Cards face down, two of them turned showing the same thing.
void memory(const Box& b) {
    table(b, {0.55, 0.75, 0.95});
    const std::string shown = someThing(b, 2);
    for (int k = 0; k < 6; ++k) {
        // Three columns and two rows, by remainder and whole division: k = 5 lands in column 2,
        // row 1, at (0.68, 0.54).
        const double fx = 0.06 + (k % 3) * 0.31, fy = 0.08 + (k / 3) * 0.46;
        // The two turned cards sit in different rows and columns. Both draw the one thing picked
        // above the loop, which is what makes them a pair.
        if (k == 1 || k == 5) {
            put(b, "playcard:front", fx, fy, 0.27, 0.4);
            thing(b, shown, fx + 0.05, fy + 0.06, 0.16, 0.26);
        } else {
            put(b, "playcard:back", fx, fy, 0.27, 0.4);
        }
    }
}

// A picture to colour on a sheet, with crayons and a stroke of paint.
void canvas(const Box& b) {
    table(b, {0.98, 0.85, 0.6});
    put(b, "tool:sheet", 0.05, 0.06, 0.62, 0.88);
    drawLineart(b.cr, b.X(0.12), b.Y(0.14), b.w * 0.48, b.h * 0.72, "house");
    cairo_t* cr = b.cr;
    cairo_move_to(cr, b.X(0.2), b.Y(0.62));
    // The paint stroke comes after the line art and is slightly see-through, so the drawing's
    // lines still show beneath it.
    cairo_curve_to(cr, b.X(0.3), b.Y(0.52), b.X(0.4), b.Y(0.72), b.X(0.5), b.Y(0.6));
    cairo_set_line_width(cr, b.S(0.07));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setRgb(cr, {0.95, 0.3, 0.3}, 0.85);
    cairo_stroke(cr);
    const Rgb crayons[] = {{0.9, 0.2, 0.2}, {0.2, 0.5, 0.95}, {1, 0.8, 0.15}, {0.25, 0.7, 0.3}};
    for (int i = 0; i < 4; ++i) {
        const double fy = 0.14 + i * 0.19;
        roundCard(b, 0.72, fy, 0.2, 0.1, crayons[i]);
        // The crayon's tip: a triangle on the right end of the card, its point halfway down the
        // card's height of 0.1.
        cairo_move_to(cr, b.X(0.92), b.Y(fy));
        cairo_line_to(cr, b.X(0.98), b.Y(fy + 0.05));
        cairo_line_to(cr, b.X(0.92), b.Y(fy + 0.1));
        cairo_close_path(cr);
        setRgb(cr, darker(crayons[i], 0.7));
        cairo_fill(cr);
    }
}

// A coloured picture half under a silver layer, a trail scratched through it.
void scratch(const Box& b) {
    cairo_t* cr = b.cr;
    outdoors(b);
    thing(b, "house", 0.1, 0.25, 0.4, 0.55);
    thing(b, someThing(b, 5), 0.55, 0.35, 0.35, 0.45);
    // The silver layer is painted on a surface of its own, because the clearing stroke below would
    // otherwise erase the picture as well.
    cairo_push_group(cr);
    cairo_rectangle(cr, b.X(0.4), b.y, b.w * 0.6, b.h);
    setRgb(cr, {0.72, 0.74, 0.8});
    cairo_fill(cr);
    // With this operator the stroke removes what is there and its colour does not matter. Popping
    // the group brings back the operator from before the push, so the paint that follows blends
    // normally.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_move_to(cr, b.X(0.45), b.Y(0.2));
    cairo_curve_to(cr, b.X(0.6), b.Y(0.4), b.X(0.5), b.Y(0.6), b.X(0.7), b.Y(0.75));
    cairo_set_line_width(cr, b.S(0.14));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    // A coin at the end of the trail.
    ellipse(cr, b.X(0.78), b.Y(0.8), b.S(0.1), b.S(0.1));
    fillOutlined(cr, {1, 0.8, 0.2}, {0.7, 0.5, 0.1}, std::max(1.0, b.S(0.012)));
}

// A letter traced along its strokes, with the card of a word beside it.
void letters(const Box& b, const std::string& letter, bool scratched) {
    table(b, {0.6, 0.85, 0.9});
    glyph(b, letter, 0.05, 0.0, 0.55, 1.05);
    cairo_t* cr = b.cr;
    if (scratched) {
        // Half the letter under its cover.
        cairo_rectangle(cr, b.X(0.08), b.Y(0.55), b.w * 0.5, b.h * 0.35);
        setRgb(cr, {0.7, 0.85, 0.95}, 0.85);
        cairo_fill(cr);
    } else {
        // Dots along the stroke and a finger's trail.
        cairo_move_to(cr, b.X(0.2), b.Y(0.82));
        cairo_line_to(cr, b.X(0.33), b.Y(0.22));
        cairo_set_line_width(cr, b.S(0.05));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setRgb(cr, {0.95, 0.35, 0.55});
        cairo_stroke(cr);
        starPath(cr, b.X(0.33), b.Y(0.22), b.S(0.08), b.S(0.035), 5, 0);
        fillOutlined(cr, {1, 0.85, 0.2}, {0.75, 0.5, 0.1}, 1);
    }
    put(b, "playcard:front", 0.62, 0.2, 0.33, 0.55);
    thing(b, someThing(b, 1), 0.67, 0.27, 0.22, 0.36);
}

// Letter tiles spelling a short word under its picture.
void spell(const Box& b) {
    table(b, {0.95, 0.8, 0.55});
    thing(b, "cat", 0.35, 0.05, 0.3, 0.45);
    const char* const word[] = {"c", "a", "t"};
    const Rgb tile{1, 0.97, 0.9};
    for (int i = 0; i < 3; ++i) {
        roundCard(b, 0.18 + i * 0.23, 0.56, 0.19, 0.36, tile);
        // The glyph's area is taller than its tile but shares its middle: the tile runs from 0.56
        // to 0.92, the glyph from 0.54 to 0.96, both centred on 0.74.
        glyph(b, word[i], 0.18 + i * 0.23, 0.54, 0.19, 0.42);
    }
}

// A grid of letters with a found word circled.
void wordSearch(const Box& b) {
    table(b, {0.7, 0.6, 0.9});
    roundCard(b, 0.1, 0.06, 0.8, 0.88, {1, 0.98, 0.92});
    // The loops below read four rows of five letters, so each string needs at least five. The
    // found word is in row 1, columns 1 to 3.
    const char* const rows[] = {"owlbe", "xcatr", "frogs", "pdeft"};
    cairo_t* cr = b.cr;
    // The marker is painted before the letters so that they stay readable on top. It spans 0.27 to
    // 0.77, around the columns at 0.35, 0.5 and 0.65, and is centred on row 1 at 0.39. Moving the
    // word in the grid means moving this too.
    roundedRect(cr, b.X(0.27), b.Y(0.29), b.w * 0.5, b.h * 0.2, b.S(0.08));
    setRgb(cr, {1, 0.75, 0.3}, 0.8);
    cairo_fill(cr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            label(cr, std::string(1, rows[r][c]), b.X(0.2 + c * 0.15), b.Y(0.19 + r * 0.2),
                  b.w * 0.12, b.h * 0.16, kInk);
}

// A word written under its picture, a pencil finishing it.
void writing(const Box& b) {
    table(b, {0.85, 0.92, 0.7});
    roundCard(b, 0.06, 0.1, 0.88, 0.8, kWhite);
    thing(b, "sun", 0.1, 0.18, 0.3, 0.42);
    cairo_t* cr = b.cr;
    for (double fy : {0.5, 0.72}) {
        cairo_move_to(cr, b.X(0.45), b.Y(fy));
        cairo_line_to(cr, b.X(0.9), b.Y(fy));
    }
    cairo_set_line_width(cr, 1);
    setRgb(cr, {0.6, 0.7, 0.9});
    cairo_stroke(cr);
    label(cr, "sun", b.X(0.62), b.Y(0.58), b.w * 0.3, b.h * 0.22, {0.2, 0.3, 0.8});
    put(b, "tool:pencil", 0.62, 0.66, 0.3, 0.1);
}

// An open book: a picture on the left page, lines of words on the right.
void reading(const Box& b, const std::string& pictured) {
    table(b, {0.95, 0.65, 0.5});
    cairo_t* cr = b.cr;
    for (int side = 0; side < 2; ++side) {
        cairo_new_path(cr);
        // The pages are 0.44 wide and start at 0.06 and 0.5, so they meet in the middle as the
        // book's fold.
        roundedRect(cr, b.X(0.06 + side * 0.44), b.Y(0.1), b.w * 0.44, b.h * 0.8, b.S(0.03));
        fillOutlined(cr, {1, 0.98, 0.93}, {0.6, 0.45, 0.35}, std::max(1.0, b.S(0.012)));
    }
    thing(b, pictured, 0.12, 0.22, 0.32, 0.56);
    for (int i = 0; i < 4; ++i) {
        // Odd lines are shorter, 0.24 against 0.3 of the width, which gives the ragged edge of
        // printed text.
        cairo_rectangle(cr, b.X(0.56), b.Y(0.25 + i * 0.14), b.w * (0.3 - 0.06 * (i % 2)),
                        b.h * 0.05);
        setRgb(cr, {0.55, 0.55, 0.62});
        cairo_fill(cr);
    }
}

// Dots to join, half of them joined.
void dots(const Box& b, bool numbered) {
    table(b, {0.75, 0.9, 0.98});
    cairo_t* cr = b.cr;
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 10; ++i) {
        // Ten points a tenth of a turn apart, beginning at the top, with far and near radii taking
        // turns: the corners of a five-pointed star. Point 0 lies at (0.5, 0.1) and point 1 at
        // about (0.58, 0.36). The 0.7 narrows the star across, so its proportions are even in a
        // box of about 10 by 7.
        const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 0.2 : 0.42;
        pts.push_back({0.5 + std::cos(a) * r * 0.7, 0.52 + std::sin(a) * r});
    }
    cairo_move_to(cr, b.X(pts[0].first), b.Y(pts[0].second));
    // Six segments join points 0 to 6. The last three points stay loose, and the path is left
    // open.
    for (int i = 1; i <= 6; ++i) cairo_line_to(cr, b.X(pts[i].first), b.Y(pts[i].second));
    cairo_set_line_width(cr, b.S(0.025));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setRgb(cr, {0.9, 0.35, 0.3});
    cairo_stroke(cr);
    for (size_t i = 0; i < pts.size(); ++i) {
        ellipse(cr, b.X(pts[i].first), b.Y(pts[i].second), b.S(0.035), b.S(0.035));
        setRgb(cr, kInk);
        cairo_fill(cr);
        if (numbered)
            label(cr, std::to_string(i + 1), b.X(pts[i].first + 0.05), b.Y(pts[i].second - 0.05),
                  b.w * 0.08, b.h * 0.09, {0.2, 0.3, 0.6});
    }
}

// Rows of sweets, three alike in a row.
void candies(const Box& b) {
    table(b, {0.98, 0.7, 0.85});
    const Rgb colours[] = {
        {0.95, 0.25, 0.3}, {0.25, 0.55, 0.95}, {1, 0.8, 0.15}, {0.35, 0.8, 0.35}, {0.7, 0.4, 0.9}};
    Lcg rng{b.seed};
    cairo_t* cr = b.cr;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            // The number is used as an index into the five colours, so next() has to stay below 1;
            // a full 1 would give 5, past the end.
            int k = int(rng.next() * 5);
            // Forces the row of three. The random number is drawn before this, so the sweets after
            // it come out the same as they would without the forced ones.
            if (r == 2 && c >= 1 && c <= 3) k = 2;
            const double cx = b.X(0.1 + c * 0.16), cy = b.Y(0.15 + r * 0.23), rr = b.S(0.08);
            cairo_new_path(cr);
            // The shape follows the colour number, odd ones round and even ones starry, so sweets
            // of the same colour also share their shape.
            if (k % 2)
                ellipse(cr, cx, cy, rr, rr);
            else
                starPath(cr, cx, cy, rr * 1.1, rr * 0.7, 6, 0);
            fillOutlined(cr, colours[k], darker(colours[k], 0.55), 1);
            ellipse(cr, cx - rr * 0.35, cy - rr * 0.35, rr * 0.25, rr * 0.18);
            setRgb(cr, kWhite, 0.6);
            cairo_fill(cr);
        }
    // Puts a star on each of the three matched sweets. The offsets belong to the forced cells
    // above: row 2 is centred on 0.61 and these run from 0.56 to 0.68.
    for (int c = 1; c <= 3; ++c) put(b, "star", 0.06 + c * 0.16, 0.56, 0.1, 0.12);
}

// A picture behind coloured squares, some of them flown away.
void hiddenSquares(const Box& b) {
    outdoors(b);
    thing(b, someThing(b, 3), 0.3, 0.2, 0.4, 0.6);
    cairo_t* cr = b.cr;
    Lcg rng{b.seed};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // Counting cells along the rows, this leaves out 1, 4, 7 and 10, so eight of the
            // twelve squares remain and the thing shows through the gaps. The choice does not
            // depend on the seed; the colours do.
            if ((r * 4 + c) % 3 == 1) continue;
            const Rgb col = hsv(360 * rng.next(), 0.55, 0.95);
            cairo_new_path(cr);
            // One unit is taken off on each side, leaving a gap of two between neighbours.
            roundedRect(cr, b.X(c * 0.25) + 1, b.Y(r / 3.0) + 1, b.w * 0.25 - 2, b.h / 3 - 2,
                        b.S(0.03));
            fillOutlined(cr, col, darker(col, 0.7), 1);
        }
}

// A landscape with things hidden in it and a magnifying glass over one.
void hiddenObject(const Box& b) {
    drawLandscape(b.cr, b.x, b.y, b.w, b.h, b.seed, true);
    thing(b, "duck", 0.08, 0.62, 0.18, 0.2);
    thing(b, "apple", 0.72, 0.3, 0.12, 0.16);
    thing(b, "drum", 0.55, 0.72, 0.14, 0.18);
    cairo_t* cr = b.cr;
    const double cx = b.X(0.4), cy = b.Y(0.45), r = b.S(0.22);
    // The handle starts at 0.7 of the radius both across and down, which is about 0.99 of the
    // radius along the diagonal, so it begins at the rim. The lens drawn next covers its end.
    cairo_move_to(cr, cx + r * 0.7, cy + r * 0.7);
    cairo_line_to(cr, cx + r * 1.5, cy + r * 1.5);
    cairo_set_line_width(cr, b.S(0.06));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setRgb(cr, {0.45, 0.28, 0.15});
    cairo_stroke(cr);
    ellipse(cr, cx, cy, r, r);
    setRgb(cr, {0.85, 0.95, 1}, 0.55);
    // Keeps the circle as the current path so that the rim can be stroked along it.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, b.S(0.03));
    setRgb(cr, {0.3, 0.3, 0.35});
    cairo_stroke(cr);
    // Drawn after the lens so that the glass does not tint it. Its area is centred on (0.4, 0.45),
    // the same point as the lens.
    thing(b, "cat", 0.32, 0.33, 0.16, 0.24);
}

// The tray of pieces beside the picture, a note sounding.
void audioPuzzle(const Box& b) {
    drawLandscape(b.cr, b.x, b.y, b.w, b.h, b.seed, true);
    put(b, "puzzletray", 0.72, 0.04, 0.25, 0.92);
    thing(b, "duck", 0.76, 0.1, 0.17, 0.18);
    thing(b, "kite", 0.78, 0.32, 0.13, 0.2);
    thing(b, "drum", 0.76, 0.56, 0.17, 0.16);
    thing(b, "hat", 0.76, 0.77, 0.17, 0.16);
    // The same thing as the tray's first piece, in a dark colour: the shadow in the picture where
    // that piece belongs.
    thing(b, "duck", 0.2, 0.55, 0.25, 0.28, Rgb{0.2, 0.2, 0.3});
    cairo_t* cr = b.cr;
    // A note.
    ellipse(cr, b.X(0.45), b.Y(0.38), b.S(0.06), b.S(0.045));
    setRgb(cr, kInk);
    cairo_fill(cr);
    // The stem is offset by S(), as the head's radius is, so it stays just inside the head's right
    // edge in a box of any proportions.
    cairo_move_to(cr, b.X(0.45) + b.S(0.055), b.Y(0.38));
    cairo_line_to(cr, b.X(0.45) + b.S(0.055), b.Y(0.1));
    cairo_line_to(cr, b.X(0.55), b.Y(0.16));
    cairo_set_line_width(cr, b.S(0.02));
    cairo_stroke(cr);
}

// Fish swimming under a hook on its line.
void fishing(const Box& b) {
    cairo_t* cr = b.cr;
    cairo_rectangle(cr, b.x, b.y, b.w, b.h * 0.35);
    setRgb(cr, {0.7, 0.88, 1});
    cairo_fill(cr);
    cairo_rectangle(cr, b.x, b.Y(0.35), b.w, b.h * 0.65);
    setRgb(cr, {0.15, 0.45, 0.8});
    cairo_fill(cr);
    const Rgb hues[] = {{0.95, 0.3, 0.25}, {1, 0.85, 0.15}, {0.3, 0.8, 0.35}, {0.6, 0.3, 0.9}};
    const double spots[][2] = {{0.05, 0.45}, {0.6, 0.5}, {0.15, 0.75}, {0.68, 0.78}};
    for (int i = 0; i < 4; ++i) thing(b, "fish", spots[i][0], spots[i][1], 0.26, 0.17, hues[i]);
    cairo_move_to(cr, b.X(0.48), b.y);
    cairo_line_to(cr, b.X(0.48), b.Y(0.62));
    cairo_set_line_width(cr, std::max(1.0, b.S(0.012)));
    setRgb(cr, kInk);
    cairo_stroke(cr);
    // The centre lies one radius left of the line, so the arc begins at the line's lower end. It
    // then runs through the bottom and up to the left, which makes the hook.
    cairo_arc(cr, b.X(0.48) - b.S(0.04), b.Y(0.62), b.S(0.04), 0, M_PI);
    cairo_set_line_width(cr, b.S(0.02));
    setRgb(cr, {0.55, 0.55, 0.6});
    cairo_stroke(cr);
}

// A silhouette against the light and the cards to match it with.
void shadow(const Box& b) {
    table(b, {1, 0.95, 0.7});
    const std::string shown = someThing(b, 0);
    thing(b, shown, 0.3, 0.05, 0.4, 0.5, Rgb{0.08, 0.08, 0.1});
    for (int i = 0; i < 3; ++i) {
        put(b, "playcard:front", 0.08 + i * 0.3, 0.58, 0.25, 0.38);
        // The middle card repeats the shadow's thing. Its neighbours use k = 3 and k = 5, which
        // can never equal k = 0 in a list of eight, so there is one right answer.
        thing(b, i == 1 ? shown : someThing(b, 3 + i), 0.12 + i * 0.3, 0.63, 0.16, 0.24);
    }
}

// The train: the locomotive pulling wagons that carry things of their colour.
void train(const Box& b) {
    outdoors(b);
    put(b, "railroad", 0.0, 0.82, 1.0, 0.14);
    put(b, "locomotive", 0.66, 0.3, 0.34, 0.56);
    const char* const colours[] = {"wagon_green", "wagon_yellow", "wagon_red"};
    const char* const riders[] = {"kite", "duck", "apple"};
    for (int i = 0; i < 3; ++i) {
        put(b, "wagon", 0.02 + i * 0.22, 0.58, 0.21, 0.3, "", colours[i]);
        // Painted after its wagon and reaching down to 0.62, past the wagon's top at 0.58, so the
        // rider overlaps it instead of floating above.
        thing(b, riders[i], 0.06 + i * 0.22, 0.36, 0.13, 0.26);
    }
}

// Hedges of a maze, footsteps on the way to the prize.
void maze(const Box& b, bool swipe) {
    table(b, swipe ? Rgb{0.55, 0.8, 0.95} : Rgb{0.6, 0.82, 0.45});
    cairo_t* cr = b.cr;
    // Left, top, width and height of each wall in fractions of the box. The first four form the
    // outer border and the others stand inside it.
    const double walls[][4] = {{0.05, 0.05, 0.9, 0.06}, {0.05, 0.89, 0.9, 0.06},
                               {0.05, 0.05, 0.05, 0.9}, {0.9, 0.05, 0.05, 0.9},
                               {0.28, 0.05, 0.05, 0.6}, {0.5, 0.35, 0.05, 0.6},
                               {0.72, 0.05, 0.05, 0.6}, {0.28, 0.62, 0.25, 0.06}};
    for (const auto& w : walls) {
        cairo_new_path(cr);
        roundedRect(cr, b.X(w[0]), b.Y(w[1]), b.w * w[2], b.h * w[3], b.S(0.03));
        const Rgb c = swipe ? Rgb{0.35, 0.4, 0.75} : Rgb{0.15, 0.45, 0.15};
        fillOutlined(cr, c, darker(c, 0.6), 1);
    }
    thing(b, "cat", 0.1, 0.12, 0.16, 0.24);
    thing(b, "apple", 0.77, 0.7, 0.12, 0.18);
    for (int i = 0; i < 4; ++i) {
        ellipse(cr, b.X(0.17 + i * 0.02), b.Y(0.45 + i * 0.12), b.S(0.02), b.S(0.03));
        setRgb(cr, swipe ? kWhite : Rgb{0.45, 0.3, 0.15}, 0.8);
        cairo_fill(cr);
    }
    if (swipe) put(b, "arrow:right", 0.34, 0.72, 0.14, 0.14);
}

// A picture in strips, out of order, numbered under each strip.
void strips(const Box& b) {
    table(b, {0.6, 0.85, 0.9});
    // For each place from left to right, the number of the picture's quarter meant for it, counted
    // from 1. The labels underneath number the places instead, so they read 1 to 4 in order.
    const int order[] = {3, 1, 4, 2};
    cairo_t* cr = b.cr;
    for (int i = 0; i < 4; ++i) {
        const int from = order[i] - 1;
        cairo_save(cr);
        cairo_rectangle(cr, b.X(0.05 + i * 0.23), b.Y(0.06), b.w * 0.2, b.h * 0.68);
        cairo_clip(cr);
        cairo_translate(cr, b.X(0.05 + i * 0.23) - b.X(0.05 + from * 0.2) + b.x, 0);
        // The whole picture is 0.8 of the width, four quarters of 0.2, which matches the width of
        // the clip window. Changing one means changing the other.
        Box pic{cr, b.x + b.w * 0.05, b.Y(0.06), b.w * 0.8, b.h * 0.68, b.seed};
        drawLandscape(cr, pic.x, pic.y, pic.w, pic.h, b.seed, false);
        drawThing(cr, "house", pic.X(0.05), pic.Y(0.3), pic.w * 0.4, pic.h * 0.55);
        drawThing(cr, "tree", pic.X(0.55), pic.Y(0.2), pic.w * 0.2, pic.h * 0.65);
        drawThing(cr, "duck", pic.X(0.75), pic.Y(0.55), pic.w * 0.22, pic.h * 0.35);
        cairo_restore(cr);
        cairo_rectangle(cr, b.X(0.05 + i * 0.23), b.Y(0.76), b.w * 0.2, b.h * 0.18);
        setRgb(cr, kWhite);
        cairo_fill(cr);
        label(cr, std::to_string(i + 1), b.X(0.15 + i * 0.23), b.Y(0.85), b.w * 0.1, b.h * 0.14,
              {0.1, 0.35, 0.55});
    }
}

// A picture in pieces with its word in letters beneath.
void wordPuzzle(const Box& b) {
    drawLandscape(b.cr, b.x, b.y, b.w, b.h, b.seed, false);
    thing(b, "cat", 0.3, 0.05, 0.4, 0.6);
    cairo_t* cr = b.cr;
    cairo_set_line_width(cr, std::max(1.0, b.S(0.015)));
    setRgb(cr, kWhite);
    cairo_move_to(cr, b.X(0.5), b.y);
    cairo_line_to(cr, b.X(0.5), b.Y(0.68));
    cairo_move_to(cr, b.x, b.Y(0.35));
    cairo_line_to(cr, b.X(1), b.Y(0.35));
    cairo_stroke(cr);
    const char* const word[] = {"c", "a", "t"};
    for (int i = 0; i < 3; ++i) {
        roundCard(b, 0.22 + i * 0.2, 0.7, 0.16, 0.26, {1, 0.97, 0.9});
        glyph(b, word[i], 0.22 + i * 0.2, 0.69, 0.16, 0.3);
    }
}

// A photo being taken of a character before a backdrop.
void photo(const Box& b) {
    drawLandscape(b.cr, b.x, b.y, b.w, b.h, b.seed, false);
    character(b, 0.35, 0.15, 0.3, 0.75);
    cairo_t* cr = b.cr;
    // The viewfinder's corners.
    cairo_set_line_width(cr, b.S(0.03));
    setRgb(cr, kWhite);
    // Each entry is a corner and the directions, 1 or -1, in which its two arms run inwards. The
    // second gives (0.78, 0.27) to (0.78, 0.12) to (0.68, 0.12). All four are gathered in one path
    // and stroked together.
    for (auto [cx, cy, dx, dy] : {std::tuple{0.22, 0.12, 1, 1},
                                  {0.78, 0.12, -1, 1},
                                  {0.22, 0.88, 1, -1},
                                  {0.78, 0.88, -1, -1}}) {
        cairo_move_to(cr, b.X(cx), b.Y(cy + dy * 0.15));
        cairo_line_to(cr, b.X(cx), b.Y(cy));
        cairo_line_to(cr, b.X(cx + dx * 0.1), b.Y(cy));
    }
    cairo_stroke(cr);
    put(b, "camera", 0.78, 0.6, 0.2, 0.36);
}

// A board with stickers laid on it.
void stickers(const Box& b) {
    drawLandscape(b.cr, b.x, b.y, b.w, b.h, b.seed, true);
    put(b, "star", 0.08, 0.1, 0.2, 0.28);
    put(b, "balloon", 0.7, 0.05, 0.16, 0.45, "", "balloon_red");
    thing(b, "duck", 0.3, 0.55, 0.24, 0.3);
    thing(b, "flower", 0.62, 0.55, 0.16, 0.3);
    put(b, "heart", 0.4, 0.18, 0.16, 0.24);
}

// Two alike pictures side by side, a difference circled.
void differences(const Box& b) {
    cairo_t* cr = b.cr;
    for (int side = 0; side < 2; ++side) {
        cairo_save(cr);
        cairo_rectangle(cr, b.X(side * 0.5), b.y, b.w * 0.5, b.h);
        cairo_clip(cr);
        // Each half is a box of its own with the same seed, so both landscapes and both sets of
        // things match. The clip keeps whatever crosses the middle out of the other half.
        Box half{cr, b.X(side * 0.5), b.y, b.w * 0.5, b.h, b.seed};
        outdoors(half);
        thing(half, "house", 0.08, 0.35, 0.45, 0.45);
        thing(half, "tree", 0.6, 0.3, 0.3, 0.5);
        // The one difference: the ball is missing from the right half.
        if (side == 0) thing(half, "ball", 0.62, 0.76, 0.18, 0.18);
        cairo_restore(cr);
    }
    cairo_rectangle(cr, b.X(0.5) - 1, b.y, 2, b.h);
    setRgb(cr, kWhite);
    cairo_fill(cr);
    // Rings the place where the ball would be on the right. Its centre in a half is 0.62 + 0.09 =
    // 0.71 across, and 0.5 + 0.71 / 2 gives 0.855 of the full width.
    ellipse(cr, b.X(0.855), b.Y(0.85), b.S(0.12), b.S(0.12));
    cairo_set_line_width(cr, b.S(0.025));
    setRgb(cr, {0.95, 0.2, 0.2});
    cairo_stroke(cr);
}

// A ball flying towards targets.
void ballTrap(const Box& b) {
    outdoors(b);
    for (int i = 0; i < 3; ++i) {
        const double fx = 0.55 + i * 0.14, fy = 0.2 + (i % 2) * 0.2;
        ellipse(b.cr, b.X(fx), b.Y(fy), b.S(0.09), b.S(0.09));
        fillOutlined(b.cr, i % 2 ? kWhite : Rgb{0.95, 0.25, 0.25}, {0.4, 0.1, 0.1}, 1);
        ellipse(b.cr, b.X(fx), b.Y(fy), b.S(0.04), b.S(0.04));
        setRgb(b.cr, {0.95, 0.25, 0.25});
        cairo_fill(b.cr);
    }
    cairo_t* cr = b.cr;
    for (int i = 0; i < 5; ++i) {
        // The square term bends the trail: the dots climb by 0.072, 0.056, 0.04 and then 0.024 of
        // the height, levelling off as they near the ball.
        ellipse(cr, b.X(0.14 + i * 0.06), b.Y(0.78 - i * 0.08 + i * i * 0.008), b.S(0.012),
                b.S(0.012));
        setRgb(cr, kWhite, 0.9);
        cairo_fill(cr);
    }
    thing(b, "basketball", 0.42, 0.34, 0.17, 0.24);
}

// Fruit in the air, one cut in two along a swipe.
void ninja(const Box& b) {
    table(b, {0.35, 0.25, 0.45});
    thing(b, "apple", 0.12, 0.2, 0.2, 0.3);
    thing(b, "egg", 0.7, 0.12, 0.12, 0.3);
    cairo_t* cr = b.cr;
    for (int half = 0; half < 2; ++half) {
        cairo_save(cr);
        cairo_rectangle(cr, b.X(half ? 0.5 : 0), b.y, b.w * 0.5, b.h);
        cairo_clip(cr);
        // The clip was set first, so the cut stays on the middle line while the fruit moves under
        // it. The left half goes up by 2% and the right one down by 4%, and the step between them
        // shows the cut.
        cairo_translate(cr, b.w * (half ? 0.04 : -0.04), b.h * (half ? 0.04 : -0.02));
        thing(b, "apple", 0.38, 0.42, 0.24, 0.36, Rgb{0.3, 0.8, 0.3});
        cairo_restore(cr);
    }
    cairo_move_to(cr, b.X(0.3), b.Y(0.95));
    cairo_curve_to(cr, b.X(0.45), b.Y(0.6), b.X(0.55), b.Y(0.4), b.X(0.75), b.Y(0.3));
    cairo_set_line_width(cr, b.S(0.04));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setRgb(cr, kWhite, 0.85);
    cairo_stroke(cr);
}

// A character jumping between platforms for stars.
void platforms(const Box& b) {
    outdoors(b);
    cairo_t* cr = b.cr;
    // Left, top and width of each platform. The character below stands on the second one: its area
    // ends at 0.6, just above that platform's top at 0.62, so the two have to move together.
    const double plats[][3] = {{0.02, 0.8, 0.3}, {0.4, 0.62, 0.25}, {0.72, 0.42, 0.26}};
    for (const auto& p : plats) {
        cairo_new_path(cr);
        roundedRect(cr, b.X(p[0]), b.Y(p[1]), b.w * p[2], b.h * 0.09, b.S(0.03));
        fillOutlined(cr, {0.6, 0.4, 0.22}, {0.35, 0.22, 0.1}, 1);
        cairo_rectangle(cr, b.X(p[0]), b.Y(p[1]), b.w * p[2], b.h * 0.03);
        setRgb(cr, {0.35, 0.75, 0.3});
        cairo_fill(cr);
    }
    character(b, 0.44, 0.18, 0.16, 0.42);
    put(b, "star", 0.8, 0.18, 0.1, 0.16);
    put(b, "star", 0.2, 0.5, 0.1, 0.16);
}

// Cars racing on a road.
void race(const Box& b) {
    outdoors(b);
    cairo_t* cr = b.cr;
    cairo_rectangle(cr, b.x, b.Y(0.62), b.w, b.h * 0.3);
    setRgb(cr, {0.4, 0.4, 0.45});
    cairo_fill(cr);
    for (int i = 0; i < 6; ++i) {
        cairo_rectangle(cr, b.X(i * 0.18), b.Y(0.76), b.w * 0.09, b.h * 0.02);
        setRgb(cr, kWhite);
        cairo_fill(cr);
    }
    thing(b, "car", 0.05, 0.58, 0.34, 0.24, Rgb{0.95, 0.25, 0.25});
    // Drawn after the first car and lower on the road, so it appears nearer where they overlap.
    thing(b, "car", 0.5, 0.66, 0.34, 0.24);
    // The finish: a chequered flag on its pole.
    cairo_move_to(cr, b.X(0.9), b.Y(0.7));
    cairo_line_to(cr, b.X(0.9), b.Y(0.2));
    cairo_set_line_width(cr, std::max(1.0, b.S(0.015)));
    setRgb(cr, kInk);
    cairo_stroke(cr);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            cairo_rectangle(cr, b.X(0.9 + c * 0.02), b.Y(0.2 + r * 0.04), b.w * 0.02, b.h * 0.04);
            // Odd and even sums of row and column take turns, so squares that share a side differ
            // in colour.
            setRgb(cr, (r + c) % 2 ? kWhite : kInk);
            cairo_fill(cr);
        }
}

// The series' character flying along the lanes past a coin, the sum on its
// bubbles and the answer plates ahead.
void sumsRace(const Box& b) {
    outdoors(b);
    cairo_t* cr = b.cr;
    auto bubble = [&](double fx, double fy, double fw, const char* text, Rgb fill, Rgb line) {
        cairo_new_path(cr);
        // Both sides are taken from the width to keep the bubble square, while its top is placed
        // by the height. That is why the label's middle adds half of the width-based side to
        // Y(fy).
        roundedRect(cr, b.X(fx), b.Y(fy), b.w * fw, b.w * fw, b.S(0.04));
        fillOutlined(cr, fill, line, std::max(1.0, b.S(0.012)));
        label(cr, text, b.X(fx + fw / 2), b.Y(fy) + b.w * fw / 2, b.w * fw * 0.8, b.w * fw * 0.6);
    };
    const Rgb paper{1, 1, 1}, blue{0.2, 0.3, 0.7}, gold{1, 0.88, 0.45}, brown{0.6, 0.4, 0.1};
    bubble(0.36, 0.12, 0.12, "2", paper, blue);
    bubble(0.5, 0.12, 0.12, "+", paper, blue);
    bubble(0.64, 0.12, 0.12, "3", paper, blue);
    bubble(0.82, 0.1, 0.14, "4", gold, brown);
    // The right answer to the sum above. If the digits change, one of the three plates has to show
    // the new result.
    bubble(0.82, 0.42, 0.14, "5", gold, brown);
    bubble(0.82, 0.74, 0.14, "7", gold, brown);
    for (int i = 0; i < 3; ++i) {
        ellipse(cr, b.X(0.38 + i * 0.12), b.Y(0.62), b.S(0.06), b.S(0.06));
        fillOutlined(cr, {1, 0.8, 0.1}, {0.6, 0.4, 0.05}, std::max(1.0, b.S(0.01)));
    }
    character(b, 0.06, 0.36, 0.2, 0.5);
}

// A page with pictures the child names by touch.
void pictureBook(const Box& b) {
    outdoors(b);
    thing(b, "house", 0.15, 0.3, 0.36, 0.52);
    thing(b, "sun", 0.7, 0.08, 0.24, 0.34);
    cairo_t* cr = b.cr;
    roundedRect(cr, b.X(0.6), b.Y(0.58), b.w * 0.32, b.h * 0.2, b.S(0.05));
    setRgb(cr, kWhite, 0.9);
    cairo_fill(cr);
    put(b, "hand", 0.34, 0.55, 0.14, 0.42);
}

// A present tied with a ribbon.
void surprise(const Box& b) {
    table(b, {0.7, 0.55, 0.95});
    cairo_t* cr = b.cr;
    const Rgb box{0.95, 0.3, 0.35}, ribbon{1, 0.85, 0.2};
    cairo_new_path(cr);
    roundedRect(cr, b.X(0.3), b.Y(0.4), b.w * 0.4, b.h * 0.5, b.S(0.03));
    fillOutlined(cr, box, darker(box), 1.5);
    roundedRect(cr, b.X(0.27), b.Y(0.3), b.w * 0.46, b.h * 0.14, b.S(0.03));
    fillOutlined(cr, box, darker(box), 1.5);
    // The ribbon runs from the lid's top at 0.3 down to 0.9, where the box ends, so it must be
    // painted after both.
    cairo_rectangle(cr, b.X(0.47), b.Y(0.3), b.w * 0.06, b.h * 0.6);
    setRgb(cr, ribbon);
    cairo_fill(cr);
    for (double s : {-1.0, 1.0}) {
        // The bow's loops are centred 0.07 of the width either side of the middle and are as wide
        // in radius, so they touch at the knot.
        ellipse(cr, b.X(0.5 + s * 0.07), b.Y(0.24), b.w * 0.07, b.h * 0.07);
        fillOutlined(cr, ribbon, darker(ribbon), 1.5);
    }
    put(b, "stars", 0.05, 0.05, 0.9, 0.9);
}

// A clip: a character in a landscape under the video mark.
void video(const Box& b) {
    drawLandscape(b.cr, b.x, b.y, b.w, b.h, b.seed, true);
    character(b, 0.06, 0.2, 0.3, 0.75);
    thing(b, someThing(b, 4), 0.66, 0.5, 0.26, 0.36);
    put(b, "play", 0, 0, 1, 1);
}

// A storybook: its cover with a picture and a title band.
void story(const Box& b) {
    table(b, {0.55, 0.7, 0.95});
    cairo_t* cr = b.cr;
    cairo_new_path(cr);
    roundedRect(cr, b.X(0.22), b.Y(0.06), b.w * 0.56, b.h * 0.88, b.S(0.03));
    fillOutlined(cr, {0.85, 0.3, 0.3}, {0.5, 0.15, 0.15}, 1.5);
    cairo_save(cr);
    cairo_rectangle(cr, b.X(0.27), b.Y(0.14), b.w * 0.46, b.h * 0.5);
    cairo_clip(cr);
    drawLandscape(cr, b.X(0.27), b.Y(0.14), b.w * 0.46, b.h * 0.5, b.seed, false);
    put(b, "balloon", 0.32, 0.16, 0.12, 0.3, "", "balloon_yellow");
    // The figure's area ends at 0.64, the lower edge of the clipped window, so it stands on the
    // bottom of the cover picture.
    character(b, 0.48, 0.26, 0.18, 0.38);
    cairo_restore(cr);
    cairo_rectangle(cr, b.X(0.27), b.Y(0.7), b.w * 0.46, b.h * 0.14);
    setRgb(cr, {1, 0.9, 0.55});
    cairo_fill(cr);
}

// A magazine page: a photo, a headline band and columns.
void article(const Box& b) {
    table(b, {0.8, 0.9, 0.7});
    cairo_t* cr = b.cr;
    roundCard(b, 0.12, 0.05, 0.76, 0.9, kWhite);
    cairo_save(cr);
    cairo_rectangle(cr, b.X(0.17), b.Y(0.12), b.w * 0.66, b.h * 0.4);
    cairo_clip(cr);
    drawLandscape(cr, b.X(0.17), b.Y(0.12), b.w * 0.66, b.h * 0.4, b.seed, true);
    cairo_restore(cr);
    cairo_rectangle(cr, b.X(0.17), b.Y(0.57), b.w * 0.5, b.h * 0.06);
    setRgb(cr, {0.9, 0.4, 0.3});
    cairo_fill(cr);
    for (int col = 0; col < 2; ++col)
        for (int i = 0; i < 3; ++i) {
            cairo_rectangle(cr, b.X(0.17 + col * 0.34), b.Y(0.68 + i * 0.08), b.w * 0.3,
                            b.h * 0.04);
            setRgb(cr, {0.6, 0.6, 0.66});
            cairo_fill(cr);
        }
}

using Draw = std::function<void(const Box&)>;
// Maps the part of the shape name after "thumb:" to its scene. Drawing and checking both read this
// table, so a new game needs one entry here. Some games share a scene, either directly or through
// a lambda that fixes its extra arguments.
const std::map<std::string, Draw>& kinds() {
    // Built on the first call and kept for the rest of the run, so it is ready however early it is
    // asked for.
    static const std::map<std::string, Draw> table = {
        {"article", article},
        {"audiopuzzle", audioPuzzle},
        {"balltrap", ballTrap},
        {"candycrush", candies},
        {"canvas", canvas},
        {"connectdots", [](const Box& b) { dots(b, true); }},
        {"cubes", fishing},
        {"differences", differences},
        {"ecriture", [](const Box& b) { letters(b, "e", false); }},
        {"grattage", scratch},
        {"grattagev2", scratch},
        {"grid", wordSearch},
        {"hiddenobject", hiddenObject},
        {"hiddensquare", hiddenSquares},
        {"letterreader", [](const Box& b) { letters(b, "a", true); }},
        {"letterreader2", [](const Box& b) { letters(b, "b", false); }},
        {"letterreader3", [](const Box& b) { letters(b, "m", false); }},
        {"mathrunner", sumsRace},
        {"maze", [](const Box& b) { maze(b, false); }},
        {"memory", memory},
        {"ninja", ninja},
        {"orderpuzzle", strips},
        {"photobooth", photo},
        {"picturebook", pictureBook},
        {"plateformer", platforms},
        {"puzzle", [](const Box& b) { puzzle(b, false); }},
        {"puzzleanimation", [](const Box& b) { puzzle(b, true); }},
        {"read", [](const Box& b) { reading(b, "cat"); }},
        {"shadow", shadow},
        {"shapes", train},
        {"smartrace", race},
        {"spell", spell},
        {"stickers", stickers},
        {"story", story},
        {"surprise", surprise},
        {"swipemaze", [](const Box& b) { maze(b, true); }},
        {"video", video},
        {"wordpuzzle", wordPuzzle},
        {"write", writing},
    };
    return table;
}

}  // namespace
}  // namespace assetgen

ASSETGEN_SHAPE("thumb",
               {.draw =
                    [](const assetgen::Canvas& c) {
                        const auto& all = assetgen::kinds();
                        auto it = all.find(c.look.variant);
                        // An unknown game draws nothing here; the check below is what reports it
                        // with a message.
                        if (it == all.end()) return;
                        // "games.Quendor.puzzle3": the series' character
                        // is Quendor's, seeded as its own pictures are.
                        const std::string& n = c.look.name;
                        // In the example the dots are at 5 and 13, so the text between them is the
                        // 7 letters from position 6. With no dot at all, a + 1 wraps round to 0
                        // and the second search finds nothing either.
                        const auto a = n.find('.'), b = n.find('.', a + 1);
                        unsigned who = 0;
                        // Both dots are needed. Otherwise the series seed stays 0 and the
                        // character is drawn from the picture's own seed.
                        if (a != std::string::npos && b != std::string::npos)
                            who = assetgen::hashText(n.substr(a + 1, b - a - 1) + "-character");
                        // Scenes change line widths, caps and sources without putting them back,
                        // so the state is saved around the whole scene to protect what is drawn
                        // afterwards.
                        cairo_save(c.cr);
                        it->second(assetgen::Box{c.cr, c.x, c.y, c.w, c.h, c.look.seed, who});
                        cairo_restore(c.cr);
                    },
                .check = [](const std::string& v) -> std::string {
                    // An empty string means the name is accepted; anything else is the error text.
                    return assetgen::kinds().count(v) ? ""
                                                      : "no thumbnail for the game \"" + v + "\"";
                }});
