// A turned picture composited straight into pixels: bilinear, transparent
// outside the picture, source over, skipping the picture's empty tiles. pixman's
// general transform path costs several times as much per pixel, and turned
// pictures (rays, wheels, swinging balloons) cover much of some screens.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "engine/region.h"

namespace engine {

// Which 16 x 16 tiles of a picture are transparent, one pixel around them included,
// so that a bilinear sample starting in such a tile reads nothing.
class EmptyTiles {
  public:
    static constexpr int kShift = 4;
    EmptyTiles(const std::uint32_t* px, int w, int h, int stridePixels);
    bool empty(int x, int y) const {
        return x >= 0 && y >= 0 && (x >> kShift) < cols_ && (y >> kShift) < rows_ &&
               tiles_[size_t(y >> kShift) * cols_ + size_t(x >> kShift)];
    }

    int columns() const { return cols_; }
    const std::uint8_t* data() const { return tiles_.data(); }

  private:
    int cols_ = 0, rows_ = 0;
    std::vector<std::uint8_t> tiles_;
};

struct ComposeSource {
    const std::uint32_t* pixels = nullptr;  // premultiplied ARGB32
    int stridePixels = 0;
    PixelRect rect;  // the part drawn, in pixels
    const EmptyTiles* tiles = nullptr;
};

// Draws the source rectangle with deviceFromSource (source pixels, from the
// rectangle's corner, to target pixels) onto target, its colour channels times
// tintR/G/B and all times alpha (each 0..1), inside clip.
struct ComposeColor {
    double alpha = 1, r = 1, g = 1, b = 1;
};
void composeTransformed(std::uint32_t* target, int targetStridePixels, const ComposeSource& src,
                        const Matrix& deviceFromSource, ComposeColor color,
                        const std::vector<PixelRect>& clip);

}  // namespace engine
