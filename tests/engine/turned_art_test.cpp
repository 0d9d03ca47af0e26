// Turned flat art drawn run by run gives the turned-picture compositor's pixels.
#include "engine/turned_art.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/compose.h"
#include "support/redrawn.h"

using namespace engine;
using testsupport::largestDifference;

namespace {

constexpr int kW = 260, kH = 200;

// Flat art as the planet's clouds are: areas of one colour (opaque and
// see-through), a soft rim, a thin outline, nothing around, and colour right
// on the picture's edges (a cloud's base).
std::vector<std::uint32_t> cloud(int w, int h) {
    std::vector<std::uint32_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h * 0.7) / (h * 0.7);
            const double r = std::hypot(dx, dy);
            std::uint32_t p = 0;
            if (r < 0.8)
                p = 0xffffffff;
            else if (r < 0.86)
                p = 0xffc6d3e6;
            else if (r < 0.9)
                p = 0x80636973;  // soft rim, premultiplied
            if (y == h - 1 && x > 3 && x < w - 3) p = 0xffc6d3e6;
            if (x == w / 3 && y < h / 2) p = 0xff000000;  // a thin line
            px[size_t(y) * w + x] = p;
        }
    return px;
}

std::vector<std::uint32_t> sky() {
    std::vector<std::uint32_t> px(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            px[size_t(y) * kW + x] = 0xff000000u | (std::uint32_t(60 + y / 2) << 16) |
                                     (std::uint32_t(120 + x / 3) << 8) | 230u;
    return px;
}

}  // namespace

// Turned by a small step or by much, smaller (a far cloud) and larger (a front
// one), faded, clipped to two rectangles and reaching off the target: within a
// level of the compositor, drawing something wherever it does.
TEST(TurnedArt, DrawsWhatTheCompositorDraws) {
    const int sw = 144, sh = 104;
    const auto src = cloud(sw, sh);
    const PictureTiles tiles(src.data(), sw, sh, sw);
    const ArtCells cells(src.data(), sw, sh);
    struct Case {
        const char* what;
        double angle, scale, alpha, dx;
        std::vector<PixelRect> clip;
    } cases[] = {
        {"a far cloud", 131.07, 0.45, 1, 0, {{0, 0, kW, kH}}},
        {"a middle cloud", 200.3, 0.87, 1, 0, {{0, 0, kW, kH}}},
        {"a front cloud", 97.51, 1.43, 1, 0, {{0, 0, kW, kH}}},
        {"a small step on", 97.55, 1.43, 1, 0, {{0, 0, kW, kH}}},
        {"faded", 12, 1.2, 0.6, 0, {{0, 0, kW, kH}}},
        {"clipped", -40, 1.3, 1, 0, {{10, 20, 120, 90}, {130, 95, 250, 190}}},
        {"half off the target", 63, 1.5, 1, 110, {{0, 0, kW, kH}}},
    };
    for (const auto& c : cases) {
        const Matrix m = Matrix::translation(kW / 2.0 + 0.37 + c.dx, kH / 2.0 - 0.21) *
                         Matrix::rotationDeg(c.angle) * Matrix::scaling(c.scale, c.scale) *
                         Matrix::translation(-sw / 2.0, -sh / 2.0);
        auto want = sky(), got = sky();
        composeTransformed(want.data(), kW, {src.data(), sw, {0, 0, sw, sh}, &tiles}, m,
                           {c.alpha, 1, 1, 1}, c.clip);
        drawTurnedArt(got.data(), kW, cells, m, c.alpha, c.clip);
        EXPECT_LE(largestDifference(got, want), 2) << c.what;
        EXPECT_NE(got, sky()) << c.what;
    }
}

// A cell's reach is how far around it the cells stay of its colour: none for
// mixed texels, one next to another colour, more inside a flat area.
TEST(TurnedArt, CellsKnowHowFarTheirColourReaches) {
    const int w = 40, h = 30;
    std::vector<std::uint32_t> px(size_t(w) * h, 0xffffffff);
    px[size_t(15) * w + 20] = 0xff000000;  // one dark texel
    const ArtCells cells(px.data(), w, h);
    auto at = [&](int x, int y) { return size_t(y + 1) * size_t(w + 1) + size_t(x + 1); };
    EXPECT_EQ(cells.reach[at(19, 14)], 0);  // its four cells read it
    EXPECT_EQ(cells.reach[at(20, 15)], 0);
    EXPECT_EQ(cells.reach[at(18, 15)], 1);
    EXPECT_EQ(cells.reach[at(15, 15)], 4);
    EXPECT_EQ(cells.colour[at(15, 15)], 0xffffffffu);
    EXPECT_EQ(cells.reach[at(-1, 5)], 0);  // half off the picture: mixed
    EXPECT_EQ(cells.reach[at(0, 0)], 1);   // white, next to the mixed rim
}
