// The legacy settings screen: built from the legacy sheet, and where each of
// its three buttons goes.
#include <gtest/gtest.h>

#include "app/net/netManager.h"
#include "engine/widgets.h"
#include "scenes/parents/parentsApp.h"

namespace {

using engine::Value;
using parentstest::kHome;
using parentstest::ParentsApp;

constexpr const char* kSettings = "scenes.settings.settingsMenu";

engine::Point centre(const engine::DisplayObjectRef& obj) {
    auto b = obj->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

TEST(SettingsMenu, ItsPicturesComeFromTheLegacySheet) {
    ParentsApp a;
    a.h->clearLog();
    ASSERT_TRUE(a.open(kSettings));
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    EXPECT_FALSE(a.h->logged("placeholder button")) << "every button frame is in the sheet";
    EXPECT_FALSE(a.h->logged("[SheetHelper] no ")) << "every picture frame is in the sheet";

    auto bg = a.h->find("settingsBackground");
    ASSERT_TRUE(bg);
    EXPECT_DOUBLE_EQ(bg->width(), 1200);
    EXPECT_DOUBLE_EQ(bg->height(), 800);
    auto title = a.h->find("settingsTitle"), panel = a.h->find("settingsPanel");
    ASSERT_TRUE(title && panel);
    EXPECT_NEAR(centre(title).x, W / 2, 0.01);
    EXPECT_NEAR(centre(title).y, 50, 0.01);
    EXPECT_NEAR(centre(panel).y, H / 2 + 20, 0.01);

    auto* leave = dynamic_cast<engine::widget::Button*>(a.h->find("settingsDisconnect").get());
    ASSERT_TRUE(leave);
    EXPECT_EQ(leave->getLabel(), app::_t("settings_disconnect"));
    EXPECT_DOUBLE_EQ(leave->xScale, 1.3);
    EXPECT_NEAR(centre(a.h->find("settingsDisconnect")).x, W / 2, 0.01);
    EXPECT_NEAR(centre(a.h->find("settingsDisconnect")).y, H - 30, 0.01);
    auto ret = a.h->find("settingsReturn")->contentBounds();
    EXPECT_NEAR(ret.xMin, W / 2 - 219, 0.01);
    EXPECT_NEAR(ret.yMax, H - 15, 0.01);
}

TEST(SettingsMenu, EveryButtonGoesHomeAndTheLeaveButtonLogsOutFirst) {
    ParentsApp a;
    for (const char* button : {"settingsClose", "settingsReturn"}) {
        ASSERT_TRUE(a.open(kSettings));
        ASSERT_TRUE(a.press(button));
        EXPECT_TRUE(a.waitFor(kHome)) << button;
    }

    app::networkManager().setUserId(Value("42"));
    ASSERT_TRUE(a.open(kSettings));
    a.h->clearLog();
    ASSERT_TRUE(a.press("settingsDisconnect"));
    EXPECT_TRUE(a.h->logged("LOGOUT"));
    EXPECT_FALSE(app::networkManager().getUserId().truthy()) << "logged out";
    EXPECT_EQ(app::networkManager().data().get("backup_user_id"), Value("42"));
    EXPECT_TRUE(a.waitFor(kHome));
}

}  // namespace
