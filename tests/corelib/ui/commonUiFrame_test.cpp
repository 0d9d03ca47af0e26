#include "corelib/ui/commonUiFrame.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace ui = corelib::commonUI;

namespace {
class FrameTest : public UiFixture {
  protected:
    engine::DisplayObjectRef rect(double w, double h) {
        return engine::display::newRect(nullptr, 0, 0, w, h);
    }
};
}  // namespace

TEST_F(FrameTest, FitRules) {
    EXPECT_DOUBLE_EQ(ui::bestFit(rect(2400, 1600))->xScale, 0.5);
    EXPECT_DOUBLE_EQ(ui::bestFit(rect(1200, 400))->yScale, 2);
    auto f = ui::bestFill(rect(600, 400), 300, 300);
    EXPECT_DOUBLE_EQ(f->xScale, 0.75);
    EXPECT_DOUBLE_EQ(f->x, 0);  // not the screen: not moved
    auto s = ui::bestFill(rect(600, 400));
    EXPECT_DOUBLE_EQ(s->xScale, 2);
    EXPECT_DOUBLE_EQ(s->x, 600);
    auto wide = rect(2400, 10);
    wide->xScale = wide->yScale = 3;
    EXPECT_DOUBLE_EQ(ui::fillWidth(wide)->xScale, 1);
    EXPECT_DOUBLE_EQ(ui::fillWidth(rect(600, 10))->xScale, 2);
    EXPECT_DOUBLE_EQ(ui::fitWidth(rect(2400, 10))->xScale, 0.5);
    EXPECT_THROW(ui::bestFill(nullptr), std::runtime_error);
}

TEST_F(FrameTest, LogoAndLoadMask) {
    picture("Assets/common/logo.png", 300, 100);
    writeRes("conf/logo.json", R"({"default": {"path": "Assets/common/logo.png", "width": 150}})");
    auto g = engine::display::newGroup();
    auto logo = ui::getLogo(g.get());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->parent(), g.get());
    EXPECT_DOUBLE_EQ(logo->xScale, 0.5);

    int beneath = 0;
    auto under = engine::display::newRect(nullptr, 600, 400, 1200, 800);
    engine::onTouch(under, [&](const engine::TouchEvent&) { return ++beneath, true; });
    writeRes("conf/loadMask.json", R"({"base": {"type": "gradient", "x": 600, "y": 400,
        "color1": [0, 0, 0], "color2": [0, 0, 0], "alpha": 0.5}})");
    corelib::resetLoadMask();
    auto mask = corelib::loadMask();
    EXPECT_EQ(corelib::loadMask(), mask);  // once per run
    EXPECT_DOUBLE_EQ(mask->width(), 1200);
    press(600, 400);
    release(600, 400);
    EXPECT_EQ(beneath, 0);
    corelib::resetLoadMask();

    auto pic = engine::display::newRect(nullptr, 0, 0, 10, 10);
    corelib::applyDelight(*pic);
    ASSERT_TRUE(pic->filter);
    EXPECT_EQ(pic->filter->name, "filter.delight");
    EXPECT_DOUBLE_EQ(pic->filter->params.at("filter2.intensity"), 0.75);
}
