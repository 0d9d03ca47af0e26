// Draws the display tree into one pixel surface through a RenderBackend. Each
// frame first compares every object with what was drawn the frame before; only
// the rectangles that changed are drawn, and nothing when nothing changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/display.h"
#include "engine/geometry.h"
#include "engine/region.h"

namespace engine {

class RenderBackend;

// Draws obj (and its children) with parent the matrix to pixels of what holds it.
void drawTree(RenderBackend& backend, const DisplayObject& obj, const Matrix& parent,
              double parentAlpha);

class Renderer {
  public:
    // Sized from display::pixelWidth()/pixelHeight() unless given.
    Renderer();
    Renderer(int pixelW, int pixelH);
    ~Renderer();

    // Draws the stage where it changed since the last render (all of it the first
    // time, after invalidate() or a new target); answers colour samples. False when
    // nothing changed: the pixels are then left as they were.
    bool render();
    // The next render draws everything.
    void invalidate() { full_ = true; }
    // Draws into pixels someone else owns (a window's surface, premultiplied ARGB32)
    // from the next render on; null goes back to the renderer's own surface.
    void setTarget(std::uint8_t* pixels, int pixelW, int pixelH, int stride);
    // What the last render drew: the pixel rectangles (none when nothing changed)
    // and whether it was the whole surface.
    const std::vector<PixelRect>& changedRects() const { return changed_.rects(); }
    bool lastWasFull() const { return lastFull_; }
    // What the renders since the last markSent() changed: what a window shows next.
    const std::vector<PixelRect>& unsentRects() const { return unsent_.rects(); }
    void markSent() { unsent_.clear(); }
    // Draws the last rendered frame again, whole and every object plainly (no kept
    // pictures), into be (of this renderer's size): what a full redraw shows.
    void drawWhole(RenderBackend& be);

    RenderBackend& backend() { return *backend_; }
    const RenderBackend& backend() const { return *backend_; }
    int pixelWidth() const { return w_; }
    int pixelHeight() const { return h_; }
    // Content units to pixels: uniform scale, centred (letterbox).
    const Matrix& contentToPixel() const { return root_; }
    // Unpremultiplied colour of a pixel / of the pixel under a content point.
    Color pixel(int px, int py) const;
    Color contentPixel(double cx, double cy) const;
    // The last frame as PNG; false (and a log line) on failure.
    bool savePng(const std::string& file) const;
    double lastRenderMs() const { return lastMs_; }

    struct Stats {
        long long frames = 0;       // render() calls
        long long drawn = 0;        // of which drew something
        long long full = 0;         // of which drew everything
        long long pixelsDrawn = 0;  // area of the rectangles drawn
        long long kept = 0;         // objects drawn into kept pictures (keepsPixels groups)
        long long keptDropped = 0;  // kept pictures drawn again from nothing
        long long layers = 0;       // offscreen layers drawn (masks, filters, blends)
        long long covered = 0;      // pixels drawn only by the opaque picture over them
        long long moved = 0;        // pixels moved with a `scrolls` group, not drawn
    };
    const Stats& stats() const { return stats_; }
    // Pictures kept for keepsPixels groups, and their bytes.
    size_t keptPictures() const;
    size_t keptBytes() const;

  private:
    struct Node;
    struct Kept;
    struct Record {
        std::uint64_t digest = 0;
        PixelRect bounds;
        std::uint64_t frame = 0;
        std::uint64_t since = 0;  // the frame of its last change
        // A filtered picture's filter, and the frame it last changed.
        std::uint64_t filter = 0, filterSince = 0;
    };
    void survey(const DisplayObject& obj, const Matrix& parent, double parentAlpha,
                std::uint64_t inherited);
    // The frame since which obj drew the same.
    std::uint64_t note(const DisplayObject& obj, std::uint64_t digest, const PixelRect& bounds);
    // Moves the pixels of what moved with the `scrolls` group where that shows
    // what a redraw would, and adds the rest of what it moved to the damage.
    void planScroll();
    void growToFilters();
    void addDamage(const PixelRect& r);
    // Whether a frame whose damage is that large draws the whole surface.
    bool wholeWanted(long long area) const { return area * 10 > (long long)w_ * h_ * 9; }
    // Draws the nodes of [begin, end) whose own index lies in [from, to), entering
    // the groups that hold them; pictures: whether kept pictures stand in for what
    // they hold.
    void drawNodes(RenderBackend& be, size_t begin, size_t end, bool everything, size_t from,
                   size_t to, bool pictures);
    void keepPictures();
    void keep(size_t group, Kept& k);
    PixelRect deviceRect(const Bounds& b, int margin) const;
    void drawBackground(RenderBackend& be);
    // Draws the nodes and the background where the frame draws (damage_), each
    // only where no opaque picture drawn later covers it.
    void drawUncovered(RenderBackend& be);
    PixelRect opaqueRect(const Node& n);
    PixelRect opaqueBox(const Node& n, const Rect& rect) const;

    std::unique_ptr<RenderBackend> backend_;
    // Where halfResolution groups draw, for a backend of fullW x fullH.
    struct Half {
        std::unique_ptr<RenderBackend> backend;
        int fullW = 0, fullH = 0;
    };
    std::unique_ptr<Half> half_;
    int halfDepth_ = 0;  // halfResolution groups the survey is inside
    int keptDepth_ = 0;  // keepsPixels groups the survey is inside
    int w_, h_;
    Matrix root_;
    double lastMs_ = 0;
    bool full_ = true, lastFull_ = false;
    std::uint64_t frame_ = 0;
    std::uint64_t sceneDigest_ = 0;  // background, content area, surface
    std::vector<Node> nodes_;
    std::unordered_map<std::uint64_t, Record> records_;
    std::unordered_map<std::uint64_t, std::unique_ptr<Kept>> kept_;  // by group
    std::vector<std::pair<size_t, bool>> open_;  // groups open in a walk: end, layer
    Region damage_, changed_, unsent_;
    // The `scrolls` group: where it was drawn (its linear part, its whole-pixel
    // place) and in which render.
    struct Scroll {
        std::uint64_t id = 0, frame = 0;
        double a = 0, b = 0, c = 0, d = 0;
        int x = 0, y = 0;
    };
    Scroll scroll_;
    static constexpr size_t kNone = ~size_t(0);
    size_t scrollAt_ = kNone;  // its node this frame
    bool inScroll_ = false;    // the survey is inside it
    bool shifting_ = false;    // it moved by whole pixels along one axis since the last render
    int scrollX_ = 0, scrollY_ = 0;  // its place
    int shiftX_ = 0, shiftY_ = 0;    // and how far it moved
    // What moved with it (its bounds before and now), and where pixels were moved.
    std::vector<std::pair<PixelRect, PixelRect>> moved_;
    std::vector<PixelRect> moves_;
    // What drawNodes() may skip outside of (the damage by default).
    const std::vector<PixelRect>* visible_ = nullptr;
    bool nearlyAll_ = false;  // the damage already asks for the whole surface
    int sinceLook_ = 0;       // damage added since its area was last looked at
    // Each large picture's (or sheet frame's) opaque inside, in texture pixels,
    // by texture and frame.
    struct Opaque {
        std::uint64_t generation = 0, frame = 0;
        PixelRect rect;
    };
    std::unordered_map<std::uint64_t, Opaque> opaque_;
    // The frame's covers and the rectangles each part draws, kept between frames.
    struct Cover {
        size_t at;
        PixelRect rect;
        long long hides;
    };
    std::vector<Cover> covers_;
    std::vector<PixelRect> shown_, scratch_;
    Stats stats_;
};

// Letterbox of a content area in a pixel rectangle.
Matrix letterbox(double contentW, double contentH, int pixelW, int pixelH);

}  // namespace engine
