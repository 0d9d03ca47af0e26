#include "engine/backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/texture.h"

using namespace engine;

namespace {

constexpr int kW = 160, kH = 120;

// A picture of flat colours (what generated art is), a gradient band and a
// see-through corner, premultiplied.
std::shared_ptr<Texture> picture(int w, int h) {
    auto t = textures::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = x < w / 2 ? 0xff2080c0 : 0xffe0a020;
            if (y > h / 2 && y < h / 2 + 12) p = 0xff000000u | (std::uint32_t(x * 255 / w) << 8);
            if (x > w * 3 / 4 && y < h / 4) p = 0x80400000;
            t->data()[size_t(y) * w + x] = p;
        }
    return t;
}

std::shared_ptr<Texture> wood() {
    auto t = textures::create(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            t->data()[size_t(y) * 32 + x] = ((x / 4 + y / 8) & 1) ? 0xff804020 : 0xffa06030;
    return t;
}

// One frame as the renderer draws it: background, a clip of whole pixels, then draw.
std::vector<std::uint32_t> frame(const std::function<void(RenderBackend&)>& draw) {
    auto be = newCairoBackend(kW, kH);
    be->clear({0.2, 0.4, 0.6, 1});
    be->save();
    be->setMatrix({});
    be->clip(rectPath({0, 0, double(kW), double(kH)}));
    draw(*be);
    be->restore();
    be->finish();
    std::vector<std::uint32_t> px(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        std::memcpy(px.data() + size_t(y) * kW, be->pixels() + size_t(y) * be->stride(),
                    size_t(kW) * 4);
    return px;
}

// The same frame through our compositors and through cairo alone.
struct Both {
    std::vector<std::uint32_t> fast, plain;
};
Both both(const std::function<void(RenderBackend&)>& draw) {
    Both b;
    b.fast = frame(draw);
    setOwnCompositors(false);
    b.plain = frame(draw);
    setOwnCompositors(true);
    return b;
}

int channelDiff(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int c = 0; c < 32; c += 8)
        worst = std::max(worst, std::abs(int((a >> c) & 255) - int((b >> c) & 255)));
    return worst;
}

// Pixels more than two pixels away from where the plain frame changes sharply
// must match within `tolerance`; those near such edges (where a copy drawn
// flat and then turned is a little softer than one resampling) within
// `edgeTolerance`.
void expectClose(const Both& b, int tolerance, int edgeTolerance, const std::string& what) {
    auto sharp = [&](int x, int y) {
        std::uint32_t p = b.plain[size_t(y) * kW + x];
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                int nx = std::clamp(x + dx, 0, kW - 1), ny = std::clamp(y + dy, 0, kH - 1);
                if (channelDiff(p, b.plain[size_t(ny) * kW + nx]) > 48) return true;
            }
        return false;
    };
    int worstInside = 0, worstEdge = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int d = channelDiff(b.fast[size_t(y) * kW + x], b.plain[size_t(y) * kW + x]);
            int& worst = sharp(x, y) ? worstEdge : worstInside;
            worst = std::max(worst, d);
        }
    EXPECT_LE(worstInside, tolerance) << what;
    EXPECT_LE(worstEdge, edgeTolerance) << what;
}

Paint imageFill(std::shared_ptr<Texture> t, double sx, double sy, double x, double y) {
    Paint p;
    p.kind = Paint::Kind::Image;
    p.texture = std::move(t);
    p.scaleX = sx, p.scaleY = sy, p.x = x, p.y = y;
    return p;
}

}  // namespace

// The hidden squares: a part of a picture (scaled, offset) in a square with a
// picture border, turned and faded, drawn once flat and then turned by our
// compositor (fill and border in one copy when drawn together at full
// strength), against cairo drawing it turned. The same fill with another
// border shows that border.
TEST(BackendTurned, PictureFilledShapesMatchCairo) {
    auto pic = picture(96, 72);
    auto border = wood(), pale = wood();
    for (int i = 0; i < 32 * 32; ++i) pale->data()[i] = 0xffe0e0d0;
    struct Case {
        const char* what;
        double angle, scale, alpha;
        Paint fill;
        bool rounded;
        std::shared_ptr<Texture> frame;
    } cases[] = {
        {"a part of a picture, turned", 37, 1, 1, imageFill(pic, 3, 4, 0.1, -0.2), false, border},
        {"the whole picture, turned, larger and faded", -112, 1.6, 0.6, imageFill(pic, 1, 1, 0, 0),
         false, border},
        {"rounded, smaller, past the picture's edge", 200, 0.8, 1, imageFill(pic, 1.5, 1.5, 0.3, 0),
         true, border},
        {"a part of a picture, turned, another border", 37, 1, 1, imageFill(pic, 3, 4, 0.1, -0.2),
         false, pale},
    };
    for (bool together : {false, true})
        for (const auto& c : cases) {
            const Bounds box{-30, -25, 30, 25};
            const Path path = c.rounded ? roundedRectPath(box, 8) : rectPath(box);
            const Paint frame = imageFill(c.frame, 1, 1, 0, 0);
            auto b = both([&](RenderBackend& be) {
                be.setMatrix(Matrix::translation(kW / 2.0 + 0.3, kH / 2.0 - 0.2) *
                             Matrix::rotationDeg(c.angle) * Matrix::scaling(c.scale, c.scale));
                if (together) {
                    be.fillAndStrokePath(path, c.fill, frame, 3, box, c.alpha);
                } else {
                    be.fillPath(path, c.fill, box, c.alpha);
                    be.strokePath(path, frame, 3, box, c.alpha);
                }
            });
            expectClose(b, 16, 96, std::string(c.what) + (together ? ", together" : ""));
        }
}

// A copy made for one fill is not shown for another: the offset, the scale and
// the picture all count, and the stroke keeps its own.
TEST(BackendTurned, AChangedFillIsDrawnAnew) {
    auto pic = picture(96, 72);
    auto other = picture(96, 72);
    std::fill(other->data(), other->data() + 96 * 72, 0xff10c010);
    const Bounds box{-30, -25, 30, 25};
    auto draw = [&](const Paint& fill) {
        return [&, fill](RenderBackend& be) {
            be.setMatrix(Matrix::translation(kW / 2.0, kH / 2.0) * Matrix::rotationDeg(25));
            be.fillPath(rectPath(box), fill, box, 1);
        };
    };
    // One backend drawing frame after frame, as the renderer does.
    auto be = newCairoBackend(kW, kH);
    auto render = [&](const Paint& fill) {
        be->clear({0.2, 0.4, 0.6, 1});
        be->save();
        be->setMatrix({});
        be->clip(rectPath({0, 0, double(kW), double(kH)}));
        draw(fill)(*be);
        be->restore();
        be->finish();
        std::vector<std::uint32_t> px(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            std::memcpy(px.data() + size_t(y) * kW, be->pixels() + size_t(y) * be->stride(),
                        size_t(kW) * 4);
        return px;
    };
    const Paint fills[] = {imageFill(pic, 3, 4, 0, 0), imageFill(pic, 3, 4, 0.25, 0),
                           imageFill(pic, 2, 4, 0.25, 0), imageFill(other, 2, 4, 0.25, 0),
                           imageFill(pic, 3, 4, 0, 0)};
    std::vector<std::uint32_t> previous;
    for (const Paint& f : fills) {
        Both b;
        b.fast = render(f);
        setOwnCompositors(false);
        b.plain = frame(draw(f));
        setOwnCompositors(true);
        expectClose(b, 16, 96, "after a change of fill");
        EXPECT_NE(b.fast, previous) << "each fill shows";
        previous = b.fast;
    }
}

// A play area's wood: an upright shape filled with a scaled picture, copied
// once it stays put. Each frame, first drawn or from the copy, at places a
// fraction of a pixel apart, moved, faded, moving every frame or under a clip
// whose edge runs through the shape's own edge pixels (content letterboxed by
// a fraction: the copy already holds that edge's coverage), shows what cairo draws.
TEST(BackendUpright, PictureFilledShapesKeptInPlaceMatchCairo) {
    auto pic = picture(96, 72);
    const Bounds box{-60, -45, 60, 45};
    struct Step {
        double x, y, alpha;
        double clipLeft = -1;  // a clip from there rightwards
    };
    const std::vector<Step> steps = {
        {80.3, 60.2, 1},         {80.3, 60.2, 1},
        {80.3, 60.2, 1},  // drawn, then copied
        {80.8, 59.6, 1},         {80.8, 59.6, 1},
        {81.3, 61.2, 1},                             // a new fraction, a whole pixel on
        {81.3, 61.2, 0.6},       {81.3, 61.2, 0.6},  // faded
        {70.1, 50.0, 1},         {70.35, 50.1, 1},
        {70.6, 50.2, 1},  // moving
        {80.25, 60.2, 1, 26.25}, {80.25, 60.2, 1, 26.25},
        {80.25, 60.2, 1, 26.25},
    };
    for (bool rounded : {true, false}) {
        const Path path = rounded ? roundedRectPath(box, 14) : rectPath(box);
        const Paint fill = imageFill(pic, 1.3, 1.2, 0.1, -0.05);
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            auto b = both([&](RenderBackend& be) {
                if (s.clipLeft >= 0) be.clip(rectPath({s.clipLeft, 0, double(kW), double(kH)}));
                be.setMatrix(Matrix::translation(s.x, s.y) * Matrix::scaling(0.9, 1.1));
                be.fillPath(path, fill, box, s.alpha);
            });
            expectClose(
                b, 2, 2,
                std::string(rounded ? "rounded" : "square") + ", step " + std::to_string(i));
        }
    }
}

// A picture pulsing: upright, drawn at a new size every frame (no copy is kept
// for any), larger than its pixels (our compositor) or smaller (cairo), at
// fractions of a pixel, faded, tinted and cut by a clip, shows what cairo draws;
// so does one whose edges are not clear (cairo: it repeats an edge our
// compositor would fade).
TEST(BackendUpright, PicturesScaledAnewEachFrameMatchCairo) {
    auto framed = picture(96, 72);
    auto sticker = picture(96, 72);  // art on clear pixels
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 96; ++x)
            if (x < 2 || y < 2 || x >= 94 || y >= 70) sticker->data()[size_t(y) * 96 + x] = 0;
    struct Case {
        const char* what;
        std::shared_ptr<Texture> pic;
        double scale, x, y, alpha;
        Color tint;
        double clipLeft = -1;
    } cases[] = {
        {"enlarged", sticker, 1.37, 12.3, 8.6, 1, {1, 1, 1, 1}},
        {"shrunk", sticker, 0.61, 40.7, 30.2, 1, {1, 1, 1, 1}},
        {"enlarged, faded", sticker, 1.52, -20.4, 3.1, 0.55, {1, 1, 1, 1}},
        {"tinted", sticker, 1.12, 30.5, 20.5, 1, {1, 0.5, 0.2, 1}},
        {"cut by a clip", sticker, 1.23, 20.1, 15.7, 1, {1, 1, 1, 1}, 63.5},
        {"its edges not clear", framed, 1.37, 12.3, 8.6, 1, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        auto b = both([&](RenderBackend& be) {
            if (c.clipLeft >= 0) be.clip(rectPath({c.clipLeft, 0, double(kW), double(kH)}));
            be.setMatrix(Matrix::translation(c.x, c.y) * Matrix::scaling(c.scale, c.scale));
            be.drawImage(*c.pic, {0, 0, 96, 72}, {0, 0, 96, 72}, c.alpha, c.tint);
        });
        expectClose(b, 2, 3, c.what);  // a tint rounds before or after sampling
    }
}

// The live camera: a screen-sized rectangle turned a quarter, filled with a
// small picture drawn unsmoothed, its edges between pixels.
TEST(BackendTurned, UnsmoothedQuarterTurnedFillMatchesCairo) {
    auto cam = textures::create(32, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            cam->data()[size_t(y) * 32 + x] = 0xff000000u | std::uint32_t(x * 8) << 16 |
                                              std::uint32_t(y * 10) << 8 | ((x ^ y) & 1) * 255;
    for (double angle : {-90.0, 90.0, 270.0}) {
        const Bounds box{-kH / 2.0, -kW / 2.0, kH / 2.0, kW / 2.0};
        Paint fill = imageFill(cam, 1, 1, 0, 0);
        fill.smooth = false;
        auto b = both([&](RenderBackend& be) {
            // A little smaller than the target, as a letterboxed window shows it.
            be.setMatrix(Matrix::translation(kW / 2.0, kH / 2.0) * Matrix::scaling(0.993, 0.993) *
                         Matrix::rotationDeg(angle));
            be.fillPath(rectPath(box), fill, box, 1);
        });
        // The same texels, and the edge pixels covered in part within a few levels.
        expectClose(b, 4, 4, "a quarter turn of " + std::to_string(angle));
    }
}

// Polygons of one colour that every row crosses twice at most (convex ones, an
// L) are blended by our own rows of pixels: the same as cairo's within a few
// levels where they cover a pixel in part, edges shared by two bands leave no
// seam, and what rows cross more often stays cairo's.
TEST(BackendConvex, SolidPolygonsMatchCairo) {
    auto poly = [](std::vector<Point> pts) { return polyPath(pts, true); };
    // A light ray as the rays draw it: five bands, apex to tip.
    std::vector<Path> ray;
    for (int b = 0; b < 5; ++b) {
        const double f0 = b / 5.0, f1 = (b + 1) / 5.0, w = 140, t = 31.4;
        ray.push_back(poly({{f0 * w, -t * f0 / 2},
                            {f1 * w, -t * f1 / 2},
                            {f1 * w, t * f1 / 2},
                            {f0 * w, t * f0 / 2}}));
    }
    struct Case {
        const char* what;
        std::vector<Path> paths;
        Matrix m;
        Color colour;
        PixelRect clip;
        bool ours;  // drawn by us, not by cairo
    } cases[] = {
        {"a ray's five translucent bands, turned",
         ray,
         Matrix::translation(12.3, 20.6) * Matrix::rotationDeg(31),
         {1, 1, 1, 0.45},
         {},
         true},
        {"a ray's bands rising: near the apex both edges cross each row, their runs overlapping",
         ray,
         Matrix::translation(6.2, 60.4) * Matrix::rotationDeg(-20),
         {1, 1, 1, 0.45},
         {},
         true},
        {"a square turned, past the top left corner",
         {rectPath({-30, -30, 30, 30})},
         Matrix::translation(8.4, 5.7) * Matrix::rotationDeg(20),
         {0.9, 0.1, 0.2, 1},
         {},
         true},
        {"a sliver whose apex lies inside a pixel",
         {poly({{10.3, 60.2}, {150.7, 58.1}, {150.7, 66.9}})},
         Matrix{},
         {0.1, 0.8, 0.3, 0.5},
         {},
         true},
        {"a triangle within one pixel",
         {poly({{40.2, 40.1}, {40.9, 40.3}, {40.5, 40.8}})},
         Matrix{},
         {0, 0, 0, 1},
         {},
         true},
        {"a rectangle between pixels, upright",
         {rectPath({20.25, 30.5, 90.75, 70.2})},
         Matrix{},
         {0.2, 0.3, 0.9, 0.7},
         {},
         true},
        {"a turned square clipped to a box",
         {rectPath({-40, -40, 40, 40})},
         Matrix::translation(80.5, 60.5) * Matrix::rotationDeg(-55),
         {1, 0.6, 0, 0.8},
         {50, 30, 110, 95},
         true},
        {"an L, crossed twice by every row",
         {poly({{20, 20}, {120, 20}, {120, 40}, {40, 40}, {40, 100}, {20, 100}})},
         Matrix::translation(3.3, 2.1) * Matrix::rotationDeg(7),
         {0.5, 0, 0.5, 1},
         {},
         true},
        {"a U, crossed four times by some rows",
         {poly({{20, 20},
                {40, 20},
                {40, 80},
                {100, 80},
                {100, 20},
                {120, 20},
                {120, 100},
                {20, 100}})},
         Matrix::translation(3.3, 2.1) * Matrix::rotationDeg(4),
         {0.5, 0, 0.5, 1},
         {},
         false},
        {"a star, each turn the same way",
         {poly({{80, 10}, {110, 100}, {30, 45}, {130, 45}, {50, 100}})},
         Matrix{},
         {0, 0.4, 0.4, 0.9},
         {},
         false},
    };
    for (const Case& c : cases) {
        auto draw = [&](RenderBackend& be) {
            if (!c.clip.empty())
                be.clip(rectPath(
                    {double(c.clip.x0), double(c.clip.y0), double(c.clip.x1), double(c.clip.y1)}));
            be.setMatrix(c.m);
            for (const Path& p : c.paths) be.fillPath(p, Paint::solid(c.colour), {}, 1);
        };
        auto b = both(draw);
        if (!c.ours) {
            EXPECT_EQ(b.fast, b.plain) << c.what;
            continue;
        }
        EXPECT_NE(b.fast, frame([](RenderBackend&) {})) << c.what << " shows";
        // cairo's coverage is its grid's (15 lines a pixel, 256 steps across).
        expectClose(b, 8, 8, c.what);
        if (c.clip.empty()) continue;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (x >= c.clip.x0 && x < c.clip.x1 && y >= c.clip.y0 && y < c.clip.y1) continue;
                ASSERT_EQ(b.fast[size_t(y) * kW + x], b.plain[size_t(y) * kW + x])
                    << c.what << " outside its clip at " << x << ", " << y;
            }
    }
}

// Shapes blended straight into the pixels keep to the clip in force as it
// changes between them: clipped, restored, clipped elsewhere, inside a layer
// and after it (the clip's rectangles are kept from one shape to the next).
TEST(BackendConvex, StraightDrawingFollowsTheClipAsItChanges) {
    const Path square = rectPath({-30, -30, 30, 30});
    const PixelRect a{10, 10, 70, 60}, b{60, 40, 150, 110};
    auto rect = [](const PixelRect& r) {
        return rectPath({double(r.x0), double(r.y0), double(r.x1), double(r.y1)});
    };
    auto draw = [&](RenderBackend& be) {
        auto shape = [&](double x, double y, Color c) {
            be.setMatrix(Matrix::translation(x, y) * Matrix::rotationDeg(25));
            be.fillPath(square, Paint::solid(c), {}, 1);
        };
        shape(20, 20, {1, 0, 0, 0.8});  // no clip yet
        be.save();
        be.setMatrix({});
        be.clip(rect(a));
        shape(50, 40, {0, 0.8, 0.2, 0.9});
        be.restore();
        shape(100, 30, {0, 0, 1, 0.7});  // none again
        be.save();
        be.setMatrix({});
        be.clip(rect(b));
        shape(70, 50, {0.9, 0.9, 0, 1});
        be.beginLayer();
        shape(110, 90, {0.5, 0, 0.5, 0.6});
        be.endLayer(BlendMode::Normal, nullptr, {}, nullptr);
        shape(130, 60, {0, 0.6, 0.6, 0.8});
        be.restore();
        shape(30, 100, {0.3, 0.3, 0.3, 1});
    };
    expectClose(both(draw), 8, 8, "shapes under changing clips");
}

// The blur's carried sums give what summing every window gives: a radius below,
// near and beyond the picture's sides, odd sizes, a stride wider than a row.
TEST(BackendBlur, CarriedSumsMatchSummingEachWindow) {
    auto reference = [](std::vector<std::uint32_t> px, int w, int h, int stride, int r) {
        auto pass = [&](int len, int count, auto at) {
            std::vector<std::uint32_t> line(static_cast<size_t>(len));
            for (int i = 0; i < count; ++i) {
                for (int j = 0; j < len; ++j) line[size_t(j)] = *at(i, j);
                for (int j = 0; j < len; ++j) {
                    unsigned sum[4] = {0, 0, 0, 0}, n = 0;
                    for (int k = std::max(0, j - r); k <= std::min(len - 1, j + r); ++k, ++n)
                        for (int c = 0; c < 4; ++c) sum[c] += (line[size_t(k)] >> (8 * c)) & 255;
                    std::uint32_t out = 0;
                    for (int c = 0; c < 4; ++c) out |= (sum[c] / n) << (8 * c);
                    *at(i, j) = out;
                }
            }
        };
        pass(w, h, [&](int y, int x) { return &px[size_t(y) * stride + x]; });
        pass(h, w, [&](int x, int y) { return &px[size_t(y) * stride + x]; });
        return px;
    };
    std::uint32_t seed = 12345;
    for (auto [w, h, r] :
         {std::tuple{37, 23, 1}, {37, 23, 8}, {9, 31, 12}, {5, 4, 400}, {64, 3, 2}}) {
        const int stride = w + 3;
        std::vector<std::uint32_t> px(size_t(stride) * h);
        for (auto& p : px) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t a = seed >> 24, c = (seed >> 8) & 0xffff;
            // Premultiplied: no channel above the alpha.
            p = a << 24 | ((c & 255) * a / 255) << 16 | ((c >> 8) * a / 255) << 8 | (a / 3);
        }
        const auto want = reference(px, w, h, stride, r);
        boxBlur(px.data(), w, h, stride, r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(px[size_t(y) * stride + x], want[size_t(y) * stride + x])
                    << w << "x" << h << " radius " << r << " at " << x << "," << y;
    }
}
