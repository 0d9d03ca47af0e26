// The paint: a picture's size measured or given, a colour filling plainly, and
// shapes anywhere in a layer showing, by pixels, the part of one picture drawn
// at the scale about the layer's origin that lies under them.
#include "app/game/paintManager.h"

#include <gtest/gtest.h>

#include "engine/files.h"
#include "engine/texture.h"
#include "support/harness.h"

namespace {

namespace paint = app::paintManager;
using engine::BaseDir;
using engine::Color;
namespace display = engine::display;

constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff,
                        kYellow = 0xffffff00;

// A 40 x 30 picture in four quadrants: red, green above; blue, yellow below.
void quadrants(const std::string& name) {
    const int w = 40, h = 30;
    std::vector<std::uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = y < h / 2 ? (x < w / 2 ? kRed : kGreen)
                                              : (x < w / 2 ? kBlue : kYellow);
    auto file = engine::files::path(name, BaseDir::Documents);
    ASSERT_TRUE(file && engine::textures::savePixels(px.data(), w, h, w * 4, *file));
}

void expectColor(Color c, double r, double g, double b, const std::string& where) {
    EXPECT_NEAR(c.r, r, 0.05) << where;
    EXPECT_NEAR(c.g, g, 0.05) << where;
    EXPECT_NEAR(c.b, b, 0.05) << where;
}

TEST(PaintManager, APictureIsMeasuredOnlyWhenItsSizeIsNotGiven) {
    testsupport::Harness h;
    quadrants("q.png");
    const size_t before = engine::textures::decodeCount();
    paint::setFill(paint::ImagePaint{"q.png", BaseDir::Documents}, 960, 720);
    EXPECT_EQ(engine::textures::decodeCount(), before);  // not loaded
    EXPECT_EQ(paint::pictureWidth(), 960);
    paint::setFill(paint::ImagePaint{"q.png", BaseDir::Documents});
    EXPECT_EQ(paint::pictureWidth(), 40);
    EXPECT_EQ(paint::pictureHeight(), 30);
    // A picture that cannot be read keeps the size stored before.
    paint::setFill(paint::ImagePaint{"missing.png", BaseDir::Documents});
    EXPECT_EQ(paint::pictureWidth(), 40);
    // From a record, as the letter games keep their paints.
    engine::Value rec(engine::Table::object(
        {{"type", "image"}, {"filename", "q.png"}, {"baseDir", "DocumentsDirectory"}}));
    paint::setFill(rec, 10, 20);
    EXPECT_TRUE(paint::isImage());
    EXPECT_EQ(paint::image().baseDir, BaseDir::Documents);
    EXPECT_EQ(paint::pictureHeight(), 20);
}

TEST(PaintManager, AColourFillsPlainlyWithoutScaleOrOffset) {
    testsupport::Harness h;
    paint::setScale(3);
    paint::setFill(engine::Value(engine::Table::array({1, 0.5, 0})));
    auto c = display::newCircle(nullptr, 250, 80, 20);
    paint::imageFill(*c);
    EXPECT_EQ(c->fill.kind, engine::Paint::Kind::Solid);
    EXPECT_EQ(c->fill.scaleX, 1);
    EXPECT_EQ(c->fill.x, 0);
    expectColor(h.pixelAt(250, 80), 1, 0.5, 0, "colour");
}

TEST(PaintManager, ShapesShowThePictureThatLiesUnderThemInTheirLayer) {
    testsupport::Harness h;
    quadrants("q.png");
    // The layer's origin at (600, 400); the picture shown at 5 times: 200 by 150.
    auto layer = display::newGroup();
    layer->x = 600;
    layer->y = 400;
    paint::setFill(paint::ImagePaint{"q.png", BaseDir::Documents}, 40, 30);
    paint::setScale(5);
    struct Probe {
        double x, y;  // in the layer
        Color c;
    } probes[] = {
        {-50, -40, {1, 0, 0}},   {50, -40, {0, 1, 0}},   {-50, 40, {0, 0, 1}},
        {50, 40, {1, 1, 0}},     {-95, -70, {1, 0, 0}},  {95, 70, {1, 1, 0}},
        {-10, 30, {0, 0, 1}},    {10, -30, {0, 1, 0}},
    };
    // Small dabs at each probe, and one large polygon across the middle.
    for (const auto& p : probes) {
        auto c = display::newCircle(layer.get(), p.x, p.y, 4);
        paint::imageFill(*c);
    }
    for (const auto& p : probes)
        expectColor(h.pixelAt(600 + p.x, 400 + p.y), p.c.r, p.c.g, p.c.b,
                    "dab at " + std::to_string(p.x) + "," + std::to_string(p.y));
    layer->removeAll();
    auto quad = display::newPolygon(layer.get(), 20, 10, {{-60, -30}, {60, -30}, {60, 30}, {-60, 30}});
    paint::imageFill(*quad);
    // Its four parts show the four quadrants, split at the layer's origin, not its own centre.
    expectColor(h.pixelAt(600 - 20, 400 - 10), 1, 0, 0, "polygon top left");
    expectColor(h.pixelAt(600 + 10, 400 - 10), 0, 1, 0, "polygon top right");
    expectColor(h.pixelAt(600 - 20, 400 + 20), 0, 0, 1, "polygon bottom left");
    expectColor(h.pixelAt(600 + 60, 400 + 30), 1, 1, 0, "polygon bottom right");
}

}  // namespace
