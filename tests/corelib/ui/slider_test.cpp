#include "corelib/ui/slider.h"

#include <gtest/gtest.h>

#include "engine/tween.h"
#include "ui_fixture.h"

namespace slider = corelib::slider;

namespace {
class SliderTest : public UiFixture {
  protected:
    void TearDown() override {
        slider::clean();
        UiFixture::TearDown();
    }
    std::vector<engine::DisplayObjectRef> tiles(int n) {
        std::vector<engine::DisplayObjectRef> v;
        for (int i = 0; i < n; ++i) v.push_back(engine::display::newRect(nullptr, 0, 0, 220, 154));
        return v;
    }
    void drag(double x0, double x1, double y = 400) {
        auto& in = engine::runtime().input();
        in.touch(engine::TouchPhase::Began, 0, x0, y);
        in.touch(engine::TouchPhase::Moved, 0, x1, y);
    }
    void lift(double x, double y = 400) {
        engine::runtime().input().touch(engine::TouchPhase::Ended, 0, x, y);
    }
};
}  // namespace

TEST_F(SliderTest, LayoutPagesAndDots) {
    auto six = tiles(6);
    slider::drawSlider(six, engine::Value(), "series");
    EXPECT_TRUE(slider::active());
    EXPECT_EQ(slider::pageCount(), 1);
    EXPECT_TRUE(slider::dots().empty());
    EXPECT_DOUBLE_EQ(six[0]->x, -91.5);
    EXPECT_DOUBLE_EQ(six[2]->x, 408.5);
    EXPECT_DOUBLE_EQ(six[3]->y, 177);
    EXPECT_DOUBLE_EQ(six[0]->y, -47);
    EXPECT_EQ(app::refManager::get("slideGroup", "series"), slider::slideGroup());
    // A single page cannot be dragged either way.
    drag(600, 400);
    EXPECT_DOUBLE_EQ(slider::slideGroup()->x, 0);
    lift(400);
    slider::clean();
    EXPECT_FALSE(slider::active());

    auto opts = engine::parseJson(R"({"frontW": 0})");
    slider::drawSlider(tiles(7), engine::Value(), "s2", "", opts);
    EXPECT_EQ(slider::pageCount(), 2);
    ASSERT_EQ(slider::dots().size(), 2u);
    EXPECT_DOUBLE_EQ(slider::dots()[0]->x, 575);  // centred on the screen
    EXPECT_DOUBLE_EQ(slider::dots()[1]->x, 625);
    EXPECT_DOUBLE_EQ(slider::dots()[0]->y, 775);
    EXPECT_DOUBLE_EQ(slider::currentDot()->x, 575);
    slider::visibility();
    EXPECT_FALSE(slider::slideGroup()->isVisible);
    EXPECT_FALSE(slider::currentDot()->isVisible);
    slider::visibility(true);
}

TEST_F(SliderTest, DragTurnsPagesBeyondTheThresholdAndDotsTurnToo) {
    slider::drawSlider(tiles(13), engine::Value(), "s");
    auto g = slider::slideGroup();
    // Exactly screenW / 24 (50) does not turn; the release puts the group back.
    drag(600, 550);
    EXPECT_DOUBLE_EQ(g->x, -50);
    lift(550);
    EXPECT_DOUBLE_EQ(g->x, 0);
    // Beyond it: next page in 500 ms; a finger that keeps going turns again after that.
    drag(600, 540);
    EXPECT_EQ(slider::currentPage(), 2);
    engine::runtime().input().touch(engine::TouchPhase::Moved, 0, 530, 400);  // turning: ignored
    advance(520);
    EXPECT_DOUBLE_EQ(g->x, -1200);
    EXPECT_DOUBLE_EQ(slider::currentDot()->x, slider::dots()[1]->x);
    engine::runtime().input().touch(engine::TouchPhase::Moved, 0, 520, 400);
    EXPECT_EQ(slider::currentPage(), 3);
    advance(520);
    lift(520);
    EXPECT_DOUBLE_EQ(g->x, -2400);
    // Last page: a drag to the left does nothing.
    drag(600, 400);
    EXPECT_EQ(slider::currentPage(), 3);
    lift(400);
    // A tap on the first dot goes back to page 1.
    auto d1 = slider::dots()[0];
    engine::runtime().input().touch(engine::TouchPhase::Began, 1, d1->x, d1->y);
    engine::runtime().input().touch(engine::TouchPhase::Ended, 1, d1->x, d1->y);
    advance(520);
    EXPECT_EQ(slider::currentPage(), 1);
    EXPECT_DOUBLE_EQ(g->x, 0);
}

TEST_F(SliderTest, ACancelledTurnLeavesTheSliderDraggable) {
    slider::drawSlider(tiles(13), engine::Value(), "s");
    auto g = slider::slideGroup();
    drag(600, 540);
    lift(540);
    EXPECT_EQ(slider::currentPage(), 2);
    engine::runtime().tweens().cancelAll();  // as a scene change does
    drag(600, 540);                          // taken as a drag again: turns on to page 3
    EXPECT_EQ(slider::currentPage(), 3);
    advance(520);
    lift(540);
    EXPECT_DOUBLE_EQ(g->x, -2400);
    // A dot tapped during a turn still lands on its own page.
    slider::gotoPage(1);
    slider::gotoPage(2);
    drag(600, 540);  // still turning: ignored
    lift(540);
    EXPECT_EQ(slider::currentPage(), 2);
    advance(520);
    EXPECT_DOUBLE_EQ(g->x, -1200);
    drag(600, 540);
    EXPECT_EQ(slider::currentPage(), 3);
}

TEST_F(SliderTest, CleanLetsTheRegistryGoSoADrawingAgainKeepsTheName) {
    engine::logcapture::clear();
    for (int round = 0; round < 3; ++round) {
        slider::drawSlider(tiles(7), engine::Value(), "series");
        EXPECT_EQ(app::refManager::get("slideGroup", "series"), slider::slideGroup());
        slider::clean();
        EXPECT_EQ(app::refManager::get("slideGroup", "series"), nullptr);
    }
    EXPECT_FALSE(engine::logcapture::contains("ERROR"));
}
