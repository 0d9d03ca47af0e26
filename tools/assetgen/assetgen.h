// Build-time asset generator: every texture, sheet descriptor, mask, sound,
// spoken word and sample video of the app, from the tables in tables/.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetgen {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Size {
    int w = 0, h = 0;
};

// One row of a laid-out sheet, as the descriptor stores it.
struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
    bool hasSource = false;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    bool operator==(const Frame&) const = default;
};

struct Layout {
    std::string module;
    Size texture;
    std::vector<Frame> frames;
    std::vector<std::string> names;  // one per row
};

// How a placeholder is drawn: the opaque card, or a shape on transparency for
// pictures laid over others ("shape" in the tables, "arrow:left", "flag:fr").
enum class Shape {
    Card,
    Rays,
    Cloud,
    Balloon,
    Star,
    Burst,
    Circle,
    Wheel,
    Tent,
    Stand,
    Character,
    Badge,
    Shadow,
    Stars,
    Scene,
    Flag,
    Arrow,
    Play,
    Hand,
    Wagon,
    Numeral,
    Bubble,
    Scenery,
    Frame,
    Clock,
    Booth,
    Counter,
    Letter,
    Registered,  // one of the shapes areas add (paint.h), named by Look::kind
    Lineart,     // "lineart:<figure>": the figure's lines on white (a colouring's line art)
    Cutout,      // "cutout:<figure>": opaque white, the figure cleared ("cutout:none": no figure)
    Tool         // "tool:pencil", tip, eraser, knob, pot, camera, sand
};

struct Look {
    Shape shape = Shape::Card;
    std::string variant;  // after the colon: the arrow's side, the flag's language
    unsigned seed = 0;    // colour (and a character's features)
    bool light = false;   // pale, for pictures tinted when drawn
    int pose = 0;         // drawing number in an animation: what moves
    std::string name;     // a colour word in it picks the colour ("wagon_blue")
    std::string kind;     // the registered shape's name
};

// The drawings of the canvases (drawings.cpp): figures "apple", "ball", "cat",
// "duck", "egg", "fish", "house".
bool isFigure(const std::string& name);
bool isTool(const std::string& name);
void drawLineart(void* cr, double x, double y, double w, double h, const std::string& figure);
void drawCutout(void* cr, double x, double y, double w, double h, const std::string& figure);
void drawTool(void* cr, double x, double y, double w, double h, const std::string& tool);
// The dots rule of a mask (a cairo image surface): the points, on a 10 px grid
// over the region a 70 by 70 grid finds clear (alpha below 0.15) widened by 30,
// that are clear, as a JSON list of {x, y} column by column; "null" when none.
std::string dotsJson(void* surface);

// Throws on an unknown shape.
Look parseShape(const std::string& text, const std::string& where);

// Draws the picture of the look into the rectangle of a cairo context (cairo_t*).
void drawPicture(void* cr, double x, double y, double w, double h, const std::string& label,
                 const Look& look);

// A spot-the-difference picture: one scene drawn twice side by side, each half
// w / 2 wide, alike everywhere but at the spots (centre x, y and radius r, in
// pixels of the left half): there the left half shows a small thing that the
// right half lacks or shows in another colour.
struct Spot {
    double x = 0, y = 0, r = 0;
};
void drawHalves(void* cr, double w, double h, const std::vector<Spot>& spots, unsigned seed);

// A distinct picture drawn into the texture; rows point at pictures.
struct Picture {
    Look look;
    std::string label;
    int x = 0, y = 0, w = 0, h = 0;  // in the texture
    bool blank = false;
};

struct SheetPlan {
    Layout layout;
    // A sheet of content ("path" in the table, relative to the Assets folder
    // like a plain picture's) in place of an app module; with "form":
    // "framelist" its data is the frame list that content packs carry.
    std::string path;
    bool frameList = false;
    std::vector<Picture> pictures;
    bool light = false;                         // pale pictures, for sheets tinted when drawn
    std::optional<std::vector<Size>> twinFull;  // "@2x" twin: full size per row
};

// Reads the sheets table and lays every sheet out (packing included).
std::vector<SheetPlan> planSheets(const std::string& tableText);

// Descriptor text of a layout (the file "<module path>.json").
std::string descriptorJson(const Layout& layout);
// The same frames as a content pack's frame list: `frames` with `filename`
// ("<row name>.png"), `frame`, `spriteSourceSize`, `sourceSize`; `meta.size`.
std::string frameListJson(const Layout& layout);

// Problems of a layout: rectangles outside the texture or the full frame, names
// missing or given twice. Empty when the layout is sound.
std::vector<std::string> checkLayout(const Layout& layout, int fullFrameSlack = 0);

// Writes "<out>/<folder>/<name>.png" and ".json" for the plan (and its twin).
void writeSheet(const SheetPlan& plan, const std::string& assetsRoot);

// Puzzle sets: grid records and one mask per piece.
void writePuzzles(const std::string& tableText, const std::string& assetsRoot, int jobs);

// Plain pictures (one flat placeholder per row).
void writeImages(const std::string& tableText, const std::string& assetsRoot, int jobs);

// A tune from its note table (the JSON of a sounds row's "music": key, mode,
// bpm, a chord a bar, the melody in eighths) as mono 16-bit WAV (music.cpp).
void writeMusic(const std::string& specJson, const std::string& wavPath);

// Sounds, spoken words and videos through ffmpeg and espeak-ng.
void writeMedia(const std::string& soundsTable, const std::string& voicesTable,
                const std::string& videosTable, const std::string& assetsRoot, int jobs);

// Flat labelled placeholder drawn onto a cairo context (cairo_t*).
void drawPlaceholder(void* cr, double x, double y, double w, double h, const std::string& label,
                     unsigned colourSeed, bool light);
unsigned hashText(const std::string& text);
// The labels' font, with options that keep the output the same from run to run.
void useLabelFont(void* cr);
// A closed rounded-rectangle sub-path on a cairo context, the radius at most
// half of either side.
void roundedRectPath(void* cr, double x, double y, double w, double h, double r);

void writeTextFile(const std::string& path, const std::string& text);
std::string readTextFile(const std::string& path);
void makeDirs(const std::string& path);
std::string moduleToPath(const std::string& module);  // "Assets.a.b" -> "Assets/a/b"

}  // namespace assetgen
