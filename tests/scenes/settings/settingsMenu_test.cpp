// The legacy settings screen on the sample product: its pictures from the
// legacy sheet laid out so that nothing hides a control, where each button
// goes, and the header bar's connection button through the parental gate.
#include <gtest/gtest.h>

#include "app/net/netManager.h"
#include "corelib/net/coreUser.h"
#include "engine/widgets.h"
#include "scenes/barrier/equation.h"
#include "scenes/parents/parentsApp.h"

namespace {

using engine::Value;
using parentstest::kHome;
using parentstest::kParentsHome;
using parentstest::ParentsApp;

constexpr const char* kSettings = "scenes.settings.settingsMenu";

// Works from the content bounds, so objects in different groups can be compared in the same screen
// coordinates.
engine::Point centre(const engine::DisplayObjectRef& obj) {
    auto b = obj->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

bool inside(const engine::Bounds& inner, const engine::Bounds& outer) {
    return inner.xMin >= outer.xMin - 0.5 && inner.xMax <= outer.xMax + 0.5 &&
           inner.yMin >= outer.yMin - 0.5 && inner.yMax <= outer.yMax + 0.5;
}

// The comparisons are strict, so boxes that merely touch do not overlap: for 0 to 10 and 10 to 20,
// 10 < 10 is false.
bool overlap(const engine::Bounds& a, const engine::Bounds& b) {
    return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

TEST(SettingsMenu, ItsControlsAreReadableAndNothingCoversThem) {
    ParentsApp a;
    // Cleared before the screen opens, so the two checks for missing frames below see only what
    // opening it logs.
    a.h->clearLog();
    ASSERT_TRUE(a.open(kSettings));
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    EXPECT_FALSE(a.h->logged("placeholder button")) << "every button frame is in the sheet";
    EXPECT_FALSE(a.h->logged("[SheetHelper] no ")) << "every picture frame is in the sheet";
    const engine::Bounds screen{0, 0, W, H};

    auto bg = a.h->find("settingsBackground");
    ASSERT_TRUE(bg);
    EXPECT_DOUBLE_EQ(bg->width(), 1200);
    EXPECT_DOUBLE_EQ(bg->height(), 800);
    auto title = a.h->find("settingsTitle"), panel = a.h->find("settingsPanel");
    ASSERT_TRUE(title && panel);
    EXPECT_NEAR(centre(title).x, W / 2, 0.01);
    // The panel sits 20 below the middle of the screen, since y grows downwards.
    EXPECT_NEAR(centre(panel).y, H / 2 + 20, 0.01);

    // The header bar's buttons stay in view: the title sits below them.
    auto connection = a.h->find("settingsConnection"), option = a.h->find("settingsOption");
    ASSERT_TRUE(connection && option) << "a device account is offered the connection";
    // Both header buttons must keep clear of the title and of the panel, as either could cover
    // them and take their taps.
    for (const auto& b : {connection, option}) {
        EXPECT_FALSE(overlap(b->contentBounds(), title->contentBounds())) << b->name;
        EXPECT_FALSE(overlap(b->contentBounds(), panel->contentBounds())) << b->name;
    }

    // The leave button holds its label and stands on the panel.
    auto leave = a.h->find("settingsDisconnect");
    ASSERT_TRUE(leave);
    auto* group = dynamic_cast<engine::Group*>(leave.get());
    ASSERT_TRUE(group);
    std::shared_ptr<engine::Text> label;
    // Stops at the first child that is a text. Child 0 is taken as the button's frame further
    // down, where the label has to fit inside it.
    for (size_t i = 0; i < group->numChildren() && !label; ++i)
        label = std::dynamic_pointer_cast<engine::Text>(group->child(i));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), app::_T("settings_disconnect"));
    EXPECT_TRUE(inside(label->contentBounds(), group->child(0)->contentBounds()));
    // The button must be at least twice as wide as its text: a label of 80 needs a button of 160
    // or more.
    EXPECT_GE(leave->contentBounds().width(), 2 * label->contentBounds().width());
    EXPECT_TRUE(inside(leave->contentBounds(), panel->contentBounds()));

    // The home button: on screen, clear of the panel and of the header.
    auto close = a.h->find("settingsClose");
    ASSERT_TRUE(close);
    EXPECT_TRUE(inside(close->contentBounds(), screen));
    EXPECT_FALSE(overlap(close->contentBounds(), panel->contentBounds()));
    EXPECT_FALSE(overlap(close->contentBounds(), option->contentBounds()));
}

TEST(SettingsMenu, TheHomeButtonGoesHomeAndTheLeaveButtonLogsOutFirst) {
    ParentsApp a;
    ASSERT_TRUE(a.open(kSettings));
    ASSERT_TRUE(a.press("settingsClose"));
    EXPECT_TRUE(a.waitFor(kHome));

    // A parent logged in by e-mail is greeted on the panel, above the button.
    app::networkManager().setUserId(Value("42"));
    // The user id and the user's details are held in two places, and both are set before the
    // screen is opened again so that it finds a logged-in parent when it builds the greeting.
    corelib::coreUser().setUser(Value(
        engine::Table::object({{"user_id", "42"}, {"email", "mum@x.test"}, {"nickname", "Mum"}})));
    ASSERT_TRUE(a.open(kSettings));
    // If the greeting is missing, find gives null and the cast passes null on, so the ASSERT below
    // covers both a missing object and one of another type.
    auto* hello = dynamic_cast<engine::Text*>(a.h->find("settingsGreeting").get());
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->text(), app::_t("welcome") + " Mum");
    EXPECT_TRUE(inside(hello->contentBounds(), a.h->find("settingsPanel")->contentBounds()));
    // The lower edge of the greeting has to lie above the upper edge of the button.
    EXPECT_LT(hello->contentBounds().yMax, a.h->find("settingsDisconnect")->contentBounds().yMin);
    a.h->clearLog();
    ASSERT_TRUE(a.press("settingsDisconnect"));
    EXPECT_TRUE(a.h->logged("LOGOUT"));
    EXPECT_FALSE(app::networkManager().getUserId().truthy()) << "logged out";
    // Logging out empties the current user id but keeps the old one, "42", under backup_user_id.
    EXPECT_EQ(app::networkManager().data().get("backup_user_id"), Value("42"));
    EXPECT_TRUE(a.waitFor(kHome));
}

TEST(SettingsMenu, TheConnectionButtonLeadsThroughTheGateToTheAccountScreens) {
    ParentsApp a;
    ASSERT_TRUE(a.open(kSettings));
    a.h->clearLog();
    auto connection = a.h->find("settingsConnection");
    ASSERT_TRUE(connection);
    a.tapObject(connection);
    using Gate = scenes::barrier::EquationGate;
    // The account screens are not reached directly: the gate's scene has to come up first and be
    // answered.
    ASSERT_TRUE(a.waitFor(Gate::kName));
    EXPECT_FALSE(a.h->logged("cannot open"));
    // The live gate is fetched from the composer to read its question, because the test needs the
    // answer to the one being asked now.
    auto* gate = dynamic_cast<Gate*>(engine::composer().find(Gate::kName));
    ASSERT_TRUE(gate);
    // The answer is given with a single button, so an answer of 7 presses digit_7. The right digit
    // is enough to open the parents' home.
    a.press("digit_" + std::to_string(gate->question().answer));
    ASSERT_TRUE(a.waitFor(kParentsHome));
    EXPECT_TRUE(a.h->find("parentsMenu_connect")) << "the login menu of the account tab";
}

}  // namespace
