#include "engine/display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A fresh display at a chosen screen size, with pictures written into a temp folder.
class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kidsapp_display_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        textures::setResolver([d = dir_](std::string_view p, BaseDir) {
            return std::optional<std::string>((d / std::string(p)).string());
        });
        display::reset();
        screen(1200, 800);
    }
    void TearDown() override {
        display::reset();
        textures::setResolver(nullptr);
        fs::remove_all(dir_);
    }
    void screen(int w, int h) {
        display::configure(w, h);
        renderer_ = std::make_unique<Renderer>(w, h);
    }
    // Solid picture, or one whose left/right halves have two colours.
    void picture(const std::string& name, int w, int h, std::uint32_t left,
                 std::uint32_t right = 0) {
        if (!right) right = left;
        std::vector<std::uint32_t> px(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = x < w / 2 ? left : right;
        ASSERT_TRUE(textures::savePixels(px.data(), w, h, w * 4, (dir_ / name).string()));
    }
    Color at(double x, double y) {
        renderer_->render();
        return renderer_->contentPixel(x, y);
    }
    fs::path dir_;
    std::unique_ptr<Renderer> renderer_;
};

constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff,
                        kWhite = 0xffffffff, kBlack = 0xff000000;

void expectColor(Color c, double r, double g, double b, double tol = 0.03) {
    EXPECT_NEAR(c.r, r, tol);
    EXPECT_NEAR(c.g, g, tol);
    EXPECT_NEAR(c.b, b, tol);
}

}  // namespace

TEST(ContentArea, RatioRuleTable) {
    struct Case {
        int pw, ph, w, h;
    } cases[] = {
        {1024, 768, 1067, 800},   // 4:3
        {1280, 800, 1200, 751},   // 16:10
        {1920, 1080, 1200, 676},  // 16:9
        {800, 800, 801, 800},     // square
        {1200, 800, 1201, 801},   // exactly 3:2
        {768, 1024, 1067, 800},   // held in portrait: still landscape units
    };
    for (const auto& c : cases) {
        auto a = display::contentAreaFor(c.pw, c.ph);
        EXPECT_EQ(a.width, c.w) << c.pw << "x" << c.ph;
        EXPECT_EQ(a.height, c.h) << c.pw << "x" << c.ph;
    }
    display::configure(1280, 800);
    EXPECT_NEAR(display::pixelsPerUnit(), 800.0 / 751, 1e-9);
    EXPECT_FALSE(display::useHighResolution());
    display::configure(2048, 1536);
    EXPECT_TRUE(display::useHighResolution());
    display::configure(1200, 800);
}

TEST_F(DisplayTest, LetterboxCentresTheContentArea) {
    // A 16:10 screen drawn into a wider surface: bars left and right stay black.
    display::configure(1280, 800);
    Renderer r(1600, 800);
    display::setDefaultBackground({1, 1, 1, 1});
    r.render();
    expectColor(r.pixel(10, 400), 0, 0, 0);
    expectColor(r.pixel(800, 400), 1, 1, 1);
    Point p = r.contentToPixel().apply({0, 0});
    EXPECT_NEAR(p.x, (1600 - 1200 * 800.0 / 751) / 2, 1e-6);
}

TEST_F(DisplayTest, ImageAtPositionAndTextureCache) {
    picture("red.png", 20, 10, kRed);
    size_t mem0 = textures::memoryInUse(), dec0 = textures::decodeCount();
    auto img = display::newImage(nullptr, "red.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 20);
    EXPECT_EQ(img->height(), 10);
    img->x = 100;
    img->y = 50;
    expectColor(at(92, 50), 1, 0, 0);
    expectColor(at(112, 50), 0, 0, 0);
    // Decoded once while in use; the memory goes when the last holder lets go.
    auto again = display::newImage(nullptr, "red.png");
    EXPECT_EQ(again->texture(), img->texture());
    EXPECT_EQ(textures::decodeCount(), dec0 + 1);
    EXPECT_EQ(textures::memoryInUse(), mem0 + 20 * 10 * 4);
    img->removeSelf();
    again->removeSelf();
    img.reset();
    again.reset();
    EXPECT_EQ(textures::memoryInUse(), mem0);

    logcapture::clear();
    EXPECT_FALSE(display::newImage(nullptr, "missing.png"));
    EXPECT_TRUE(logcapture::contains("missing.png"));
}

TEST_F(DisplayTest, HighResolutionVariantKeepsThePlainSize) {
    picture("pic.png", 20, 10, kRed);
    picture("pic@2x.png", 40, 20, kGreen);
    auto lo = display::newImage(nullptr, "pic.png");
    EXPECT_EQ(lo->texture()->width(), 20);
    lo->removeSelf();
    screen(2400, 1600);
    auto hi = display::newImage(nullptr, "pic.png");
    ASSERT_TRUE(hi);
    EXPECT_EQ(hi->texture()->width(), 40);
    EXPECT_EQ(hi->width(), 20);
    hi->x = 300;
    hi->y = 300;
    expectColor(at(300, 300), 0, 1, 0);
    expectColor(at(312, 300), 0, 0, 0);
}

TEST_F(DisplayTest, TextMeasuresWrapsAndKeepsItsLayout) {
    TextOptions o;
    o.text = "Hello";
    o.fontSize = 30;
    auto t = display::newText(nullptr, o, 300, 300);
    double w1 = t->width(), h1 = t->height();
    EXPECT_GT(w1, 30);
    EXPECT_GT(h1, 25);
    EXPECT_LT(h1, 60);
    t->setText("Hello Hello");
    EXPECT_GT(t->width(), w1 * 1.8);
    // Wrapped at 100 units: the box keeps the wrap width, lines pile up.
    o.text = "one two three four five six seven";
    o.width = 100;
    o.align = TextAlign::Center;
    auto wrapped = display::newText(nullptr, o, 600, 400);
    EXPECT_EQ(wrapped->width(), 100);
    EXPECT_GT(wrapped->height(), 2.5 * h1);
    // Accented letters lay out too.
    auto acc = display::newText(nullptr, {"Élève à l'école", "Comic Neue", 24}, 100, 100);
    EXPECT_GT(acc->width(), 50);

    t->setFillColor({1, 0, 0, 1});
    int builds = t->layoutBuilds();
    Bounds b = t->contentBounds();
    renderer_->render();
    renderer_->render();
    EXPECT_EQ(t->layoutBuilds(), builds);
    bool red = false;
    for (double x = b.xMin; x < b.xMax && !red; x += 1)
        for (double y = b.yMin; y < b.yMax && !red; y += 1) {
            Color c = renderer_->contentPixel(x, y);
            red = c.r > 0.8 && c.g < 0.2;
        }
    EXPECT_TRUE(red);
}

TEST_F(DisplayTest, WrappedTextKeepsItsAlignment) {
    // A short word in a wide box: centred ink sits around the middle, right-aligned ink at the end.
    struct Case {
        TextAlign align;
        double inkFrom, inkTo;  // fraction of the box where the ink must lie
    };
    for (Case c : {Case{TextAlign::Left, 0.0, 0.3}, Case{TextAlign::Center, 0.35, 0.65},
                   Case{TextAlign::Right, 0.7, 1.0}}) {
        display::reset();
        screen(1200, 800);
        TextOptions o;
        o.text = "Hi";
        o.fontSize = 40;
        o.width = 600;
        o.align = c.align;
        auto t = display::newText(nullptr, o, 600, 400);
        t->setFillColor({1, 0, 0, 1});
        Bounds b = t->contentBounds();
        renderer_->render();
        double minX = 1e9, maxX = -1e9;
        for (double x = b.xMin; x < b.xMax; x += 2)
            for (double y = b.yMin; y < b.yMax; y += 2) {
                Color px = renderer_->contentPixel(x, y);
                if (px.r > 0.8 && px.g < 0.3) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
            }
        ASSERT_LT(minX, maxX) << int(c.align);
        EXPECT_GE(minX, b.xMin + c.inkFrom * 600) << int(c.align);
        EXPECT_LE(maxX, b.xMin + c.inkTo * 600) << int(c.align);
    }
}

TEST_F(DisplayTest, AlphaAndNestedTransforms) {
    auto r = display::newRect(nullptr, 100, 100, 40, 40);
    r->alpha = 0.5;
    expectColor(at(100, 100), 0.5, 0.5, 0.5, 0.02);

    auto g = display::newGroup();
    g->x = 400;
    g->y = 300;
    g->rotation = 90;
    g->xScale = 2;
    auto inner = display::newGroup(g.get());
    inner->x = 10;
    auto dot = display::newRect(inner.get(), 0, 0, 4, 4);
    dot->setFillColor({0, 0, 1, 1});
    // scale, then a quarter turn clockwise, then the move.
    Point p = dot->localToContent(0, 0);
    EXPECT_NEAR(p.x, 400, 1e-9);
    EXPECT_NEAR(p.y, 320, 1e-9);
    Point back = dot->contentToLocal(400, 320);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    Bounds cb = dot->contentBounds();
    EXPECT_NEAR(cb.width(), 4, 1e-9);
    EXPECT_NEAR(cb.height(), 8, 1e-9);
    expectColor(at(400, 323), 0, 0, 1);
    expectColor(at(400, 326), 0, 0, 0);
    EXPECT_TRUE(dot->hitTest(400, 317));
    EXPECT_FALSE(dot->hitTest(404, 320));
    // Properties by name, as tweens set them.
    EXPECT_TRUE(g->setProperty("alpha", 0.25));
    EXPECT_EQ(g->getProperty("alpha"), 0.25);
    EXPECT_FALSE(g->setProperty("nonsense", 1));
}

TEST_F(DisplayTest, GroupsAnchorChildrenAndContainersClip) {
    auto g = display::newGroup();
    display::newRect(g.get(), 50, 50, 100, 100);  // children span 0..100
    g->anchorChildren = true;
    g->x = 300;
    g->y = 300;
    // Positioned by the centre of its bounds: the rect spans 250..350.
    Bounds b = g->contentBounds();
    EXPECT_NEAR(b.xMin, 250, 1e-9);
    EXPECT_NEAR(b.xMax, 350, 1e-9);

    auto c = display::newContainer(nullptr, 20, 20);
    c->x = 600;
    c->y = 300;
    auto big = display::newRect(c.get(), 0, 0, 200, 200);
    big->setFillColor({0, 1, 0, 1});
    expectColor(at(600, 300), 0, 1, 0);
    expectColor(at(615, 300), 0, 0, 0);
}

TEST_F(DisplayTest, MaskHidesWhereTheMaskIsBlack) {
    picture("mask.png", 40, 40, kWhite, kBlack);
    auto r = display::newRect(nullptr, 300, 300, 100, 100);
    r->setFillColor({1, 0, 0, 1});
    r->mask = newMask("mask.png");
    ASSERT_TRUE(r->mask);
    expectColor(at(290, 300), 1, 0, 0);  // white half
    expectColor(at(310, 300), 0, 0, 0);  // black half
    expectColor(at(260, 300), 0, 0, 0);  // outside the mask picture
    // The mask moves with maskX.
    r->setProperty("maskX", 40);
    expectColor(at(330, 300), 1, 0, 0);
    expectColor(at(290, 300), 0, 0, 0);
}

TEST_F(DisplayTest, MultiplyBlendGradientAndFilter) {
    auto base = display::newRect(nullptr, 200, 200, 100, 100);
    base->setFillColor({1, 0.5, 0, 1});
    auto top = display::newRect(nullptr, 200, 200, 100, 100);
    top->setFillColor({0.5, 1, 1, 1});
    top->blendMode = BlendMode::Multiply;
    expectColor(at(200, 200), 0.5, 0.5, 0);

    auto grad = display::newRect(nullptr, 500, 300, 100, 200);
    grad->setFillGradient({1, 0, 0, 1}, {0, 0, 1, 1}, "down");
    expectColor(at(500, 201), 1, 0, 0, 0.05);
    expectColor(at(500, 399), 0, 0, 1, 0.05);

    auto grey = display::newRect(nullptr, 800, 300, 50, 50);
    grey->setFillColor({1, 0, 0, 1});
    grey->filter = Filter{"filter.desaturate", {{"intensity", 0}}};
    expectColor(at(800, 300), 1, 0, 0);
    EXPECT_TRUE(grey->setProperty("fill.effect.intensity", 1));
    expectColor(at(800, 300), 0.299, 0.299, 0.299);
    // A named composite: desaturate then brighten.
    defineCompositeFilter("greyBright", {"filter.desaturate", "filter.brightness"});
    grey->filter = Filter{"filter.custom.greyBright", {}};
    grey->filter->name = "greyBright";
    grey->filter->params = {{"filter1.intensity", 1}, {"filter2.intensity", 0.2}};
    expectColor(at(800, 300), 0.499, 0.499, 0.499);
}

TEST_F(DisplayTest, SheetFramesTrimmedAndHighResolution) {
    picture("sheet.png", 20, 10, kRed, kGreen);
    SheetOptions o;
    SheetFrame f1{0, 0, 10, 10};
    SheetFrame f2{10, 0, 10, 10, true, 10, 0, 30, 10};  // green, trimmed from a 30-wide frame
    o.frames = {f1, f2};
    o.sheetContentWidth = 20;
    o.sheetContentHeight = 10;
    auto sheet = newImageSheet("sheet.png", BaseDir::Resources, o);
    ASSERT_TRUE(sheet);
    auto img = display::newImageFromSheet(nullptr, sheet, 2);
    EXPECT_EQ(img->width(), 30);
    img->x = 300;
    img->y = 300;  // full frame spans 285..315, the green rectangle 295..305
    expectColor(at(300, 300), 0, 1, 0);
    expectColor(at(290, 300), 0, 0, 0);
    expectColor(at(308, 300), 0, 0, 0);

    // The same plain descriptor over the "@2x" texture maps by the size ratio.
    picture("sheet@2x.png", 40, 20, kBlue, kGreen);
    img->removeSelf();
    screen(2400, 1600);
    auto hi = newImageSheet("sheet.png", BaseDir::Resources, o);
    ASSERT_TRUE(hi);
    EXPECT_DOUBLE_EQ(hi->pixelRatioX(), 2);
    auto a = display::newImageFromSheet(nullptr, hi, 1);
    a->x = 100;
    a->y = 100;
    EXPECT_EQ(a->width(), 10);
    expectColor(at(100, 100), 0, 0, 1);
    expectColor(at(104, 100), 0, 0, 1);

    SheetOptions bad = o;
    bad.frames.push_back({15, 0, 10, 10});
    logcapture::clear();
    EXPECT_FALSE(newImageSheet("sheet.png", BaseDir::Resources, bad));
    EXPECT_TRUE(logcapture::contains("outside"));
}

TEST_F(DisplayTest, MovedCornerStretchesTheImage) {
    picture("sq.png", 20, 20, kRed);
    auto img = display::newImage(nullptr, "sq.png");
    img->x = 100;
    img->y = 100;  // 90..110
    expectColor(at(115, 115), 0, 0, 0);
    img->setProperty("path.x3", 20);
    img->setProperty("path.y3", 20);
    expectColor(at(118, 118), 1, 0, 0);
    expectColor(at(95, 95), 1, 0, 0);
    expectColor(at(108, 125), 0, 0, 0);
}

TEST_F(DisplayTest, SpriteTimingOnTheFrameClock) {
    picture("strip.png", 40, 10, kRed, kGreen);
    SheetOptions o;
    o.width = 10;
    o.height = 10;
    o.numFrames = 4;
    auto sheet = newImageSheet("strip.png", BaseDir::Resources, o);
    ASSERT_TRUE(sheet);
    SequenceData once{"once", 1, 4, {}, 400, 1};
    SequenceData list{"list", 1, 1, {4, 2}, 0, 0};
    auto s = display::newSprite(nullptr, sheet, {once, list});
    std::vector<std::string> phases;
    s->setSpriteListener([&](const SpriteEvent& e) { phases.push_back(e.phase); });
    s->play();
    display::animateSprites(99);
    EXPECT_EQ(s->frameInSequence(), 1);
    display::animateSprites(1);
    EXPECT_EQ(s->frameInSequence(), 2);
    display::animateSprites(200);
    EXPECT_EQ(s->frameInSequence(), 4);
    display::animateSprites(100);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->frameInSequence(), 4);  // stays on its last frame
    EXPECT_EQ(phases.front(), "began");
    EXPECT_EQ(phases.back(), "ended");
    // Started again after its run: from the first frame.
    s->play();
    EXPECT_EQ(s->frameInSequence(), 1);
    EXPECT_TRUE(s->isPlaying());

    // A frame list, one frame per app frame, looping.
    s->setSequence("list");
    s->play();
    EXPECT_EQ(s->frame(), 4);
    display::animateSprites(33);
    EXPECT_EQ(s->frame(), 2);
    display::animateSprites(33);
    EXPECT_EQ(s->frame(), 4);
    s->pause();
    display::animateSprites(33);
    EXPECT_EQ(s->frame(), 4);
}

TEST_F(DisplayTest, CaptureAndColourSample) {
    auto r = display::newRect(nullptr, 100, 100, 30, 20);
    r->setFillColor({0, 0, 1, 1});
    ASSERT_TRUE(display::capture(*r, "cap.png"));
    ASSERT_TRUE(display::capture(*r, "cap.jpg"));
    auto png = textures::load("cap.png", BaseDir::Temporary);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), 30);
    EXPECT_EQ(png->height(), 20);
    EXPECT_EQ(png->pixel(15, 10), kBlue);
    EXPECT_TRUE(fs::file_size(dir_ / "cap.jpg") > 0);

    Color got{-1, -1, -1, -1};
    display::colorSample(100, 100, [&](Color c) { got = c; });
    EXPECT_EQ(got.r, -1);  // answered by the next render
    renderer_->render();
    expectColor(got, 0, 0, 1);
}

TEST_F(DisplayTest, HooksAndOutline) {
    int created = 0, removed = 0;
    display::setCreateHook([&](DisplayObject&) { ++created; });
    display::setRemoveHook([&](DisplayObject&) { ++removed; });
    auto g = display::newGroup();
    auto c = display::newCircle(g.get(), 0, 0, 10);
    EXPECT_EQ(created, 2);
    c->removeSelf();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(c->parent(), nullptr);

    picture("half.png", 20, 20, kRed, 0x00000000u + 1);  // right half nearly transparent
    auto img = display::newImage(nullptr, "half.png");
    auto outline = img->traceOutline();
    ASSERT_GE(outline.size(), 4u);
    Bounds b;
    for (Point p : outline) b.add(p);
    EXPECT_NEAR(b.xMin, -10, 1e-9);
    EXPECT_NEAR(b.xMax, 0, 1e-9);
}
