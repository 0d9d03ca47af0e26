// Drawing helpers shared by the shapes, and the table of shapes that areas add
// in their own files (tools/assetgen/shapes/<area>.cpp):
//
//   ASSETGEN_SHAPE("kite", {.draw = [](const assetgen::Canvas& c) { ... }});
//
// A registered shape is used in the tables like a built-in one ("kite",
// "kite:diamond"); `check` may refuse a variant with a message.
#pragma once

#include <cairo.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assetgen.h"

namespace assetgen {

struct Rgb {
    double r, g, b;
};
const Rgb kWhite{1, 1, 1};
const Rgb kInk{0.12, 0.12, 0.16};

Rgb hsv(double hueDeg, double s, double v);
Rgb mix(Rgb a, Rgb b, double t);
Rgb darker(Rgb c, double f = 0.55);
// A colour word in a picture's name picks its colour (wagon_blue, BALLON_JAUNE).
std::optional<Rgb> namedColour(const std::string& name);
// Cheerful colours: full hues at a high value, seeded.
Rgb seededColour(unsigned seed);

// Relative luminance and the contrast ratio of two colours (1 to 21), as the
// accessibility guidelines measure them; `inkOn` is white or kInk, whichever
// stands out more on the colour.
double luminance(Rgb c);
double contrast(Rgb a, Rgb b);
Rgb inkOn(Rgb background);

void setRgb(cairo_t* cr, Rgb c, double alpha = 1);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double turn);
// Fills the current path with an outline outside it only.
void fillOutlined(cairo_t* cr, Rgb fill, Rgb line, double width, double alpha = 1);
// An outline width that suits a picture of this size.
double lineFor(double w, double h);
// A short label centred on (cx, cy), shrunk to maxW; left out when too small to read.
void label(cairo_t* cr, const std::string& text, double cx, double cy, double maxW, double size,
           Rgb colour = kInk);

// The everyday things of shapes/things.cpp ("apple", "cat", "bus", ...), one
// drawing each for every area that shows them. `colour` replaces the thing's
// own main colour; `marker` draws its dark silhouette; `fit` keeps the
// thing's proportions, centred in the box.
bool isThing(const std::string& name);
std::vector<std::string> thingNames();
void drawThing(cairo_t* cr, const std::string& name, double x, double y, double w, double h,
               std::optional<Rgb> colour = std::nullopt, bool marker = false, bool fit = true);
// An opaque landscape: a sky with the sun and clouds over green hills; `busy`
// adds trees and flowers. Seeded.
void drawLandscape(cairo_t* cr, double x, double y, double w, double h, unsigned seed,
                   bool busy = true);

// The buttons' pictograms of shapes/icons.cpp ("home", "sound", "games", ...)
// in the square (x, y, u): `ink` the drawing, `shade` its details.
bool isPictogram(const std::string& kind);
void drawPictogram(cairo_t* cr, const std::string& kind, double x, double y, double u, Rgb ink,
                   Rgb shade);

// Small deterministic random numbers for scattered things.
struct Lcg {
    unsigned s;
    double next() {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / double(1u << 24);
    }
};

// What a registered shape draws into: the rectangle (already clipped), the look
// (variant, pose, seed, name) and its colour (a colour word in the name, else
// the seed's).
struct Canvas {
    cairo_t* cr;
    double x, y, w, h;
    const Look& look;
    Rgb colour;
    const std::string& label;
};

struct ShapeDef {
    std::function<void(const Canvas&)> draw;
    // An error message for a variant the shape does not know; empty: fine.
    std::function<std::string(const std::string& variant)> check{};
};

bool registerShape(const std::string& name, ShapeDef def);

// A data file an area writes beside its pictures (a path under the Assets
// folder and its text), written after the pictures:
//   ASSETGEN_FILE("letters/letters.json", [] { return text; });
bool registerFile(const std::string& path, std::function<std::string()> make);
void writeRegisteredFiles(const std::string& assetsRoot);
// Null when no area registered the name.
const ShapeDef* registeredShape(const std::string& name);

}  // namespace assetgen

#define ASSETGEN_SHAPE_CAT2(a, b) a##b
#define ASSETGEN_SHAPE_CAT(a, b) ASSETGEN_SHAPE_CAT2(a, b)
#define ASSETGEN_FILE(path, make)                                                    \
    static const bool ASSETGEN_SHAPE_CAT(assetgenFile_, __LINE__) [[maybe_unused]] = \
        ::assetgen::registerFile(path, make)
#define ASSETGEN_SHAPE(name, ...)                                                     \
    static const bool ASSETGEN_SHAPE_CAT(assetgenShape_, __LINE__) [[maybe_unused]] = \
        ::assetgen::registerShape(name, ::assetgen::ShapeDef __VA_ARGS__)
