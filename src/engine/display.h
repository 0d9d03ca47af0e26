// The display tree: groups, images, shapes, text and sprites in content units.
// Objects never draw themselves with a graphics library; the renderer walks the
// tree and hands each object a RenderBackend (backend.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/geometry.h"
#include "engine/value.h"

namespace engine {

class Group;
class RenderBackend;
class Texture;
class ImageSheet;
struct SheetFrame;
class TextLayout;

// Components from 0 to 1.
struct Color {
    double r = 0, g = 0, b = 0, a = 1;
};
// From 0..255 components, as configuration files give them.
inline Color rgb255(double r, double g, double b, double a = 255) {
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

enum class BlendMode { Normal, Add, Multiply, Screen };
BlendMode blendModeFromName(std::string_view name);  // "normal", "add", "multiply", "screen"

// A fill or a stroke.
struct Paint {
    enum class Kind { None, Solid, Image, Gradient };
    Kind kind = Kind::None;
    Color color{1, 1, 1, 1};
    // Image (or sheet frame) fill: the texture is fitted to the object's size,
    // then scaled by scaleX/scaleY about the centre. x/y offset it by fractions
    // of the fill's (scaled) size: the object's centre shows the fill at
    // 0.5 + x across and 0.5 + y down (repeating beyond its edges).
    std::shared_ptr<Texture> texture;
    std::shared_ptr<ImageSheet> sheet;
    int frame = 1;
    double scaleX = 1, scaleY = 1, x = 0, y = 0;
    // Image fills are smoothed when scaled; false draws the nearest texel (a live
    // picture redrawn every frame, where smoothing would cost the frame).
    bool smooth = true;
    // Linear gradient from `color` to `color2`; direction "down", "up", "left", "right".
    Color color2{0, 0, 0, 1};
    std::string direction = "down";

    static Paint solid(Color c) {
        Paint p;
        p.kind = Kind::Solid;
        p.color = c;
        return p;
    }
    static Paint gradient(Color from, Color to, std::string direction = "down") {
        Paint p;
        p.kind = Kind::Gradient;
        p.color = from;
        p.color2 = to;
        p.direction = std::move(direction);
        return p;
    }
    // Gives a None paint (and logs) when the file cannot be read.
    static Paint image(const std::string& path, BaseDir base = BaseDir::Resources);
    static Paint sheetFrame(std::shared_ptr<ImageSheet> sheet, int frame);
};

// A greyscale picture: white shows, black hides, outside the picture hides.
struct Mask {
    std::shared_ptr<Texture> texture;
    double x = 0, y = 0, xScale = 1, yScale = 1, rotation = 0;  // maskX, maskY, ...
};
// Gives null (and logs) when the file cannot be read.
std::shared_ptr<Mask> newMask(const std::string& path, BaseDir base = BaseDir::Resources);

// A filter on an object's rendered pixels. Built-in names: "desaturate",
// "saturate", "brightness", "blur", "hue", "wobble", "vignette" (with or without
// a "filter." prefix), or a composite defined with defineCompositeFilter.
// Parameters are tweenable through setProperty("fill.effect.<param>").
struct Filter {
    std::string name;
    std::map<std::string, double>
        params;  // "intensity", "angle", ...; composites "<stage>.<param>"
};
// A named chain of built-in filters, applied in order.
void defineCompositeFilter(const std::string& name, const std::vector<std::string>& stages);

// A running digest of the state an object draws from. The renderer compares it
// from frame to frame: an object whose digest, place and bounds stay the same is
// not drawn again.
class LookDigest {
  public:
    void add(std::uint64_t v) { h_ = (h_ ^ v) * 0x100000001b3ull + (h_ >> 29); }
    void add(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    void add(int v) { add(std::uint64_t(std::int64_t(v))); }
    void add(bool v) { add(std::uint64_t(v)); }
    void add(const std::string& s);
    void add(const Color& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
    void add(const Paint& p);
    std::uint64_t value() const { return h_; }

  private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Everything shown on screen. Objects are created through the factory
// functions below and owned by their parent group; removeSelf() lets go.
class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
  public:
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // Transform in the parent's units; rotation in degrees, clockwise.
    double x = 0, y = 0, rotation = 0, xScale = 1, yScale = 1;
    double alpha = 1;
    bool isVisible = true;
    // Which point of the object sits at (x, y): 0 left/top, 0.5 centre, 1 right/bottom.
    double anchorX = 0.5, anchorY = 0.5;
    std::string name;
    BlendMode blendMode = BlendMode::Normal;
    std::shared_ptr<Mask> mask;
    std::optional<Filter> filter;
    // Hit testing takes objects whose alpha is 0 or that are hidden only when set.
    bool isHitTestable = false;
    // When set, where in its bounds it is hit (a content point): a thing partly
    // behind another that takes no touch where it is hidden.
    std::function<bool(double cx, double cy)> hitArea;

    // Own size in local units before scaling (groups: the size of their children's bounds).
    virtual double width() const { return width_; }
    virtual double height() const { return height_; }
    virtual void setWidth(double w) { width_ = w; }
    virtual void setHeight(double h) { height_ = h; }

    Group* parent() const { return parent_; }
    // Detaches from the parent; the object lives on while someone holds it.
    void removeSelf();
    bool isOnStage() const;

    // Local transform (parent units <- own units) and the full one to content units.
    Matrix localMatrix() const;
    Matrix contentMatrix() const;
    // Rectangle covered in local units before the transform (x, y, width, height).
    virtual Bounds localBounds() const;
    Bounds contentBounds() const;
    Point localToContent(double lx, double ly) const;
    Point contentToLocal(double cx, double cy) const;
    // Whether a content point falls on the object (local bounds test).
    virtual bool hitTest(double cx, double cy) const;

    // Numeric properties by name, for tweens and data: "x", "y", "rotation",
    // "xScale", "yScale", "alpha", "anchorX", "anchorY", "width", "height",
    // "maskX", "maskY", "maskScaleX", "maskScaleY", "maskRotation",
    // "fill.effect.<param>", and each subclass's own ("size" of text, ...).
    virtual std::optional<double> getProperty(std::string_view key) const;
    virtual bool setProperty(std::string_view key, double v);

    // Colour tint of images, sprites and text; fill of shapes.
    virtual void setFillColor(Color c) { tint_ = c; }
    Color tint() const { return tint_; }

    // Listener storage; the runtime's event module decides what an event holds.
    // Listeners run in the order added; one returning true stops the rest.
    using Listener = std::function<bool(const Value& event)>;
    int addEventListener(const std::string& eventName, Listener fn);
    bool removeEventListener(int id);
    void removeEventListeners(const std::string& eventName);  // all of that name
    bool hasEventListener(const std::string& eventName) const;
    bool dispatchEvent(const std::string& eventName, const Value& event);

    virtual const char* typeName() const = 0;

    // Called by the renderer with the object's transform and alpha already set.
    virtual void drawContent(RenderBackend& backend, double alpha) const = 0;
    // What drawContent draws from, besides the transform, alpha, bounds, mask and
    // filter (the renderer sees those itself); subclasses add their own state.
    virtual void digestLook(LookDigest& d) const;
    // Rectangle drawContent may touch, in local units (the bounds, plus strokes
    // and moved corners).
    virtual Bounds inkBounds() const { return localBounds(); }
    // True when drawContent, upright at full alpha, covers every whole pixel of
    // its bounds with opaque ones: what lies behind need not be drawn there.
    virtual bool opaqueInBounds() const { return false; }
    // Unique for the life of the process (the renderer's key for what it drew).
    std::uint64_t objectId() const { return objectId_; }

  protected:
    DisplayObject();
    // Marks state that digestLook cannot read cheaply (a text's layout) as changed.
    void lookChanged() { ++lookVersion_; }
    double width_ = 0, height_ = 0;
    Color tint_{1, 1, 1, 1};
    std::uint64_t lookVersion_ = 0;

  private:
    friend class Group;
    friend class Renderer;
    std::uint64_t objectId_;
    Group* parent_ = nullptr;
    struct ListenerEntry {
        int id;
        std::string name;
        Listener fn;
    };
    std::vector<ListenerEntry> listeners_;
    int nextListenerId_ = 1;
};

using DisplayObjectRef = std::shared_ptr<DisplayObject>;

class Group : public DisplayObject {
  public:
    Group();
    ~Group() override;
    // Appends (or moves) child on top; a child of another group is moved here.
    void insert(DisplayObjectRef child);
    void insert(size_t index, DisplayObjectRef child);  // 0-based, clamped
    void remove(DisplayObject* child);
    void removeAll();
    size_t numChildren() const { return children_.size(); }
    DisplayObjectRef child(size_t index) const;  // 0-based, null out of range
    const std::vector<DisplayObjectRef>& children() const { return children_; }
    void toFront(DisplayObject* child);
    void toBack(DisplayObject* child);
    // Depth-first search by name, this group included.
    DisplayObjectRef findByName(std::string_view name) const;

    // When set, the anchor applies to the children's bounds: the group is
    // positioned by the point of its bounds the anchor names.
    bool anchorChildren = false;
    // For a group that only ever gains objects on top (the strokes of a drawing):
    // the renderer keeps what its settled objects drew in one picture of the
    // screen's size and draws only the newer ones over it. Anything else still
    // shows right: when an object the picture holds changes, goes, moves or is
    // reordered (or the group moves, turns, scales or fades) the picture is drawn
    // again. It is freed once the group is no longer drawn.
    bool keepsPixels = false;
    // For soft content redrawn every frame (full-screen light rays over a sky):
    // the renderer draws the group's objects at half the screen's resolution and
    // scales that up (bilinear), a quarter of the pixels to draw. Edges come out
    // about a pixel softer and the objects may show up to 4 pixels beyond their
    // bounds (the renderer redraws that much around them).
    bool halfResolution = false;
    // For a group dragged across the screen as a whole (a scrolling ground): it is
    // drawn at whole pixels (its place rounded, a fraction of a pixel from where
    // it is), and when it moves and what it holds stays as it was, the renderer
    // moves its pixels already on the screen, where nothing else is drawn over or
    // under them but a backdrop of one colour, instead of drawing them again.
    bool scrolls = false;

    double width() const override;
    double height() const override;
    Bounds localBounds() const override;
    bool hitTest(double cx, double cy) const override;
    const char* typeName() const override { return "group"; }
    void drawContent(RenderBackend& backend, double alpha) const override;
    // Extra offset the anchor gives the children (only with anchorChildren or a container).
    virtual Point childOffset() const;
    // Clip rectangle in local units, if any (containers).
    virtual std::optional<Bounds> clipRect() const { return std::nullopt; }

  protected:
    std::vector<DisplayObjectRef> children_;
};

// A group that clips its children to width x height around its anchor.
class Container : public Group {
  public:
    Container(double w, double h);
    double width() const override { return width_; }
    double height() const override { return height_; }
    Bounds localBounds() const override;
    bool hitTest(double cx, double cy) const override;
    Point childOffset() const override;
    std::optional<Bounds> clipRect() const override;
    const char* typeName() const override { return "container"; }
};

// A texture, or one frame of a sheet, drawn at width x height.
class Image : public DisplayObject {
  public:
    Image(std::shared_ptr<Texture> tex, double w, double h);
    Image(std::shared_ptr<ImageSheet> sheet, int frame);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const std::shared_ptr<ImageSheet>& sheet() const { return sheet_; }
    int frame() const { return frame_; }
    // Moved corners, in local units relative to each corner's own place:
    // 1 top-left, 2 bottom-left, 3 bottom-right, 4 top-right ("path.x1".."path.y4").
    struct Corners {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
        bool any() const { return x1 || y1 || x2 || y2 || x3 || y3 || x4 || y4; }
    } path;
    // Fill of the image: set to another paint to replace its pixels.
    std::optional<Paint> fill;
    std::optional<double> getProperty(std::string_view key) const override;
    bool setProperty(std::string_view key, double v) override;
    const char* typeName() const override { return "image"; }
    void drawContent(RenderBackend& backend, double alpha) const override;
    void digestLook(LookDigest& d) const override;
    Bounds inkBounds() const override;

    // Outline of the opaque area (alpha above the threshold, 0..1): the outer edge of
    // its largest connected region, concave where the picture is, simplified to a
    // pixel, clockwise on screen, in local units around the centre; empty when
    // nothing is opaque.
    std::vector<Point> traceOutline(double alphaThreshold = 0.5) const;

  protected:
    void drawFrame(RenderBackend& backend, int frame, double alpha) const;
    Bounds frameBox(const SheetFrame& f) const;         // where a frame of the sheet is drawn
    void corners(const Bounds& dst, Point c[4]) const;  // dst moved by `path`
    std::shared_ptr<Texture> texture_;
    std::shared_ptr<ImageSheet> sheet_;
    int frame_ = 0;
};

// Shapes: a fill and an optional stroke.
class Shape : public DisplayObject {
  public:
    Paint fill = Paint::solid({1, 1, 1, 1});
    Paint stroke;
    double strokeWidth = 0;
    void setFillColor(Color c) override { fill = Paint::solid(c); }
    void setFillGradient(Color from, Color to, std::string direction = "down") {
        fill = Paint::gradient(from, to, std::move(direction));
    }
    void setStrokeColor(Color c) { stroke = Paint::solid(c); }
    std::optional<double> getProperty(std::string_view key) const override;
    bool setProperty(std::string_view key, double v) override;
    void digestLook(LookDigest& d) const override;
    Bounds inkBounds() const override;
};

class Rect : public Shape {
  public:
    Rect(double w, double h);
    const char* typeName() const override { return "rect"; }
    void drawContent(RenderBackend& backend, double alpha) const override;
};

class RoundedRect : public Shape {
  public:
    RoundedRect(double w, double h, double radius);
    double cornerRadius;
    const char* typeName() const override { return "roundedRect"; }
    void drawContent(RenderBackend& backend, double alpha) const override;
    void digestLook(LookDigest& d) const override;
};

class Circle : public Shape {
  public:
    explicit Circle(double radius);
    double radius() const { return width_ / 2; }
    void setRadius(double r) { width_ = height_ = 2 * r; }
    const char* typeName() const override { return "circle"; }
    void drawContent(RenderBackend& backend, double alpha) const override;
};

// A polyline through points given relative to its first point; anchor 0, 0.
class Line : public Shape {
  public:
    Line(std::vector<Point> pts);
    void append(double x, double y);  // relative to the first point
    const std::vector<Point>& points() const { return points_; }
    Bounds localBounds() const override;
    const char* typeName() const override { return "line"; }
    void drawContent(RenderBackend& backend, double alpha) const override;
    void digestLook(LookDigest& d) const override;

  private:
    std::vector<Point> points_;
};

// A closed polygon (concave allowed) centred on the centre of its vertices' bounds.
class Polygon : public Shape {
  public:
    explicit Polygon(std::vector<Point> vertices);
    const std::vector<Point>& vertices() const { return vertices_; }
    const char* typeName() const override { return "polygon"; }
    void drawContent(RenderBackend& backend, double alpha) const override;

  private:
    std::vector<Point> vertices_;  // relative to the centre
};

enum class TextAlign { Left, Center, Right };

struct TextOptions {
    std::string text;
    std::string font = "DejaVu Sans";  // a family name, optionally with a style ("Comic Neue Bold")
    double fontSize = 20;
    double width = 0;   // wrap width; 0 = one line per line of the text
    double height = 0;  // 0 = the measured height
    TextAlign align = TextAlign::Left;
};

// Text laid out once per change; the layout and its pixels are cached.
class Text : public DisplayObject {
  public:
    explicit Text(TextOptions opt);
    ~Text() override;
    const std::string& text() const { return opt_.text; }
    void setText(const std::string& t);
    double size() const { return opt_.fontSize; }
    void setSize(double s);
    void setFont(const std::string& font);
    const TextOptions& options() const { return opt_; }
    // Measured size of the laid-out text in content units.
    double measuredWidth() const;
    double measuredHeight() const;
    double width() const override;
    double height() const override;
    void setWidth(double w) override;
    void setHeight(double h) override {
        opt_.height = h;
        lookChanged();
    }
    // Clears an image or gradient fill: the letters take the colour again.
    void setFillColor(Color c) override;
    // An image (or gradient) paint shows through the letters, fitted to the text's
    // box as a rectangle's fill is fitted to the rectangle.
    std::optional<Paint> fill;
    std::optional<double> getProperty(std::string_view key) const override;
    bool setProperty(std::string_view key, double v) override;
    const char* typeName() const override { return "text"; }
    void drawContent(RenderBackend& backend, double alpha) const override;
    void digestLook(LookDigest& d) const override;
    Bounds inkBounds() const override;
    // How many times the layout was rebuilt (tests check that frames do not).
    int layoutBuilds() const;

  private:
    TextOptions opt_;
    std::unique_ptr<TextLayout> layout_;
};

// ---- Image sheets and sprites ----

struct SheetFrame {
    int x = 0, y = 0, width = 0, height = 0;
    // Trimmed frames: full size and where the rectangle sits in it.
    bool trimmed = false;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int fullWidth() const { return trimmed ? sourceWidth : width; }
    int fullHeight() const { return trimmed ? sourceHeight : height; }
};

struct SheetOptions {
    std::vector<SheetFrame> frames;  // frame n is frames[n-1]
    // Size of the texture the rectangles refer to; 0 = the loaded texture's size.
    int sheetContentWidth = 0, sheetContentHeight = 0;
    // Grid form (used when frames is empty): equal frames row by row.
    int width = 0, height = 0, numFrames = 0;
};

class ImageSheet {
  public:
    ImageSheet(std::shared_ptr<Texture> tex, SheetOptions opt);
    int frameCount() const { return static_cast<int>(frames_.size()); }
    const SheetFrame* frame(int n) const;  // 1-based, null out of range
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Texture pixels per descriptor pixel ("@2x" texture under a plain descriptor).
    double pixelRatioX() const { return ratioX_; }
    double pixelRatioY() const { return ratioY_; }

  private:
    std::shared_ptr<Texture> texture_;
    std::vector<SheetFrame> frames_;
    double ratioX_ = 1, ratioY_ = 1;
};

// Loads path (its "@2x" variant at >= 1.3 pixels per content unit); null and a
// log line when the file or the options are unusable.
std::shared_ptr<ImageSheet> newImageSheet(const std::string& path, BaseDir base,
                                          const SheetOptions& options);

struct SequenceData {
    std::string name{};
    int start = 1, count = 1;           // consecutive frames ...
    std::vector<int> frames{};          // ... or this list when not empty
    double time = 0;                    // ms for one pass; 0 = one frame per app frame
    int loopCount = 0;                  // passes; 0 = for ever
    bool bounce = false;                // loopDirection "bounce" (else "forward")
    std::shared_ptr<ImageSheet> sheet{};  // null = the sprite's sheet
};

struct SpriteEvent {
    std::string phase;  // "began", "next", "bounce", "loop", "ended"
    class Sprite* target;
};

class Sprite : public Image {
  public:
    Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<SequenceData> sequences);
    ~Sprite() override;
    void play();
    void pause();
    void setSequence(const std::string& name);  // stops and shows its first frame
    void setFrame(int n);                       // index within the sequence, 1-based
    const std::string& sequence() const { return sequenceName_; }
    int frameInSequence() const { return index_ + 1; }
    int numFrames() const;
    bool isPlaying() const { return playing_; }
    double timeScale = 1;
    // One callback per sprite event.
    void setSpriteListener(std::function<void(const SpriteEvent&)> fn) {
        listener_ = std::move(fn);
    }
    std::optional<double> getProperty(std::string_view key) const override;
    const char* typeName() const override { return "sprite"; }
    void drawContent(RenderBackend& backend, double alpha) const override;

    // Advances by dtMs (called through display::animateSprites).
    void advance(double dtMs);

  private:
    const SequenceData* seq() const;
    int sheetFrameAt(int index) const;
    void emit(const char* phase);
    std::vector<SequenceData> sequences_;
    std::string sequenceName_;
    int index_ = 0;      // position in the sequence
    int direction_ = 1;  // bounce
    int passes_ = 0;
    double elapsed_ = 0;  // ms into the current frame
    bool playing_ = false, ended_ = false, fresh_ = true;
    std::function<void(const SpriteEvent&)> listener_;
};

// ---- Factories and the display-wide state ----
namespace display {

// Content area for a screen of pixelW x pixelH (landscape: width is the long side).
struct ContentArea {
    int width = 1200, height = 800;
};
ContentArea contentAreaFor(int pixelW, int pixelH);

// Sets the screen size in pixels; the content area follows the ratio rule and
// pixelsPerUnit the letterbox scale. Default: a 1200 x 800 screen.
void configure(int pixelW, int pixelH);
int contentWidth();
int contentHeight();
int pixelWidth();
int pixelHeight();
double pixelsPerUnit();
// Whether "@2x" variants are used (>= 1.3 pixels per content unit).
bool useHighResolution();

// The root of everything drawn; created on first use.
Group& stage();
std::shared_ptr<Group> stageRef();
// Empties the stage and forgets sprites and hooks (tests, shutdown).
void reset();

void setDefaultBackground(Color c);
Color defaultBackground();

// Hooks on creation (after the object is placed) and on removal from a parent.
void setCreateHook(std::function<void(DisplayObject&)> fn);
void setRemoveHook(std::function<void(DisplayObject&)> fn);
// What a factory below was asked for, as the creation hooks see it (diagnostics:
// what an object cost to make, and from which file).
struct Creation {
    const char* factory = "";  // "newImage", "newImageRect", "newImageFromSheet", "newText", ...
    std::string path;          // the picture file given to newImage and newImageRect
    BaseDir base = BaseDir::Resources;
};
// The begin hook runs as a factory starts, before it loads or makes anything; the
// create hook then runs once the object is placed (not when the factory fails).
// This create hook replaces the one-argument hook above, and the other way round.
void setCreateBeginHook(std::function<void(const Creation&)> fn);
void setCreateHook(std::function<void(DisplayObject&, const Creation&)> fn);

// Advances every playing sprite; the runtime calls it once a frame.
void animateSprites(double dtMs);

// parent null = the stage.
std::shared_ptr<Group> newGroup(Group* parent = nullptr);
std::shared_ptr<Container> newContainer(Group* parent, double w, double h);
// Null and a log line when the file cannot be read. The natural size is the
// plain file's; newImageRect draws it at w x h.
std::shared_ptr<Image> newImage(Group* parent, const std::string& path,
                                BaseDir base = BaseDir::Resources);
std::shared_ptr<Image> newImageRect(Group* parent, const std::string& path, BaseDir base, double w,
                                    double h);
std::shared_ptr<Image> newImageFromSheet(Group* parent, std::shared_ptr<ImageSheet> sheet,
                                         int frame);
std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h);
std::shared_ptr<RoundedRect> newRoundedRect(Group* parent, double x, double y, double w, double h,
                                            double radius);
std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius);
std::shared_ptr<Line> newLine(Group* parent, std::vector<Point> pts);  // absolute points
std::shared_ptr<Polygon> newPolygon(Group* parent, double x, double y, std::vector<Point> vertices);
std::shared_ptr<Text> newText(Group* parent, TextOptions opt, double x = 0, double y = 0);
std::shared_ptr<Sprite> newSprite(Group* parent, std::shared_ptr<ImageSheet> sheet,
                                  std::vector<SequenceData> sequences);

// Renders obj alone (its content bounds, at pixelsPerUnit) to a PNG, or to a
// JPEG when path ends in ".jpg"/".jpeg" (quality 100). A picture (an image or sheet
// frame without a fill) keeps its own pixel size whatever the window; the stage gives
// the screen as captureBounds of the content area does. False and a log line on failure.
bool capture(const DisplayObject& obj, const std::string& path, BaseDir base = BaseDir::Temporary);
// Renders obj alone into a new texture as capture renders it into a file (its
// content bounds at pixelsPerUnit); null when it covers nothing. `covered`
// receives those content bounds. What a group that changes seldom keeps to be
// drawn as one picture.
std::shared_ptr<Texture> renderToTexture(const DisplayObject& obj, Bounds* covered = nullptr);
// A picture of a texture made in memory, drawn at w x h.
std::shared_ptr<Image> newImageFromTexture(Group* parent, std::shared_ptr<Texture> tex, double w,
                                           double h);
// Renders the stage and saves a content rectangle of it.
bool captureBounds(const Bounds& area, const std::string& path, BaseDir base = BaseDir::Temporary);
// Reads the colour on screen at a content point after the next render.
void colorSample(double x, double y, std::function<void(Color)> callback);
// Whether a colour sample waits for a render (a headless run renders for it).
bool colorSamplePending();

}  // namespace display
}  // namespace engine
