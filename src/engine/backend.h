// The drawing interface the renderer walks the display tree with. The cairo
// backend is the only one today; a GPU backend can take its place without any
// display object changing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/display.h"
#include "engine/geometry.h"
#include "engine/region.h"

namespace engine {

// A path in the current user space.
struct PathOp {
    enum Kind { Move, LineTo, Arc, Close } kind;
    double a = 0, b = 0, c = 0, d = 0, e = 0;  // Move/LineTo: x, y; Arc: cx, cy, r, from, to (rad)
};
using Path = std::vector<PathOp>;
Path rectPath(const Bounds& r);
Path roundedRectPath(const Bounds& r, double radius);
Path ellipsePath(const Bounds& r);
Path polyPath(const std::vector<Point>& pts, bool closed);

class RenderBackend {
  public:
    virtual ~RenderBackend() = default;

    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    // Premultiplied ARGB32, native endian, rows of stride bytes (valid after finish()).
    virtual const std::uint8_t* pixels() const = 0;
    virtual int stride() const = 0;
    virtual void finish() = 0;

    virtual void clear(Color c) = 0;
    // Moves pixels along one axis: each rectangle of `to` takes what lay dx, dy
    // pixels before it (dx or dy 0; every source rectangle on the surface), all
    // read before any is written. False when the backend cannot (nothing moved).
    virtual bool movePixels(const std::vector<PixelRect>& to, int dx, int dy) {
        (void)to, (void)dx, (void)dy;
        return false;
    }
    // Paints c (replacing what is there) wherever the current clip lets through.
    virtual void fillClip(Color c) = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    // Maps user units to pixels.
    virtual void setMatrix(const Matrix& m) = 0;
    virtual Matrix matrix() const = 0;
    virtual void clip(const Path& p) = 0;
    virtual void setBlend(BlendMode m) = 0;

    // Source rectangle of tex (pixels) onto a destination rectangle (user units).
    virtual void drawImage(const Texture& tex, const Bounds& src, const Bounds& dst, double alpha,
                           Color tint) = 0;
    // Whole texture onto a quadrilateral: top-left, bottom-left, bottom-right, top-right.
    virtual void drawImageQuad(const Texture& tex, const Bounds& src, const Point corners[4],
                               double alpha, Color tint) = 0;
    // box: the object's rectangle that image and gradient paints are fitted to.
    virtual void fillPath(const Path& p, const Paint& paint, const Bounds& box, double alpha) = 0;
    virtual void strokePath(const Path& p, const Paint& paint, double width, const Bounds& box,
                            double alpha) = 0;
    // A shape's fill, then its stroke.
    virtual void fillAndStrokePath(const Path& p, const Paint& fill, const Paint& stroke,
                                   double width, const Bounds& box, double alpha) {
        fillPath(p, fill, box, alpha);
        strokePath(p, stroke, width, box, alpha);
    }
    // paint (fitted to box) shown through the alpha of mask, whose pixels cover dst:
    // text filled with a picture or a gradient.
    virtual void fillMask(const Texture& mask, const Bounds& dst, const Paint& paint,
                          const Bounds& box, double alpha) = 0;

    // Colour filters (desaturate, saturate, brightness, hue and composites of
    // them) act on each pixel alone, so an image can show them from a filtered
    // copy of its texture, made once and kept, instead of filtering its
    // rendered pixels on every frame. True when the backend does so for f:
    // images drawn until the next call (nullptr ends it) show the copy.
    virtual bool setImageFilter(const Filter* f) = 0;
    // The wobble filter of an image folded into drawing it: its rows shift
    // sideways as the filter shifts those of a layer of rectangle `within`
    // (device pixels; the wobble counts rows from its top). True when the
    // backend does so for the images drawn until the next call (amplitude 0
    // ends it).
    virtual bool setImageWobble(double amplitude, const PixelRect& within) = 0;
    // A mask that moves and turns with an image (its place in the image's own
    // frame) folded into drawing it: the images drawn until the next call (a
    // null mask ends it) show a copy of their pixels times the mask, made once.
    // True when the backend does so; otherwise the image takes a layer.
    virtual bool setImageMask(const Mask* /*mask*/, const Matrix& /*maskInObject*/) {
        return false;
    }

    // Draws straight into the target's pixels (premultiplied ARGB32, source over):
    // draw gets them, their stride in pixels, the matrix from user units to them
    // and the rectangles it may change. False when the target takes no such
    // drawing (a layer of another kind, cairo's own compositing asked for): then
    // nothing was drawn, and the caller draws as shapes do.
    using PixelDraw = std::function<void(std::uint32_t* pixels, int stride, const Matrix& m,
                                         const std::vector<PixelRect>& clip)>;
    virtual bool drawPixels(const PixelDraw& /*draw*/) { return false; }

    // Lays what another backend of the same kind and size drew over this one,
    // pixel on pixel, through the current clip (a picture kept between frames).
    virtual void drawSurface(const RenderBackend& from) = 0;
    // Lays what a half-resolution backend (newHalfBackend) drew for this one,
    // scaled up twice (bilinear: each pixel from the four nearest of the half
    // one), over this one through the current clip. The edge of `area` (device
    // pixels: the content area) repeats outwards, so that the half pixels it cuts
    // do not fade its border into what lies under.
    virtual void drawDoubled(const RenderBackend& half, const PixelRect& area) = 0;

    // Offscreen layer for masks, filters and group blend modes: draws between
    // begin and end land in the layer, which end composites onto what is below.
    virtual void beginLayer() = 0;
    // maskMatrix maps the mask texture's pixels to device pixels.
    virtual void endLayer(BlendMode mode, const Mask* mask, const Matrix& maskMatrix,
                          const Filter* filter) = 0;
};

// A solid colour at alpha as the pixels drawn straight take it (premultiplied
// ARGB32, rounded as cairo rounds a solid source: 16 bits a channel, then 8).
std::uint32_t premultipliedSolid(Color c, double alpha);

std::unique_ptr<RenderBackend> newCairoBackend(int pixelW, int pixelH);
// Draws into pixels owned by the caller (premultiplied ARGB32, rows of stride bytes).
std::unique_ptr<RenderBackend> newCairoBackend(std::uint8_t* pixels, int pixelW, int pixelH,
                                               int stride);

// Draws at half the resolution of a backend of pixelW x pixelH: the same user
// units and matrices, each of its pixels covering 2 x 2 of the full one's (soft
// content at a quarter of the pixels; drawDoubled lays it on the full one).
// beginHalf clears it over the full backend's rectangles `rects` (device pixels)
// and what scaling them up reads around them, and clips its drawing to that.
std::unique_ptr<RenderBackend> newHalfBackend(int pixelW, int pixelH);
void beginHalf(RenderBackend& half, const std::vector<PixelRect>& rects);

// Turned pictures, turned shapes painted with pictures and the unsmoothed
// quarter-turned picture fill go through our own compositors (on by default);
// off, cairo draws them all (tests compare the two).
void setOwnCompositors(bool on);

// The blur filter on premultiplied pixels: a box of 2 radius + 1 pixels across,
// then down, cut at the edges.
void boxBlur(std::uint32_t* pixels, int w, int h, int stridePixels, int radius);

// Bytes held by copies of large pictures kept at the scaled size they are
// drawn at frame after frame (freed with their textures).
size_t scaledCopyBytes();
// Copies made at a drawn size so far (pictures, masks); each has its users drawn again.
std::uint64_t drawnSizeCopies();

}  // namespace engine
