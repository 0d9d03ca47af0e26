#include "engine/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/backend.h"
#include "engine/display.h"
#include "engine/texture.h"

using namespace engine;

namespace {

constexpr std::uint32_t kMagenta = 0xffff00ff;

std::shared_ptr<Texture> solid(int w, int h, std::uint32_t argb) {
    auto t = textures::create(w, h);
    std::fill(t->data(), t->data() + size_t(w) * h, argb);
    return t;
}

class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        display::reset();
        display::configure(400, 300);  // content 1067 x 800 units
        display::setDefaultBackground({1, 1, 1, 1});
    }
    void TearDown() override { display::reset(); }

    // Paints the whole surface magenta: what a later frame leaves alone stays magenta.
    static void scribble(Renderer& r) {
        r.backend().fillClip({1, 0, 1, 1});
        r.backend().finish();
    }
    // The pixel under a content point, as stored.
    static std::uint32_t raw(const Renderer& r, double cx, double cy) {
        Point q = r.contentToPixel().apply({cx, cy});
        int x = int(q.x), y = int(q.y);
        std::uint32_t p;
        std::memcpy(&p, r.backend().pixels() + size_t(y) * r.backend().stride() + size_t(x) * 4, 4);
        return p;
    }
    static bool samePixels(Renderer& a, Renderer& b) {
        for (int y = 0; y < a.pixelHeight(); ++y)
            if (std::memcmp(a.backend().pixels() + size_t(y) * a.backend().stride(),
                            b.backend().pixels() + size_t(y) * b.backend().stride(),
                            size_t(a.pixelWidth()) * 4) != 0)
                return false;
        return true;
    }
};

}  // namespace

TEST_F(RendererTest, AFrameWithoutChangeDrawsNothing) {
    auto r = display::newRect(nullptr, 100, 100, 40, 40);
    r->setFillColor({1, 0, 0, 1});
    Renderer rr(400, 300);
    EXPECT_TRUE(rr.render());
    EXPECT_TRUE(rr.lastWasFull());
    scribble(rr);
    // Reading, re-setting a field to its value, a tween-like set of the same
    // number and bringing the top object to the front change nothing.
    r->x = r->x + 0;
    r->setProperty("alpha", 1);
    display::stage().toFront(r.get());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(rr.render());
        EXPECT_TRUE(rr.changedRects().empty());
    }
    EXPECT_EQ(raw(rr, 100, 100), kMagenta);
    EXPECT_EQ(raw(rr, 10, 10), kMagenta);
    EXPECT_EQ(rr.stats().drawn, 1);
}

TEST_F(RendererTest, AMovedObjectRedrawsItsOldAndNewPlaces) {
    auto r = display::newRect(nullptr, 100, 100, 40, 40);  // 80..120
    r->setFillColor({1, 0, 0, 1});
    auto far = display::newRect(nullptr, 350, 250, 20, 20);
    far->setFillColor({0, 0, 1, 1});
    Renderer rr(400, 300);
    rr.render();
    scribble(rr);
    r->x = 200;  // 180..220
    EXPECT_TRUE(rr.render());
    EXPECT_FALSE(rr.lastWasFull());
    EXPECT_EQ(raw(rr, 100, 100), 0xffffffffu);  // the old place shows the background
    EXPECT_EQ(raw(rr, 200, 100), 0xffff0000u);  // the new place the rectangle
    EXPECT_EQ(raw(rr, 350, 250), kMagenta);     // the rest was kept
    EXPECT_EQ(raw(rr, 100, 250), kMagenta);
    EXPECT_EQ(raw(rr, 900, 600), kMagenta);
    long long area = 0;
    for (const auto& c : rr.changedRects()) area += c.area();
    EXPECT_LT(area, 400 * 300 / 4);
}

// Every kind of change, made in the ways screens make them, drawn in part, must
// give the pixels of a full redraw.
TEST_F(RendererTest, PartialFramesMatchFullRedraws) {
    auto g = display::newGroup();
    g->x = 20;
    auto a = display::newRect(g.get(), 60, 60, 40, 30);
    a->setFillColor({1, 0, 0, 1});
    a->setStrokeColor({0, 0, 0, 1});
    a->strokeWidth = 1;
    auto rr2 = display::newRoundedRect(g.get(), 150, 60, 60, 40, 8);
    rr2->setFillColor({0, 0.6, 0, 1});
    auto img = std::make_shared<Image>(solid(30, 30, 0xff2040c0), 30, 30);
    img->x = 250;
    img->y = 70;
    g->insert(img);
    SheetOptions so;
    so.width = 10;
    so.height = 10;
    so.numFrames = 2;
    auto strip = solid(20, 10, 0xffffa000);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x) strip->data()[y * 20 + x] = 0xff008080;
    auto sheet = std::make_shared<ImageSheet>(strip, so);
    auto sp = display::newSprite(nullptr, sheet, {{"s", 1, 2, {}, 0, 0}});
    sp->x = 320;
    sp->y = 60;
    sp->xScale = sp->yScale = 3;
    TextOptions to;
    to.text = "Hi";
    to.fontSize = 24;
    auto txt = display::newText(nullptr, to, 80, 200);
    txt->setFillColor({0, 0, 0, 1});
    auto box = display::newContainer(nullptr, 80, 60);
    box->x = 220;
    box->y = 210;
    auto inside = display::newCircle(box.get(), 0, 0, 35);
    inside->setFillColor({0.5, 0, 0.5, 1});
    auto grey = display::newRect(nullptr, 330, 200, 50, 50);
    grey->setFillColor({0.9, 0.2, 0.1, 1});
    grey->filter = Filter{"filter.desaturate", {{"intensity", 0.2}}};
    // Under a blurred group: what changes beneath part of it redraws all of it.
    auto below = display::newRect(nullptr, 700, 600, 60, 60);
    below->setFillColor({0, 0.3, 0.9, 1});
    auto halo = display::newGroup();
    auto glow = display::newCircle(halo.get(), 850, 600, 60);
    glow->setFillColor({1, 0.9, 0.2, 1});
    halo->filter = Filter{"filter.blur", {{"size", 6}}};
    auto line = display::newLine(nullptr, {{20, 280}, {60, 250}});
    line->strokeWidth = 3;
    line->setStrokeColor({0, 0, 0, 1});

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"move a child", [&] { a->x += 13; }},
        {"move the group", [&] { g->y += 7; }},
        {"alpha", [&] { rr2->alpha = 0.4; }},
        {"hide", [&] { img->isVisible = false; }},
        {"show", [&] { img->isVisible = true; }},
        {"rotate", [&] { img->rotation = 30; }},
        {"scale through a property", [&] { img->setProperty("xScale", 1.5); }},
        {"anchor", [&] { a->anchorX = 0; }},
        {"fill colour",
         [&] {
             rr2->setFillColor({0, 0, 1, 1});
         }},
        {"corner radius", [&] { rr2->cornerRadius = 18; }},
        {"stroke width", [&] { a->strokeWidth = 4; }},
        {"sprite frame", [&] { sp->setFrame(2); }},
        {"tint",
         [&] {
             sp->setFillColor({1, 0.5, 0.5, 1});
         }},
        {"text", [&] { txt->setText("Hello there"); }},
        {"text colour",
         [&] {
             txt->setFillColor({0.8, 0, 0, 1});
         }},
        {"to the back", [&] { g->toBack(img.get()); }},
        {"to the front", [&] { g->toFront(a.get()); }},
        {"container size", [&] { box->setWidth(40); }},
        {"inside a container", [&] { inside->x = 20; }},
        {"filter intensity", [&] { grey->setProperty("fill.effect.intensity", 1); }},
        {"moved corner", [&] { img->path.x3 = 12; }},
        {"line grows", [&] { line->append(60, 0); }},
        {"moved under a blurred edge", [&] { below->x = 790; }},
        {"blurred group moves", [&] { glow->y = 630; }},
        {"remove", [&] { a->removeSelf(); }},
        {"insert",
         [&] {
             auto n = display::newCircle(g.get(), 100, 100, 12);
             n->setFillColor({0, 0, 0, 1});
         }},
        {"background",
         [&] {
             display::setDefaultBackground({0.9, 0.9, 0.8, 1});
         }},
    };
    Renderer partial(400, 300), full(400, 300);
    partial.render();
    for (const auto& [what, change] : steps) {
        change();
        EXPECT_TRUE(partial.render()) << what << ": the change was not seen";
        full.invalidate();
        full.render();
        EXPECT_TRUE(samePixels(partial, full)) << what;
        EXPECT_FALSE(partial.render()) << what << ": drawn again without a change";
    }
}
