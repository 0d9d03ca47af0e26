// Flat art turned straight into the frame, run by run (the word planet's
// clouds, which turn with their layers every frame). Such pictures are areas of
// one colour with thin outlines; the compositor's (engine/compose.h) tiles of
// 2 x 2 pixels and its runs of at least eight samples leave most of a small
// turned picture to four samples at a time (about 25 instructions a pixel).
// Here each cell (the 2 x 2 texels a bilinear sample reads) knows how far
// around it the cells stay of its colour, so a sample line crosses an area of
// one colour, or of nothing, in one step; only the cells of mixed texels are
// sampled, as the compositor samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display.h"
#include "engine/region.h"

namespace engine {

// The cells of a picture's pixels, one texel beyond them on each side
// (transparent there).
struct ArtCells {
    int w = 0, h = 0;                  // the picture's size
    std::vector<std::uint32_t> texel;  // (w + 2) x (h + 2), the picture in a clear frame
    // Per cell (w + 1) x (h + 1), the one at (-1, -1) first: its colour when its
    // four texels are alike, and the Chebyshev distance (in cells) to the nearest
    // cell of another colour or of mixed texels (0: mixed itself; up to 255).
    std::vector<std::uint32_t> colour;
    std::vector<std::uint8_t> reach;
    ArtCells(const std::uint32_t* px, int w, int h);
};

// Draws the cells' picture with deviceFromTexel (texel centres at whole numbers
// plus a half) onto target: bilinear with 7-bit weights and source over, as the
// turned-picture compositor draws (its pixels within a level), times alpha,
// inside clip.
void drawTurnedArt(std::uint32_t* target, int stride, const ArtCells& cells,
                   const Matrix& deviceFromTexel, double alpha, const std::vector<PixelRect>& clip);

// An image drawn as above whenever it is turned, plain and untinted, from the
// pixels the backend would take (its own or its copy at the drawn size; their
// cells are made once for all the images showing them); drawn as any image
// otherwise.
class TurnedArt : public Image {
  public:
    using Image::Image;
    void drawContent(RenderBackend& be, double alpha) const override;

  private:
    mutable std::shared_ptr<const ArtCells> cells_;
    mutable const std::uint32_t* from_ = nullptr;
    mutable std::uint64_t generation_ = 0;
};

}  // namespace engine
