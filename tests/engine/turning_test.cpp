// The sky with a turning picture: drawn from its table by radius and angle, it
// shows what the sky's gradient with the picture turned over it shows drawn
// the ordinary way; without its picture it is the sky alone.
#include "engine/turning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/backend.h"
#include "engine/files.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "support/harness.h"
#include "support/redrawn.h"

namespace {

using namespace engine;

const Color kTop{0.44, 0.87, 1}, kBottom{0.73, 0.94, 1};

struct Difference {
    int most = 0;
    double mean = 0;
    size_t at = 0;  // the pixel of the largest
};
// The pixels of the screen's border are left out: the sky takes them whole
// where a rectangle's fill covers them in part. Those within `hole` pixels of
// the middle too, when asked: there the rays meet within a pixel, which the
// table by radius and angle takes a few levels coarser.
Difference difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                      int width, double hole = -1) {
    Difference d;
    const size_t w = size_t(width), h = a.size() / w;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 32; s += 8) {
            if (i % w == 0 || i % w == w - 1 || i < w || i / w == h - 1) continue;
            if (std::hypot(double(i % w) + 0.5 - w / 2.0, double(i / w) + 0.5 - h / 2.0) < hole)
                continue;
            const int v = std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255));
            if (v > d.most) d.most = v, d.at = i;
            d.mean += v;
        }
    d.mean /= double(a.size()) * 4;
    return d;
}

// Soft cream rays of one colour, fading out towards the corners.
void writeRays(const std::string& file, int size, int rays = 6) {
    std::vector<std::uint32_t> px(size_t(size) * size);
    const double c = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = x + 0.5 - c, v = y + 0.5 - c, r = std::hypot(u, v);
            const double band = std::cos(std::atan2(v, u) * rays);
            double a = 0.8 * std::max(0.0, band) * std::max(0.0, 1 - r / c);
            a = std::clamp(a, 0.0, 1.0);
            const auto A = std::uint32_t(std::lround(a * 255));
            auto premultiplied = [A](double c) { return std::uint32_t(std::lround(A * c / 255)); };
            px[size_t(y) * size + x] =
                A << 24 | premultiplied(255) << 16 | premultiplied(253) << 8 | premultiplied(240);
        }
    ASSERT_TRUE(textures::savePixels(px.data(), size, size, size * 4, file));
}

// Rays that repeat round the middle keep one turn in so many of the table and
// turn past it as the whole does: 6 rays half a turn (a sixth is no power of
// two), 8 a quarter (at an eighth their pixels differ by more than a few
// levels); 5 rays keep the whole turn. Kept so, a picture comes out a level or
// two further from itself turned plainly (the mean of its repeats).
void showsAsTheOrdinaryDrawingDoes(int rays, int repeats);

TEST(TurningPicture, ShowsThePictureTurnedOverTheSkyAsTheOrdinaryDrawingDoes) {
    struct Picture {
        int rays, repeats;
    } pictures[] = {{6, 2}, {8, 4}, {5, 1}};
    for (const Picture& p : pictures) {
        SCOPED_TRACE(testing::Message() << p.rays << " rays");
        showsAsTheOrdinaryDrawingDoes(p.rays, p.repeats);
    }
}

void showsAsTheOrdinaryDrawingDoes(int rays, int repeats) {
    testsupport::Harness h;
    ASSERT_TRUE(files::makeDir("rays", BaseDir::Documents));
    writeRays(*files::path("rays/rays.png", BaseDir::Documents), 300, rays);
    const double W = display::contentWidth(), H = display::contentHeight();
    auto turningGroup = display::newGroup();
    auto sky = newTurningPicture(turningGroup.get(), W, H, kTop, kBottom, "rays/rays.png",
                                 BaseDir::Documents);
    ASSERT_TRUE(sky->hasPicture());
    ASSERT_TRUE(sky->fromTable(5000));
    EXPECT_EQ(sky->repeats(), repeats);
    sky->x = W / 2, sky->y = H / 2;
    // The ordinary way: the sky's gradient and the picture turned by its rotation.
    auto plain = display::newGroup();
    auto bg = display::newRect(plain.get(), W / 2, H / 2, W, H);
    bg->setFillGradient(kTop, kBottom, "down");
    auto pic = display::newImage(plain.get(), "rays/rays.png", BaseDir::Documents);
    ASSERT_TRUE(pic);
    pic->x = W / 2, pic->y = H / 2;
    Renderer r;
    std::vector<std::uint32_t> before;
    struct Case {
        double angle, wobble;
    } cases[] = {{0, 0}, {7.5, 0}, {45, 0}, {200.25, 0}, {-33, 0}, {12, 20}, {80, -35.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees, wobble " << c.wobble);
        sky->angle = pic->rotation = c.angle;
        sky->wobble = c.wobble;
        if (c.wobble != 0)
            pic->filter = Filter{"filter.wobble", {{"amplitude", c.wobble}}};
        else
            pic->filter.reset();
        turningGroup->isVisible = true, plain->isVisible = false;
        const auto turned = testsupport::redrawn(r);
        turningGroup->isVisible = false, plain->isVisible = true;
        const auto reference = testsupport::redrawn(r);
        const Difference d = difference(turned, reference, r.pixelWidth());
        EXPECT_LE(d.most, 40);
        EXPECT_LT(d.mean, 0.1);
        // Off the middle (which a wobble moves along its row), closer still.
        if (c.wobble == 0) {
            EXPECT_LE(difference(turned, reference, r.pixelWidth(), 10).most, repeats > 1 ? 8 : 6);
        }
        if (!before.empty()) {
            EXPECT_GT(difference(turned, before, r.pixelWidth()).most, 40) << "it turned";
        }
        before = turned;
        // Where the frame takes no straight drawing it is drawn the ordinary way.
        setOwnCompositors(false);
        turningGroup->isVisible = true, plain->isVisible = false;
        const auto cairos = testsupport::redrawn(r);
        turningGroup->isVisible = false, plain->isVisible = true;
        EXPECT_LE(difference(cairos, testsupport::redrawn(r), r.pixelWidth()).most, 2)
            << "on cairo's path";
        setOwnCompositors(true);
    }
    // A window of another size: the places are made again for it.
    Renderer half(r.pixelWidth() / 2, r.pixelHeight() / 2);
    sky->wobble = 0, pic->filter.reset();
    turningGroup->isVisible = true, plain->isVisible = false;
    const auto smaller = testsupport::redrawn(half);
    turningGroup->isVisible = false, plain->isVisible = true;
    EXPECT_LE(difference(smaller, testsupport::redrawn(half), half.pixelWidth(), 10).most, 8);
}

TEST(TurningPicture, WithoutItsPictureIsTheSkyAlone) {
    testsupport::Harness h;
    const double W = display::contentWidth(), H = display::contentHeight();
    auto group = display::newGroup();
    auto sky =
        newTurningPicture(group.get(), W, H, kTop, kBottom, "rays/none.png", BaseDir::Documents);
    EXPECT_FALSE(sky->hasPicture());
    EXPECT_TRUE(h.logged("no picture rays/none.png"));
    sky->x = W / 2, sky->y = H / 2;
    sky->angle = 30;
    auto plain = display::newGroup();
    auto bg = display::newRect(plain.get(), W / 2, H / 2, W, H);
    bg->setFillGradient(kTop, kBottom, "down");
    Renderer r;
    bg->isVisible = false;
    const auto alone = testsupport::redrawn(r);
    bg->isVisible = true, group->isVisible = false;
    const Difference d = difference(alone, testsupport::redrawn(r), r.pixelWidth());
    EXPECT_LE(d.most, 2) << "at " << d.at % size_t(r.pixelWidth()) << ", "
                         << d.at / size_t(r.pixelWidth()) << " of " << r.pixelWidth() << " x "
                         << r.pixelHeight();
}

}  // namespace
