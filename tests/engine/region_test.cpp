#include "engine/region.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace engine;

namespace {

constexpr int kW = 400, kH = 300;

// What a region covers, pixel by pixel; false (and a failure) where two of its
// rectangles overlap.
bool paint(const Region& r, std::vector<char>& px) {
    px.assign(size_t(kW) * kH, 0);
    for (const PixelRect& q : r.rects())
        for (int y = q.y0; y < q.y1; ++y)
            for (int x = q.x0; x < q.x1; ++x) {
                if (px[size_t(y) * kW + x]) {
                    ADD_FAILURE() << "rectangles overlap at " << x << "," << y;
                    return false;
                }
                px[size_t(y) * kW + x] = 1;
            }
    return true;
}

}  // namespace

// Whatever comes in, in whatever order: every pixel added is covered, the
// rectangles never overlap (area() counts each pixel once), their number stays
// bounded, and covers() agrees with the pixels.
TEST(Region, CoversWhatWasAddedWithDisjointRectangles) {
    std::mt19937 rng(45);
    for (int round = 0; round < 300; ++round) {
        Region r;
        std::vector<char> want(size_t(kW) * kH, 0);
        const int n = int(rng() % 120);
        const int most = round % 3 == 0 ? 8 : 60;  // many small ones, or larger ones
        for (int i = 0; i < n; ++i) {
            int x = int(rng() % kW), y = int(rng() % kH);
            PixelRect q{x, y, std::min(kW, x + 1 + int(rng() % most)),
                        std::min(kH, y + 1 + int(rng() % most))};
            r.add(q);
            for (int yy = q.y0; yy < q.y1; ++yy)
                for (int xx = q.x0; xx < q.x1; ++xx) want[size_t(yy) * kW + xx] = 1;
        }
        std::vector<char> got;
        ASSERT_TRUE(paint(r, got)) << "round " << round;
        long long count = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_TRUE(!want[i] || got[i]) << "round " << round << ": pixel " << i % kW << ","
                                            << i / kW << " was added but is not covered";
            count += got[i];
        }
        EXPECT_EQ(r.area(), count);
        EXPECT_LE(r.rects().size(), Region::kMaxRects);
        for (const PixelRect& q : r.rects()) EXPECT_TRUE(r.covers(q));
        // A rectangle over the whole surface is covered only when every pixel is.
        EXPECT_EQ(r.covers({0, 0, kW, kH}), count == kW * kH);
    }
}

// Objects far apart stay apart: what lies between them is not drawn. Near ones,
// or one over the other, are drawn as one box.
TEST(Region, JoinsOnlyWhereTheBoxAddsFewPixels) {
    struct Case {
        const char* what;
        std::vector<PixelRect> in;
        long long area;
        size_t rects;
    };
    const Case cases[] = {
        {"two balloons across the sky", {{10, 10, 60, 80}, {300, 20, 350, 90}}, 2 * 50 * 70, 2},
        {"an object and its place a frame before",
         {{100, 100, 160, 150}, {102, 101, 162, 151}},
         62 * 51,
         1},
        {"two objects a few pixels apart", {{0, 0, 50, 50}, {53, 0, 100, 50}}, 100 * 50, 1},
        {"one inside the other", {{0, 0, 200, 200}, {20, 20, 40, 40}}, 200 * 200, 1},
        // A long thin band crossing a large one: only what lies outside is added.
        {"a band across a large rectangle",
         {{100, 100, 200, 200}, {0, 140, 400, 150}},
         100 * 100 + 300 * 10,
         3},
    };
    for (const Case& c : cases) {
        Region r;
        for (const PixelRect& q : c.in) r.add(q);
        EXPECT_EQ(r.area(), c.area) << c.what;
        EXPECT_EQ(r.rects().size(), c.rects) << c.what;
        for (const PixelRect& q : c.in) EXPECT_TRUE(r.covers(q)) << c.what;
    }
}
