#include "app/tools/CommonUI.h"

#include "../../corelib/ui/ui_fixture.h"
#include "app/tools/SheetHelper.h"

namespace cu = app::CommonUI;

namespace {

class LegacyUiTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        app::SheetHelper::resetForTests();
        sheet("Assets.legacy", 2, 40, 40);  // the picture; the frames get names below
        writeRes(
            "Assets/legacy.json",
            R"({"sheet":{"frames":[{"x":0,"y":0,"width":40,"height":40},{"x":40,"y":0,"width":40,"height":40}],
                     "sheetContentWidth":80,"sheetContentHeight":40},"frameIndex":{"radio":1,"radio_over":2}})");
    }
    void TearDown() override {
        app::SheetHelper::resetForTests();
        UiFixture::TearDown();
    }
    void tap(const engine::DisplayObject& o) {
        press(o.x, o.y);
        release(o.x, o.y);
    }
};

TEST_F(LegacyUiTest, TappingAnInactiveRadioMakesItTheOnlyActiveOne) {
    auto list = cu::newButtonList();
    int taps = 0;
    std::vector<std::shared_ptr<engine::Group>> set;
    for (int i = 0; i < 3; ++i) {
        auto b = cu::newRatioButtonImage(
            "Assets.legacy", "radio", list, [&taps](const engine::TapEvent&) { ++taps; }, i == 0);
        cu::toggleOf(*b).id = i + 1;
        engine::display::stage().insert(b);
        b->x = 200 + 200 * i;
        b->y = 300;
        set.push_back(b);
    }
    ASSERT_TRUE(cu::toggleOf(*set[0]).buttonToggleOn);
    tap(*set[2]);
    EXPECT_EQ(taps, 1);
    for (int i = 0; i < 3; ++i) {
        auto& t = cu::toggleOf(*set[i]);
        EXPECT_EQ(t.active, i == 2) << i;
        EXPECT_EQ(t.buttonToggleOn->isVisible, i == 2) << i;
        EXPECT_EQ(t.buttonToggleOff->isVisible, i != 2) << i;
    }
    tap(*set[2]);  // an active member stays active
    EXPECT_TRUE(cu::toggleOf(*set[2]).active);
    cu::toggle(set[2], {}, false);
    EXPECT_FALSE(cu::toggleOf(*set[2]).active);
    EXPECT_EQ(taps, 2);
}

TEST_F(LegacyUiTest, ToggleOutsideASetFlipsAndVeilTakesEveryTouch) {
    auto b = cu::newRatioButtonImage("Assets.legacy", "radio", nullptr, nullptr, false);
    engine::display::stage().insert(b);
    b->x = b->y = 300;
    tap(*b);
    EXPECT_TRUE(cu::toggleOf(*b).active);
    tap(*b);
    EXPECT_FALSE(cu::toggleOf(*b).active);

    auto veil = cu::loadBackgroundGrey(nullptr);
    tap(*b);  // under the veil
    EXPECT_FALSE(cu::toggleOf(*b).active);
    EXPECT_DOUBLE_EQ(veil->width(), engine::display::contentWidth());
}

}  // namespace
