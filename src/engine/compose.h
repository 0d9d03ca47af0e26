// A turned picture composited straight into pixels: bilinear, transparent
// outside the picture, source over. pixman's general transform path costs
// several times as much per pixel, and turned pictures (rays, wheels, swinging
// balloons, a planet) cover much of some screens. Four pixels at a time (SSE2),
// skipping the picture's empty tiles, filling its tiles of one colour and
// copying over its opaque ones.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "engine/region.h"

namespace engine {

// Source over for one premultiplied ARGB32 pixel, rounded as pixman does.
inline std::uint32_t overPixel(std::uint32_t s, std::uint32_t d) {
    std::uint32_t ia = 255 - (s >> 24);
    std::uint32_t rb = (d & 0xff00ff) * ia;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    std::uint32_t ag = ((d >> 8) & 0xff00ff) * ia;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return s + (rb | ag);
}

// p weighted 256 - w and q weighted w (w of 256), channel by channel.
inline std::uint32_t lerpPixel(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
    std::uint32_t rb = (((p & 0xff00ff) * (256 - w) + (q & 0xff00ff) * w) >> 8) & 0xff00ff;
    std::uint32_t ag = (((p >> 8) & 0xff00ff) * (256 - w) + ((q >> 8) & 0xff00ff) * w) & 0xff00ff00;
    return rb | ag;
}

// One pixel covered by a fraction (0..1) of it with the premultiplied colour
// c, source over: c times the cover, rounded as pixman does, over *d.
void coverPixel(std::uint32_t* d, double cover, std::uint32_t c);

// What each tile of a picture (2 x 2 or 4 x 4 pixels) holds, one pixel to the
// right and below included (what a bilinear sample starting in the tile reads):
// nothing, one colour throughout, opaque pixels only, or a mix. A sample in a
// tile of one colour is that colour, in an empty one nothing, in an opaque one
// opaque.
class PictureTiles {
  public:
    // log2 of a tile's side: the small tiles of flat art (areas of one colour
    // with thin outlines: fewer samples near the outlines), the large ones of
    // pictures whose tiles are mostly mixed (a photo: fewer looks at tiles).
    static constexpr int kFineShift = 1, kCoarseShift = 2;
    enum Kind : std::uint8_t { kMixed = 0, kEmpty = 1, kOpaque = 2, kUniform = 3 };
    // shift 0: the fine tiles unless most of those that hold anything are mixed.
    PictureTiles(const std::uint32_t* px, int w, int h, int stridePixels, int shift = 0);
    int shift() const { return shift_; }
    // Of the tile holding pixel (x, y); outside the picture, kMixed.
    Kind kind(int x, int y) const;
    std::uint32_t colour(int x, int y) const;  // of a kUniform tile

    // How far around the tile (x, y) the picture stays as it: r such that every
    // tile at most r columns and r rows away is of its class (below), up to 254; outside the
    // picture counts as alike. A sample line crosses such a square in one run (nothing to draw, one
    // colour, or samples without a look at their tiles).
    int reach(int x, int y) const;

    // Of the whole picture: its outermost pixels all transparent (a sample that
    // reads outside it then shows nothing), and the discs about its middle
    // ((w - 1) / 2, (h - 1) / 2, texel centres at whole numbers) outside which
    // and inside which every sample of it is empty (a planet's corners, the hole
    // of a ring); 0 inner when its middle is not empty.
    bool clearFrame() const { return clearFrame_; }
    double innerRadius() const { return innerRadius_; }
    double outerRadius() const { return outerRadius_; }
    int width() const { return w_; }
    int height() const { return h_; }

    int columns() const { return cols_; }
    // Per tile, row by row.
    const std::uint8_t* kinds() const { return kinds_.data(); }
    const std::uint8_t* reaches() const { return reach_.data(); }
    // Kind and colour in one byte per tile (what the compositor reads for
    // every few samples: a quarter of the bytes, and one look): mixed, empty,
    // a see-through uniform colour, opaque mixed, an opaque uniform colour
    // (palette()[class]), so that a class is opaque when its top bit is set and
    // one colour or nothing when its low bits are not 0. A uniform colour past
    // the palette's room counts as opaque or mixed, kind() too (drawn the same,
    // only sampled). Reach is of the tiles' classes.
    static constexpr std::uint8_t kMixedClass = 0, kEmptyClass = 1, kOpaqueClass = 128,
                                  kFillMask = 127;
    const std::uint8_t* classes() const { return classes_.data(); }
    const std::uint32_t* palette() const { return palette_.data(); }

  private:
    void survey(const std::uint32_t* px, int w, int h, int stride);
    int shift_ = kCoarseShift, cols_ = 0, rows_ = 0, w_ = 0, h_ = 0;
    bool clearFrame_ = false;
    double innerRadius_ = 0, outerRadius_ = 0;
    std::vector<std::uint8_t> kinds_;
    std::vector<std::uint32_t> colours_;  // of uniform tiles, while surveying
    std::vector<std::uint8_t> reach_;
    std::vector<std::uint8_t> classes_;
    std::vector<std::uint32_t> palette_;
};

struct ComposeSource {
    const std::uint32_t* pixels = nullptr;  // premultiplied ARGB32
    int stridePixels = 0;
    PixelRect rect;  // the part drawn, in pixels
    const PictureTiles* tiles = nullptr;
};

// Draws the source rectangle with deviceFromSource (source pixels, from the
// rectangle's corner, to target pixels) onto target, its colour channels times
// tintR/G/B and all times alpha (each 0..1), inside clip.
struct ComposeColor {
    double alpha = 1, r = 1, g = 1, b = 1;
};
// The wobble filter folded in: each target row y is shifted sideways by
// round(amplitude * sin((y - originY) * 2 pi / 64)) pixels, what it brings in
// from outside `within` being transparent (as the filter does to a layer of that
// rectangle).
struct ComposeWobble {
    double amplitude = 0;
    int originY = 0;
    PixelRect within;
    int period = 64;  // rows a wave takes (32 on a half-resolution target)
};
int wobbleShift(double amplitude, int row, int period = 64);
void composeTransformed(std::uint32_t* target, int targetStridePixels, const ComposeSource& src,
                        const Matrix& deviceFromSource, ComposeColor color,
                        const std::vector<PixelRect>& clip, const ComposeWobble* wobble = nullptr);

// A polygon (target pixels, either way round) that every level line crosses
// twice at most (a convex one, an L) filled with one premultiplied colour,
// source over, inside clip, its corners on cairo's grid of 256ths: each pixel
// covered in part takes its share of the colour (exactly where two edges cross
// a row from top to bottom, as cairo's full rows; else on 15 lines a pixel, each
// exact across, as cairo's), the pixels wholly inside a run of plain blending.
// cairo's rasteriser hands every span of every row to pixman, which costs more
// per call than most spans cost to blend (a hundred translucent light rays over
// a screen). False for other outlines (nothing drawn).
bool fillConvex(std::uint32_t* target, int targetStridePixels, const std::vector<Point>& points,
                std::uint32_t colour, const std::vector<PixelRect>& clip);

}  // namespace engine
