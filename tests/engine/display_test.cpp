#include "engine/display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/outline.h"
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

void expectColor(Color c, double r, double g, double b, double tol = 0.03,
                 int line = __builtin_LINE()) {
    SCOPED_TRACE("checked at line " + std::to_string(line));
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

// A scaled mask drawn frame after frame is resampled once and then only laid
// down: the frames after the first look as the first does, and a turned mask
// still masks.
TEST_F(DisplayTest, AScaledMaskLooksTheSameEveryFrame) {
    picture("mask.png", 80, 80, kWhite, kBlack);
    auto r = display::newRect(nullptr, 300, 300, 100, 100);
    r->setFillColor({1, 0, 0, 1});
    r->mask = newMask("mask.png");
    ASSERT_TRUE(r->mask);
    r->mask->xScale = r->mask->yScale = 0.5;  // 40 x 40 on screen, white on the left
    std::vector<Color> first;
    const double xs[] = {281, 290, 299, 301, 310, 319, 325};
    for (double x : xs) first.push_back(at(x, 300));
    for (int frame = 0; frame < 3; ++frame)
        for (size_t i = 0; i < std::size(xs); ++i) {
            Color c = at(xs[i], 300);
            expectColor(c, first[i].r, first[i].g, first[i].b, 0.02);
        }
    expectColor(at(290, 300), 1, 0, 0);
    expectColor(at(310, 300), 0, 0, 0);
    expectColor(at(325, 300), 0, 0, 0);  // outside the mask

    // Turned a quarter: the white half is now on top.
    r->mask->rotation = 90;
    for (int frame = 0; frame < 2; ++frame) {
        expectColor(at(300, 290), 1, 0, 0);
        expectColor(at(300, 310), 0, 0, 0);
    }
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

    // A listener that drops itself at its first event (its captures must live through
    // the call), and one that throws: the other sprite still moves.
    auto count = std::make_shared<int>(0);
    s->setSpriteListener([s = s.get(), count](const SpriteEvent&) {
        s->setSpriteListener(nullptr);
        ++*count;
    });
    std::weak_ptr<int> watch = count;
    count.reset();
    s->play();
    display::animateSprites(33);
    EXPECT_TRUE(watch.expired());
    auto other = display::newSprite(nullptr, sheet, {list});  // advanced after s
    other->play();
    s->setSpriteListener([](const SpriteEvent&) { throw std::runtime_error("sprite"); });
    int before = other->frame();
    display::animateSprites(33);
    EXPECT_NE(other->frame(), before);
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
    // The JPEG has the full size and, at full quality, the colour within a step or two.
    auto jpg = textures::load("cap.jpg", BaseDir::Temporary);
    ASSERT_TRUE(jpg);
    EXPECT_EQ(jpg->width(), 30);
    EXPECT_EQ(jpg->height(), 20);
    std::uint32_t mid = jpg->pixel(15, 10);
    EXPECT_LE(int((mid >> 16) & 255), 8);
    EXPECT_GE(int(mid & 255), 247);

    Color got{-1, -1, -1, -1};
    EXPECT_FALSE(display::colorSamplePending());
    display::colorSample(100, 100, [&](Color c) { got = c; });
    EXPECT_TRUE(display::colorSamplePending());
    EXPECT_EQ(got.r, -1);  // answered by the next render
    renderer_->render();
    EXPECT_FALSE(display::colorSamplePending());
    expectColor(got, 0, 0, 1);
}

TEST_F(DisplayTest, AGroupRenderedIntoATextureDrawsTheSameInItsPlace) {
    // A clipped, scaled group of two overlapping squares, at a window twice the content.
    screen(2400, 1600);
    auto g = display::newContainer(nullptr, 100, 60);
    g->x = 300;
    g->y = 200;
    g->xScale = g->yScale = 2;
    auto a = display::newRect(g.get(), -20, 0, 80, 80);
    a->setFillColor({1, 0, 0, 1});
    auto b = display::newRect(g.get(), 30, 0, 40, 40);
    b->setFillColor({0, 0, 1, 0.5});
    Bounds covered;
    auto tex = display::renderToTexture(*g, &covered);
    ASSERT_TRUE(tex);
    EXPECT_DOUBLE_EQ(covered.xMin, 200);
    EXPECT_DOUBLE_EQ(covered.yMax, 260);
    EXPECT_EQ(tex->width(), 400);  // the window's pixels, not the content's
    EXPECT_EQ(tex->height(), 240);
    const Color left = at(210, 200), mixed = at(360, 200);
    g->isVisible = false;
    auto img = display::newImageFromTexture(nullptr, tex, covered.width(), covered.height());
    ASSERT_TRUE(img);
    img->x = 300;
    img->y = 200;
    expectColor(at(210, 200), left.r, left.g, left.b);
    expectColor(at(360, 200), mixed.r, mixed.g, mixed.b);
    EXPECT_FALSE(display::renderToTexture(*display::newGroup()));
}

TEST_F(DisplayTest, HooksAndOutline) {
    int created = 0, removed = 0;
    // The hooks count into this frame: they go before it does (the tear-down
    // removes objects too).
    struct Unhook {
        ~Unhook() {
            display::setCreateHook(std::function<void(DisplayObject&)>());
            display::setRemoveHook(nullptr);
        }
    } unhook;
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

TEST_F(DisplayTest, RoundedRectCircleExtendedLineAndConcavePolygon) {
    Color bg = display::defaultBackground();
    auto rr = display::newRoundedRect(nullptr, 200, 200, 200, 100, 30);
    rr->setFillColor({1, 0, 0});
    expectColor(at(200, 200), 1, 0, 0);
    expectColor(at(200, 152), 1, 0, 0);           // the straight part of the top edge
    expectColor(at(102, 152), bg.r, bg.g, bg.b);  // cut off by the round corner

    auto c = display::newCircle(nullptr, 500, 200, 50);
    c->setFillColor({0, 1, 0});
    c->setStrokeColor({0, 0, 1});
    c->strokeWidth = 4;
    expectColor(at(535, 200), 0, 1, 0);
    expectColor(at(549, 200), 0, 0, 1);           // on the stroke
    expectColor(at(540, 240), bg.r, bg.g, bg.b);  // inside the bounds, outside the circle

    auto l = display::newLine(nullptr, {{100, 400}, {300, 400}});
    l->setStrokeColor({1, 1, 0});
    l->strokeWidth = 6;
    l->append(200, 100);  // on from the last point to (300, 500)
    expectColor(at(200, 400), 1, 1, 0);
    expectColor(at(300, 450), 1, 1, 0);
    expectColor(at(200, 450), bg.r, bg.g, bg.b);
    EXPECT_EQ(l->points().size(), 3u);

    // A "C": the notch on the right stays empty.
    auto p = display::newPolygon(
        nullptr, 700, 400,
        {{-60, -60}, {60, -60}, {60, -20}, {-20, -20}, {-20, 20}, {60, 20}, {60, 60}, {-60, 60}});
    p->setFillColor({1, 0, 1});
    expectColor(at(650, 400), 1, 0, 1);
    expectColor(at(700, 350), 1, 0, 1);
    expectColor(at(730, 400), bg.r, bg.g, bg.b);
}

TEST_F(DisplayTest, ImageFillScaleAndOffsetAndGradientStroke) {
    picture("lr.png", 20, 20, kRed, kBlue);
    auto r = display::newRect(nullptr, 300, 300, 200, 100);
    r->fill = Paint::image("lr.png", BaseDir::Resources);
    ASSERT_EQ(r->fill.kind, Paint::Kind::Image);
    expectColor(at(250, 300), 1, 0, 0);
    expectColor(at(350, 300), 0, 0, 1);
    r->fill.x = 0.5;  // shifted by half the size: the halves swap
    expectColor(at(250, 300), 0, 0, 1);
    expectColor(at(350, 300), 1, 0, 0);
    r->fill.x = 0;
    r->fill.scaleX = 0.5;  // half as wide about the centre, repeated
    expectColor(at(225, 300), 0, 0, 1);
    expectColor(at(275, 300), 1, 0, 0);
    expectColor(at(325, 300), 0, 0, 1);
    expectColor(at(375, 300), 1, 0, 0);

    auto s = display::newRect(nullptr, 700, 300, 200, 100);
    s->fill = Paint{};
    s->stroke = Paint::gradient({1, 0, 0}, {0, 0, 1}, "right");
    s->strokeWidth = 10;
    expectColor(at(601, 300), 1, 0, 0, 0.06);
    expectColor(at(799, 300), 0, 0, 1, 0.06);
    Color mid = at(700, 251);
    EXPECT_NEAR(mid.r, 0.5, 0.06);
    EXPECT_NEAR(mid.b, 0.5, 0.06);
    Color bg = display::defaultBackground();
    expectColor(at(700, 300), bg.r, bg.g, bg.b);  // no fill
}

TEST_F(DisplayTest, ImageFillOffsetIsAFractionOfTheFillShownAtTheCentre) {
    // Four stripes across: red, green, blue, white (a quarter each).
    const int w = 40, h = 10;
    std::vector<std::uint32_t> px(size_t(w) * h);
    const std::uint32_t stripes[] = {kRed, kGreen, kBlue, kWhite};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = stripes[x / 10];
    ASSERT_TRUE(textures::savePixels(px.data(), w, h, w * 4, (dir_ / "stripes.png").string()));
    auto r = display::newRect(nullptr, 600, 300, 200, 100);
    r->fill = Paint::image("stripes.png", BaseDir::Resources);
    r->fill.scaleX = 2;  // the fill is 400 wide
    r->fill.x = 0.1;     // the centre shows the fill at 0.6 (blue), not 0.4 (green)
    struct Probe {
        double dx;
        Color c;
    } probes[] = {
        {0, {0, 0, 1}},    // 0.6
        {-50, {0, 1, 0}},  // 0.475: 50 units are an eighth of the fill, not a quarter
        {50, {0, 0, 1}},   // 0.725
        {70, {1, 1, 1}},   // 0.775
        {-90, {0, 1, 0}},  // 0.375
    };
    for (const auto& p : probes) {
        SCOPED_TRACE("dx " + std::to_string(p.dx));
        expectColor(at(600 + p.dx, 300), p.c.r, p.c.g, p.c.b);
    }
    // Down the same way: a fill of horizontal bands shifted by y.
    std::vector<std::uint32_t> bands(size_t(10) * 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 10; ++x) bands[size_t(y) * 10 + x] = stripes[y / 10];
    ASSERT_TRUE(textures::savePixels(bands.data(), 10, 40, 40, (dir_ / "bands.png").string()));
    r->fill = Paint::image("bands.png", BaseDir::Resources);
    r->fill.y = -0.2;  // the centre shows 0.3: green
    expectColor(at(600, 300), 0, 1, 0);
    expectColor(at(600, 330), 0, 0, 1);  // 0.6
}

TEST_F(DisplayTest, TintOfImagesSpritesAndText) {
    picture("white.png", 40, 40, kWhite);
    auto img = display::newImage(nullptr, "white.png");
    img->x = 100;
    img->y = 100;
    img->setFillColor({1, 0, 0});
    expectColor(at(100, 100), 1, 0, 0);

    SheetOptions o;
    o.width = 20;
    o.height = 20;
    o.numFrames = 4;
    auto sheet = newImageSheet("white.png", BaseDir::Resources, o);
    ASSERT_TRUE(sheet);
    auto sp = display::newSprite(nullptr, sheet, {{"all", 1, 4, {}, 400, 0, false, nullptr}});
    sp->x = 300;
    sp->y = 100;
    sp->setFillColor({0, 1, 0});
    expectColor(at(300, 100), 0, 1, 0);

    TextOptions t;
    t.text = "MMMM";
    t.fontSize = 60;
    auto text = display::newText(nullptr, t, 600, 100);
    text->setFillColor({0, 0, 1});
    renderer_->render();
    Bounds b = text->contentBounds();
    int blue = 0, other = 0;
    for (double y = b.yMin; y < b.yMax; y += 2)
        for (double x = b.xMin; x < b.xMax; x += 2) {
            Color c = renderer_->contentPixel(x, y);
            if (c.b > 0.9 && c.r < 0.1 && c.g < 0.1) ++blue;
            if (c.r > 0.3 || c.g > 0.3) ++other;
        }
    EXPECT_GT(blue, 50);
    EXPECT_EQ(other, 0);
}

TEST_F(DisplayTest, AddBlendAndEachFilter) {
    auto base = display::newRect(nullptr, 100, 100, 80, 80);
    base->setFillColor({0.5, 0.2, 0});
    auto top = display::newRect(nullptr, 100, 100, 80, 80);
    top->setFillColor({0.3, 0.3, 1});
    top->blendMode = BlendMode::Add;
    expectColor(at(100, 100), 0.8, 0.5, 1);

    struct Case {
        const char* name;
        std::map<std::string, double> params;
        Color in, out;
    } cases[] = {
        {"filter.saturate", {{"intensity", 0}}, {1, 0, 0}, {0.299, 0.299, 0.299}},
        {"filter.saturate", {{"intensity", 1}}, {1, 0, 0}, {1, 0, 0}},
        {"filter.brightness", {{"intensity", 0.2}}, {0.5, 0.5, 0.5}, {0.7, 0.7, 0.7}},
        {"filter.hue", {{"angle", 120}}, {1, 0, 0}, {0, 0, 1}},
    };
    double x = 300;
    for (auto& c : cases) {
        auto r = display::newRect(nullptr, x, 100, 60, 60);
        r->setFillColor(c.in);
        r->filter = Filter{c.name, c.params};
        expectColor(at(x, 100), c.out.r, c.out.g, c.out.b);
        x += 100;
    }

    // Blur mixes the two halves at their border, and leaves the far ends alone.
    picture("lr.png", 40, 40, kRed, kBlue);
    auto blurred = display::newImage(nullptr, "lr.png");
    blurred->x = 200;
    blurred->y = 300;
    blurred->filter = Filter{"filter.blur", {{"size", 4}}};
    Color edge = at(200, 300);
    EXPECT_GT(edge.r, 0.3);
    EXPECT_GT(edge.b, 0.3);
    expectColor(at(200 - 10, 300), 1, 0, 0, 0.05);

    // Vignette darkens the corners, not the centre.
    auto v = display::newRect(nullptr, 500, 300, 200, 200);
    v->setFillColor({1, 1, 1});
    v->filter = Filter{"filter.vignette", {{"radius", 0.5}}};
    expectColor(at(500, 300), 1, 1, 1, 0.05);
    EXPECT_LT(at(402, 202).r, 0.5);

    // Wobble shifts rows sideways: a quarter period down, the left edge moved in.
    auto w = display::newRect(nullptr, 900, 332, 100, 64);
    w->setFillColor({1, 0, 0});
    expectColor(at(855, 300 + 16.5), 1, 0, 0);
    w->filter = Filter{"filter.wobble", {{"amplitude", 10}}};
    Color bg = display::defaultBackground();
    expectColor(at(855, 300 + 16.5), bg.r, bg.g, bg.b);
    expectColor(at(900, 300 + 16.5), 1, 0, 0);
}

TEST_F(DisplayTest, DefaultBackgroundAndCaptureOfAScreenRectangle) {
    display::setDefaultBackground({0.2, 0.4, 0.6});
    expectColor(at(600, 400), 0.2, 0.4, 0.6);
    auto r = display::newRect(nullptr, 150, 125, 100, 50);  // 100..200 x 100..150
    r->setFillColor({1, 0, 0});
    ASSERT_TRUE(display::captureBounds({150, 100, 250, 150}, "area.png"));
    auto tex = textures::load("area.png", BaseDir::Temporary);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 100);
    EXPECT_EQ(tex->height(), 50);
    EXPECT_EQ(tex->pixel(10, 25), kRed);  // inside the rectangle
    std::uint32_t back = tex->pixel(90, 25);
    EXPECT_NEAR(((back >> 16) & 255) / 255.0, 0.2, 0.01);
    EXPECT_NEAR((back & 255) / 255.0, 0.6, 0.01);
    EXPECT_FALSE(display::captureBounds({0, 0, 0, 0}, "empty.png"));
}

TEST_F(DisplayTest, OutlineFollowsAConcaveOpaqueArea) {
    // 30 x 30, opaque but for a notch 10 wide and 15 deep cut from the top middle,
    // and a stray opaque speck apart from the rest.
    std::vector<std::uint32_t> px(30 * 30, kRed);
    for (int y = 0; y < 15; ++y)
        for (int x = 10; x < 20; ++x) px[size_t(y) * 30 + x] = 0;
    px[28] = px[30 + 28] = px[30 + 29] = 0;  // the top-right pixel stands alone
    ASSERT_TRUE(textures::savePixels(px.data(), 30, 30, 30 * 4, (dir_ / "u.png").string()));
    auto img = display::newImage(nullptr, "u.png");
    auto outline = img->traceOutline();
    ASSERT_GE(outline.size(), 8u);
    auto inside = [&](Point p) {
        bool in = false;
        for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            Point a = outline[i], b = outline[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    };
    EXPECT_FALSE(inside({0, -10}));  // in the notch (a convex outline would take it)
    EXPECT_TRUE(inside({-10, -10}));
    EXPECT_TRUE(inside({10, -10}));
    EXPECT_TRUE(inside({0, 10}));
    double area = 0;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
        area += outline[j].x * outline[i].y - outline[i].x * outline[j].y;
    EXPECT_NEAR(std::abs(area) / 2, 900 - 150 - 4, 1e-9);  // the speck is left out
    EXPECT_GT(area, 0);                                    // clockwise on screen (y down)

    std::vector<std::uint32_t> none(16, 0);
    ASSERT_TRUE(textures::savePixels(none.data(), 4, 4, 16, (dir_ / "none.png").string()));
    EXPECT_TRUE(display::newImage(nullptr, "none.png")->traceOutline().empty());

    // Traced from the files on worker threads (a screen asks before it opens):
    // the same outline in the picture's pixels; none for a file without opaque
    // pixels or without a file.
    auto traced = outline::traceFiles({"u.png", "none.png", "missing.png"}, BaseDir::Resources);
    ASSERT_EQ(traced.size(), 3u);
    const auto fromFile = traced[0].get();
    ASSERT_EQ(fromFile.size(), outline.size());
    for (size_t i = 0; i < outline.size(); ++i) {
        EXPECT_EQ(fromFile[i].x - 15, outline[i].x);
        EXPECT_EQ(fromFile[i].y - 15, outline[i].y);
    }
    EXPECT_TRUE(traced[1].get().empty());
    EXPECT_TRUE(traced[2].get().empty());
}

TEST_F(DisplayTest, TextFilledWithAPictureShowsItThroughTheLetters) {
    picture("lr.png", 20, 20, kRed, kBlue);
    for (auto [pw, ph] : {std::pair{1200, 800}, std::pair{600, 400}}) {
        SCOPED_TRACE(std::to_string(pw) + "x" + std::to_string(ph));
        display::reset();
        screen(pw, ph);
        TextOptions o;
        o.text = "MMMMMM";
        o.font = "DejaVu Sans Bold";
        o.fontSize = 90;
        auto text = display::newText(nullptr, o, 600, 400);
        text->fill = Paint::image("lr.png", BaseDir::Resources);
        ASSERT_EQ(text->fill->kind, Paint::Kind::Image);
        renderer_->render();
        // The picture is fitted to the text's box: red letters on its left half,
        // blue ones on its right, the black background between the letters.
        Bounds b = text->contentBounds();
        const double mid = (b.xMin + b.xMax) / 2, step = 2 / display::pixelsPerUnit();
        int redLeft = 0, blueRight = 0, wrongSide = 0, unpainted = 0, gaps = 0;
        for (double y = b.yMin + 1; y < b.yMax - 1; y += step)
            for (double x = b.xMin + 1; x < b.xMax - 1; x += step) {
                Color c = renderer_->contentPixel(x, y);
                bool left = x<mid - 5, right = x> mid + 5;
                if (c.r > 0.9 && c.b < 0.1) left ? ++redLeft : right ? ++wrongSide : 0;
                if (c.b > 0.9 && c.r < 0.1) right ? ++blueRight : left ? ++wrongSide : 0;
                if (c.g > 0.1) ++unpainted;
                if (c.r < 0.05 && c.g < 0.05 && c.b < 0.05) ++gaps;
            }
        EXPECT_GT(redLeft, 100);
        EXPECT_GT(blueRight, 100);
        EXPECT_EQ(wrongSide, 0);
        EXPECT_EQ(unpainted, 0);
        EXPECT_GT(gaps, redLeft / 4);  // letters, not a filled box

        // Faded, the picture shows at half strength; a colour replaces the picture.
        text->alpha = 0.5;
        Color faded = at(b.xMin + 0.1 * b.width(), 400);
        EXPECT_LT(faded.r, 0.6);
        text->alpha = 1;
        text->setFillColor({0, 1, 0});
        EXPECT_FALSE(text->fill);
        renderer_->render();
        int green = 0;
        for (double x = b.xMin; x < b.xMax; x += step)
            green += renderer_->contentPixel(x, 400).g > 0.9;
        EXPECT_GT(green, 10);
        text->removeSelf();
    }
}

TEST_F(DisplayTest, CaptureOfAPictureKeepsItsPixelsInEveryWindow) {
    picture("photo.jpg", 1200, 800, kRed, kBlue);  // JPEG: saved and read fast
    // 1200x800 gives a content area of 1201x801: sizes that do not survive rounding.
    struct Case {
        int pw, ph, screenW, screenH;  // window; the screen's capture
    };
    for (auto [pw, ph, sw, sh] :
         {Case{1200, 800, 1200, 800}, Case{600, 400, 600, 400}, Case{1920, 1080, 1918, 1080}}) {
        SCOPED_TRACE(std::to_string(pw) + "x" + std::to_string(ph));
        display::reset();
        screen(pw, ph);
        auto img = display::newImage(nullptr, "photo.jpg");
        ASSERT_TRUE(img);
        img->x = display::contentWidth() / 2.0;
        img->y = display::contentHeight() / 2.0;
        ASSERT_TRUE(display::capture(*img, "photo_out.jpg"));
        auto out = textures::load("photo_out.jpg", BaseDir::Temporary);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), 1200);
        EXPECT_EQ(out->height(), 800);
        EXPECT_GT((out->pixel(10, 400) >> 16) & 255, 240u);  // red on the left
        EXPECT_GT(out->pixel(1190, 400) & 255, 240u);        // blue on the right
        // Shown at half size, it is still saved with all its pixels.
        img->xScale = img->yScale = 0.5;
        ASSERT_TRUE(display::capture(*img, "photo_half.jpg"));
        auto half = textures::load("photo_half.jpg", BaseDir::Temporary);
        ASSERT_TRUE(half);
        EXPECT_EQ(half->width(), 1200);
        EXPECT_EQ(half->height(), 800);

        // The screen is saved at the window's pixels (16:9: the content area's share).
        ASSERT_TRUE(display::capture(display::stage(), "screen.jpg"));
        auto scr = textures::load("screen.jpg", BaseDir::Temporary);
        ASSERT_TRUE(scr);
        EXPECT_EQ(scr->width(), sw);
        EXPECT_EQ(scr->height(), sh);
        img->removeSelf();
    }
}

// Large pictures drawn at one scaled size frame after frame are drawn from a
// copy made at that size, and large unscaled ones only over their content box:
// the screen shows the same either way.
TEST_F(DisplayTest, LargePicturesLookTheSameFromTheirKeptCopies) {
    // (The screen's letterbox scale is a hair below 1: every picture is scaled.)
    // 400 x 300: a transparent border of 50 px around red (left) and blue (right).
    std::vector<std::uint32_t> px(400 * 300, 0);
    for (int y = 50; y < 250; ++y)
        for (int x = 50; x < 350; ++x) px[size_t(y) * 400 + x] = x < 200 ? kRed : kBlue;
    ASSERT_TRUE(textures::savePixels(px.data(), 400, 300, 400 * 4, (dir_ / "framed.png").string()));
    picture("wall.png", 300, 300, kGreen);
    auto under = display::newRect(nullptr, 600, 400, 1200, 800);
    under->setFillColor({1, 1, 0});
    auto scaled = display::newImage(nullptr, "framed.png");
    scaled->x = 400;
    scaled->y = 400;
    scaled->xScale = scaled->yScale = 1.5;  // 600 x 450, content from 175 to 625 across
    auto flat = display::newImage(nullptr, "framed.png");
    flat->x = 900;
    flat->y = 200;
    auto wall = display::newImage(nullptr, "wall.png");  // opaque: its copy is a plain one
    wall->x = 900;
    wall->y = 600;
    wall->alpha = 0.5;
    auto look = [&] {
        renderer_->invalidate();  // drawn again whole, as frame after frame of a changing page
        renderer_->render();
        return std::vector<Color>{
            renderer_->contentPixel(200, 400),  renderer_->contentPixel(600, 400),
            renderer_->contentPixel(120, 400),  renderer_->contentPixel(800, 200),
            renderer_->contentPixel(1000, 200), renderer_->contentPixel(720, 200),
            renderer_->contentPixel(900, 600)};
    };
    const size_t before = scaledCopyBytes();
    const auto first = look();
    EXPECT_EQ(scaledCopyBytes(), before);  // asked once: drawn directly
    look();
    EXPECT_EQ(scaledCopyBytes(), before);  // twice: perhaps a zoom passing through
    look();
    // The enlarged picture's copy (the wall, within a pixel of its size, blits as it is).
    EXPECT_GE(scaledCopyBytes(), before + 599 * 449 * 4);
    const auto kept = look();
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        expectColor(kept[i], first[i].r, first[i].g, first[i].b, 0.01);
    }
    expectColor(kept[0], 1, 0, 0);
    expectColor(kept[1], 0, 0, 1);
    expectColor(kept[2], 1, 1, 0);  // the transparent border shows what lies under
    expectColor(kept[5], 1, 1, 0);
    expectColor(kept[6], 0.5, 1, 0);  // half green over yellow
    // A size that changes every frame (a zoom) is never kept.
    const size_t held = scaledCopyBytes();
    for (int i = 0; i < 5; ++i) {
        flat->xScale = flat->yScale = 1.1 + 0.05 * i;
        renderer_->render();
    }
    EXPECT_EQ(scaledCopyBytes(), held);
    // The copies go with their textures.
    scaled->removeSelf();
    flat->removeSelf();
    wall->removeSelf();
    scaled.reset();
    flat.reset();
    wall.reset();
    EXPECT_EQ(scaledCopyBytes(), before);
}

TEST_F(DisplayTest, AColourFilteredPictureLooksAsThroughALayerAndIsFilteredOnce) {
    // Half red, half blue, with a translucent band: the same picture filtered
    // straight (from a filtered copy of its texture) and inside a filtered group
    // (through a layer) comes out the same, scaled, turned, faded or as a frame.
    std::vector<std::uint32_t> px(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            px[size_t(y) * 64 + x] = y < 16 ? 0x80402000u : x < 32 ? kRed : 0xff2050c0u;
    ASSERT_TRUE(textures::savePixels(px.data(), 64, 64, 64 * 4, (dir_ / "pic.png").string()));
    defineCompositeFilter("test.grey", {"filter.desaturate", "filter.brightness"});
    const Filter grey{"test.grey", {{"filter1.intensity", 1}, {"filter2.intensity", 0.3}}};
    struct Case {
        double scale, rotation, alpha;
    };
    double y = 100;
    for (const Case& c : {Case{1, 0, 1}, Case{1.7, 0, 1}, Case{0.6, 30, 1}, Case{1, 0, 0.5}}) {
        auto straight = display::newImage(nullptr, "pic.png");
        auto group = display::newGroup();
        auto inner = display::newImage(group.get(), "pic.png");
        for (auto* o : {static_cast<DisplayObject*>(straight.get()),
                        static_cast<DisplayObject*>(group.get())}) {
            o->xScale = o->yScale = c.scale;
            o->rotation = c.rotation;
            o->alpha = c.alpha;
            o->y = y;
        }
        straight->x = 300;
        group->x = 700;
        straight->filter = grey;
        group->filter = grey;
        renderer_->render();
        // Inside the band, the red half and the blue half (away from the edges).
        const double t = c.rotation * M_PI / 180;
        for (auto [lx, ly] : {std::pair{-16.0, -24.0}, {-16.0, 16.0}, {16.0, 16.0}}) {
            const double dx = c.scale * (lx * std::cos(t) - ly * std::sin(t)),
                         dy = c.scale * (lx * std::sin(t) + ly * std::cos(t));
            const Color a = renderer_->contentPixel(300 + dx, y + dy),
                        b = renderer_->contentPixel(700 + dx, y + dy);
            EXPECT_NEAR(a.r, b.r, 0.02) << lx << "," << ly;
            EXPECT_NEAR(a.g, b.g, 0.02) << lx << "," << ly;
            EXPECT_NEAR(a.b, b.b, 0.02) << lx << "," << ly;
        }
        y += 150;
    }
    // The copy is made once and kept: later frames make no more.
    const size_t live = textures::liveCount();
    renderer_->render();
    renderer_->render();
    EXPECT_EQ(textures::liveCount(), live);
}
