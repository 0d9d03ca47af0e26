// Placeholder drawings: the flat card, and shapes drawn on transparency for
// pictures laid over other pictures (rays, clouds, balloons, characters, marks).
// Flat colours only, so the PNGs stay small; every choice follows from the
// seed, so the output is the same on every run.
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "assetgen.h"
#include "paint.h"

namespace assetgen {

// Splits the hue circle into six sextants of 60 degrees: hi is the sextant, f the position inside
// it, and p, q and t the low, falling and rising channel levels. hsv(120, 1, 1) gives hue 2, hi 2,
// f 0, p 0, q 1, t 0, so row {p, v, t} is pure green. Hues of 360 and more wrap round; a negative
// one would give a negative index, so callers pass zero or more.
Rgb hsv(double hueDeg, double s, double v) {
    double hue = std::fmod(hueDeg, 360.0) / 60.0;
    int hi = int(hue) % 6;
    double f = hue - std::floor(hue), p = v * (1 - s), q = v * (1 - s * f),
           t = v * (1 - s * (1 - f));
    // One row per sextant in the order red, yellow, green, cyan, blue, magenta. In each row one
    // channel stays at v and one at p while the third rises or falls, so neighbouring rows meet
    // without a jump.
    const Rgb rgb[6] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    return rgb[hi];
}

// Linear blend of each channel: t = 0 gives a, t = 1 gives b. t is not clamped, so values outside
// 0 to 1 run past the two colours. mix(c, kWhite, 0.75) therefore keeps a quarter of c.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Scales the three channels alike, so the hue stays and a smaller f is darker. The outlines take
// the default factor of the declaration, 0.55; strings, doors and label text pass a lower one to
// stand out more.
Rgb darker(Rgb c, double f) { return {c.r * f, c.g * f, c.b * f}; }

// A colour word in a picture's name picks its colour (wagon_blue, BALLON_JAUNE).
std::optional<Rgb> namedColour(const std::string& name) {
    // The order of this table decides when a name holds several colour words: the earliest entry
    // wins, not the earliest word in the name. "blue_red" gives red, because red stands before
    // blue here.
    static const std::pair<const char*, Rgb> words[] = {
        {"red", {0.90, 0.20, 0.20}},    {"rouge", {0.90, 0.20, 0.20}},
        {"blue", {0.20, 0.45, 0.90}},   {"bleu", {0.20, 0.45, 0.90}},
        {"green", {0.25, 0.72, 0.30}},  {"vert", {0.25, 0.72, 0.30}},
        {"yellow", {1.00, 0.85, 0.15}}, {"jaune", {1.00, 0.85, 0.15}},
        {"orange", {1.00, 0.55, 0.10}}, {"pink", {1.00, 0.55, 0.75}},
        {"rose", {1.00, 0.55, 0.75}},   {"purple", {0.60, 0.35, 0.85}},
        {"violet", {0.60, 0.35, 0.85}}, {"brown", {0.60, 0.40, 0.22}},
        {"sun", {1.00, 0.80, 0.15}},    {"moon", {0.96, 0.94, 0.80}},
        {"terre", {0.25, 0.55, 0.90}},  {"gold", {0.95, 0.76, 0.20}},
        {"silver", {0.75, 0.77, 0.80}}, {"bronze", {0.72, 0.45, 0.22}},
    };
    std::string low;
    // The cast to unsigned char is needed because tolower and isalpha are undefined for negative
    // values, which a plain char can have for bytes beyond ASCII.
    for (char c : name) low += char(std::tolower((unsigned char)c));
    // Whole words only: "orange" inside "BALLON_ORANGE", not "red" inside "starred".
    auto isWord = [&](size_t at, size_t len) {
        // Anything but a letter separates words, digits and underscores included, so "red2" and
        // "wagon_red" both match. The start and the end of the name count as separators too, and
        // testing them first keeps the index inside the string.
        auto sep = [&](size_t i) { return !std::isalpha((unsigned char)low[i]); };
        return (at == 0 || sep(at - 1)) && (at + len == low.size() || sep(at + len));
    };
    // The inner loop goes on after a find that is no whole word. In "starred_red" the first "red"
    // at 4 follows an "r" and is refused, then the search from 5 finds the one at 8, which counts.
    for (const auto& [word, rgb] : words)
        for (size_t at = low.find(word); at != std::string::npos; at = low.find(word, at + 1))
            if (isWord(at, std::string(word).size())) return rgb;
    // No colour word: the caller chooses what to fall back to, which drawPicture does per shape
    // (the seed's colour, gold for stars, orange for bursts).
    return std::nullopt;
}

// Cheerful colours: full hues at a high value, seeded.
Rgb seededColour(unsigned seed) { return hsv(seed % 360, 0.55 + (seed / 360 % 4) * 0.1, 0.9); }

// The channels are stored gamma-encoded as in sRGB, so lin turns each into linear light first: a
// straight part near black, a power curve above it. The weights add up to 1, so white gives 1 and
// black 0, and green counts most.
double luminance(Rgb c) {
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// Taking the larger luminance on top makes the order of the arguments irrelevant and the result at
// least 1. The 0.05 keeps the divisor above zero: white on black is 1.05 / 0.05 = 21.
double contrast(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// On a tie white wins. drawBadge passes its own fill here, so a badge in a pale colour gets dark
// text and one in a deep colour white text.
Rgb inkOn(Rgb background) {
    return contrast(kWhite, background) >= contrast(kInk, background) ? kWhite : kInk;
}

// Sets the source for whatever is painted next and leaves the path alone, so it can stand between
// building a path and filling or stroking it.
void setRgb(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Adds a rounded rectangle to the current path without painting it, so callers can join it with
// other shapes or clip to it.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The radius is cut to half the shorter side; beyond that the corner arcs would overlap. A
    // radius of half the height or more therefore gives a pill, which drawBadge and the base of
    // the clouds use.
    r = std::min({r, w / 2, h / 2});
    // Starts a sub-path without a current point; otherwise cairo would draw a line from the end of
    // the previous shape to the first arc. The straight sides need no calls, as each arc is joined
    // to the one before it by a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // A zero scale is an invalid matrix that would put the whole cairo context into an error
    // state, after which nothing more is drawn. A shape too small to have a radius thus simply
    // adds nothing to the path.
    if (rx <= 0 || ry <= 0) return;
    // The unit circle is stretched by the matrix, and the matrix is restored before anyone
    // strokes. Cairo keeps the path points already transformed, so the ellipse stays while the pen
    // keeps an even width all round.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// Walks round the centre through twice as many corners as the star has points, alternating the
// outer and the inner radius. Five points give ten corners 36 degrees apart. With turn 0 the first
// tip points straight up, as y grows downwards; turn is in radians. The closed star is added to
// the path, not painted.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double turn) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        double a = -M_PI / 2 + turn + i * M_PI / points, r = i % 2 ? inner : outer;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// Fills the current path with an outline outside it only: the outline is
// stroked twice as wide first, then the fill covers its inner half.
void fillOutlined(cairo_t* cr, Rgb fill, Rgb line, double width, double alpha) {
    // A width of zero skips the stroke, so such a shape is just filled. The stroke has to keep the
    // path for the fill after it, and the fill then consumes it, so callers start their next shape
    // with an empty path.
    if (width > 0) {
        cairo_set_line_width(cr, width * 2);
        // Round joins keep the sharp tips of stars and roofs from growing long mitres once the
        // line is doubled.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setRgb(cr, line, alpha);
        cairo_stroke_preserve(cr);
    }
    setRgb(cr, fill, alpha);
    cairo_fill(cr);
}

// Two hundredths of the shorter side, up to 4: a side of 100 gives 2, and from 200 on the width
// stays at 4. It can be 0 for an empty rectangle, which is why shapes that need a visible stroke
// raise it with std::max.
double lineFor(double w, double h) { return std::clamp(std::min(w, h) * 0.02, 0.0, 4.0); }

// A short label centred on (cx, cy), shrunk to maxW; left out when too small to read.
void label(cairo_t* cr, const std::string& text, double cx, double cy, double maxW, double size,
           Rgb colour) {
    // Checked before the font is touched, so a label that is left out changes neither the font nor
    // the path.
    if (text.empty() || size < 5 || maxW < 8) return;
    useLabelFont(cr);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // Shrinks in proportion: at size 20 a text 150 wide in a maxW of 100 comes down to about 13.3,
    // while one 500 wide would need 4 and is left out. The text is measured again afterwards, as
    // the centring below needs the extents of the final size.
    if (ext.width > maxW) {
        size *= maxW / ext.width;
        if (size < 5) return;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &ext);
    }
    // Centres the inked box rather than the baseline: the bearings are the offset from the pen
    // position to the ink, so subtracting them puts the middle of the visible letters on (cx, cy),
    // whatever ascenders or descenders the text has.
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    setRgb(cr, colour);
    cairo_show_text(cr, text.c_str());
    // Showing text leaves the current point after the last letter; clearing it keeps the next
    // shape from starting with a line from there.
    cairo_new_path(cr);
}

namespace {

void drawRays(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    // Inside the inscribed circle, so that turning the picture shows no corner.
    const double cx = x + w / 2, cy = y + h / 2, R = std::min(w, h) / 2;
    const int n = 16;
    cairo_new_path(cr);
    for (int i = 0; i < n; ++i) {
        // The rays stand 22.5 degrees apart and are 9 degrees wide (0.8 of a sixteenth of the half
        // turn), so the gaps are wider than the rays.
        double a = i * 2 * M_PI / n, span = M_PI / n * 0.8;
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, R, a - span / 2, a + span / 2);
        cairo_close_path(cr);
    }
    // The wedges share one path and one fill, so the see-through colour is laid down once even
    // where they meet at the centre. The disc afterwards is a second layer and makes the middle
    // denser.
    setRgb(cr, c, 0.35);
    cairo_fill(cr);
    ellipse(cr, cx, cy, R * 0.3, R * 0.3);
    setRgb(cr, c, 0.3);
    cairo_fill(cr);
}

void drawCloud(cairo_t* cr, double x, double y, double w, double h, Rgb c,
               const std::string& text) {
    // A long strip holds a row of clouds.
    const int n = std::max(1, int(std::lround(w / (h * 1.9))));
    // A picture of 600 by 100 holds lround(600 / 190) = 3 clouds in cells of 200. u is then
    // min(105, 100) = 100, the unit for the puffs. A narrow picture holds one cloud whose unit
    // follows its width instead.
    const double cw = w / n, line = lineFor(cw, h);
    cairo_new_path(cr);
    for (int k = 0; k < n; ++k) {
        double x0 = x + k * cw, u = std::min(cw / 1.9, h);
        double mx = x0 + cw / 2, by = y + h - line;
        struct P {
            double dx, dy, r;
        };
        // Puffs around the middle, relative to u; the base is a flat pill.
        const P puffs[] = {
            {-0.50, -0.28, 0.26}, {-0.15, -0.46, 0.36}, {0.28, -0.40, 0.32}, {0.58, -0.26, 0.24}};
        // The farthest puff ends 0.82 u from the middle, level with the ends of the pill below,
        // and the highest 0.82 u above the base. With u at most cw / 1.9, a cloud stays inside its
        // cell.
        for (const P& p : puffs) ellipse(cr, mx + p.dx * u, by + p.dy * u, p.r * u, p.r * u);
        roundedRect(cr, mx - 0.82 * u, by - 0.32 * u, 1.64 * u, 0.32 * u, 0.16 * u);
    }
    // All puffs and pills are one path. The outline is stroked round each of them first and the
    // fill then covers what lies inside the union, so no lines show where puffs overlap.
    fillOutlined(cr, c, mix(c, {0.55, 0.65, 0.8}, 0.5), line);
    label(cr, text, x + w / 2, y + h * 0.72, w * 0.5, h * 0.09, {0.6, 0.68, 0.8});
}

void drawBalloon(cairo_t* cr, double x, double y, double w, double h, Rgb c,
                 const std::string& text) {
    const double line = lineFor(w, h);
    // The body is limited by both sides: in 100 by 150, rx is min(46, 54) = 46 and ry min(57,
    // 55.2) = 55.2. In a wide picture the height limits rx, which leaves room below for the
    // string.
    const double rx = std::min(w * 0.46, h * 0.36), ry = std::min(h * 0.38, rx * 1.2);
    // The centre lies one outline width plus ry below the top, so the outline just touches the
    // upper edge and is not clipped.
    const double cx = x + w / 2, cy = y + line + ry;
    const double knot = cy + ry;
    // String, then the knot and the body over it.
    cairo_new_path(cr);
    cairo_move_to(cr, cx, knot);
    cairo_curve_to(cr, cx - rx * 0.3, knot + (y + h - knot) * 0.4, cx + rx * 0.3,
                   knot + (y + h - knot) * 0.7, cx, y + h - line);
    // At least one unit wide, since lineFor falls below that in small pictures and the string
    // would fade away.
    cairo_set_line_width(cr, std::max(1.0, line));
    setRgb(cr, darker(c, 0.45));
    cairo_stroke(cr);
    cairo_move_to(cr, cx, knot - ry * 0.05);
    cairo_line_to(cr, cx - rx * 0.14, knot + ry * 0.12);
    cairo_line_to(cr, cx + rx * 0.14, knot + ry * 0.12);
    cairo_close_path(cr);
    ellipse(cr, cx, cy, rx, ry);
    fillOutlined(cr, c, darker(c), line);
    ellipse(cr, cx - rx * 0.4, cy - ry * 0.45, rx * 0.16, ry * 0.22);
    setRgb(cr, kWhite, 0.6);
    cairo_fill(cr);
    label(cr, text, cx, cy + ry * 0.2, rx * 1.4, ry * 0.3);
}

void drawStar(cairo_t* cr, double x, double y, double w, double h, Rgb c, int pose,
              const std::string& text, int points, double innerRatio) {
    // R leaves room for the outline, which fillOutlined puts outside the path.
    const double line = lineFor(w, h), R = std::min(w, h) / 2 - line;
    const double cx = x + w / 2, cy = y + h / 2;
    cairo_new_path(cr);
    // An upright five-pointed star reaches R above its centre but its lower tips only about 0.81 R
    // below it, so it is moved down a little to look centred. Each pose turns it by 0.12 radians,
    // about 7 degrees, so successive poses make it rock.
    starPath(cr, cx, cy + (points == 5 ? R * 0.06 : 0), R, R * innerRatio, points, pose * 0.12);
    fillOutlined(cr, c, darker(c), line);
    if (points > 5) {  // a burst: a paler heart
        // The inner star has the same number of points and ratio but is turned a further 0.2
        // radians, so its tips do not lie along those of the outer one.
        starPath(cr, cx, cy, R * 0.6, R * 0.6 * innerRatio, points, pose * 0.12 + 0.2);
        setRgb(cr, mix(c, {1, 0.95, 0.4}, 0.6));
        cairo_fill(cr);
    }
    label(cr, text, cx, cy + R * 0.08, R * 0.9, R * 0.3);
}

void drawCircle(cairo_t* cr, double x, double y, double w, double h, Rgb c,
                const std::string& text) {
    const double line = lineFor(w, h), r = std::min(w, h) / 2 - line;
    const double cx = x + w / 2, cy = y + h / 2;
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r);
    fillOutlined(cr, c, darker(c), line);
    ellipse(cr, cx - r * 0.35, cy - r * 0.4, r * 0.22, r * 0.14);
    setRgb(cr, kWhite, 0.45);
    cairo_fill(cr);
    // Numbers and short words are the picture; longer names are only a hint.
    double size = text.size() <= 3 ? r * 0.9 : r * 0.18;
    // size() counts bytes, so letters beyond ASCII count more than once towards the limit of
    // three. Long names get 0.18 r, which label leaves out below 5, that is for a radius under
    // about 28.
    label(cr, text, cx, cy, r * 1.5, size);
}

void drawWheel(cairo_t* cr, double x, double y, double w, double h, Rgb c, int pose,
               const std::string& text) {
    const double line = std::max(1.0, lineFor(w, h)), r = std::min(w, h) / 2 - line;
    const double cx = x + w / 2, cy = y + h / 2;
    cairo_new_path(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const int spokes = 8;
    for (int i = 0; i < spokes; ++i) {
        // A pose turns the wheel by pi / 26, about 6.9 degrees. Thirteen poses make a quarter
        // turn, two spokes on, where the spokes look as they did at pose 0 but the coloured
        // gondolas have moved.
        double a = i * 2 * M_PI / spokes + pose * M_PI / 26;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + r * 0.88 * std::cos(a), cy + r * 0.88 * std::sin(a));
    }
    cairo_set_line_width(cr, std::max(1.0, r * 0.05));
    setRgb(cr, darker(c, 0.7));
    cairo_stroke(cr);
    ellipse(cr, cx, cy, r * 0.9, r * 0.9);
    cairo_set_line_width(cr, std::max(1.0, r * 0.1));
    setRgb(cr, c);
    cairo_stroke(cr);
    // Gondolas on the rim, one colour each.
    for (int i = 0; i < spokes; ++i) {
        // The same angle as for the spokes above, so that each gondola sits on the end of a spoke;
        // a change to one formula has to be made in the other. The gondolas come after the rim to
        // lie over it.
        double a = i * 2 * M_PI / spokes + pose * M_PI / 26;
        ellipse(cr, cx + r * 0.88 * std::cos(a), cy + r * 0.88 * std::sin(a), r * 0.1, r * 0.1);
        fillOutlined(cr, hsv(i * 45.0, 0.6, 0.95), darker(c), line / 2);
    }
    // The hub is painted after the spokes to cover the point where they meet.
    ellipse(cr, cx, cy, r * 0.14, r * 0.14);
    fillOutlined(cr, mix(c, kWhite, 0.3), darker(c), line);
    label(cr, text, cx, cy + r * 0.35, r, r * 0.14);
}

void drawTent(cairo_t* cr, double x, double y, double w, double h, Rgb c, const std::string& text) {
    const double line = lineFor(w, h);
    const Rgb cream{1, 0.96, 0.86}, grass{0.42, 0.78, 0.36};
    // The ground the tent stands on.
    cairo_new_path(cr);
    ellipse(cr, x + w / 2, y + h * 0.93, w / 2 - line, h * 0.07 - line / 2);
    fillOutlined(cr, grass, darker(grass), line);
    // The width is held to 1.3 times the height, so in a wide picture the tent keeps its
    // proportions and stands centred. The heights below are fractions of the picture, growing
    // downwards: apex, eave, base.
    const double tw = std::min(w * 0.9, h * 1.3), left = x + (w - tw) / 2;
    const double eave = y + h * 0.45, base = y + h * 0.9, apex = y + h * 0.12;
    const int stripes = 8;
    // Walls, in vertical stripes.
    const double wl = left + tw * 0.08, ww = tw * 0.84;
    for (int i = 0; i < stripes; ++i) {
        // Each stripe is half a unit wider than its share. Without the overlap, antialiased edges
        // would let a thin seam shine through between neighbours; the next stripe covers the
        // excess.
        cairo_rectangle(cr, wl + ww * i / stripes, eave, ww / stripes + 0.5, base - eave);
        setRgb(cr, i % 2 ? cream : c);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, wl, eave, ww, base - eave);
    cairo_set_line_width(cr, line);
    setRgb(cr, darker(c));
    // With a line of 0 nothing is stroked and the rectangle stays in the path, so the path is
    // cleared explicitly before the door begins.
    if (line > 0) cairo_stroke(cr);
    cairo_new_path(cr);
    // Door.
    const double dw = ww * 0.22;
    cairo_move_to(cr, x + w / 2 - dw / 2, base);
    cairo_line_to(cr, x + w / 2, eave + (base - eave) * 0.25);
    cairo_line_to(cr, x + w / 2 + dw / 2, base);
    cairo_close_path(cr);
    setRgb(cr, darker(c, 0.35));
    cairo_fill(cr);
    // Roof: wedges from the apex.
    for (int i = 0; i < stripes; ++i) {
        cairo_move_to(cr, x + w / 2, apex);
        cairo_line_to(cr, left + tw * i / stripes, eave);
        cairo_line_to(cr, left + tw * (i + 1) / stripes, eave);
        cairo_close_path(cr);
        // The colours alternate the other way round from the walls, so at the eave a coloured
        // wedge stands over a cream stripe and the reverse.
        setRgb(cr, i % 2 ? c : cream);
        cairo_fill(cr);
    }
    cairo_move_to(cr, x + w / 2, apex);
    cairo_line_to(cr, left, eave);
    cairo_line_to(cr, left + tw, eave);
    cairo_close_path(cr);
    cairo_set_line_width(cr, line);
    setRgb(cr, darker(c));
    if (line > 0) cairo_stroke(cr);
    cairo_new_path(cr);
    // Pole and flag.
    cairo_move_to(cr, x + w / 2, apex);
    cairo_line_to(cr, x + w / 2, y + h * 0.02);
    cairo_set_line_width(cr, std::max(1.0, line));
    setRgb(cr, darker(c, 0.4));
    cairo_stroke(cr);
    cairo_move_to(cr, x + w / 2, y + h * 0.02);
    cairo_line_to(cr, x + w / 2 + h * 0.08, y + h * 0.045);
    cairo_line_to(cr, x + w / 2, y + h * 0.07);
    cairo_close_path(cr);
    setRgb(cr, {1, 0.8, 0.1});
    cairo_fill(cr);
    label(cr, text, x + w / 2, y + h * 0.93, w * 0.4, h * 0.035);
}

void drawStand(cairo_t* cr, double x, double y, double w, double h, Rgb c,
               const std::string& text) {
    // Half the leg's width is kept free at the ends of the legs, because the stroke is centred on
    // its path and the round caps reach out by that much.
    const double line = std::max(1.0, lineFor(w, h)), leg = std::min(w, h) * 0.1;
    cairo_new_path(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x + leg, y + h - leg / 2);
    cairo_line_to(cr, x + w / 2, y + leg / 2);
    cairo_line_to(cr, x + w - leg, y + h - leg / 2);
    cairo_move_to(cr, x + leg / 2, y + h - leg / 2);
    cairo_line_to(cr, x + w - leg / 2, y + h - leg / 2);
    cairo_set_line_width(cr, leg);
    setRgb(cr, darker(c));
    // The same path is stroked twice, wide and dark, then narrower by one line on either side in
    // the main colour, which leaves a dark edge. With a leg of 10 and a line of 2 the inner stroke
    // is 6 wide.
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, leg - 2 * line);
    setRgb(cr, c);
    cairo_stroke(cr);
    label(cr, text, x + w / 2, y + h * 0.7, w * 0.4, h * 0.1);
}

// A friendly figure: head, body, arms that swing from drawing to drawing.
void drawCharacter(cairo_t* cr, double x, double y, double w, double h, Rgb c, unsigned seed,
                   int pose, const std::string& text) {
    const double line = lineFor(w, h);
    // The measure for the whole figure: about 1.5 units across and 2.15 high, whichever side is
    // tighter. The antennae, the tallest of the three kinds of ears, end about 2.07 units above
    // the feet.
    const double unit = std::min(w / 1.5, h / 2.15);  // arms and ears included
    const double cx = x + w / 2, feet = y + h - line;
    // Odd poses lower the body and head by 0.03 units while the feet stay where they are, so a
    // walk through the poses bobs. A larger y is lower.
    const double bob = (pose % 2) * unit * 0.03;
    const double headR = unit * 0.32, bodyW = unit * 0.38, bodyH = unit * 0.5;
    const double bodyY = feet - unit * 0.28 - bodyH * 2 + bob, headY = bodyY - headR * 0.9;
    const Rgb belly = mix(c, kWhite, 0.55), ink = darker(c, 0.4);
    // The sine keeps the swing within 0.7 radians either way whatever the pose; at pose 0 it is 0
    // and the arms hang alike.
    const double swing = std::sin(pose * 1.1) * 0.7;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_path(cr);
    // Legs.
    for (int s : {-1, 1}) {
        cairo_move_to(cr, cx + s * bodyW * 0.45, bodyY + bodyH * 1.7);
        cairo_line_to(cr, cx + s * bodyW * 0.5, feet - unit * 0.04);
    }
    cairo_set_line_width(cr, unit * 0.13);
    setRgb(cr, ink);
    cairo_stroke(cr);
    // Arms, measured from hanging down, outwards.
    for (int s : {-1, 1}) {
        // s mirrors the arm and also the sign of the swing, so one arm rises while the other
        // falls. The angle runs from -0.1 to 1.3 radians from hanging straight down.
        double a = 0.6 + s * swing, sx = cx + s * bodyW * 0.8, sy = bodyY + bodyH * 0.55;
        cairo_move_to(cr, sx, sy);
        cairo_line_to(cr, sx + s * std::sin(a) * unit * 0.42, sy + std::cos(a) * unit * 0.42);
    }
    cairo_set_line_width(cr, unit * 0.11);
    setRgb(cr, darker(c, 0.75));
    cairo_stroke(cr);
    // Ears or antennae, by the seed.
    const int kind = int(seed / 7 % 3);
    if (kind == 0) {
        for (int s : {-1, 1})
            ellipse(cr, cx + s * headR * 0.8, headY - headR * 0.7, headR * 0.32, headR * 0.32);
        fillOutlined(cr, c, ink, line);
    } else if (kind == 1) {
        for (int s : {-1, 1}) {
            cairo_move_to(cr, cx + s * headR * 0.25, headY - headR * 0.85);
            cairo_line_to(cr, cx + s * headR * 0.75, headY - headR * 1.45);
            cairo_line_to(cr, cx + s * headR * 0.9, headY - headR * 0.45);
            cairo_close_path(cr);
        }
        fillOutlined(cr, c, ink, line);
    } else {
        for (int s : {-1, 1}) {
            cairo_move_to(cr, cx + s * headR * 0.3, headY - headR * 0.9);
            cairo_line_to(cr, cx + s * headR * 0.55, headY - headR * 1.4);
        }
        cairo_set_line_width(cr, std::max(1.0, unit * 0.03));
        setRgb(cr, ink);
        cairo_stroke(cr);
        for (int s : {-1, 1})
            ellipse(cr, cx + s * headR * 0.55, headY - headR * 1.45, headR * 0.12, headR * 0.12);
        fillOutlined(cr, {1, 0.85, 0.2}, ink, line / 2);
    }
    // Body and belly.
    ellipse(cr, cx, bodyY + bodyH, bodyW, bodyH);
    fillOutlined(cr, c, ink, line);
    ellipse(cr, cx, bodyY + bodyH * 1.15, bodyW * 0.6, bodyH * 0.65);
    setRgb(cr, belly);
    cairo_fill(cr);
    // Head and face.
    ellipse(cr, cx, headY, headR, headR);
    fillOutlined(cr, c, ink, line);
    // Moves both pupils sideways by at most 0.06 of the head's radius. With a pupil of 0.1 inside
    // a white of 0.22, they stay within the eye.
    const double look = std::sin(pose * 0.7) * headR * 0.06;
    for (int s : {-1, 1}) {
        ellipse(cr, cx + s * headR * 0.38, headY - headR * 0.12, headR * 0.22, headR * 0.26);
        setRgb(cr, kWhite);
        cairo_fill(cr);
        ellipse(cr, cx + s * headR * 0.38 + look, headY - headR * 0.08, headR * 0.1, headR * 0.12);
        setRgb(cr, kInk);
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    // Angles grow clockwise on the screen as y points down, so the arc from 0.2 pi to 0.8 pi
    // passes through the bottom and makes a smile.
    cairo_arc(cr, cx, headY + headR * 0.2, headR * 0.4, M_PI * 0.2, M_PI * 0.8);
    cairo_set_line_width(cr, std::max(1.0, headR * 0.08));
    setRgb(cr, kInk);
    cairo_stroke(cr);
    label(cr, text, cx, bodyY + bodyH * 1.2, bodyW * 1.1, unit * 0.12);
}

// A clock face: rim, twelve ticks and two hands at ten past ten.
void drawClock(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    const double line = std::max(1.5, lineFor(w, h) * 2), r = std::min(w, h) / 2 - line;
    const double cx = x + w / 2, cy = y + h / 2;
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r);
    fillOutlined(cr, kWhite, c, line * 2);
    const Rgb ink = darker(c, 0.4);
    for (int i = 0; i < 12; ++i) {
        // Every third tick starts nearer the centre, which makes the four quarter marks longer:
        // from 0.72 r instead of 0.82 r, and all of them end at 0.9 r.
        const double a = i * M_PI / 6, inner = i % 3 == 0 ? r * 0.72 : r * 0.82;
        cairo_move_to(cr, cx + std::cos(a) * inner, cy + std::sin(a) * inner);
        cairo_line_to(cr, cx + std::cos(a) * r * 0.9, cy + std::sin(a) * r * 0.9);
    }
    cairo_set_line_width(cr, line);
    setRgb(cr, ink);
    cairo_stroke(cr);
    // Set after the ticks are stroked, so the ticks keep flat ends and just the hands get round
    // ones.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (auto [a, len, width] : {std::tuple{-M_PI / 2 + M_PI / 3 * 0.2, 0.7, 1.0},
                                 std::tuple{-M_PI / 2 - M_PI / 3, 0.45, 1.6}}) {
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + std::cos(a) * r * len, cy + std::sin(a) * r * len);
        cairo_set_line_width(cr, line * width);
        cairo_stroke(cr);
    }
}

void drawBadge(cairo_t* cr, double x, double y, double w, double h, Rgb c,
               const std::string& text) {
    // At most half as high as wide, less the outline: a square of 200 gives min(200, 100) - 8 =
    // 92. The badge is then centred in the height left over.
    const double line = lineFor(w, h), bh = std::min(h, w * 0.5) - 2 * line;
    const double by = y + (h - bh) / 2;
    cairo_new_path(cr);
    roundedRect(cr, x + line, by, w - 2 * line, bh, bh / 2);
    fillOutlined(cr, c, darker(c), line);
    roundedRect(cr, x + line + bh * 0.12, by + bh * 0.1, w - 2 * line - bh * 0.24, bh * 0.8,
                bh * 0.4);
    cairo_set_line_width(cr, std::max(1.0, bh * 0.04));
    setRgb(cr, kWhite, 0.8);
    cairo_stroke(cr);
    label(cr, text, x + w / 2, by + bh / 2, w * 0.78, bh * 0.42, inkOn(c));
}

void drawShadow(cairo_t* cr, double x, double y, double w, double h) {
    cairo_new_path(cr);
    // The margin of one unit keeps the soft edge off the clip. In a picture two units wide or high
    // or smaller, the radius is not positive, so ellipse adds nothing and the fill paints nothing.
    ellipse(cr, x + w / 2, y + h / 2, w / 2 - 1, h / 2 - 1);
    cairo_set_source_rgba(cr, 0, 0, 0.1, 0.25);
    cairo_fill(cr);
}

void drawStarField(cairo_t* cr, double x, double y, double w, double h, Rgb c, unsigned seed) {
    Lcg rnd{seed};
    // One star for each 8000 square units but at least four: 400 by 200 gives 10.
    const int n = std::max(4, int(w * h / 8000));
    const double big = std::min(w, h) * 0.06;
    cairo_new_path(cr);
    for (int i = 0; i < n; ++i) {
        // The radius is drawn first because the position depends on it: the range for the centre
        // is shortened by r at both ends, so each star lies wholly inside. The order of the draws
        // is part of the picture; changing it gives another sky for the same seed.
        double r = big * (0.3 + 0.7 * rnd.next());
        double sx = x + r + (w - 2 * r) * rnd.next(), sy = y + r + (h - 2 * r) * rnd.next();
        starPath(cr, sx, sy, r, r * 0.45, 5, rnd.next());
    }
    setRgb(cr, c);
    cairo_fill(cr);
}

// An opaque backdrop: sky and two hills; never a name (a backdrop is no card).
void drawScene(cairo_t* cr, double x, double y, double w, double h, Rgb c,
               const std::string& text) {
    // Three quarters sky blue, so the backdrop keeps just a hint of the picture's colour. It fills
    // the rectangle to the corners and therefore has to be painted before anything that stands on
    // it.
    setRgb(cr, mix(c, {0.55, 0.82, 1.0}, 0.75));
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    const Rgb hill = mix(c, {0.4, 0.78, 0.35}, 0.7);
    // The hills are ellipses centred below the lower edge, with tops at about 0.67 and 0.7 of the
    // height. They reach past the rectangle, and the caller's clip cuts them off.
    ellipse(cr, x + w * 0.25, y + h * 1.05, w * 0.55, h * 0.38);
    setRgb(cr, mix(hill, kWhite, 0.2));
    cairo_fill(cr);
    ellipse(cr, x + w * 0.8, y + h * 1.1, w * 0.5, h * 0.4);
    setRgb(cr, hill);
    cairo_fill(cr);
}

// A booth's counter: a wooden top and a striped front. The same drawing serves
// as the overlay laid over what stands behind the counter.
void drawCounter(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    const double line = std::max(1.0, lineFor(w, h));
    const Rgb wood{0.72, 0.5, 0.3}, cream{1, 0.96, 0.86};
    // The upper 0.22 of the height is the wooden top, the rest the front. The front is 0.92 of the
    // width, so the top juts out on either side.
    const double top = y + line, panel = y + h * 0.22, bottom = y + h - line;
    const int stripes = 6;
    const double pw = w * 0.92, px = x + (w - pw) / 2;
    cairo_new_path(cr);
    for (int i = 0; i < stripes; ++i) {
        cairo_rectangle(cr, px + pw * i / stripes, panel, pw / stripes + 0.5, bottom - panel);
        setRgb(cr, i % 2 ? cream : c);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, px, panel, pw, bottom - panel);
    cairo_set_line_width(cr, line);
    setRgb(cr, darker(c));
    cairo_stroke(cr);
    // The top is painted last to cover the upper edge of the striped front and its outline.
    roundedRect(cr, x + line, top, w - 2 * line, panel - top, h * 0.08);
    fillOutlined(cr, wood, darker(wood), line);
}

// A fair booth: a scalloped awning on two posts, the counter across its middle
// (where the series' front overlay lies) and below it a sign board naming it.
void drawBooth(cairo_t* cr, double x, double y, double w, double h, Rgb c,
               const std::string& text) {
    const double line = std::max(1.0, lineFor(w, h));
    const Rgb cream{1, 0.97, 0.88}, wood{0.62, 0.42, 0.24};
    const double post = w * 0.07, left = x + w * 0.08, right = x + w * 0.92 - post;
    const double awningBottom = y + h * 0.15;
    // The counter takes the middle quarter of the height. Together with the width of 300 / 340
    // below, a booth of 340 by 480 has it at 20 from the left and 180 from the top, 300 by 120 in
    // size. An overlay laid there has to use the same fractions.
    const double counterTop = y + h * 0.375, counterBottom = y + h * 0.625;
    const double floor = y + h - line;
    // Back wall and the booth's lower front, then the posts.
    cairo_new_path(cr);
    cairo_rectangle(cr, left + post, awningBottom, right - left - post, counterTop - awningBottom);
    setRgb(cr, mix(c, kWhite, 0.7));
    cairo_fill(cr);
    cairo_rectangle(cr, left, counterBottom, right + post - left, floor - counterBottom);
    fillOutlined(cr, mix(c, wood, 0.55), darker(wood), line / 2);
    // The posts come after both walls to cover their side edges, and before the awning, which
    // hides the tops of the posts.
    for (double px : {left, right}) {
        cairo_rectangle(cr, px, y + h * 0.05, post, floor - y - h * 0.05);
        fillOutlined(cr, wood, darker(wood), line / 2);
    }
    // Awning: stripes ending in scallops, a little wider than the posts.
    const int n = 6;
    const double aLeft = x + w * 0.03, aw = (w * 0.94) / n;
    for (int i = 0; i < n; ++i) {
        const double ax = aLeft + aw * i;
        cairo_move_to(cr, ax, y + line);
        cairo_line_to(cr, ax + aw, y + line);
        cairo_line_to(cr, ax + aw, awningBottom - aw / 2);
        // From angle 0 to pi the arc goes clockwise through its lowest point, from the right edge
        // of the stripe to the left. Its centre is half a stripe above awningBottom, so the
        // scallop just touches that height.
        cairo_arc(cr, ax + aw / 2, awningBottom - aw / 2, aw / 2, 0, M_PI);
        cairo_close_path(cr);
        fillOutlined(cr, i % 2 ? cream : c, darker(c), line / 2);
    }
    // Counter across the middle.
    drawCounter(cr, x + w * (1 - 300.0 / 340) / 2, counterTop, w * 300.0 / 340,
                counterBottom - counterTop, c);
    // Sign board with the name, on the lower front.
    const double sTop = counterBottom + (floor - counterBottom) * 0.18;
    const double sBottom = counterBottom + (floor - counterBottom) * 0.72;
    // drawCounter ends with its path consumed by a fill; the sign starts from an empty path and is
    // painted over the booth's lower front.
    cairo_new_path(cr);
    roundedRect(cr, x + w * 0.04, sTop, w * 0.92, sBottom - sTop, h * 0.025);
    fillOutlined(cr, cream, darker(c), line * 1.5);
    label(cr, text, x + w / 2, (sTop + sBottom) / 2, w * 0.82, (sBottom - sTop) * 0.45,
          darker(c, 0.4));
}

// One layer of a parallax landscape on transparency: a row of hills, trees,
// houses, grass, flowers or clouds across the picture's width, standing on its
// bottom edge (clouds float in its upper third). Wide pictures hold more.
// `lit`: the houses' windows glow (the same houses with their lights on).
void drawScenery(cairo_t* cr, double x, double y, double w, double h, const std::string& kind,
                 unsigned seed, bool lit = false) {
    // The layer's layout comes from this one sequence, so the number and order of the next() calls
    // fix the picture. A call added in one branch moves everything drawn after it in that branch.
    Lcg rnd{seed};
    const double line = lineFor(w, h);
    const double base = y + h;
    if (kind == "hills") {
        const Rgb c = mix(hsv(90 + seed % 60, 0.45, 0.75), {0.55, 0.7, 0.9}, 0.25);
        const int n = std::max(2, int(w / (h * 0.9)));
        for (int i = 0; i < n; ++i) {
            // Each item has its own slot, a share 1 / n of the width, and the random part moves it
            // between 0.2 and 0.8 of the slot. So items look scattered but do not pile up. The
            // trees, houses and clouds use the same scheme.
            double cx = x + w * (i + 0.2 + 0.6 * rnd.next()) / n;
            double rx = w / n * (0.7 + 0.5 * rnd.next()), ry = h * (0.32 + 0.18 * rnd.next());
            // Centred on the bottom edge, so the lower half falls outside the rectangle and is
            // clipped away, leaving a dome.
            ellipse(cr, cx, base, rx, ry);
            fillOutlined(cr, i % 2 ? c : mix(c, kWhite, 0.15), darker(c, 0.8), line);
        }
    } else if (kind == "trees") {
        const Rgb leaf = hsv(100 + seed % 50, 0.6, 0.6), bark{0.45, 0.3, 0.18};
        const double th = h * 0.42;
        // The number follows the width in tree sizes: 600 by 200 gives th = 84 and int(600 /
        // 109.2) = 5. At least two, so a narrow layer is not bare.
        const int n = std::max(2, int(w / (th * 1.3)));
        for (int i = 0; i < n; ++i) {
            double cx = x + w * (i + 0.3 + 0.4 * rnd.next()) / n, s = 0.75 + 0.35 * rnd.next();
            cairo_rectangle(cr, cx - th * 0.05 * s, base - th * 0.45 * s, th * 0.1 * s,
                            th * 0.45 * s);
            fillOutlined(cr, bark, darker(bark), line);
            ellipse(cr, cx, base - th * 0.68 * s, th * 0.3 * s, th * 0.34 * s);
            fillOutlined(cr, leaf, darker(leaf), line);
        }
    } else if (kind == "houses") {
        const double hh = h * 0.3;
        const int n = std::max(1, int(w / (hh * 3.2)));
        for (int i = 0; i < n; ++i) {
            // The wall's hue depends on the seed and the house's index alone and takes nothing
            // from the random sequence. It stays between 20 and 69 degrees, the warm tones.
            const Rgb wall = hsv(20 + (seed + i * 67) % 50, 0.35, 0.95), roof{0.75, 0.25, 0.2};
            double cx = x + w * (i + 0.3 + 0.4 * rnd.next()) / n, s = 0.8 + 0.3 * rnd.next();
            double bw = hh * 1.1 * s, bh = hh * 0.7 * s;
            cairo_rectangle(cr, cx - bw / 2, base - bh, bw, bh);
            fillOutlined(cr, wall, darker(wall), line);
            cairo_move_to(cr, cx - bw * 0.6, base - bh);
            cairo_line_to(cr, cx, base - bh - hh * 0.5 * s);
            cairo_line_to(cr, cx + bw * 0.6, base - bh);
            cairo_close_path(cr);
            fillOutlined(cr, roof, darker(roof), line);
            // This branch draws no random numbers, so the dark and the lit drawing of one seed
            // have the same houses in the same places and can replace each other. The glow is
            // centred on the window painted next, which covers its middle.
            if (lit) {
                // A warm glow around the window.
                ellipse(cr, cx - bw * 0.19, base - bh * 0.625, bw * 0.24, bh * 0.3);
                setRgb(cr, {1, 0.85, 0.3}, 0.45);
                cairo_fill(cr);
            }
            cairo_rectangle(cr, cx - bw * 0.3, base - bh * 0.75, bw * 0.22, bh * 0.25);
            fillOutlined(cr, lit ? Rgb{1, 0.8, 0.1} : Rgb{0.98, 0.9, 0.45}, darker(wall), line);
            cairo_rectangle(cr, cx + bw * 0.08, base - bh * 0.55, bw * 0.2, bh * 0.55);
            fillOutlined(cr, darker(wall, 0.6), darker(wall), line);
        }
    } else if (kind == "grass" || kind == "flowers") {
        const Rgb blade = hsv(95 + seed % 40, 0.7, 0.55);
        const double gh = h * 0.12;
        const int n = std::max(6, int(w / (gh * 0.6)));
        for (int i = 0; i < n; ++i) {
            // Here the random part covers the whole slot, so blades may touch or overlap. The tip
            // leans by up to a quarter of gh to either side.
            double cx = x + w * (i + rnd.next()) / n, s = 0.6 + 0.6 * rnd.next();
            cairo_move_to(cr, cx - gh * 0.12 * s, base);
            cairo_line_to(cr, cx + gh * (rnd.next() - 0.5) * 0.5, base - gh * s);
            cairo_line_to(cr, cx + gh * 0.12 * s, base);
            cairo_close_path(cr);
            setRgb(cr, blade);
            cairo_fill(cr);
            // Every third blade bears a flower, the first included. The petal's hue takes one more
            // random number, so grass and flowers of the same seed agree in the first blade and
            // then drift apart.
            if (kind == "flowers" && i % 3 == 0) {
                const Rgb petal = hsv(rnd.next() * 360, 0.55, 1);
                double fy = base - gh * s * 1.05, r = gh * 0.18;
                for (int k = 0; k < 5; ++k) {
                    double a = k * 2 * M_PI / 5;
                    ellipse(cr, cx + std::cos(a) * r, fy + std::sin(a) * r, r * 0.7, r * 0.7);
                }
                setRgb(cr, petal);
                cairo_fill(cr);
                ellipse(cr, cx, fy, r * 0.5, r * 0.5);
                setRgb(cr, {1, 0.85, 0.2});
                cairo_fill(cr);
            }
        }
    } else if (kind == "clouds") {
        const double ch = h * 0.14;
        const int n = std::max(1, int(w / (ch * 5)));
        for (int i = 0; i < n; ++i) {
            // The centres lie between 0.1 and 0.3 of the height from the top. The three puffs of a
            // cloud form one path, which gives it a single outline.
            double cx = x + w * (i + 0.2 + 0.6 * rnd.next()) / n,
                   cy = y + h * (0.1 + 0.2 * rnd.next());
            double u = ch * (0.8 + 0.5 * rnd.next());
            ellipse(cr, cx - u * 0.6, cy, u * 0.55, u * 0.4);
            ellipse(cr, cx, cy - u * 0.2, u * 0.7, u * 0.55);
            ellipse(cr, cx + u * 0.65, cy, u * 0.5, u * 0.38);
            fillOutlined(cr, kWhite, {0.75, 0.82, 0.92}, line);
        }
    }
    // Leaves an empty path for every kind, a name matching none of the branches included;
    // parseShape refuses such names before they get here.
    cairo_new_path(cr);
}

// A picture frame: a border with a clear window ("x,y,w,h" of the window in the
// picture; a uniform border of a twelfth of the short side when not given).
void drawFrame(cairo_t* cr, double x, double y, double w, double h, Rgb c,
               const std::string& window) {
    // The default border is a twelfth of the shorter side all round: 20 for 360 by 240, with a
    // window of 320 by 200. If a window is given, sscanf overwrites all four values, and fewer
    // than four numbers is an error.
    double wx = std::min(w, h) / 12, wy = wx, ww = w - 2 * wx, wh = h - 2 * wy;
    if (!window.empty() && std::sscanf(window.c_str(), "%lf,%lf,%lf,%lf", &wx, &wy, &ww, &wh) != 4)
        throw Error("a frame's window is \"frame:x,y,w,h\", not \"" + window + "\"");
    const Rgb paper = mix(c, kWhite, 0.8);
    cairo_new_path(cr);
    roundedRect(cr, x, y, w, h, std::min(w, h) * 0.03);
    cairo_rectangle(cr, x + wx, y + wy, ww, wh);
    // Both rectangles run in the same direction, so the default winding rule would fill the window
    // as well. With even-odd, the area inside both stays clear. The rule is set back at the end
    // for whatever is drawn next.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setRgb(cr, paper);
    // Keeps the path so that the stroke can draw the outer edge and the edge of the window in one
    // go.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(2.0, lineFor(w, h)));
    setRgb(cr, darker(c, 0.6));
    cairo_stroke(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void drawFlag(cairo_t* cr, double x, double y, double w, double h, const std::string& code,
              unsigned seed) {
    const Rgb blue{0.0, 0.2, 0.55}, white{1, 1, 1}, red{0.85, 0.1, 0.18};
    const double line = std::max(1.0, lineFor(w, h));
    const double fx = x + line, fy = y + line, fw = w - 2 * line, fh = h - 2 * line;
    cairo_save(cr);
    cairo_new_path(cr);
    roundedRect(cr, fx, fy, fw, fh, std::min(fw, fh) * 0.06);
    // Clips to the rounded outline and leaves it as the current path. The first fill below thus
    // colours the whole flag and the next ones paint over it, so the stripes have to come in
    // order, each covering the rest of the one before.
    cairo_clip_preserve(cr);
    if (code == "fr" || code == "it" || code == "be") {
        const Rgb s[3][3] = {
            {blue, white, red}, {{0, 0.55, 0.27}, white, red}, {{0, 0, 0}, {1, 0.85, 0.1}, red}};
        const Rgb* st = s[code == "fr" ? 0 : code == "it" ? 1 : 2];
        for (int i = 0; i < 3; ++i) {
            // The extra half unit closes the seam between stripes; on the last one it falls into
            // the clip.
            cairo_rectangle(cr, fx + fw * i / 3, fy, fw / 3 + 0.5, fh);
            setRgb(cr, st[i]);
            cairo_fill(cr);
        }
    } else if (code == "en") {
        setRgb(cr, blue);
        cairo_rectangle(cr, fx, fy, fw, fh);
        cairo_fill(cr);
        // The widths are counted in thirtieths of the height: white diagonals of 6, red ones of 2
        // over them, then a white upright cross of 10 and a red one of 6. Each layer leaves a
        // white edge of the one below.
        const double u = fh / 30;
        auto band = [&](double width, Rgb c) {
            cairo_set_line_width(cr, width);
            setRgb(cr, c);
            cairo_move_to(cr, fx, fy);
            cairo_line_to(cr, fx + fw, fy + fh);
            cairo_move_to(cr, fx + fw, fy);
            cairo_line_to(cr, fx, fy + fh);
            cairo_stroke(cr);
        };
        band(6 * u, white);
        band(2 * u, red);
        cairo_rectangle(cr, fx + fw / 2 - 5 * u, fy, 10 * u, fh);
        cairo_rectangle(cr, fx, fy + fh / 2 - 5 * u, fw, 10 * u);
        setRgb(cr, white);
        cairo_fill(cr);
        cairo_rectangle(cr, fx + fw / 2 - 3 * u, fy, 6 * u, fh);
        cairo_rectangle(cr, fx, fy + fh / 2 - 3 * u, fw, 6 * u);
        setRgb(cr, red);
        cairo_fill(cr);
    } else if (code == "es" || code == "de") {
        const Rgb s[2][3] = {{red, {1, 0.77, 0}, red}, {{0, 0, 0}, {0.87, 0, 0}, {1, 0.8, 0}}};
        const Rgb* st = s[code == "es" ? 0 : 1];
        // The shares of the height, adding up to 1: a quarter, a half and a quarter for "es",
        // equal thirds for "de". With a height of 120 the Spanish bands start at 0, 30 and 90.
        const double part[2][3] = {{0.25, 0.5, 0.25}, {1 / 3.0, 1 / 3.0, 1 / 3.0}};
        const double* p = part[code == "es" ? 0 : 1];
        double at = fy;
        for (int i = 0; i < 3; ++i) {
            cairo_rectangle(cr, fx, at, fw, fh * p[i] + 0.5);
            setRgb(cr, st[i]);
            cairo_fill(cr);
            at += fh * p[i];
        }
    } else {
        // Any other code gets three bands picked by the seed. parseShape refuses only an empty
        // code, so an unlisted language still yields a flag that is the same on every run.
        for (int i = 0; i < 3; ++i) {
            cairo_rectangle(cr, fx, fy + fh * i / 3, fw, fh / 3 + 0.5);
            setRgb(cr, seededColour(seed + i * 97));
            cairo_fill(cr);
        }
    }
    // Lifts the clip before the border is stroked, otherwise the outer half of the line would be
    // cut off. The path is not part of the saved state, so it is cleared separately.
    cairo_restore(cr);
    cairo_new_path(cr);
    roundedRect(cr, fx, fy, fw, fh, std::min(fw, fh) * 0.06);
    cairo_set_line_width(cr, line);
    setRgb(cr, {0.2, 0.2, 0.25});
    cairo_stroke(cr);
}

void drawArrow(cairo_t* cr, double x, double y, double w, double h, Rgb c,
               const std::string& side) {
    const double line = lineFor(w, h);
    cairo_save(cr);
    // Only the pointing-right arrow is drawn below; the other sides transform the context. Here x'
    // becomes 2x + w - x', which swaps the left and right edges of the rectangle and leaves the
    // height alone.
    if (side == "left") {  // mirrored
        cairo_translate(cr, 2 * x + w, 0);
        cairo_scale(cr, -1, 1);
    } else if (side == "down" || side == "up") {  // turned a quarter, in a square
        // Turning about the middle of a centred square keeps the arrow in the rectangle: 200 by
        // 100 gives a square of 100 that starts 50 from the left. From then on the drawing uses
        // the square's own coordinates, so x and y become 0.
        const double sq = std::min(w, h), ox = x + (w - sq) / 2, oy = y + (h - sq) / 2;
        cairo_translate(cr, ox + sq / 2, oy + sq / 2);
        cairo_rotate(cr, side == "down" ? M_PI / 2 : -M_PI / 2);
        cairo_translate(cr, -sq / 2, -sq / 2);
        x = 0;
        y = 0;
        w = h = sq;
    }
    // The margin has room for the outline and one unit more, so neither the tip nor the wings are
    // clipped.
    const double m = line + 1, tip = x + w - m, neck = x + w * 0.55;
    cairo_new_path(cr);
    cairo_move_to(cr, x + m, y + h * 0.32);
    cairo_line_to(cr, neck, y + h * 0.32);
    cairo_line_to(cr, neck, y + m);
    cairo_line_to(cr, tip, y + h / 2);
    cairo_line_to(cr, neck, y + h - m);
    cairo_line_to(cr, neck, y + h * 0.68);
    cairo_line_to(cr, x + m, y + h * 0.68);
    cairo_close_path(cr);
    fillOutlined(cr, c, darker(c), line);
    cairo_restore(cr);
}

// The video mark laid over a whole thumbnail: a play button, nothing else.
void drawPlay(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    const double r = std::min(w, h) * 0.2, cx = x + w / 2, cy = y + h / 2;
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r);
    fillOutlined(cr, kWhite, darker(c), std::max(1.0, r * 0.08), 0.85);
    // The triangle reaches 0.55 r to the right but 0.35 r to the left. That puts its centre of
    // gravity within 0.05 r of the circle's centre, where equal distances would look shifted to
    // the left.
    cairo_move_to(cr, cx - r * 0.35, cy - r * 0.5);
    cairo_line_to(cr, cx + r * 0.55, cy);
    cairo_line_to(cr, cx - r * 0.35, cy + r * 0.5);
    cairo_close_path(cr);
    setRgb(cr, c);
    cairo_fill(cr);
}

// The tutorial's pointing arm, coming up from the bottom.
void drawHand(cairo_t* cr, double x, double y, double w, double h, Rgb sleeve) {
    const Rgb skin{1, 0.82, 0.68}, ink{0.45, 0.3, 0.25};
    const double line = lineFor(w, h), u = std::min(w, h / 1.5);
    const double cx = x + w / 2, fist = y + h * 0.42;
    cairo_new_path(cr);
    // Painted from back to front: forearm, sleeve over it, fist, then the finger, which ends
    // inside the fist and so lies over its outline.
    roundedRect(cr, cx - u * 0.22, fist, u * 0.44, y + h - fist, u * 0.1);
    fillOutlined(cr, skin, ink, line);
    roundedRect(cr, cx - u * 0.25, y + h * 0.72, u * 0.5, h * 0.28 - line, u * 0.06);
    fillOutlined(cr, sleeve, darker(sleeve), line);
    ellipse(cr, cx, fist, u * 0.3, u * 0.26);
    fillOutlined(cr, skin, ink, line);
    roundedRect(cr, cx - u * 0.08, y + line + h * 0.02, u * 0.16, fist - y - h * 0.02, u * 0.08);
    fillOutlined(cr, skin, ink, line);
}

void drawWagon(cairo_t* cr, double x, double y, double w, double h, Rgb c,
               const std::string& text) {
    const double line = lineFor(w, h), wheel = h * 0.17;
    cairo_new_path(cr);
    roundedRect(cr, x + line, y + line + h * 0.1, w - 2 * line, h * 0.62, h * 0.06);
    fillOutlined(cr, c, darker(c), line);
    roundedRect(cr, x + w * 0.08, y + h * 0.2, w * 0.84, h * 0.22, h * 0.04);
    setRgb(cr, mix(c, kWhite, 0.5));
    cairo_fill(cr);
    for (double fx : {0.22, 0.78}) {
        // The wheel's centre is its radius plus the outline above the lower edge, so it stands on
        // the edge unclipped. Its top reaches into the body, which is why the wheels come after
        // it.
        ellipse(cr, x + w * fx, y + h - wheel - line, wheel, wheel);
        fillOutlined(cr, {0.25, 0.25, 0.3}, {0.1, 0.1, 0.1}, line);
        ellipse(cr, x + w * fx, y + h - wheel - line, wheel * 0.35, wheel * 0.35);
        setRgb(cr, {0.75, 0.75, 0.8});
        cairo_fill(cr);
    }
    label(cr, text, x + w / 2, y + h * 0.58, w * 0.6, h * 0.1);
}

// A soap bubble: see-through, a bright rim and a shine.
void drawBubble(cairo_t* cr, double x, double y, double w, double h, Rgb c,
                const std::string& text) {
    const double line = std::max(1.5, std::min(w, h) * 0.03), r = std::min(w, h) / 2 - line;
    const double cx = x + w / 2, cy = y + h / 2;
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r);
    setRgb(cr, c, 0.3);
    // The filled ellipse is kept so the same path can be stroked as the rim. Fill and rim are
    // see-through, so the picture below shows.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, line);
    setRgb(cr, mix(c, kWhite, 0.3), 0.9);
    cairo_stroke(cr);
    // Between 1.1 and 1.4 pi lies the upper left, as angles run clockwise from the right. The
    // stroke before it emptied the path, so the arc starts without a line leading to it.
    cairo_arc(cr, cx, cy, r * 0.72, M_PI * 1.1, M_PI * 1.4);
    cairo_set_line_width(cr, line * 1.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setRgb(cr, kWhite, 0.85);
    cairo_stroke(cr);
    label(cr, text, cx, cy + r * 0.55, r, r * 0.14, darker(c, 0.5));
}

// The label is the picture (a countdown's "3", "go"): big letters filling the
// rectangle, with a dark rim.
void drawNumeral(cairo_t* cr, double x, double y, double w, double h, Rgb c,
                 const std::string& text) {
    if (text.empty()) return;
    const double line = std::max(1.0, lineFor(w, h) * 2);
    useLabelFont(cr);
    cairo_set_font_size(cr, 100);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // A text without ink, such as a space, has no extents and would divide by zero below.
    if (ext.width <= 0 || ext.height <= 0) return;
    // Measured at a fixed size of 100 and then stretched separately in width and height, so the
    // letters fill the rectangle and may be distorted. In 200 by 200 the line is 8, so a glyph of
    // 60 by 75 is scaled by about 3.07 and 2.45.
    const double sx = (w - 2 * line) / ext.width, sy = (h - 2 * line) / ext.height;
    cairo_save(cr);
    cairo_translate(cr, x + line, y + line);
    cairo_scale(cr, sx, sy);
    cairo_move_to(cr, -ext.x_bearing, -ext.y_bearing);
    cairo_text_path(cr, text.c_str());
    // The scale is undone before the outline is stroked; otherwise the rim would be thicker in the
    // direction stretched more.
    cairo_restore(cr);
    fillOutlined(cr, c, darker(c, 0.4), line);
}

// A letter picture: the glyph at one size for every letter, on a shared
// baseline, centred across the picture, with a dark rim (pale fills take a tint).
void drawLetter(cairo_t* cr, double x, double y, double w, double h, Rgb c,
                const std::string& text) {
    if (text.empty()) return;
    const double line = std::max(1.0, lineFor(w, h) * 2);
    useLabelFont(cr);
    cairo_set_font_size(cr, h * 0.62);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    if (ext.width <= 0) return;
    // Reduces a glyph that is too wide but does not enlarge a narrow one, so letters keep their
    // relative sizes. Both directions shrink alike, and about the baseline, which therefore stays
    // at 0.72 of the height.
    const double s = std::min(1.0, (w - 4 * line) / ext.width);
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h * 0.72);
    cairo_scale(cr, s, s);
    cairo_move_to(cr, -ext.width / 2 - ext.x_bearing, 0);
    cairo_text_path(cr, text.c_str());
    cairo_restore(cr);
    fillOutlined(cr, c, darker(c, 0.35), line);
}

}  // namespace

// Draws a find-the-differences picture, two halves side by side. The spots' coordinates are
// relative to one half, and side * half moves them to the right one. The seed chooses the
// backdrop's colour; everything apart from the spots is the same in both halves.
void drawHalves(void* ctx, double w, double h, const std::vector<Spot>& spots, unsigned seed) {
    cairo_t* cr = static_cast<cairo_t*>(ctx);
    const double half = w / 2;
    const Rgb sky = seededColour(seed);
    const Rgb colours[] = {{0.95, 0.3, 0.25}, {0.25, 0.5, 0.95}, {1, 0.8, 0.15},
                           {0.55, 0.3, 0.8},  {0.2, 0.75, 0.4},  {1, 0.55, 0.1}};
    // On the right, a colour far from the left one's.
    const Rgb others[] = {{0.2, 0.75, 0.4}, {1, 0.55, 0.1},    {0.55, 0.3, 0.8},
                          {0.2, 0.75, 0.4}, {0.95, 0.3, 0.25}, {0.25, 0.5, 0.95}};
    for (int side = 0; side < 2; ++side) {
        const double ox = side * half;
        cairo_save(cr);
        // The hills of the scene are wider than a half and would run into the neighbour without
        // this clip. It is lifted at the end of each round, since clips can only shrink.
        cairo_rectangle(cr, ox, 0, half, h);
        cairo_clip(cr);
        drawScene(cr, ox, 0, half, h, sky, "");
        // Things both halves share.
        drawTent(cr, ox + half * 0.08, h * 0.5, half * 0.34, h * 0.36, {0.9, 0.35, 0.3}, "");
        drawBalloon(cr, ox + half * 0.62, h * 0.06, half * 0.2, h * 0.3, {0.3, 0.6, 1}, "");
        // The spots: drawn on the left; on the right every other one is
        // missing, the others take another colour.
        for (size_t i = 0; i < spots.size(); ++i) {
            const Spot& sp = spots[i];
            // Counting from 0, the even spots are missing on the right. With five spots the right
            // half shows numbers 1 and 3, in other colours, so each spot is one difference.
            const bool missing = side == 1 && i % 2 == 0;
            if (missing) continue;
            Rgb c = colours[i % 6];
            if (side == 1) c = others[i % 6];
            cairo_new_path(cr);
            // Every third spot is a star. The test uses the index alone, so a recoloured spot
            // keeps its form in both halves.
            if (i % 3 == 2)
                starPath(cr, ox + sp.x, sp.y, sp.r, sp.r * 0.45, 5, 0);
            else
                ellipse(cr, ox + sp.x, sp.y, sp.r, sp.r);
            fillOutlined(cr, c, darker(c), std::max(1.0, sp.r * 0.08));
        }
        cairo_restore(cr);
    }
}

// The same path helper for callers that hold the cairo context as a plain pointer. It adds to the
// path and paints nothing; cr must really be a cairo_t.
void roundedRectPath(void* cr, double x, double y, double w, double h, double r) {
    roundedRect(static_cast<cairo_t*>(cr), x, y, w, h, r);
}

void useLabelFont(void* ctx) {
    cairo_t* cr = static_cast<cairo_t*>(ctx);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // Fixed options: glyphs then come out the same whichever thread drew them first.
    cairo_font_options_t* o = cairo_font_options_create();
    // Without hinting, outlines and advance widths are not rounded to the pixel grid, so a text's
    // width scales evenly with its size. label relies on this when it shrinks a text in
    // proportion.
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    // Cairo takes a copy of the options, so they can be destroyed right after.
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

// Turns "kind" or "kind:variant" into a Look and refuses bad variants, so the drawing functions
// need not check them again. `where` opens the error messages. Just the shape, the variant and,
// for registered shapes, the kind are set here.
Look parseShape(const std::string& text, const std::string& where) {
    static const std::map<std::string, Shape> names = {
        {"card", Shape::Card},       {"rays", Shape::Rays},           {"cloud", Shape::Cloud},
        {"balloon", Shape::Balloon}, {"star", Shape::Star},           {"burst", Shape::Burst},
        {"circle", Shape::Circle},   {"wheel", Shape::Wheel},         {"tent", Shape::Tent},
        {"stand", Shape::Stand},     {"character", Shape::Character}, {"badge", Shape::Badge},
        {"shadow", Shape::Shadow},   {"stars", Shape::Stars},         {"scene", Shape::Scene},
        {"flag", Shape::Flag},       {"arrow", Shape::Arrow},         {"play", Shape::Play},
        {"hand", Shape::Hand},       {"wagon", Shape::Wagon},         {"numeral", Shape::Numeral},
        {"bubble", Shape::Bubble},   {"scenery", Shape::Scenery},     {"frame", Shape::Frame},
        {"clock", Shape::Clock},     {"booth", Shape::Booth},         {"counter", Shape::Counter},
        {"letter", Shape::Letter},   {"lineart", Shape::Lineart},     {"cutout", Shape::Cutout},
        {"tool", Shape::Tool},
    };
    Look look;
    auto colon = text.find(':');
    // Without a colon, substr up to npos is the whole text. Only the first colon splits, so
    // "frame:40,30,200,150" leaves "40,30,200,150" as the variant.
    const std::string kind = text.substr(0, colon);
    if (colon != std::string::npos) look.variant = text.substr(colon + 1);
    auto it = names.find(kind);
    // Built-in names are looked up first, so a registered shape of the same name would not be
    // reached. The check is optional; one that returns an empty message accepts the variant.
    if (it == names.end()) {
        const ShapeDef* def = registeredShape(kind);
        if (!def) throw Error(where + ": unknown shape \"" + text + "\"");
        if (def->check)
            if (auto problem = def->check(look.variant); !problem.empty())
                throw Error(where + ": " + problem);
        look.shape = Shape::Registered;
        look.kind = kind;
        return look;
    }
    look.shape = it->second;
    if (look.shape == Shape::Arrow && look.variant != "left" && look.variant != "right" &&
        look.variant != "up" && look.variant != "down")
        throw Error(where + ": an arrow is \"arrow:left\", right, up or down");
    if (look.shape == Shape::Flag && look.variant.empty())
        throw Error(where + ": a flag names its language, \"flag:fr\"");
    static const char* const sceneries[] = {"hills", "trees",   "houses",
                                            "grass", "flowers", "clouds"};
    if (look.shape == Shape::Scenery &&
        std::find(std::begin(sceneries), std::end(sceneries), look.variant) == std::end(sceneries))
        throw Error(where +
                    ": scenery is \"scenery:hills\", trees, houses, grass, flowers or clouds");
    // Takes the 8 characters of "+colours" off for the check: "cat+colours" becomes "cat". The
    // size must exceed 8, so the suffix alone counts as an unknown figure. The variant itself
    // keeps the suffix.
    const std::string figure =
        look.variant.size() > 8 && look.variant.compare(look.variant.size() - 8, 8, "+colours") == 0
            ? look.variant.substr(0, look.variant.size() - 8)
            : look.variant;
    // Line art is checked without the suffix, a cutout with its full variant, so "+colours" is
    // accepted for line art alone. A cutout may also be "none".
    if ((look.shape == Shape::Lineart && !isFigure(figure)) ||
        (look.shape == Shape::Cutout && look.variant != "none" && !isFigure(look.variant)))
        throw Error(where + ": \"" + text +
                    "\" names no figure (apple, ball, cat, duck, egg, fish, house; "
                    "\"+colours\" after it: coloured in, on a sky)");
    if (look.shape == Shape::Tool && !isTool(look.variant))
        throw Error(where + ": a tool is pencil, tip, eraser, knob, pot, camera, sand or sheet");
    // Other built-in shapes pass with any variant. A frame's window is parsed later, when
    // drawFrame runs, and its error comes from there.
    return look;
}

namespace {
// A static inside a function is built on first use. The registration macros run while statics are
// initialised, in no fixed order between source files, so a table at namespace scope might not
// exist yet when the first shape arrives.
std::map<std::string, ShapeDef>& shapeTable() {
    static std::map<std::string, ShapeDef> table;
    return table;
}
}  // namespace

// A second registration under the same name replaces the first. The result is always true and
// exists so that ASSETGEN_SHAPE can run the call as the initialiser of a static variable.
bool registerShape(const std::string& name, ShapeDef def) {
    shapeTable()[name] = std::move(def);
    return true;
}

// Points into the table, which keeps ownership. Map entries do not move when others are added, so
// the pointer stays valid; registering the same name again changes what it points to.
const ShapeDef* registeredShape(const std::string& name) {
    auto it = shapeTable().find(name);
    return it == shapeTable().end() ? nullptr : &it->second;
}

void drawPicture(void* ctx, double x, double y, double w, double h, const std::string& text,
                 const Look& look) {
    cairo_t* cr = static_cast<cairo_t*>(ctx);
    // The card is handed over whole, before any clip or colour is set up here, and passes on the
    // seed and the light flag itself.
    if (look.shape == Shape::Card) {
        drawPlaceholder(ctx, x, y, w, h, text, look.seed, look.light);
        return;
    }
    // Everything but the card lies on transparency: keep the drawing inside its rectangle.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    // Clipping also empties the path, so the shapes start clean. Several of them, such as the
    // hills and the wheel's rim, may count on being cut at the rectangle.
    cairo_clip(cr);
    // The usual rule is a colour word in the name, else the seed's colour. The switch below
    // overrides it for some shapes: rays and clouds have fixed colours and ignore the name, stars
    // and bursts replace just the seed's part.
    Rgb c = namedColour(look.name).value_or(seededColour(look.seed));
    const Rgb gold{1, 0.82, 0.15};
    switch (look.shape) {
        case Shape::Rays:
            c = {1, 1, 0.85};
            break;
        case Shape::Cloud:
            c = {1, 1, 1};
            break;
        case Shape::Star:
        case Shape::Stars:
            c = namedColour(look.name).value_or(gold);
            break;
        case Shape::Burst:
            c = namedColour(look.name).value_or(Rgb{1, 0.5, 0.1});
            break;
        default:
            break;
    }
    // After the choice of colour, so it also pales named and fixed ones: gold (1, 0.82, 0.15)
    // becomes (1, 0.955, 0.7875). A white cloud stays as it is.
    if (look.light) c = mix(c, kWhite, 0.75);
    switch (look.shape) {
        case Shape::Card:
            break;
        case Shape::Rays:
            drawRays(cr, x, y, w, h, c);
            break;
        case Shape::Cloud:
            drawCloud(cr, x, y, w, h, c, text);
            break;
        case Shape::Balloon:
            // "balloon:backdrop": in the sky, opaque to the corners.
            if (look.variant == "backdrop") drawScene(cr, x, y, w, h, c, "");
            drawBalloon(cr, x, y, w, h, c, text);
            break;
        case Shape::Star:
            // Star and burst share a function; the number of points and the ratio of the inner to
            // the outer radius tell them apart.
            drawStar(cr, x, y, w, h, c, look.pose, text, 5, 0.45);
            break;
        case Shape::Burst:
            drawStar(cr, x, y, w, h, c, look.pose, text, 12, 0.55);
            break;
        case Shape::Circle:
            drawCircle(cr, x, y, w, h, c, text);
            break;
        case Shape::Wheel:
            drawWheel(cr, x, y, w, h, c, look.pose, text);
            break;
        case Shape::Tent:
            drawTent(cr, x, y, w, h, c, text);
            break;
        case Shape::Stand:
            drawStand(cr, x, y, w, h, c, text);
            break;
        case Shape::Character:
            // "character:backdrop": posing before a landscape, opaque to the corners.
            if (look.variant == "backdrop") drawScene(cr, x, y, w, h, c, "");
            drawCharacter(cr, x, y, w, h, c, look.seed, look.pose, text);
            break;
        case Shape::Badge:
            drawBadge(cr, x, y, w, h, c, text);
            break;
        case Shape::Shadow:
            drawShadow(cr, x, y, w, h);
            break;
        case Shape::Stars:
            drawStarField(cr, x, y, w, h, c, look.seed);
            break;
        case Shape::Scene:
            drawScene(cr, x, y, w, h, c, text);
            break;
        case Shape::Flag:
            drawFlag(cr, x, y, w, h, look.variant, look.seed);
            break;
        case Shape::Arrow:
            drawArrow(cr, x, y, w, h, c, look.variant);
            break;
        case Shape::Play:
            drawPlay(cr, x, y, w, h, c);
            break;
        case Shape::Hand:
            drawHand(cr, x, y, w, h, c);
            break;
        case Shape::Wagon:
            drawWagon(cr, x, y, w, h, c, text);
            break;
        case Shape::Numeral:
            drawNumeral(cr, x, y, w, h, c, text);
            break;
        case Shape::Letter:
            drawLetter(cr, x, y, w, h, c, text);
            break;
        case Shape::Bubble:
            drawBubble(cr, x, y, w, h, c, text);
            break;
        case Shape::Scenery:
            // Here the light flag means lit windows. The colour worked out above is not passed, as
            // each kind of scenery picks its own from the seed.
            drawScenery(cr, x, y, w, h, look.variant, look.seed, look.light);
            break;
        case Shape::Frame:
            drawFrame(cr, x, y, w, h, c, look.variant);
            break;
        case Shape::Clock:
            drawClock(cr, x, y, w, h, c);
            break;
        case Shape::Booth:
            drawBooth(cr, x, y, w, h, c, text);
            break;
        case Shape::Counter:
            drawCounter(cr, x, y, w, h, c);
            break;
        case Shape::Registered:
            // Looked up again by name, as the Look holds the kind and no pointer; a name not in
            // the table draws nothing. The Canvas refers to look and text, so a draw function must
            // not keep it after it returns.
            if (const ShapeDef* def = registeredShape(look.kind))
                def->draw(Canvas{cr, x, y, w, h, look, c, text});
            break;
        case Shape::Lineart:
            // The variant goes along complete, with "+colours" if it has it, because parseShape
            // removed that only for its check.
            drawLineart(cr, x, y, w, h, look.variant);
            break;
        case Shape::Cutout:
            drawCutout(cr, x, y, w, h, look.variant);
            break;
        case Shape::Tool:
            drawTool(cr, x, y, w, h, look.variant);
            break;
    }
    // Takes back the clip and every setting a shape left behind, such as round caps, line width or
    // font, so one picture cannot affect the next. Cairo does not save the path, hence the
    // separate clearing.
    cairo_restore(cr);
    cairo_new_path(cr);
}

}  // namespace assetgen
