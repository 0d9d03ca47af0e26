#include "engine/compose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/redrawn.h"

using namespace engine;
using testsupport::largestDifference;

namespace {

constexpr int kW = 240, kH = 180;

// A picture with a gradient, a hole, and a transparent band wide enough for whole
// empty tiles with colour right at its edges (premultiplied); the right half of
// it is a second "frame" of another colour.
std::vector<std::uint32_t> picture(int w, int h) {
    std::vector<std::uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = x - w / 4.0, dy = y - h / 2.0;
            bool hole = dx * dx + dy * dy < 36 || (y >= 16 && y < 48 && x >= 32 && x < 80);
            std::uint32_t a = hole ? 0 : std::uint32_t(80 + 175 * y / (h - 1));
            std::uint32_t r = x < w / 2 ? a : a / 4, g = (a * x) / (w - 1), b = x < w / 2 ? 0 : a;
            px[size_t(y) * w + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    return px;
}

std::vector<std::uint32_t> background() { return std::vector<std::uint32_t>(kW * kH, 0xff336699); }

// The same drawn the plain way: for each pixel centre, a bilinear sample of the
// rectangle (nothing outside it), then source over, in doubles.
std::vector<std::uint32_t> reference(const std::vector<std::uint32_t>& src, int sw, int sh,
                                     const PixelRect& rect, const Matrix& m, double alpha) {
    (void)sh;
    auto out = background();
    Matrix inv = m.inverse();
    auto texel = [&](int i, int j, int c) -> double {
        if (i < 0 || j < 0 || i >= rect.width() || j >= rect.height()) return 0;
        return (src[size_t(rect.y0 + j) * sw + rect.x0 + i] >> (8 * c)) & 255;
    };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Point p = inv.apply({x + 0.5, y + 0.5});
            double u = p.x - 0.5, v = p.y - 0.5;
            int iu = int(std::floor(u)), iv = int(std::floor(v));
            double fu = u - iu, fv = v - iv;
            double s[4];
            for (int c = 0; c < 4; ++c)
                s[c] = alpha *
                       ((texel(iu, iv, c) * (1 - fu) + texel(iu + 1, iv, c) * fu) * (1 - fv) +
                        (texel(iu, iv + 1, c) * (1 - fu) + texel(iu + 1, iv + 1, c) * fu) * fv);
            std::uint32_t& d = out[size_t(y) * kW + x];
            std::uint32_t r = 0;
            for (int c = 0; c < 4; ++c) {
                double dc = (d >> (8 * c)) & 255;
                r |= std::uint32_t(std::lround(std::min(255.0, s[c] + dc * (1 - s[3] / 255))))
                     << (8 * c);
            }
            d = r;
        }
    return out;
}

// Generated art: flat colours (opaque and see-through) in areas that do not
// follow the tiles, a transparent part and a thin line.
std::vector<std::uint32_t> flatPicture(int w, int h) {
    std::vector<std::uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = x < 37 ? 0xff2060a0 : 0xffe0a020;
            if (y > 45) p = 0x80402010;
            if ((x - 70) * (x - 70) + (y - 20) * (y - 20) < 150) p = 0;
            if (x == 90) p = 0xff000000;
            px[size_t(y) * w + x] = p;
        }
    return px;
}

}  // namespace

TEST(Compose, TurnedPicturesMatchAPlainBilinearDrawing) {
    const int sw = 112, sh = 64;
    auto src = picture(sw, sh);
    const PictureTiles tiles(src.data(), sw, sh, sw);
    struct Case {
        const char* what;
        double angle, scale, alpha;
        PixelRect rect;
    } cases[] = {
        {"a small turn", 3, 1, 1, {0, 0, sw, sh}},
        {"turned and larger", 37, 1.7, 1, {0, 0, sw, sh}},
        {"turned and smaller, half seen", 125, 0.6, 0.5, {0, 0, sw, sh}},
        {"upside down", 180, 1, 1, {0, 0, sw, sh}},
        {"one frame of a sheet", -20, 1.3, 1, {sw / 2, 0, sw, sh}},
        {"reaching off the target", 60, 2.5, 0.8, {0, 0, sw, sh}},
    };
    for (const auto& c : cases) {
        Matrix m = Matrix::translation(kW / 2.0, kH / 2.0) * Matrix::rotationDeg(c.angle) *
                   Matrix::scaling(c.scale, c.scale) *
                   Matrix::translation(-c.rect.width() / 2.0, -c.rect.height() / 2.0);
        for (const PictureTiles* t : {static_cast<const PictureTiles*>(nullptr), &tiles}) {
            auto got = background();
            composeTransformed(got.data(), kW, {src.data(), sw, c.rect, t}, m, {c.alpha, 1, 1, 1},
                               {{0, 0, kW, kH}});
            EXPECT_LE(largestDifference(got, reference(src, sw, sh, c.rect, m, c.alpha)), 4)
                << c.what << (t ? " (skipping empty tiles)" : "");
        }
    }
}

// Tiles of one colour are filled, empty ones skipped and opaque ones copied:
// the same pixels as sampling each one, at every turn, size and colour.
TEST(Compose, FlatPicturesMatchAPlainBilinearDrawing) {
    const int sw = 112, sh = 64;
    auto src = flatPicture(sw, sh);
    const PictureTiles tiles(src.data(), sw, sh, sw);
    struct Case {
        const char* what;
        double angle, scale, alpha, r;
    } cases[] = {
        {"turned", 33, 1, 1, 1},
        {"turned and larger", -70, 2.2, 1, 1},
        {"smaller and faded", 150, 0.7, 0.6, 1},
        {"tinted", 10, 1.3, 1, 0.5},
        {"a quarter turn", 90, 1, 1, 1},
    };
    for (const auto& c : cases) {
        Matrix m = Matrix::translation(kW / 2.0 + 0.37, kH / 2.0 - 0.21) *
                   Matrix::rotationDeg(c.angle) * Matrix::scaling(c.scale, c.scale) *
                   Matrix::translation(-sw / 2.0, -sh / 2.0);
        auto tinted = src;
        for (auto& p : tinted)
            p = (p & 0xff00ffff) | (std::uint32_t(((p >> 16) & 255) * c.r + 0.5) << 16);
        auto got = background();
        composeTransformed(got.data(), kW, {src.data(), sw, {0, 0, sw, sh}, &tiles}, m,
                           {c.alpha, c.r, 1, 1}, {{0, 0, kW, kH}});
        EXPECT_LE(largestDifference(got, reference(tinted, sw, sh, {0, 0, sw, sh}, m, c.alpha)), 4)
            << c.what;
    }
}

// Four samples that start in different tiles take a tile's short way only when
// all four tiles are empty, or all of one colour. Flat stripes with a thin one
// of another colour between, and dots far apart on nothing, seen small enough
// for four samples to step over a tile: the same pixels as sampling each one.
TEST(Compose, SamplesAcrossTilesMatchSamplingEachOne) {
    const int sw = 320, sh = 192;
    std::vector<std::uint32_t> src(size_t(sw) * sh, 0);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            std::uint32_t& p = src[size_t(y) * sw + x];
            if (x < sw / 2)
                p = x % 48 < 40 ? 0x59595650 : 0xff2060a0;
            else if (x % 40 >= 19 && x % 40 < 22 && y % 40 >= 19 && y % 40 < 22)
                p = 0x80402010;
        }
    for (int shift : {PictureTiles::kFineShift, PictureTiles::kCoarseShift}) {
        const PictureTiles tiles(src.data(), sw, sh, sw, shift);
        for (double angle : {0.0, 8.0, 33.0, 90.0, 147.0})
            for (double scale : {0.1, 0.2, 0.45, 1.17, 2.3})
                for (double alpha : {1.0, 0.7}) {
                    Matrix m = Matrix::translation(kW / 2.0 + 0.31, kH / 2.0 - 0.17) *
                               Matrix::rotationDeg(angle) * Matrix::scaling(scale, scale) *
                               Matrix::translation(-sw / 2.0, -sh / 2.0);
                    auto plain = background(), tiled = background();
                    composeTransformed(plain.data(), kW, {src.data(), sw, {0, 0, sw, sh}, nullptr},
                                       m, {alpha, 1, 1, 1}, {{0, 0, kW, kH}});
                    composeTransformed(tiled.data(), kW, {src.data(), sw, {0, 0, sw, sh}, &tiles},
                                       m, {alpha, 1, 1, 1}, {{0, 0, kW, kH}});
                    EXPECT_EQ(largestDifference(tiled, plain), 0)
                        << "turned " << angle << ", at " << scale << ", alpha " << alpha
                        << ", tiles of " << (1 << shift);
                    if (scale > 0.4) {  // smaller, a plain bilinear drawing is mostly aliasing
                        EXPECT_LE(largestDifference(
                                      tiled, reference(src, sw, sh, {0, 0, sw, sh}, m, alpha)),
                                  4)
                            << "turned " << angle << ", at " << scale << ", alpha " << alpha;
                    }
                }
    }
}

// More flat colours than a tile's class has room for (see-through and opaque,
// blocks of 6 x 6 pixels): those past it are sampled, the same pixels as ever.
TEST(Compose, FlatColoursPastThePaletteMatchSamplingEachOne) {
    const int sw = 180, sh = 144;
    std::vector<std::uint32_t> src(size_t(sw) * sh, 0);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const std::uint32_t block = std::uint32_t((y / 6) * (sw / 6) + x / 6);  // 720
            const std::uint32_t a = block % 3 ? 255 : 96;
            const std::uint32_t r = (block * 7) % (a + 1), g = (block / 3) % (a + 1);
            src[size_t(y) * sw + x] = (a << 24) | (r << 16) | (g << 8) | (block % 2 ? a : 0);
        }
    for (int shift : {PictureTiles::kFineShift, PictureTiles::kCoarseShift}) {
        const PictureTiles tiles(src.data(), sw, sh, sw, shift);
        for (double angle : {11.0, 90.0, 233.0})
            for (double scale : {0.6, 1.3}) {
                Matrix m = Matrix::translation(kW / 2.0 + 0.23, kH / 2.0 - 0.41) *
                           Matrix::rotationDeg(angle) * Matrix::scaling(scale, scale) *
                           Matrix::translation(-sw / 2.0, -sh / 2.0);
                auto plain = background(), tiled = background();
                composeTransformed(plain.data(), kW, {src.data(), sw, {0, 0, sw, sh}, nullptr}, m,
                                   {1, 1, 1, 1}, {{0, 0, kW, kH}});
                composeTransformed(tiled.data(), kW, {src.data(), sw, {0, 0, sw, sh}, &tiles}, m,
                                   {1, 1, 1, 1}, {{0, 0, kW, kH}});
                EXPECT_EQ(largestDifference(tiled, plain), 0)
                    << "turned " << angle << ", at " << scale << ", tiles of " << (1 << shift);
            }
    }
}

// What each tile holds, one pixel to the right and below counted with it.
TEST(Compose, TilesKnowWhatTheyHold) {
    for (int shift : {PictureTiles::kFineShift, PictureTiles::kCoarseShift}) {
        const int T = 1 << shift;  // a tile's side
        const int w = 4 * T, h = 3 * T;
        std::vector<std::uint32_t> px(size_t(w) * h, 0xff336699);
        for (int y = 0; y < T; ++y)
            for (int x = 2 * T; x < 3 * T; ++x) px[size_t(y) * w + x] = 0;  // an empty tile...
        for (int y = 0; y < h; ++y) px[size_t(y) * w + T] = 0xff000000;     // a line
        px[size_t(T + T / 2) * w + 3 * T + 2] = 0xfe336699;  // one pixel not quite opaque
        const PictureTiles t(px.data(), w, h, w, shift);
        const int in = T / 2;  // inside a tile, off its left and top edges
        struct Case {
            int x, y;
            PictureTiles::Kind kind;
            const char* what;
        } cases[] = {
            {in, in, PictureTiles::kOpaque, "not one colour: the line is in the column after it"},
            {T + in, T + in, PictureTiles::kOpaque, "the line inside it"},
            {2 * T + in, in, PictureTiles::kMixed, "empty, but the pixels after it are not"},
            {in, 2 * T + in, PictureTiles::kMixed,
             "at the bottom edge: its sample reaches outside"},
            {3 * T + 2, T + T / 2, PictureTiles::kMixed, "one pixel see-through"},
            {-1, in, PictureTiles::kMixed, "outside the picture"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(t.kind(c.x, c.y), c.kind) << c.what << ", tiles of " << T;
        // Two tiles away from everything: one colour.
        std::vector<std::uint32_t> flat(size_t(w) * h, 0xff336699);
        for (int y = 0; y < T + 1; ++y)
            for (int x = 2 * T; x < 3 * T + 1; ++x) flat[size_t(y) * w + x] = 0;
        const PictureTiles f(flat.data(), w, h, w, shift);
        EXPECT_EQ(f.kind(in, in), PictureTiles::kUniform);
        EXPECT_EQ(f.colour(in, in), 0xff336699u);
        EXPECT_EQ(f.kind(2 * T + in, in), PictureTiles::kEmpty);
    }
}

// How far each tile's likes reach: the half side of the square of tiles alike
// around it (kind, and colour when uniform), outside the picture counting as alike.
TEST(Compose, TilesKnowHowFarTheirLikesReach) {
    for (int shift : {PictureTiles::kFineShift, PictureTiles::kCoarseShift}) {
        const int T = 1 << shift;
        const int w = 20 * T, h = 12 * T;
        std::vector<std::uint32_t> px(size_t(w) * h, 0xff336699);
        // One tile of another colour at (6, 4): it and the tiles before it, whose
        // samples read its first pixels, are opaque (not one colour); the last
        // column and row, whose samples reach past the picture, are mixed.
        for (int y = 4 * T; y < 5 * T; ++y)
            for (int x = 6 * T; x < 7 * T; ++x) px[size_t(y) * w + x] = 0xff993366;
        const PictureTiles t(px.data(), w, h, w, shift);
        struct Case {
            int tx, ty, reach;
            const char* what;
        } cases[] = {
            {6, 4, 0, "the odd tile"},
            {5, 3, 0, "before it"},
            {9, 4, 2, "three columns past it"},
            {6, 7, 2, "three rows below it"},
            {15, 4, 3, "four columns before the last"},
            {0, 0, 4, "five columns before the odd ones, outside the picture no limit"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(t.reach(c.tx * T + T - 1, c.ty * T + T - 1), c.reach)
                << c.what << ", tiles of " << T;
    }
}
// Flat art takes the small tiles, a picture mostly mixed at them the large ones.
TEST(Compose, FlatArtTakesTheSmallTiles) {
    const int sw = 112, sh = 64;
    auto flat = flatPicture(sw, sh), busy = picture(sw, sh);
    EXPECT_EQ(PictureTiles(flat.data(), sw, sh, sw).shift(), PictureTiles::kFineShift);
    EXPECT_EQ(PictureTiles(busy.data(), sw, sh, sw).shift(), PictureTiles::kCoarseShift);
}

// Runs of samples inside squares of alike tiles (nothing, one colour, opaque
// or mixed pixels) drawn without a look at each tile: a large flat disc on
// nothing, a ring of soft dots and an opaque gradient, shown at the sizes and
// turns of a planet, the same pixels as sampling each one.
TEST(Compose, LongRunsOfAlikeTilesMatchSamplingEachOne) {
    const int sw = 400, sh = 300;
    std::vector<std::uint32_t> src(size_t(sw) * sh, 0);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            std::uint32_t& p = src[size_t(y) * sw + x];
            const double r = std::hypot(x - 150.0, y - 150.0);
            if (r < 120) p = 0xff3a80e0;                                         // the disc
            if (r > 128 && r < 140 && (x / 9 + y / 9) % 3 == 0) p = 0xb0205010;  // dots
            if (x >= 300) p = 0xff000000u | std::uint32_t(x - 300) << 16 | std::uint32_t(y) << 8;
        }
    for (int shift : {PictureTiles::kFineShift, PictureTiles::kCoarseShift}) {
        const PictureTiles tiles(src.data(), sw, sh, sw, shift);
        for (double angle : {0.0, 5.0, 41.0, 90.0, 200.0})
            for (double scale : {0.8, 1.0, 1.3, 2.1})
                for (ComposeColor colour : {ComposeColor{1, 1, 1, 1}, ComposeColor{0.6, 1, 1, 1},
                                            ComposeColor{1, 0.5, 1, 0.8}}) {
                    Matrix m = Matrix::translation(kW / 2.0 + 0.31, kH / 2.0 - 0.17) *
                               Matrix::rotationDeg(angle) * Matrix::scaling(scale, scale) *
                               Matrix::translation(-sw / 2.0, -sh / 2.0);
                    auto plain = background(), tiled = background();
                    composeTransformed(plain.data(), kW, {src.data(), sw, {0, 0, sw, sh}, nullptr},
                                       m, colour, {{0, 0, kW, kH}});
                    composeTransformed(tiled.data(), kW, {src.data(), sw, {0, 0, sw, sh}, &tiles},
                                       m, colour, {{0, 0, kW, kH}});
                    EXPECT_EQ(largestDifference(tiled, plain), 0)
                        << "turned " << angle << ", at " << scale << ", alpha " << colour.alpha
                        << ", red " << colour.r << ", tiles of " << (1 << shift);
                }
    }
}

// A picture with a transparent frame is cut row by row to what lies between
// the discs about its middle that hold nothing (a planet's corners, the hole in
// a ring of bushes): the same pixels as sampling each one, also where the
// rows end on the discs' edges, under clips and when only part of it shows.
TEST(Compose, RowsCutToTheDiscsOfAPictureMatchSamplingEachOne) {
    const int sw = 301, sh = 262;  // odd and even: the middle falls between texels once
    std::vector<std::uint32_t> ring(size_t(sw) * sh, 0), disc = ring, square = ring;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const double r = std::hypot(x - (sw - 1) / 2.0, y - (sh - 1) / 2.0);
            if (r > 96 && r < 118 && (x / 7 + y / 7) % 3 != 0)
                ring[size_t(y) * sw + x] = r < 100 ? 0x60301808 : 0xff208040;
            if (r < 110) disc[size_t(y) * sw + x] = r > 106 ? 0x80204080 : 0xff3a80e0;
            if (r < 40 && x % 9 == 0) disc[size_t(y) * sw + x] = 0xff40a040;
            // Filled to its corners inside a clear frame: its outer disc cuts nothing.
            if (x > 0 && y > 0 && x < sw - 1 && y < sh - 1)
                square[size_t(y) * sw + x] = (x + y) % 23 ? 0xff804020 : 0x80402010;
        }
    for (const auto* src : {&ring, &disc, &square})
        for (int shift : {PictureTiles::kFineShift, PictureTiles::kCoarseShift}) {
            const PictureTiles tiles(src->data(), sw, sh, sw, shift);
            ASSERT_TRUE(tiles.clearFrame());
            if (src != &square) {
                EXPECT_GT(tiles.outerRadius(), 110);
                EXPECT_LT(tiles.outerRadius(), 128);
            }
            if (src == &ring) {
                EXPECT_GT(tiles.innerRadius(), 80);
            }
            for (double angle : {0.0, 7.0, 45.0, 90.0, 233.0})
                for (double scale : {0.45, 1.0, 1.52, 2.6})
                    for (const std::vector<PixelRect>& clip :
                         {std::vector<PixelRect>{{0, 0, kW, kH}},
                          std::vector<PixelRect>{{10, 20, 90, 70}, {120, 95, 231, 170}}}) {
                        Matrix m = Matrix::translation(kW / 2.0 + 0.31, kH * 0.8 - 0.17) *
                                   Matrix::rotationDeg(angle) * Matrix::scaling(scale, scale) *
                                   Matrix::translation(-sw / 2.0, -sh / 2.0);
                        auto plain = background(), cut = background();
                        composeTransformed(plain.data(), kW,
                                           {src->data(), sw, {0, 0, sw, sh}, nullptr}, m,
                                           {0.9, 1, 1, 1}, clip);
                        composeTransformed(cut.data(), kW,
                                           {src->data(), sw, {0, 0, sw, sh}, &tiles}, m,
                                           {0.9, 1, 1, 1}, clip);
                        EXPECT_EQ(largestDifference(cut, plain), 0)
                            << (src == &ring   ? "ring"
                                : src == &disc ? "disc"
                                               : "square")
                            << " turned " << angle << ", at " << scale << ", " << clip.size()
                            << " clip rectangles, tiles of " << (1 << shift);
                    }
        }
    // A coloured frame: nothing is cut.
    std::vector<std::uint32_t> framed(size_t(sw) * sh, 0);
    framed[5] = 0xff000000;
    EXPECT_FALSE(PictureTiles(framed.data(), sw, sh, sw).clearFrame());
}

TEST(Compose, TintAndClipRectangles) {
    const int sw = 64, sh = 48;
    auto src = picture(sw, sh);
    Matrix m = Matrix::translation(80, 60) * Matrix::rotationDeg(30) *
               Matrix::translation(-sw / 2.0, -sh / 2.0);
    // Tinted half red: what a picture pre-multiplied by the tint gives.
    auto tinted = src;
    for (auto& p : tinted) p = (p & 0xff00ffff) | ((((p >> 16) & 255) / 2) << 16);
    auto want = reference(tinted, sw, sh, {0, 0, sw, sh}, m, 1);
    auto got = background();
    const std::vector<PixelRect> clip = {{0, 0, 80, 60}, {100, 70, kW, kH}};
    composeTransformed(got.data(), kW, {src.data(), sw, {0, 0, sw, sh}, nullptr}, m, {1, 0.5, 1, 1},
                       clip);
    auto bg = background();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inside = (x < 80 && y < 60) || (x >= 100 && y >= 70);
            std::uint32_t g = got[size_t(y) * kW + x];
            std::uint32_t w = inside ? want[size_t(y) * kW + x] : bg[size_t(y) * kW + x];
            for (int c = 0; c < 32; c += 8)
                ASSERT_LE(std::abs(int((g >> c) & 255) - int((w >> c) & 255)), 4)
                    << x << "," << y << (inside ? " inside" : " outside") << " the clip";
        }
}
