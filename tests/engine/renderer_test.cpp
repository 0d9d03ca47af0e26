#include "engine/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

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
    // Each channel within 8 levels: blending under a clip of several boxes
    // rounds edges a few levels apart from a whole redraw.
    static bool nearPixels(Renderer& a, Renderer& b) {
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x) {
                std::uint32_t p, q;
                std::memcpy(&p, a.backend().pixels() + size_t(y) * a.backend().stride() + x * 4, 4);
                std::memcpy(&q, b.backend().pixels() + size_t(y) * b.backend().stride() + x * 4, 4);
                for (int k = 0; k < 32; k += 8)
                    if (std::abs(int((p >> k) & 255) - int((q >> k) & 255)) > 8) return false;
            }
        return true;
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

// A sprite of trimmed frames (each a small rectangle of a large frame) changes
// on screen only where the frames it goes from and to are drawn.
TEST_F(RendererTest, ASpriteOfTrimmedFramesRedrawsOnlyWhereItsFramesAre) {
    auto strip = solid(20, 10, 0xffffa000);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x) strip->data()[y * 20 + x] = 0xff008080;
    SheetOptions so;
    so.frames = {{0, 0, 10, 10, true, 0, 0, 100, 100}, {10, 0, 10, 10, true, 90, 90, 100, 100}};
    auto sheet = std::make_shared<ImageSheet>(strip, so);
    auto sp = display::newSprite(nullptr, sheet, {{"s", 1, 2, {}, 0, 0}});
    sp->x = 500;
    sp->y = 400;
    sp->xScale = sp->yScale = 3;  // a frame of 300 units, 112 pixels; its rectangle 11
    Renderer partial(400, 300), full(400, 300);
    partial.render();
    for (int frame : {2, 1, 2}) {
        sp->setFrame(frame);
        EXPECT_TRUE(partial.render());
        long long area = 0;
        for (const auto& c : partial.changedRects()) area += c.area();
        EXPECT_LT(area, 2 * 20 * 20) << frame;
        full.invalidate();
        full.render();
        EXPECT_TRUE(samePixels(partial, full)) << frame;
    }
}

// An opaque backdrop (a rectangle of one colour over the whole content area, a
// sky) hides what lies under it: a frame draws from the backdrop up where it
// covers what changed, and from the background up elsewhere (the letterbox
// beside it), showing what a full redraw shows.
TEST_F(RendererTest, WhatAnOpaqueSkyHidesIsNotDrawnAndTheFrameIsTheSame) {
    auto under = display::newRect(nullptr, 300, 300, 200, 200);
    under->setFillColor({1, 0, 0, 1});
    auto skyGroup = display::newGroup();
    auto sky = display::newRect(skyGroup.get(), 1067 / 2.0, 400, 1067, 800);
    sky->setFillColor({0.6, 0.9, 1, 1});
    auto cloud = display::newCircle(skyGroup.get(), 500, 300, 120);
    cloud->setFillColor({1, 1, 1, 0.8});
    auto edge = display::newRect(nullptr, 40, 600, 200, 200);  // over the letterbox's edge
    edge->setFillColor({0, 0.5, 0, 1});
    // The content 1200 x 900 pixels, 30 pixels of letterbox either side.
    Renderer r(1260, 900);
    r.render();
    const std::vector<std::tuple<const char*, std::function<void()>, bool>> steps = {
        {"a cloud moves over the sky", [&] { cloud->x += 40; }, true},
        {"under the sky", [&] { under->x += 30; }, true},
        {"across the letterbox's edge", [&] { edge->y -= 150; }, true},
        {"the sky fades", [&] { sky->alpha = 0.5; }, false},
        {"under a faded sky", [&] { under->x -= 60; }, false},
        {"the sky comes back", [&] { sky->alpha = 1; }, true},
        {"the sky turns", [&] { sky->rotation = 10; }, false},
        {"a cloud over a turned sky", [&] { cloud->y += 100; }, false},
    };
    for (const auto& [what, change, covers] : steps) {
        SCOPED_TRACE(what);
        const auto before = r.stats().covered;
        change();
        ASSERT_TRUE(r.render());
        EXPECT_EQ(r.stats().covered > before, covers);
        auto whole = newCairoBackend(1260, 900);
        r.drawWhole(*whole);
        whole->finish();
        int most = 0;
        for (int y = 0; y < 900; ++y)
            for (int x = 0; x < 1260 * 4; ++x)
                most = std::max(
                    most, std::abs(int(r.backend().pixels()[size_t(y) * r.backend().stride() + x]) -
                                   int(whole->pixels()[size_t(y) * whole->stride() + x])));
        // Edges a clip cuts round a few levels apart; a wrong picture is far apart.
        EXPECT_LE(most, 8);
    }
}

namespace {

// How far two renderers' pixels are apart: the pixels where a channel differs
// by more than 2 (rounding), and the largest difference of any channel.
struct Apart {
    int pixels = 0, most = 0;
};
Apart apart(const Renderer& a, const Renderer& b) {
    Apart d;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        const std::uint8_t* pa = a.backend().pixels() + size_t(y) * a.backend().stride();
        const std::uint8_t* pb = b.backend().pixels() + size_t(y) * b.backend().stride();
        for (int x = 0; x < a.pixelWidth(); ++x) {
            int m = 0;
            for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(pa[4 * x + c] - pb[4 * x + c]));
            d.pixels += m > 2;
            d.most = std::max(d.most, m);
        }
    }
    return d;
}

// Against what a fresh renderer draws: every object plainly, nothing kept yet.
Apart fromPlain(const Renderer& r) {
    Renderer plain(r.pixelWidth(), r.pixelHeight());
    plain.render();
    return apart(r, plain);
}

// A picture fill of stripes, as strokes show a picture through their shapes.
Paint stripes() {
    Paint p;
    p.kind = Paint::Kind::Image;
    p.texture = textures::create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            p.texture->data()[y * 16 + x] = (x / 4) % 2 ? 0xff30a050u : 0xc0c02080u;
    return p;
}

std::shared_ptr<Mask> rampMask() {
    auto m = std::make_shared<Mask>();
    m->texture = textures::create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint32_t v = std::uint32_t(x * 4);
            m->texture->data()[y * 64 + x] = 0xff000000u | v << 16 | v << 8 | v;
        }
    return m;
}

}  // namespace

// A straight rectangle of a gradient over whole pixels is laid from one strip of
// its colours: every direction, opaque or see-through, in a layer or not, drawn
// whole or in part, it shows what cairo's gradient shows.
TEST_F(RendererTest, AStraightGradientShowsWhatCairosGradientShows) {
    for (const char* direction : {"down", "up", "left", "right"})
        for (double see : {1.0, 0.5})
            for (bool inLayer : {false, true})
                for (double part : {0.0, 0.3}) {
                    Renderer fast(400, 300);
                    // Edges on whole pixels, or on part of them: 60 to 340 across,
                    // 40 to 260 down, and beyond the right side.
                    const Matrix toContent = fast.contentToPixel().inverse();
                    const Point a = toContent.apply({60 + part, 40 - part}),
                                b = toContent.apply({part ? 420.6 : 340, 260 + part});
                    auto g = display::newGroup();
                    auto sky = display::newRect(g.get(), (a.x + b.x) / 2, (a.y + b.y) / 2,
                                                b.x - a.x, b.y - a.y);
                    sky->setFillGradient({0.1, 0.5, 0.9, see}, {0.9, 0.8, 0.2, 1}, direction);
                    if (inLayer) g->filter = Filter{"filter.brightness", {{"intensity", 0.1}}};
                    auto dot = display::newCircle(nullptr, 300, 300, 30);
                    dot->setFillColor({1, 0, 0, 1});
                    fast.render();
                    dot->x += 60;  // a part of it drawn again
                    EXPECT_TRUE(fast.render());
                    setOwnCompositors(false);
                    Renderer plain(400, 300);
                    plain.render();
                    setOwnCompositors(true);
                    const Apart d = apart(fast, plain);
                    EXPECT_EQ(d.pixels, 0)
                        << direction << " " << see << " " << inLayer << " " << part;
                    EXPECT_LE(d.most, 2)
                        << direction << " " << see << " " << inLayer << " " << part;
                    g->removeSelf();
                    dot->removeSelf();
                }
}

// A picture under a steady colour filter is drawn from its filtered copy frame
// after frame, with no layer, as a full redraw draws it: scaled, turned and
// see-through at its edges.
TEST_F(RendererTest, AColourFilteredPictureShowsWhatAFullRedrawShows) {
    defineCompositeFilter("filter.greyer", {"filter.desaturate", "filter.brightness"});
    auto tex = textures::create(120, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            tex->data()[size_t(y) * 120 + x] = (x < 10 || y < 10)      ? 0
                                               : (x / 12 + y / 20) % 2 ? 0xff3070c0u
                                                                       : 0x80604020u;
    auto img = std::make_shared<Image>(tex, 330, 220);
    img->x = 500, img->y = 400, img->rotation = 12;
    display::stage().insert(img);
    img->filter = Filter{"filter.greyer", {{"filter1.intensity", 1}, {"filter2.intensity", 0.4}}};
    auto dot = display::newCircle(nullptr, 300, 300, 30);
    dot->setFillColor({1, 0, 0, 1});
    Renderer r(400, 300);
    for (int i = 0; i < 3; ++i) {
        dot->x += 20;
        img->rotation += 1;  // drawn again
        EXPECT_TRUE(r.render());
    }
    const long long layers = r.stats().layers;  // the first frames, before the filter is steady
    dot->x += 40;
    img->rotation = 17;
    EXPECT_TRUE(r.render());
    auto whole = newCairoBackend(400, 300);
    r.drawWhole(*whole);
    whole->finish();
    int apartPixels = 0, most = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400 * 4; ++x) {
            const int d = std::abs(int(r.backend().pixels()[size_t(y) * r.backend().stride() + x]) -
                                   int(whole->pixels()[size_t(y) * whole->stride() + x]));
            apartPixels += d > 1;
            most = std::max(most, d);
        }
    EXPECT_EQ(apartPixels, 0);
    EXPECT_LE(most, 1);
    EXPECT_EQ(r.stats().layers, layers);  // no layer filtered a frame
    // A filter tweened from frame to frame takes its layer rather than a
    // filtered copy of the picture every frame; so does one that reads its
    // neighbours.
    for (int i = 1; i <= 3; ++i) {
        img->filter->params["filter2.intensity"] = 0.4 + 0.1 * i;
        EXPECT_TRUE(r.render());
    }
    EXPECT_EQ(r.stats().layers, layers + 3);
    img->filter = Filter{"filter.blur", {{"size", 3}}};
    for (int i = 0; i < 3; ++i) {
        dot->x += 5;
        EXPECT_TRUE(r.render());
    }
    EXPECT_EQ(r.stats().layers, layers + 6);
}

// The wobble of a picture is folded into drawing it: turned or not, faded or
// not, it shows what the filter does to a layer of it (the backend's own path,
// off with our compositors), and a frame that draws only part of it agrees.
TEST_F(RendererTest, AWobblingPictureShowsWhatItsFilteredLayerShows) {
    auto tex = textures::create(240, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            tex->data()[size_t(y) * 240 + x] = (x / 12 + y / 40) % 2 ? 0xff3070c0u : 0xc0c0a040u;
    auto img = std::make_shared<Image>(tex, 720, 480);
    img->x = 520, img->y = 400;
    display::stage().insert(img);
    img->filter = Filter{"filter.wobble", {{"amplitude", 30}}};
    auto dot = display::newCircle(nullptr, 300, 300, 30);
    dot->setFillColor({1, 0, 0, 1});
    for (double turn : {0.0, 17.0})
        for (double alpha : {1.0, 0.6}) {
            img->rotation = turn;
            img->alpha = alpha;
            Renderer straight(400, 300);
            straight.render();
            dot->x += 40;  // a part of it drawn again
            EXPECT_TRUE(straight.render());
            setOwnCompositors(false);
            Renderer layered(400, 300);
            layered.render();
            setOwnCompositors(true);
            const Apart d = apart(straight, layered);
            EXPECT_LT(d.pixels, 3000) << turn << " " << alpha;  // edges resampled apart
            EXPECT_LE(d.most, 40) << turn << " " << alpha;
        }
}

// A picture under a mask that moves and turns with it (a cut half) is drawn
// from a copy of its pixels times the mask, made once, rather than through a
// layer every frame: upright or turned, scaled, faded, it shows what the layer
// shows (the backend's own path, off with our compositors), and moving it
// makes no new copy.
TEST_F(RendererTest, AMaskedPictureShowsWhatItsLayerShowsFromACopyMadeOnce) {
    auto tex = textures::create(200, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x)
            tex->data()[size_t(y) * 200 + x] = (x / 10 + y / 20) % 2 ? 0xff3070c0u : 0xc0c0a040u;
    // A soft-edged half: white on the left, black on the right, a ramp between.
    auto maskTex = textures::create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const unsigned l = unsigned(std::clamp((40 - x) * 32, 0, 255));
            maskTex->data()[size_t(y) * 64 + x] = 0xff000000u | l << 16 | l << 8 | l;
        }
    auto img = std::make_shared<Image>(tex, 200, 160);
    img->x = 200, img->y = 150;
    img->mask = std::make_shared<Mask>();
    img->mask->texture = maskTex;
    img->mask->xScale = img->mask->yScale = 3;
    img->mask->x = 10, img->mask->y = -5;
    img->mask->rotation = 25;
    display::stage().insert(img);
    struct Case {
        double turn, scale, alpha;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{17, 1, 1}, Case{-60, 0.7, 0.6}, Case{0, 1.3, 0.8}}) {
        img->rotation = c.turn;
        img->xScale = img->yScale = c.scale;
        img->alpha = c.alpha;
        Renderer straight(400, 300);
        straight.render();
        EXPECT_EQ(straight.stats().layers, 0);
        setOwnCompositors(false);
        Renderer layered(400, 300);
        layered.render();
        setOwnCompositors(true);
        EXPECT_EQ(layered.stats().layers, 1);
        const Apart d = apart(straight, layered);
        // The mask taken at the picture's pixels, not the screen's: its soft
        // edge a little apart; turned, the picture's own edges as far apart as
        // any turned picture's from cairo's (up to 64 levels at a few hundred).
        EXPECT_LT(d.pixels, 400) << c.turn << " " << c.scale << " " << c.alpha;
        EXPECT_LE(d.most, c.turn == 0 ? 24 : 64) << c.turn << " " << c.scale << " " << c.alpha;
    }
    // Moving and turning it with its mask draws from the same copy.
    Renderer r(400, 300);
    r.render();
    const size_t live = textures::liveCount();
    for (int i = 0; i < 5; ++i) {
        img->x += 7, img->rotation += 11;
        EXPECT_TRUE(r.render());
    }
    EXPECT_EQ(textures::liveCount(), live);
    EXPECT_EQ(r.stats().layers, 0);
}

// A group that keeps its pixels, changed in every way a screen can change it and
// drawn in part, shows what drawing its objects plainly shows.
TEST_F(RendererTest, AKeptGroupShowsWhatThePlainPathDrawsThroughEveryChange) {
    auto under = display::newRect(nullptr, 500, 400, 900, 700);
    under->setFillColor({0.9, 0.8, 0.2, 1});
    auto g = display::newGroup();
    g->keepsPixels = true;
    std::vector<std::shared_ptr<Shape>> shapes;
    auto dab = [&](Group* into, double x, double y, double r) {
        auto c = display::newCircle(into, x, y, r);
        c->fill = stripes();
        c->fill.x = x / 300;
        shapes.push_back(c);
        return c;
    };
    for (int i = 0; i < 40; ++i) dab(g.get(), 300 + (i % 10) * 40, 250 + (i / 10) * 50, 30);
    auto quad =
        display::newPolygon(g.get(), 500, 350, {{-80, -20}, {80, -40}, {90, 30}, {-70, 20}});
    quad->setFillColor({0.1, 0.2, 0.9, 0.7});
    // Inside: a masked group, a clipping container, a group keeping its own pixels
    // (drawn plainly into the outer one's picture), a multiplied shape.
    auto masked = display::newGroup(g.get());
    masked->mask = rampMask();
    masked->mask->x = 650;
    masked->mask->y = 450;
    masked->mask->xScale = masked->mask->yScale = 3;
    auto inMask = dab(masked.get(), 650, 450, 70);
    auto box = display::newContainer(g.get(), 120, 80);
    box->x = 300;
    box->y = 500;
    auto inBox = dab(box.get(), 30, 0, 60);
    auto inner = display::newGroup(g.get());
    inner->keepsPixels = true;
    for (int i = 0; i < 5; ++i) dab(inner.get(), 700 + i * 20, 250, 25);
    auto multiply = display::newRect(g.get(), 450, 300, 200, 60);
    multiply->setFillColor({0.3, 0.9, 0.9, 1});
    multiply->blendMode = BlendMode::Multiply;
    for (int i = 0; i < 10; ++i) dab(g.get(), 350 + i * 30, 320, 20);
    auto line = display::newLine(g.get(), {{250, 600}, {300, 620}});
    line->strokeWidth = 12;
    line->setStrokeColor({0.5, 0, 0.5, 0.8});

    int added = 0;
    auto addDab = [&] { dab(g.get(), 260 + (added++ % 20) * 25, 560, 18); };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"a dab on top", addDab},
        {"an old dab's colour",
         [&] {
             shapes[3]->setFillColor({1, 0, 0, 1});
         }},
        {"an old dab moves", [&] { shapes[5]->x += 17; }},
        {"an old dab goes", [&] { shapes[7]->removeSelf(); }},
        {"an old dab to the front", [&] { g->toFront(shapes[8].get()); }},
        {"an old dab to the back", [&] { g->toBack(shapes[30].get()); }},
        {"one slipped in below", [&] { g->insert(2, display::newCircle(nullptr, 420, 300, 40)); }},
        {"an old dab hidden", [&] { shapes[11]->isVisible = false; }},
        {"and shown", [&] { shapes[11]->isVisible = true; }},
        {"an old dab fades", [&] { shapes[12]->alpha = 0.3; }},
        {"the paint's offset", [&] { shapes[13]->fill.x += 0.1; }},
        {"inside the mask", [&] { inMask->y += 20; }},
        {"inside the container", [&] { inBox->x -= 25; }},
        {"the container's size", [&] { box->setWidth(60); }},
        {"inside the inner kept group", [&] { shapes[45]->y += 10; }},
        {"the multiplied shape's colour",
         [&] {
             multiply->setFillColor({0.9, 0.3, 0.9, 1});
         }},
        {"a multiplied shape on top",
         [&] {
             auto m = display::newRect(g.get(), 600, 560, 300, 50);
             m->setFillColor({0.2, 0.5, 1, 1});
             m->blendMode = BlendMode::Multiply;
         }},
        {"a line grows", [&] { line->append(120, 10); }},
        {"the group moves", [&] { g->x += 11; }},
        {"the group turns", [&] { g->rotation = 4; }},
        {"the group scales", [&] { g->xScale = 1.1; }},
        {"the group fades", [&] { g->alpha = 0.6; }},
        {"the group gets a mask",
         [&] {
             g->mask = rampMask(), g->mask->x = 500, g->mask->y = 400,
             g->mask->xScale = g->mask->yScale = 12;
         }},
        {"the group's mask moves", [&] { g->mask->x += 100; }},
        {"the group multiplies", [&] { g->blendMode = BlendMode::Multiply; }},
        {"the group shows plainly again",
         [&] { g->mask.reset(), g->blendMode = BlendMode::Normal; }},
        {"the group hidden", [&] { g->isVisible = false; }},
        {"and shown", [&] { g->isVisible = true; }},
        {"all of it goes", [&] { g->removeAll(); }},
        {"a dab on the empty group", addDab},
        {"the thing under it",
         [&] {
             under->setFillColor({0.2, 0.8, 0.9, 1});
         }},
    };
    // The plain path: a renderer drawing the same frames without the pictures, and
    // a fresh one drawing it all. The two already part by a few edge pixels of a
    // turned shape (drawn under a partial clip or the whole one): the kept path
    // must give the pixels of one of them.
    Renderer r(400, 300), plain(400, 300);
    auto frame = [&] {
        g->keepsPixels = inner->keepsPixels = false;
        plain.render();
        g->keepsPixels = inner->keepsPixels = true;
        r.render();
        Apart twin = apart(r, plain);
        if (twin.pixels == 0) return twin;
        Apart fresh = fromPlain(r);
        return twin.pixels <= fresh.pixels ? twin : fresh;
    };
    frame();
    for (const auto& [what, change] : steps) {
        change();
        Apart d = frame();
        EXPECT_EQ(d.pixels, 0) << what << " (by up to " << d.most << ")";
        // Settled frames put it all into the picture; then new dabs go on top.
        for (int i = 0; i < 70; ++i) r.render();
        for (int i = 0; i < 2; ++i) {
            addDab();
            d = frame();
            EXPECT_EQ(d.pixels, 0)
                << what << ", then " << i + 1 << " dab(s) (by up to " << d.most << ")";
        }
    }
    // The picture stood in for what it held, and was drawn again for the changes.
    EXPECT_GT(r.stats().kept, 300);
    EXPECT_GE(r.stats().keptDropped, 10);
}

TEST_F(RendererTest, AKeptGroupDrawsEachNewObjectOnceAndAgainOnlyWhenWhatItHoldsChanges) {
    auto g = display::newContainer(nullptr, 800, 600);
    g->x = 530;
    g->y = 400;
    g->keepsPixels = true;
    std::vector<std::shared_ptr<Circle>> dabs;
    auto dab = [&] {
        const int i = int(dabs.size());
        dabs.push_back(display::newCircle(g.get(), (i % 25) * 12 - 150, (i / 25) * 12 - 100, 9));
        dabs.back()->fill = stripes();
    };
    for (int i = 0; i < 100; ++i) dab();
    Renderer r(400, 300);
    r.render();
    EXPECT_EQ(r.stats().kept, 0);  // new objects wait a frame
    EXPECT_FALSE(r.render());
    EXPECT_EQ(r.stats().kept, 100);
    // One more a frame: each goes into the picture once, the frame after it came.
    for (int i = 0; i < 5; ++i) {
        dab();
        EXPECT_TRUE(r.render());
        EXPECT_EQ(r.stats().kept, 100 + i);
    }
    EXPECT_EQ(r.stats().keptDropped, 0);
    EXPECT_EQ(fromPlain(r).pixels, 0);

    // An old one changes: the picture is drawn again, up to it at once and the rest
    // once it has settled.
    dabs[40]->setFillColor({0, 0, 0, 1});
    r.render();
    EXPECT_EQ(r.stats().keptDropped, 1);
    EXPECT_EQ(r.stats().kept, 104 + 40);
    r.render();
    EXPECT_EQ(r.stats().kept, 104 + 105);
    EXPECT_EQ(fromPlain(r).pixels, 0);

    // One that keeps changing every frame stays out of the picture ...
    for (int i = 0; i < 6; ++i) {
        dabs[104]->x += 3;
        r.render();
    }
    EXPECT_EQ(r.stats().keptDropped, 2);
    // ... and one changing every other frame soon too: the picture is not drawn
    // again whole every other frame.
    for (int i = 0; i < 20; ++i) {
        if (i % 2 == 0) dabs[50]->setFillColor({i % 4 ? 1.0 : 0.0, 0, 1, 1});
        r.render();
    }
    EXPECT_LE(r.stats().keptDropped, 5);
    EXPECT_EQ(fromPlain(r).pixels, 0);

    // One picture of the surface's size, freed when the group is no longer drawn.
    EXPECT_EQ(r.keptPictures(), 1u);
    EXPECT_GE(r.keptBytes(), size_t(400 * 300 * 4));
    EXPECT_LE(r.keptBytes(), size_t(400 * 300 * 4 + 300 * 64));
    g->isVisible = false;
    r.render();
    EXPECT_EQ(r.keptPictures(), 0u);
    EXPECT_EQ(r.keptBytes(), 0u);
    g->isVisible = true;
    r.render();
    r.render();
    EXPECT_EQ(r.keptPictures(), 1u);
    EXPECT_EQ(fromPlain(r).pixels, 0);
    g->removeSelf();
    g.reset();
    r.render();
    EXPECT_EQ(r.keptPictures(), 0u);
}

// A kept group whose child group turns every frame (rays over a still frame):
// the still objects before it stay in the picture, which is not drawn again
// for the turn, and the screen shows what a full redraw does every frame.
TEST_F(RendererTest, AKeptGroupKeepsWhatLiesUnderAChildGroupThatTurnsEveryFrame) {
    auto g = display::newGroup();
    g->keepsPixels = true;
    for (int i = 0; i < 30; ++i) {
        auto c = display::newCircle(g.get(), 200 + (i % 10) * 60, 200 + (i / 10) * 60, 25);
        c->fill = stripes();
    }
    auto turning = display::newGroup(g.get());
    turning->x = 530, turning->y = 400;
    auto ray = display::newPolygon(turning.get(), 0, 0, {{0, 0}, {300, -30}, {300, 30}});
    ray->setFillColor({1, 1, 0.5, 0.7});
    auto inner = display::newGroup(turning.get());  // still in the turning group's units
    display::newRect(inner.get(), 150, 0, 40, 40)->setFillColor({0.2, 0.2, 0.9, 1});
    auto top = display::newCircle(g.get(), 530, 400, 40);  // still, over the rays
    top->setFillColor({0.9, 0.1, 0.1, 1});
    Renderer r(400, 300);
    r.render();
    r.render();
    EXPECT_EQ(r.stats().kept, 35);  // all of it while nothing turns
    // The first turn drops the picture once, which then holds what lies under the rays.
    turning->rotation += 7;
    r.render();
    EXPECT_EQ(r.stats().keptDropped, 1);
    EXPECT_EQ(r.stats().kept, 35 + 30);
    const long long keptBefore = r.stats().kept;
    for (int i = 0; i < 12; ++i) {
        turning->rotation += 7;
        EXPECT_TRUE(r.render());
        const Apart d = fromPlain(r);
        EXPECT_EQ(d.pixels, 0) << "frame " << i << " (by up to " << d.most << ")";
    }
    EXPECT_EQ(r.stats().keptDropped, 1);
    EXPECT_EQ(r.stats().kept, keptBefore);
}

TEST_F(RendererTest, APictureScaledAlikeKeepsItsOwnTintBesideAnUntintedCopy) {
    // A large white picture drawn twice at one scaled size, once tinted red: the
    // copy kept for that size must not serve both.
    auto tex = solid(300, 300, 0xffffffff);
    auto plain = display::newImageFromTexture(nullptr, tex, 150, 150);
    auto red = display::newImageFromTexture(nullptr, tex, 150, 150);
    plain->x = 200;
    plain->y = 200;
    red->x = 600;
    red->y = 200;
    red->setFillColor({1, 0, 0, 1});
    Renderer rr(400, 300);
    for (int frame = 0; frame < 4; ++frame) {
        // Moved back and forth, so that both are drawn again every frame.
        plain->x = 200 + (frame % 2);
        red->x = 600 + (frame % 2);
        rr.render();
        EXPECT_EQ(raw(rr, 200, 200) & 0xffffff, 0xffffffu) << frame;
        EXPECT_EQ(raw(rr, 600, 200) & 0xffffff, 0xff0000u) << frame;
    }
}

// Soft content in a group drawn at half resolution: close to what full
// resolution shows, its border kept at the content area's edge, and frames
// drawn in part the same as full redraws (the window shows what a redraw does).
TEST_F(RendererTest, AHalfResolutionGroupShowsItsSoftContentAndRedrawsInPartAsWhole) {
    // Soft light: alpha rising smoothly towards the middle.
    auto tex = textures::create(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const double d = std::hypot(x - 127.5, y - 127.5) / 128;
            const std::uint32_t a = std::uint32_t(std::max(0.0, 1 - d) * 150);
            tex->data()[size_t(y) * 256 + x] = (a << 24) | (a << 16) | (a << 8) | (a * 9 / 10);
        }
    auto makeScene = [&](bool half, double wobble) {
        display::reset();
        display::configure(400, 300);
        display::setDefaultBackground({1, 1, 1, 1});
        auto g = display::newGroup(nullptr);
        g->halfResolution = half;
        auto sky = display::newRect(g.get(), 1067 / 2.0, 400, 1067, 800);
        sky->setFillGradient({0.44, 0.87, 1, 1}, {0.73, 0.94, 1, 1}, "down");
        auto rays = std::make_shared<Image>(tex, 900, 900);
        rays->x = 533, rays->y = 400, rays->rotation = 20;
        if (wobble) rays->filter = Filter{"filter.wobble", {{"amplitude", wobble}}};
        g->insert(rays);
        auto dot = display::newCircle(nullptr, 300, 300, 40);
        dot->setFillColor({1, 0, 0, 1});
        return std::make_pair(rays, dot);
    };
    for (double wobble : {0.0, 20.0}) {
        makeScene(false, wobble);
        Renderer full(400, 300);
        full.render();
        std::vector<std::uint8_t> plain(full.backend().pixels(),
                                        full.backend().pixels() + 300 * full.backend().stride());
        auto [rays, dot] = makeScene(true, wobble);
        Renderer r(400, 300);
        r.render();
        int most = 0, border = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                for (int c = 0; c < 4; ++c) {
                    const size_t i = size_t(y) * r.backend().stride() + 4 * x + c;
                    const int d = std::abs(r.backend().pixels()[i] - plain[i]);
                    most = std::max(most, d);
                    if (x == 0 || y == 0 || x == 399 || y == 299) border = std::max(border, d);
                }
        EXPECT_LE(most, wobble ? 40 : 6) << wobble;          // wobbled edges land apart
        EXPECT_LE(border, wobble ? 40 : 6) << wobble;        // no fading into the white below
        for (int frame = 0; frame < 5; ++frame) r.render();  // the picture's copy at its size
        // Parts drawn again: a dot moving over it.
        for (int frame = 0; frame < 4; ++frame) {
            dot->x += 37;
            dot->y += frame * 7;
            EXPECT_TRUE(r.render());
            // (What touches a wobbling picture redraws its whole layer.)
            EXPECT_TRUE(wobble || !r.lastWasFull());
            const Apart d = fromPlain(r);
            EXPECT_EQ(d.pixels, 0) << wobble << " " << frame;
            EXPECT_LE(d.most, 2) << wobble << " " << frame;
        }
    }
}

// A large opaque picture drawn upright hides what lies behind it: that is drawn
// only around it, and the frame shows what a full redraw shows, at the panel's
// rounded corners, where a clip cuts the panel, and where objects behind cross
// its edge.
TEST_F(RendererTest, AnOpaquePanelHidesWhatLiesBehindItAsAFullRedrawShows) {
    // 200 x 150 pixels, opaque but for its rounded corners (radius 20), from a
    // file as a panel is (pictures made in memory, a video's frames, are not
    // looked through).
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("kidsapp_renderer_panel_" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    textures::setResolver([dir](std::string_view p, BaseDir) {
        return std::optional<std::string>((dir / std::string(p)).string());
    });
    struct Undo {
        std::filesystem::path dir;
        ~Undo() {
            textures::setResolver(nullptr);
            std::filesystem::remove_all(dir);
        }
    } undo{dir};
    {
        std::vector<std::uint32_t> px(200 * 150);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const double dx = std::max({0.0, 20.0 - x, x - 179.0});
                const double dy = std::max({0.0, 20.0 - y, y - 129.0});
                px[size_t(y) * 200 + x] = dx * dx + dy * dy > 400 ? 0
                                          : (x / 10 + y / 10) % 2 ? 0xffd0a0a0
                                                                  : 0xffa0d0a0;
            }
        ASSERT_TRUE(
            textures::savePixels(px.data(), 200, 150, 200 * 4, (dir / "panel.png").string()));
        // The same panel as a frame of a sheet, 30, 20 from its corner.
        std::vector<std::uint32_t> sheet(260 * 190, 0x80ff0000);
        for (int y = 0; y < 150; ++y)
            std::copy_n(&px[size_t(y) * 200], 200, &sheet[size_t(y + 20) * 260 + 30]);
        ASSERT_TRUE(
            textures::savePixels(sheet.data(), 260, 190, 260 * 4, (dir / "sheet.png").string()));
    }
    auto panelTexture = [](const char* file) {
        auto t = textures::load(file, BaseDir::Temporary);
        if (t) t->data();  // its pixels now, not from a decode in the background
        return t;
    };
    struct Case {
        const char* what;
        bool clipped;  // the panel inside a container that cuts off its top
        bool turned;   // the pictures behind turn (the compositor's clip)
        bool sheet;    // the panel is a trimmed frame of a sheet
    };
    for (const Case c : {Case{"a panel over moving shapes", false, false, false},
                         Case{"a panel cut by its container", true, false, false},
                         Case{"a panel over turning pictures", false, true, false},
                         Case{"a sheet's frame over moving shapes", false, false, true}}) {
        SCOPED_TRACE(c.what);
        display::reset();
        display::configure(400, 300);
        display::setDefaultBackground({1, 1, 1, 1});
        auto back = display::newGroup();
        std::vector<std::shared_ptr<DisplayObject>> behind;
        for (int i = 0; i < 6; ++i) {
            std::shared_ptr<DisplayObject> o;
            if (c.turned) {
                o = std::make_shared<Image>(solid(60, 40, 0xc0306090), 180, 120);
                back->insert(o);
            } else {
                auto r = display::newRect(back.get(), 0, 0, 150, 90);
                r->setFillColor({0.1 * i, 0.3, 0.8, 1});
                o = r;
            }
            o->x = 150 + 150 * i, o->y = 150 + 100 * i;
            behind.push_back(o);
        }
        Group* holder = &display::stage();
        std::shared_ptr<Container> box;
        if (c.clipped) {
            box = display::newContainer(nullptr, 800, 420);
            box->x = 533, box->y = 480;  // its top 60 units below the panel's
            holder = box.get();
        }
        auto tex = panelTexture(c.sheet ? "sheet.png" : "panel.png");
        ASSERT_TRUE(tex);
        std::shared_ptr<Image> panel;
        if (c.sheet) {
            SheetOptions so;
            // Trimmed: drawn 10, 5 into a frame of 220 x 160.
            so.frames = {{0, 0, 30, 20}, {30, 20, 200, 150, true, 10, 5, 220, 160}};
            panel = std::make_shared<Image>(std::make_shared<ImageSheet>(tex, so), 2);
            panel->xScale = panel->yScale = 4;
        } else {
            panel = std::make_shared<Image>(tex, 800, 600);
        }
        panel->x = c.clipped ? 0 : 533;
        panel->y = c.clipped ? -30 : 400;
        holder->insert(panel);
        Renderer r(400, 300);
        for (int frame = 0; frame < 4; ++frame) {
            for (auto& o : behind) {
                o->x += 13;
                if (c.turned) o->rotation += 7;
            }
            ASSERT_TRUE(r.render());
            auto whole = newCairoBackend(400, 300);
            r.drawWhole(*whole);
            whole->finish();
            int apart = 0, most = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 400 * 4; ++x) {
                    const int d =
                        std::abs(int(r.backend().pixels()[size_t(y) * r.backend().stride() + x]) -
                                 int(whole->pixels()[size_t(y) * whole->stride() + x]));
                    apart += d > 2;
                    most = std::max(most, d);
                }
            // Edges the clip cuts through round a few levels apart, as the
            // changed rectangles' edges do; a wrong picture is far apart.
            EXPECT_LE(most, 8) << "frame " << frame << ", " << apart << " bytes apart";
        }
        // The first frame draws all: most of the panel's 300 x 225 pixels hide.
        EXPECT_GT(r.stats().covered, 200 * 150);
    }
}

// Small pictures shown scaled where they stay, frame after frame (a row of
// stickers), are drawn from copies made at their size and place: the pixels
// drawn directly (within two levels), nothing drawn again by another renderer showing
// them, and with more sizes of one picture than are kept, no copy is made again
// and again.
TEST_F(RendererTest, SmallPicturesAtRestAreDrawnFromCopiesWithTheSamePixels) {
    auto tex = textures::create(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            tex->data()[size_t(y) * 24 + x] = (x / 3 + y / 4) % 2 ? 0xff3070c0u : 0x80604020u;
    // 20 sizes of 30 to 87 pixels (0.375 pixels a unit), at fractions of a pixel.
    for (int i = 0; i < 20; ++i) {
        auto img = std::make_shared<Image>(tex, 80 + 8 * i, 60 + 5 * i);
        img->x = 100.37 + 210 * (i % 5);
        img->y = 90.81 + 190 * (i / 5);
        display::stage().insert(img);
    }
    Renderer other(400, 300), r(400, 300);
    other.render();
    r.render();
    std::vector<std::uint8_t> direct(r.backend().pixels(),
                                     r.backend().pixels() + size_t(300) * r.backend().stride());
    const auto before = drawnSizeCopies();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            r.invalidate();
            r.render();
        }
    };
    frames(6);
    const auto made = drawnSizeCopies();
    EXPECT_GE(made, before + 16);
    frames(6);
    EXPECT_EQ(drawnSizeCopies(), made);  // the sizes beyond those kept drawn directly
    int apart = 0, most = 0;
    for (size_t i = 0; i < direct.size(); ++i) {
        const int d = std::abs(int(direct[i]) - int(r.backend().pixels()[i]));
        apart += d > 0, most = std::max(most, d);
    }
    // The same samples, a rounding of the place apart at most.
    EXPECT_LE(most, 2) << apart << " bytes apart";
    EXPECT_FALSE(other.render());
}

// A ground dragged as a whole moves what it drew on the screen where nothing
// else is drawn over or under it but the sky, and draws the rest: every frame
// shows what a full redraw shows, whether it moves by whole pixels or not, along
// either axis, while things in it, behind it and over it change as it moves.
TEST_F(RendererTest, ADraggedScrollingGroupMovesItsPixelsAndShowsWhatAFullRedrawShows) {
    auto sky = display::newRect(nullptr, 533, 400, 1067, 800);
    sky->setFillColor({0.6, 0.9, 1, 1});
    auto cloud = display::newRect(nullptr, 200, 150, 160, 60);
    cloud->setFillColor({1, 1, 1, 1});
    auto back = display::newCircle(nullptr, 600, 300, 90);  // at 0.4 of the pace
    back->setFillColor({0.2, 0.5, 0.6, 1});
    auto ground = display::newGroup();
    ground->scrolls = true;
    ground->x = 533;
    // A picture wider than the screen, opaque but for see-through columns.
    auto tex = solid(300, 120, 0xffd04030);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; x += 50) tex->data()[y * 300 + x] = 0xf0e0e0e0;
    auto tent = std::make_shared<Image>(tex, 2400, 500);
    tent->y = 500;
    ground->insert(tent);
    auto plot = display::newRoundedRect(ground.get(), -200, 450, 180, 260, 20);
    plot->setFillColor({0.9, 0.8, 0.2, 0.8});
    auto strip = solid(20, 10, 0xff2050a0);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x) strip->data()[y * 20 + x] = 0xff10a040;
    SheetOptions so;
    so.width = 10;
    so.height = 10;
    so.numFrames = 2;
    auto sp = display::newSprite(ground.get(), std::make_shared<ImageSheet>(strip, so),
                                 {{"s", 1, 2, {}, 0, 0}});
    sp->x = 150;
    sp->y = 380;
    sp->xScale = sp->yScale = 8;
    auto arrow = display::newRect(nullptr, 980, 740, 120, 80);  // over it, fixed
    arrow->setFillColor({0.9, 0.3, 0.3, 1});
    DisplayObjectRef extra;

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"whole pixels to the left", [&] { ground->x -= 8; }},  // 3 pixels
        {"again", [&] { ground->x -= 8; }},
        {"a fraction of a pixel", [&] { ground->x -= 5; }},
        {"whole pixels to the right, the back layer along",
         [&] {
             ground->x += 40;
             back->x += 16;
         }},
        {"a frame changes as it moves",
         [&] {
             ground->x += 16;
             sp->setFrame(2);
         }},
        {"one added as it moves",
         [&] {
             ground->x -= 24;
             extra = display::newCircle(ground.get(), 300, 350, 40);
             extra->setFillColor({0.1, 0.1, 0.1, 1});
         }},
        {"one moves within it",
         [&] {
             ground->x -= 24;
             plot->x += 30;
         }},
        {"one removed as it moves",
         [&] {
             ground->x -= 8;
             extra->removeSelf();
         }},
        {"the cloud moves behind it",
         [&] {
             ground->x -= 8;
             cloud->x += 10;
         }},
        {"the arrow over it changes",
         [&] {
             ground->x -= 8;
             arrow->setFillColor({0.3, 0.3, 0.9, 1});
         }},
        {"down", [&] { ground->y += 16; }},
        {"up, far", [&] { ground->y -= 160; }},
        {"both ways at once",
         [&] {
             ground->x += 8;
             ground->y += 8;
         }},
        {"off the screen and back", [&] { ground->x -= 1600; }},
        {"back", [&] { ground->x += 1600; }},
    };
    Renderer partial(400, 300), full(400, 300);
    partial.render();
    for (int i = 0; i < 4; ++i) {  // a drag from the start: the frames move pixels
        ground->x -= 16;
        partial.render();
    }
    EXPECT_GT(partial.stats().moved, 3 * 400 * 300 / 2);
    EXPECT_LT(partial.stats().pixelsDrawn, 400 * 300 + 4 * 400 * 300 / 2);
    full.invalidate();
    full.render();
    EXPECT_TRUE(nearPixels(partial, full)) << "the drag";
    for (const auto& [what, change] : steps) {
        change();
        EXPECT_TRUE(partial.render()) << what << ": the change was not seen";
        full.invalidate();
        full.render();
        EXPECT_TRUE(nearPixels(partial, full)) << what;
        EXPECT_FALSE(partial.render()) << what << ": drawn again without a change";
    }
    EXPECT_GT(partial.stats().moved, 0);
}
