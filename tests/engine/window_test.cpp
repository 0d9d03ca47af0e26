/*
 * Opens real windows and checks which path their frames take to the screen and how much is sent.
 * The environment is set before open(), after which path() already tells the choice. A frame then
 * goes through prepare(), render() and present(), and a presented() count that stands still shows
 * that an unchanged frame was not sent. Positions are in content units, not window pixels, so 800
 * is valid in a window 320 wide.
 */
#include "engine/window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/renderer.h"

using namespace engine;

namespace {

// A window on the offscreen video driver, with the path KIDSAPP_PRESENT names.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        display::reset();
        display::configure(320, 200);
        display::setDefaultBackground({1, 1, 1, 1});
    }
    // The environment belongs to the whole process: a value left set would choose the path of
    // windows opened by later tests.
    void TearDown() override {
        unsetenv("KIDSAPP_PRESENT");
        unsetenv("SDL_RENDER_DRIVER");
        display::reset();
    }
};

}  // namespace

TEST(PresentChoice, SoftwareGlRenderersAndTheSetting) {
    struct Case {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSoftwareGl(c.name), c.software) << c.name;
    // Case is ignored, and both "auto" and an unknown word give the same empty result as no
    // variable at all.
    for (auto [value, want] : {std::pair{"surface", "surface"}, std::pair{"RENDERER", "renderer"},
                               std::pair{"auto", ""}, std::pair{"gpu please", ""}}) {
        setenv("KIDSAPP_PRESENT", value, 1);
        EXPECT_EQ(presentSetting(), want) << value;
    }
    unsetenv("KIDSAPP_PRESENT");
    EXPECT_EQ(presentSetting(), "");
}

TEST_F(WindowTest, TheSurfacePathDrawsIntoTheWindowAndSendsOnlyChanges) {
    setenv("KIDSAPP_PRESENT", "surface", 1);
    logcapture::clear();
    Window w;
    ASSERT_TRUE(w.open("test", 320, 200)) << w.error();
    EXPECT_EQ(w.path(), Window::Path::Surface);
    EXPECT_TRUE(
        logcapture::contains("[WINDOW] frames are drawn straight into the window's surface"));
    auto r = display::newRect(nullptr, 100, 100, 40, 40);
    r->setFillColor({1, 0, 0, 1});
    Renderer renderer(320, 200);
    w.prepare(renderer);
    EXPECT_TRUE(w.drawsDirectly());  // as the log line says
    renderer.render();
    w.present(renderer);
    EXPECT_EQ(w.presented(), 1);
    Color c = renderer.contentPixel(100, 100);  // read from the window's own pixels
    EXPECT_NEAR(c.r, 1, 0.02);
    EXPECT_NEAR(c.g, 0, 0.02);
    // Nothing changed: nothing is drawn, nothing sent.
    w.prepare(renderer);
    EXPECT_FALSE(renderer.render());
    w.present(renderer);
    EXPECT_EQ(w.presented(), 1);
    // The square is centred on its position, so it moves from 80-120 to 280-320 and uncovers x =
    // 100. Green tells the two states apart there, 0 under red and 1 on the white background,
    // while red is 1 in both.
    r->x = 300;
    w.prepare(renderer);
    EXPECT_TRUE(renderer.render());
    w.present(renderer);
    EXPECT_EQ(w.presented(), 2);
    EXPECT_NEAR(renderer.contentPixel(100, 100).g, 1, 0.02);
}

// Two renders before one present (a screenshot drawn between frames): the screen
// gets what both changed.
TEST_F(WindowTest, APresentSendsWhatEveryRenderSinceTheLastChanged) {
    setenv("KIDSAPP_PRESENT", "surface", 1);
    Window w;
    ASSERT_TRUE(w.open("test", 320, 200)) << w.error();
    w.keepScreenCopy(true);
    auto a = display::newRect(nullptr, 100, 100, 40, 40);
    a->setFillColor({1, 0, 0, 1});
    auto b = display::newRect(nullptr, 600, 600, 40, 40);
    b->setFillColor({0, 0, 1, 1});
    Renderer renderer(320, 200);
    w.prepare(renderer);
    renderer.render();
    w.present(renderer);
    // The first render changes only the area around a, the second only that around b. A present
    // that sent just the last render's area would leave a showing at 100.
    a->x = 400;
    renderer.render();
    b->x = 800;
    renderer.render();
    w.present(renderer);
    int sw = 0, sh = 0;
    const std::uint32_t* screen = w.screenCopy(&sw, &sh);
    ASSERT_TRUE(screen);
    // Maps a content point to its pixel in the copy, whose rows are sw pixels long without
    // padding. The mask drops the top byte, leaving red, green and blue as 0xRRGGBB.
    auto shown = [&](double cx, double cy) {
        Point p = renderer.contentToPixel().apply({cx, cy});
        return screen[size_t(p.y) * sw + size_t(p.x)] & 0xffffff;
    };
    EXPECT_EQ(shown(100, 100), 0xffffffu);  // where a was: the first render's change
    EXPECT_EQ(shown(400, 100), 0xff0000u);
    EXPECT_EQ(shown(600, 600), 0xffffffu);
    EXPECT_EQ(shown(800, 600), 0x0000ffu);
}

TEST_F(WindowTest, TheSettingForcesSdlsRenderer) {
    setenv("KIDSAPP_PRESENT", "renderer", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);  // no GL driver to load in a test
    logcapture::clear();
    Window w;
    ASSERT_TRUE(w.open("test", 320, 200)) << w.error();
    EXPECT_EQ(w.path(), Window::Path::Renderer);
    EXPECT_TRUE(logcapture::contains("KIDSAPP_PRESENT=renderer"));
    display::newRect(nullptr, 100, 100, 40, 40);
    Renderer renderer(320, 200);
    w.prepare(renderer);  // keeps its own pixels on this path
    renderer.render();
    w.present(renderer);
    renderer.render();
    w.present(renderer);  // nothing changed
    EXPECT_EQ(w.presented(), 1);
}
