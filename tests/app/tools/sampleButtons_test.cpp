// The sample product's back and home button records build a working button.
#include <filesystem>

#include "../../corelib/ui/ui_fixture.h"
#include "corelib/ui/commonUi.h"

namespace {

class SampleButtonsTest : public UiFixture {
  protected:
    void useShipped(const std::string& name) {
        // Puts the shipped record into the fixture's own resource folder, where the code under
        // test reads it. Without overwrite_existing the copy would throw if a record of that name
        // were already there.
        std::filesystem::copy_file(
            std::string(KIDSAPP_SOURCE_DIR) + "/resources/conf/" + name + ".json",
            dir_ / "res" / "conf" / (name + ".json"),
            std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(SampleButtonsTest, BackAndHomeRecordsGiveATappableButtonInTheTopLeftCorner) {
    struct Case {
        bool home;
        const char* conf;
        const char* picture;
    } cases[] = {{false, "backBtn", "Assets/common/back.png"},
                 {true, "homeBtn", "Assets/common/home_button.png"}};
    for (const auto& c : cases) {
        useShipped(c.conf);
        // The picture is 180 pixels wide but the button must measure 90 units, so the size has to
        // come from the record and not from the file.
        picture(c.picture, 180, 180);
        int calls = 0;
        auto btn = corelib::commonUI::backButton([&calls] { ++calls; }, c.home);
        ASSERT_TRUE(btn) << c.conf;
        engine::display::stage().insert(btn);
        auto b = btn->contentBounds();
        EXPECT_NEAR(b.xMin, 15, 0.5) << c.conf;
        EXPECT_NEAR(b.yMin, 15, 0.5) << c.conf;
        EXPECT_NEAR(b.xMax - b.xMin, 90, 0.5) << c.conf;
        press(btn->x, btn->y);
        release(btn->x, btn->y);
        // Leaves time for a callback that waits for the button's press effect; the count must then
        // be exactly one.
        advance(1000);
        EXPECT_EQ(calls, 1) << c.conf;
        // Both buttons stand in the same corner, so the first has to go before the second is
        // tapped.
        btn->removeSelf();
    }
}

}  // namespace
