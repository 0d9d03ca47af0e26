// What a window shows equals a full redraw. Every bench/screens case and the
// tour run on the sample product in a window on its surface path (the offscreen
// video driver, KIDSAPP_PRESENT=surface, pictures decoded in the background as
// in the app), rendering and presenting every frame as the program does. After
// each frame, what was sent to the screen (only the changed rectangles) is
// compared with the same frame drawn again whole and plainly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/main/appMain.h"
#include "benchApp.h"
#include "engine/backend.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "engine/window.h"
#include "screens/screens.h"
#include "tour/tour.h"

namespace {

constexpr int kW = 1280, kH = 800;
// A pixel of the window is right when each of its channels lies within this
// many levels of the range the full redraw has around it (the pixel and its
// eight neighbours): pictures drawn from a copy at their drawn size, or kept by
// their group, put their edges a fraction of a pixel apart from a direct draw
// and round differently.
constexpr int kLevels = 8;

// The window, its renderer and the check after each frame.
class Screen {
  public:
    explicit Screen(engine::Runtime& rt)
        : renderer_(kW, kH), whole_(engine::newCairoBackend(kW, kH)) {
        setenv("KIDSAPP_PRESENT", "surface", 1);
        opened_ = window_.open("kidsapp", kW, kH);
        unsetenv("KIDSAPP_PRESENT");
        window_.keepScreenCopy(true);
        engine::textures::setBackgroundDecoding(true);
        hook_ = rt.addFrameHook(engine::FramePhase::Render, "render", [this](double) { frame(); });
    }
    ~Screen() {
        engine::runtime().removeListener(hook_);
        engine::textures::setBackgroundDecoding(false);
    }
    bool opened() const { return opened_; }
    std::string error() const { return window_.error(); }
    engine::Renderer& renderer() { return renderer_; }

    // Frames are checked from now on (the start before a case's own set-up is
    // the home's, which the tour checks).
    void check(bool on) { checking_ = on; }

    void frame() {
        window_.prepare(renderer_);
        const auto late = engine::textures::lateArrivals();
        renderer_.render();
        window_.present(renderer_);
        if (!checking_) return;
        // A picture that came in while the frame was drawn is drawn next frame.
        if (engine::textures::lateArrivals() != late) {
            ++frames;
            ++skipped_;
            return;
        }
        compare();
    }

    int frames = 0, drawn = 0, wrong = 0;
    std::string firstWrong;

  private:
    void compare() {
        ++frames;
        const bool drew = !renderer_.changedRects().empty();
        if (drew) ++drawn;
        // A frame that drew nothing shows what the last one did: one in eight is
        // checked all the same (a change the renderer did not see shows there).
        if (!drew && !pending_ && ++idle_ % 8 != 0) return;
        int w = 0, h = 0;
        const std::uint32_t* shown = window_.screenCopy(&w, &h);
        if (!shown || w != kW || h != kH) return;
        // Drawing it again may make a copy at a drawn size a frame sooner than the
        // window alone would: the next frame draws its users again from it.
        const auto copies = engine::drawnSizeCopies();
        renderer_.drawWhole(*whole_);
        if (engine::drawnSizeCopies() != copies) {
            ++skipped_;
            return;
        }
        int count = 0, x0 = w, y0 = h, x1 = -1, y1 = -1, most = 0;
        auto at = [&](int x, int y) {
            return reinterpret_cast<const std::uint32_t*>(whole_->pixels() +
                                                          size_t(y) * whole_->stride())[x];
        };
        for (int y = 0; y < h; ++y) {
            const auto* a = shown + size_t(y) * w;
            const auto* b = reinterpret_cast<const std::uint32_t*>(whole_->pixels() +
                                                                   size_t(y) * whole_->stride());
            if (std::memcmp(a, b, size_t(w) * 4) == 0) continue;
            for (int x = 0; x < w; ++x) {
                if (a[x] == b[x]) continue;
                // Right when each channel lies within what the redraw has around
                // the pixel: an edge resampled another way moves by less than a pixel.
                int off = 0;
                for (int c = 0; c < 32; c += 8) {
                    int v = int((a[x] >> c) & 255), lo = 255, hi = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            int xx = std::clamp(x + dx, 0, w - 1),
                                yy = std::clamp(y + dy, 0, h - 1);
                            int u = int((at(xx, yy) >> c) & 255);
                            lo = std::min(lo, u), hi = std::max(hi, u);
                        }
                    off = std::max({off, lo - v, v - hi});
                }
                if (off <= kLevels) continue;
                ++count;
                most = std::max(most, off);
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
                y1 = std::max(y1, y);
            }
        }
        if (count == 0) {
            pending_ = false;
            return;
        }
        // One frame apart may be a picture switching to its copy at the drawn size
        // while only part of it is redrawn; a second in a row is a stale area.
        if (!pending_) {
            pending_ = true;
            return;
        }
        if (++wrong > 1) return;
        firstWrong = "frame " + std::to_string(frames) + " on " + engine::composer().currentName() +
                     ": " + std::to_string(count) + " pixels differ (by up to " +
                     std::to_string(most) + " levels) within " + std::to_string(x0) + "," +
                     std::to_string(y0) + " - " + std::to_string(x1) + "," + std::to_string(y1);
        if (const char* dir = std::getenv("KIDSAPP_PRESENT_DUMP")) {
            std::filesystem::create_directories(dir);
            engine::textures::savePixels(shown, w, h, w * 4, std::string(dir) + "/shown.png");
            engine::textures::savePixels(reinterpret_cast<const std::uint32_t*>(whole_->pixels()),
                                         w, h, whole_->stride(), std::string(dir) + "/whole.png");
        }
    }

    engine::Window window_;
    engine::Renderer renderer_;
    std::unique_ptr<engine::RenderBackend> whole_;
    bool opened_ = false;
    engine::ListenerId hook_ = 0;
    int skipped_ = 0, idle_ = 0;
    bool checking_ = true, pending_ = false;
};

std::string caseName(const benchscreens::Case& c) {
    std::string n = c.scene + "_" + c.variant;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// The cases of a screen on which nothing moves.
bool isStill(const benchscreens::Case& c) {
    static const std::pair<const char*, const char*> still[] = {
        {"scenes.licences.magtoc", "at rest"},  {"scenes.selectLangScene", "at rest"},
        {"scenes.barrier.equation", "at rest"}, {"scenes.parents.emailConnectScreen", "at rest"},
        {"scenes.parents.feedback", "at rest"}, {"scenes.admin.home", "at rest"},
        {"scenes.album.collection", "settled"},
    };
    for (const auto& [scene, variant] : still)
        if (c.scene == scene && c.variant == variant) return true;
    return false;
}

class BenchScreen : public ::testing::TestWithParam<size_t> {};

}  // namespace

TEST_P(BenchScreen, TheWindowShowsWhatAFullRedrawShows) {
    const benchscreens::Case& c = benchscreens::cases()[GetParam()];
    const std::string dataDir = benchapp::freshDataDir(c.savedLanguages);
    ASSERT_FALSE(dataDir.empty());
    engine::Runtime& rt = benchapp::resetApp(dataDir, kW, kH);
    {
        Screen screen(rt);
        ASSERT_TRUE(screen.opened()) << screen.error();
        app::runEntryPoint();
        rt.dispatchSystem(engine::SystemEventType::Start);
        benchscreens::Context ctx;
        screen.check(!c.fromHome);
        bool ready = !c.fromHome || benchapp::runToHome(rt);
        screen.check(true);
        ready = ready && (!c.setup || c.setup(ctx));
        EXPECT_TRUE(ready) << "set-up failed; now on " << engine::composer().currentName();
        if (ready) {
            const int frames = std::min(c.frames, 90);
            for (int f = 0; f < frames; ++f) {
                if (c.eachFrame) c.eachFrame(ctx, f);
                rt.frame();
            }
            // A screen with nothing moving, once its pictures are in, draws nothing.
            if (isStill(c)) {
                const auto frame = [&rt] { rt.frame(); };
                engine::textures::settleDecodes(frame);
                ctx.frames(300);
                // Copies at the drawn size are made in the background once a picture
                // has been drawn steadily: the screen is at rest once none comes in.
                for (int i = 0; i < 10; ++i) {
                    const auto copies = engine::drawnSizeCopies();
                    const auto late = engine::textures::lateArrivals();
                    ctx.frames(500);
                    engine::textures::settleDecodes(frame);
                    if (engine::drawnSizeCopies() == copies &&
                        engine::textures::lateArrivals() == late && !engine::textures::decoding())
                        break;
                }
                const int before = screen.drawn;
                ctx.frames(2000);
                EXPECT_EQ(screen.drawn, before)
                    << "a screen at rest drew in " << screen.drawn - before << " frames";
            }
        }
        EXPECT_EQ(screen.wrong, 0) << screen.firstWrong << " (" << screen.wrong
                                   << " frames wrong of " << screen.frames << ")";
    }
    benchapp::tearDown(dataDir);
}

INSTANTIATE_TEST_SUITE_P(Cases, BenchScreen,
                         ::testing::Range(size_t(0), benchscreens::cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                             return std::to_string(i.param) + "_" +
                                    caseName(benchscreens::cases()[i.param]);
                         });

// The tour in parts, each its own test: a whole tour checked frame by frame
// outlasts a test's time under the sanitizers.
constexpr int kTourParts = 12;
class TourPart : public ::testing::TestWithParam<int> {};

TEST_P(TourPart, TheWindowShowsWhatAFullRedrawShowsAtEveryStop) {
    const std::string dataDir = benchapp::freshDataDir(false);
    ASSERT_FALSE(dataDir.empty());
    engine::Runtime& rt = benchapp::resetApp(dataDir, kW, kH);
    {
        Screen screen(rt);
        ASSERT_TRUE(screen.opened()) << screen.error();
        app::runEntryPoint();
        rt.dispatchSystem(engine::SystemEventType::Start);
        const int failed =
            app::runTour(dataDir + "/tour", screen.renderer(), GetParam(), kTourParts);
        std::string why;
        for (const auto& line : engine::logcapture::lines())
            if (line.find("[TOUR]") != std::string::npos &&
                line.find("[TOUR] wrote ") == std::string::npos &&
                line.find("[TOUR] stop ") == std::string::npos)
                why += line + "\n";
        EXPECT_EQ(failed, 0) << why;
        EXPECT_EQ(screen.wrong, 0) << screen.firstWrong << " (" << screen.wrong
                                   << " frames wrong of " << screen.frames << ")";
    }
    benchapp::tearDown(dataDir);
}

INSTANTIATE_TEST_SUITE_P(Tour, TourPart, ::testing::Range(0, kTourParts));

// The tour's look at each picture: what a child would call a blank screen, and
// words the screen's edge cuts (a list larger than the screen that a drag
// scrolls may cut them).
TEST(TourLook, FailsABlankScreenAndATextTheEdgeCuts) {
    const std::string dataDir = benchapp::freshDataDir(false);
    ASSERT_FALSE(dataDir.empty());
    benchapp::resetApp(dataDir, kW, kH);
    {
        namespace display = engine::display;
        const double w = display::contentWidth(), h = display::contentHeight();
        engine::Renderer renderer(kW, kH);
        app::TourContext t(dataDir, renderer);
        auto layer = display::newGroup(&display::stage());
        auto veil = display::newRect(layer.get(), w / 2, h / 2, w, h);
        veil->setFillColor({0.2, 0.6, 0.9, 1});
        renderer.render();
        t.look("blank.png");
        EXPECT_EQ(t.failures(), 1) << "a screen of one colour";

        auto stripes = display::newRect(layer.get(), w / 2, h / 2, w / 2, h);
        stripes->setFillColor({0.9, 0.8, 0.1, 1});
        engine::TextOptions o;
        o.text = "Read & Write";
        o.fontSize = 40;
        auto cut = display::newText(layer.get(), o, 10, h / 3);
        renderer.render();
        t.look("cut.png");
        EXPECT_EQ(t.failures(), 2) << "a text half off the left edge";

        // The same text in a list taller than the screen that a finger drags.
        auto list = display::newGroup(layer.get());
        list->insert(cut);
        display::newRect(list.get(), w / 2, h, 100, 2 * h + 200)->alpha = 0.5;
        engine::onTouch(list, [](const engine::TouchEvent&) { return true; });
        renderer.render();
        t.look("list.png");
        EXPECT_EQ(t.failures(), 2) << "a scrolled list's edge is not a fault";
        layer->removeSelf();
    }
    benchapp::tearDown(dataDir);
}

// What the changed area's rectangles could get wrong, each on a small scene of
// plain shapes in a window on the surface path: what is presented after every
// frame equals a full redraw (within the levels of rounding above).
TEST(WindowRegions, TheWindowShowsWhatAFullRedrawShowsAsObjectsMove) {
    using namespace engine;
    struct Scene {
        const char* what;
        std::function<std::function<void(int)>()> make;  // builds it; gives the step of frame f
    };
    auto square = [](double x, double y, double s, Color c) {
        auto r = display::newRect(nullptr, x, y, s, s);
        r->setFillColor(c);
        return r;
    };
    const Scene scenes[] = {
        {"two objects moving apart, one over the other at first",
         [&] {
             auto a = square(500, 300, 120, {1, 0, 0, 1});
             auto b = square(540, 330, 90, {0, 0, 1, 0.6});
             return std::function<void(int)>([a, b](int) {
                 a->x -= 23;
                 b->x += 31;
                 b->y += 3.5;
             });
         }},
        {"an object leaving the area of others, then hidden, then gone",
         [&] {
             auto still = square(300, 300, 200, {0.2, 0.7, 0.2, 1});
             auto pair = square(320, 320, 60, {1, 0.5, 0, 1});
             auto leaver = display::newCircle(nullptr, 350, 350, 40);
             leaver->setFillColor({0.5, 0, 0.5, 1});
             return std::function<void(int)>([still, pair, leaver](int f) {
                 pair->rotation += 7;
                 leaver->x += 41;
                 leaver->y += 17;
                 if (f == 12) leaver->isVisible = false;
                 if (f == 16) leaver->isVisible = true;
                 if (f == 20) leaver->removeSelf();
             });
         }},
        {"many small rectangles all over, turning and fading",
         [&] {
             std::mt19937 rng(7);
             auto bits = std::make_shared<std::vector<std::shared_ptr<Rect>>>();
             for (int i = 0; i < 300; ++i) {
                 auto r = square(double(rng() % 1600), double(rng() % 900), 6 + rng() % 14,
                                 {(rng() % 256) / 255.0, (rng() % 256) / 255.0, 0.5, 1});
                 bits->push_back(r);
             }
             return std::function<void(int)>([bits](int f) {
                 for (size_t i = 0; i < bits->size(); ++i) {
                     auto& r = (*bits)[i];
                     if ((i + f) % 3 == 0) continue;  // some stay where they are
                     r->x += double(i % 7) - 3;
                     r->y += double(i % 5) + 1;
                     r->rotation += 11;
                     r->alpha = 0.5 + 0.5 * ((i + f) % 2);
                 }
             });
         }},
        {"small objects crossing the edge of a blurred group",
         [&] {
             auto halo = display::newGroup();
             auto glow = display::newCircle(halo.get(), 800, 450, 150);
             glow->setFillColor({1, 0.9, 0.2, 1});
             halo->filter = Filter{"filter.blur", {{"size", 8}}};
             auto a = square(560, 300, 20, {0, 0, 0, 1});
             auto b = square(1040, 560, 20, {0, 0.4, 1, 1});
             return std::function<void(int)>([halo, a, b](int) {
                 a->x += 9;
                 b->y -= 7;
             });
         }},
    };
    for (const Scene& sc : scenes) {
        display::reset();
        display::configure(kW, kH);
        display::setDefaultBackground({0.55, 0.85, 1, 1});
        {
            auto step = sc.make();
            setenv("KIDSAPP_PRESENT", "surface", 1);
            Window window;
            ASSERT_TRUE(window.open("kidsapp", kW, kH)) << window.error();
            unsetenv("KIDSAPP_PRESENT");
            window.keepScreenCopy(true);
            Renderer renderer(kW, kH);
            auto whole = newCairoBackend(kW, kH);
            int wrong = 0, partial = 0;
            for (int f = 0; f < 30; ++f) {
                if (f > 0) step(f);
                window.prepare(renderer);
                renderer.render();
                window.present(renderer);
                partial += !renderer.lastWasFull() && !renderer.changedRects().empty();
                int w = 0, h = 0;
                const std::uint32_t* shown = window.screenCopy(&w, &h);
                ASSERT_TRUE(shown && w == kW && h == kH) << sc.what;
                renderer.drawWhole(*whole);
                int differ = 0, most = 0;
                PixelRect where;
                for (int y = 0; y < h; ++y) {
                    const auto* b = reinterpret_cast<const std::uint32_t*>(
                        whole->pixels() + size_t(y) * whole->stride());
                    for (int x = 0; x < w; ++x) {
                        const std::uint32_t p = shown[size_t(y) * w + x];
                        if (p == b[x]) continue;
                        int off = 0;
                        for (int c = 0; c < 32; c += 8)
                            off = std::max(off,
                                           std::abs(int((p >> c) & 255) - int((b[x] >> c) & 255)));
                        // Blending under a clip of several boxes rounds a few levels apart.
                        if (off <= kLevels) continue;
                        ++differ;
                        most = std::max(most, off);
                        where = where.united({x, y, x + 1, y + 1});
                    }
                }
                if (differ && !wrong++)
                    ADD_FAILURE() << sc.what << ": frame " << f << ", " << differ
                                  << " pixels differ from a full redraw, by up to " << most
                                  << " levels, within " << where.x0 << "," << where.y0 << " - "
                                  << where.x1 << "," << where.y1;
            }
            EXPECT_GT(partial, 20) << sc.what << ": the frames should draw only what changed";
        }
        display::reset();
    }
}
