// The sample product's load mask, logo, background and side bar records build what the
// screens expect of them.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../corelib/ui/ui_fixture.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "corelib/ui/sideBar.h"

namespace {

class SampleRecordsTest : public UiFixture {
  protected:
    void TearDown() override {
        // The mask is kept outside the fixture, so it is dropped while the fixture's display is
        // still up.
        corelib::resetLoadMask();
        UiFixture::TearDown();
    }
    static std::string shippedPath(const std::string& name) {
        return std::string(KIDSAPP_SOURCE_DIR) + "/resources/conf/" + name + ".json";
    }
    void useShipped(const std::string& name) {
        std::filesystem::copy_file(shippedPath(name), dir_ / "res" / "conf" / (name + ".json"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Reads a record straight from the source tree, for a test that needs only a part of it and
    // must not install the whole.
    static engine::Value shipped(const std::string& name) {
        std::ifstream in(shippedPath(name));
        std::stringstream text;
        text << in.rdbuf();
        return engine::parseJson(text.str());
    }
};

TEST_F(SampleRecordsTest, LoadMaskCoversTheScreenAndSwallowsTouches) {
    useShipped("loadMask");
    int beneath = 0;
    // A 1200 by 800 rectangle centred at 600, 400 fills the screen, so a touch the mask lets
    // through is bound to hit it.
    auto under = engine::display::newRect(nullptr, 600, 400, 1200, 800);
    // The comma expression counts the touch and then returns true, which marks it as handled.
    engine::onTouch(under, [&](const engine::TouchEvent&) { return ++beneath, true; });
    engine::onTap(under, [&](const engine::TapEvent&) { return ++beneath, true; });
    // Drops a mask that may have been built earlier, so the next call makes one from the record
    // just copied in.
    corelib::resetLoadMask();
    auto mask = corelib::loadMask();
    ASSERT_TRUE(mask);
    auto b = mask->contentBounds();
    EXPECT_NEAR(b.xMin, 0, 0.5);
    EXPECT_NEAR(b.yMin, 0, 0.5);
    EXPECT_NEAR(b.xMax, 1200, 0.5);
    EXPECT_NEAR(b.yMax, 800, 0.5);
    EXPECT_LT(mask->alpha, 1);
    // A point near the lower left corner: the mask must catch touches at its edges, not only
    // around its middle.
    press(100, 700);
    release(100, 700);
    EXPECT_EQ(beneath, 0);
}

TEST_F(SampleRecordsTest, LogoStandsAtTheTopCentreInEveryLanguage) {
    useShipped("logo");
    picture("Assets/common/logo.png", 400, 170);
    picture("Assets/common/logo_fr.png", 400, 170);
    for (const char* lang : {"en", "fr"}) {
        // The language is switched before each build because the logo's picture depends on it.
        // Both pictures have the same size, so the same bounds are expected twice.
        app::translations().setPrimaryLanguage(lang);
        auto logo = corelib::commonUI::getConfLogo(nullptr);
        ASSERT_TRUE(logo) << lang;
        auto b = logo->contentBounds();
        EXPECT_NEAR(b.yMin, 5, 0.5) << lang;
        EXPECT_NEAR((b.xMin + b.xMax) / 2, 600, 0.5) << lang;
        EXPECT_NEAR(b.xMax - b.xMin, 400, 0.5) << lang;
        logo->removeSelf();
    }
}

TEST_F(SampleRecordsTest, DefaultBackgroundFillsTheScreenWithTheFooterOnTheBottomEdge) {
    // Only the background layers are taken from the shipped record. They are set into a small
    // configuration of the test's own, so the other shipped settings have no influence here.
    engine::Value layers = shipped("core").get("defaultBackground");
    ASSERT_TRUE(layers.isTable());
    writeRes("conf/core.json", R"({"contentPath": "content", "font": "DejaVu Sans",
        "languages": {"available": ["en", "fr"], "default": "en"}, "defaultBackground": )" +
                                   engine::toJson(layers) + "}");
    // The footer is 1136 wide and the screen 1200, so reaching both side edges takes stretching.
    // The sheet description that follows names this one frame "footer", numbered from 1.
    picture("Assets/inscription/spritesheet_parents.png", 1136, 176, 0xff0000ff);
    writeRes("Assets/inscription/spritesheet_parents.json",
             R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 1136, "height": 176}],
                 "sheetContentWidth": 1136, "sheetContentHeight": 176},
                 "frameIndex": {"footer": 1}})");
    auto g = corelib::commonUI::BottomFill();
    ASSERT_EQ(g->numChildren(), 2u);
    // The sky is child 0 and the footer child 1: later children are drawn on top, so the order
    // matters.
    auto sky = g->child(0)->contentBounds();
    EXPECT_NEAR(sky.xMax - sky.xMin, 1200, 0.5);
    EXPECT_NEAR(sky.yMax - sky.yMin, 800, 0.5);
    auto footer = g->child(1)->contentBounds();
    EXPECT_NEAR(footer.yMax, 800, 0.5);
    EXPECT_NEAR(footer.xMin, 0, 0.5);
    EXPECT_NEAR(footer.xMax, 1200, 0.5);
}

TEST_F(SampleRecordsTest, SideBarRecordGivesTheThreeButtonsOfTheHomeScreens) {
    useShipped("sideBar");
    // The table is empty, so the buttons must be made even when no callback is given for them.
    engine::Value callbacks = engine::Value(engine::Table::make());
    auto bar = corelib::sideBar::create(engine::Value(), callbacks);
    ASSERT_TRUE(bar);
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(corelib::sideBar::button(*bar, k)) << k;
    EXPECT_FALSE(corelib::sideBar::button(*bar, 4));
    EXPECT_LT(bar->contentBounds().xMin, 0);  // closed: mostly off the left edge

    // Every button stands on the 420-wide picture, so the bar is 420 wide: it
    // closes at 70 - 210 and opens at 210, its left edge on the screen's.
    EXPECT_DOUBLE_EQ(bar->x, -140);
    EXPECT_NEAR(corelib::sideBar::closedX(*bar), -140, 1e-9);
    EXPECT_NEAR(corelib::sideBar::openX(*bar), 210, 1e-9);
    // Moves in four equal steps like a real finger, instead of one jump: from 40 to 260 the
    // touches fall at 95, 150, 205 and 260.
    auto drag = [&](double from, double to) {
        press(from, 200);
        for (int i = 1; i <= 4; ++i)
            engine::runtime().input().touch(engine::TouchPhase::Moved, 0,
                                            from + (to - from) * i / 4, 200);
        release(to, 200);
    };
    // The closed bar still shows its last 70 units, so a press at x = 40 lands on it.
    drag(40, 260);  // past the threshold: opens by itself
    advance(450);
    EXPECT_NEAR(bar->x, 210, 1e-9);
    EXPECT_NEAR(bar->contentBounds().xMin, 0, 1e-9);
    advance(10400);  // the countdown and the closing slide
    EXPECT_NEAR(bar->x, -140, 1e-9);
    EXPECT_NEAR(bar->contentBounds().xMax, 70, 1e-9);  // the picture's right end
    bar->removeSelf();
}

}  // namespace
