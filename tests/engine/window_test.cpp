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
    r->x = 300;
    w.prepare(renderer);
    EXPECT_TRUE(renderer.render());
    w.present(renderer);
    EXPECT_EQ(w.presented(), 2);
    EXPECT_NEAR(renderer.contentPixel(100, 100).g, 1, 0.02);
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
