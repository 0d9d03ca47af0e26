// The modules' hooks reach the real services once the entry point has run:
// one debug-user flag, the core library's popups and alerts, the gate, the
// content services' screen updates, the usage counters.
#include <gtest/gtest.h>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/configManager.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "app/tools/popupManager.h"
#include "corelib/core/playerBehaviorLog.h"
#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "corelib/net/netCore.h"
#include "corelib/net/netHooks.h"
#include "corelib/ui/commonUi.h"
#include "engine/audio.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "support/appHarness.h"

namespace {

using engine::Table;
using engine::Value;
using testsupport::AppHarness;
using testsupport::AppOptions;

AppOptions offline() {
    AppOptions o;
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    return o;
}

TEST(Wiring, TheUserRecordSetsTheOneDebugUserFlagThatEveryReaderSees) {
    AppHarness h(offline());
    auto& pm = app::popupManager();
    // Each call reads the flag anew through the app's globals, the core library and its UI hooks.
    // Compared as one vector, a reader that lags behind shows up by its position.
    auto readers = [] {
        return std::vector<bool>{bool(app::globals().debugUser), corelib::debugUser(),
                                 corelib::uiHooks().isDebugUser()};
    };
    EXPECT_EQ(readers(), (std::vector<bool>{false, false, false}));
    // The same call comes again once the flag is on, so the flag alone decides between no popup
    // and a popup.
    corelib::netHooks().addDebugPopup("debug only");
    EXPECT_FALSE(pm.popupActive);

    // The record is handed over directly, without a login: its "debugUser" field alone must turn
    // all three readings.
    corelib::netCore().userReceived(
        Value(Table::object({{"user_id", "7"}, {"user_token", "t"}, {"debugUser", true}})));
    EXPECT_EQ(readers(), (std::vector<bool>{true, true, true}));
    corelib::netHooks().addDebugPopup("debug only");
    EXPECT_TRUE(pm.popupActive);
    EXPECT_EQ(pm.currentPopup.get("text").asString(), "debug only");
    // This hook goes to a native alert, unlike addDebugPopup, whose text lands in the popup
    // manager.
    corelib::netHooks().debugPopup("a native one");
    ASSERT_FALSE(engine::native::alerts().empty());
    EXPECT_EQ(engine::native::alerts().back().message, "a native one");

    // A fresh start switches it off again.
    app::globals().debugUser = false;
    EXPECT_FALSE(corelib::debugUser());
}

TEST(Wiring, CoreLibraryPopupsAlertsTextsAndTheStoreReachTheApp) {
    AppHarness h(offline());
    auto& hooks = corelib::netHooks();
    // Compared with the app's own answer and not with a literal, so a reworded translation does
    // not break the test.
    EXPECT_EQ(hooks.translate("need_internet"), app::_t("need_internet"));
    EXPECT_EQ(hooks.language(), app::translations().getLanguage());
    EXPECT_EQ(hooks.preference("primaryLanguage").asString(), "en");

    hooks.addPopup("problem_cnx", nullptr, "", 600, 400);
    EXPECT_TRUE(app::popupManager().popupActive);
    EXPECT_EQ(app::popupManager().currentPopup.get("width").asNumber(), 600);

    // The upgrade alert's first button opens the store page.
    size_t pages = engine::native::storePages().size();
    hooks.upgradePopup("");
    ASSERT_FALSE(engine::native::alerts().empty());
    const auto& alert = engine::native::alerts().back();
    EXPECT_EQ(alert.title, app::_t("upgrade"));
    ASSERT_EQ(alert.buttons.size(), 2u);
    ASSERT_TRUE(h.tapNamed("alertButton1"));
    EXPECT_EQ(engine::native::storePages().size(), pages + 1);

    // showLoading gives back the function that hides the indicator; the caller has to keep it and
    // call it when the work is done.
    auto stop = hooks.showLoading();
    EXPECT_TRUE(engine::native::activityIndicatorVisible());
    stop();
    EXPECT_FALSE(engine::native::activityIndicatorVisible());
}

TEST(Wiring, TheGateIsTheConfiguredSceneAndNothingWithoutOne) {
    AppHarness h(offline());
    h.advance(100);
    const std::string before = h.currentScene();
    // An emptied "barrier" entry makes openGate log a line and stay on the scene. Filled in below
    // on the running app, the same entry takes effect, so the gate's scene is looked up at the
    // opening and not kept from the start.
    app::gameConf().get("scenes").set("barrier", Value());
    corelib::netHooks().openGate();
    h.advance(100);
    EXPECT_EQ(h.currentScene(), before);
    EXPECT_TRUE(h.logged("no gate scene configured"));

    app::gameConf().get("scenes").set("barrier", "scenes.demo");
    corelib::netHooks().openGate();
    h.advance(100);
    EXPECT_EQ(h.currentScene(), "scenes.demo");
}

TEST(Wiring, ContentUpdatesReachTheStartupMachineAndTheServerConfigurationIsApplied) {
    AppHarness h(offline());
    app::contentServices().screenUpdate(Value(Table::object({{"name", "LOAD_START"}})));
    bool loading = false;
    for (const auto& r : h.sceneRequests()) loading |= r.name == "scenes.loadingScreen";
    EXPECT_TRUE(loading);

    // The part before the dot picks the table and the rest the key: "version.none" puts 3 under
    // "none" in the globals' version, and "gameConf.autoSkip" sets "autoSkip" in the game
    // configuration.
    corelib::netHooks().setConfig(Value(Table::object(
        {{"gamedatas",
          Value(Table::object({{"version.none", 3}, {"gameConf.autoSkip", true}}))}})));
    EXPECT_TRUE(app::globals().CONFIG_INIT_FROM_SERVER);
    EXPECT_EQ(app::globals().version.get("none").asNumber(), 3);
    EXPECT_TRUE(app::gameConf().get("autoSkip").asBool());
}

TEST(Wiring, AStartCountsOneVisitAndAResumeAQuarter) {
    AppHarness h(offline());
    EXPECT_EQ(corelib::pbl().getVisits(), 1);
    engine::runtime().dispatchSystem(engine::SystemEventType::Resume);
    // 1 for the start plus 0.25 for the resume; both are exact in binary, so the plain comparison
    // holds.
    EXPECT_EQ(corelib::pbl().getVisits(), 1.25);
}

}  // namespace

namespace {

TEST(EntryPoint, HidesTheStatusBarClearsTheBadgeAndLoadsTheKitThroughTheRegistry) {
    // Both are set to something else first, so the checks below cannot pass on values that were
    // there anyway.
    engine::native::setStatusBar("default");
    engine::native::setApplicationBadge(3);
    AppHarness h(offline());
    EXPECT_EQ(engine::native::statusBar(), "hidden");
    EXPECT_EQ(engine::native::applicationBadge(), 0);
    EXPECT_TRUE(corelib::coreapp().require("ui.uiMaker").truthy());
    // The built-in series list and colours of the constants.
    Value licences = app::LICENCES();
    ASSERT_EQ(licences.size(), 5u);
    // Lists count from 1, so this is the third series; it has no "bg", which reads as nil and not
    // as an error.
    EXPECT_EQ(licences.at(3).get("folder").asString(), "Tavi");
    EXPECT_TRUE(licences.at(3).get("bg").isNil());
    EXPECT_EQ(app::COLORS().get("royalBlue").at(2).asNumber(), 59);
}

// The win and wrong sounds preloaded at start are the very ones the kit plays.
TEST(EntryPoint, TheKitPlaysThePreloadedWinAndWrongSounds) {
    AppHarness h(offline());
    const engine::SoundHandle win = corelib::commonUI::winFile();
    const engine::SoundHandle wrong = corelib::commonUI::wrongFile();
    ASSERT_TRUE(win && wrong);
    EXPECT_NE(win, wrong);
    h.clearLog();
    corelib::commonUI::winSound();
    corelib::commonUI::failSound();
    std::vector<engine::SoundHandle> playing;
    // Channels are numbered from 1 and read in ascending order, so the list matches only if the
    // win sound, started first, has the lower channel and nothing else plays.
    for (int ch = 1; ch <= engine::audio::kChannels; ++ch)
        if (auto s = engine::audio::channelSound(ch)) playing.push_back(s);
    EXPECT_EQ(playing, (std::vector<engine::SoundHandle>{win, wrong}));
    EXPECT_FALSE(h.logged("cannot load"));
}

}  // namespace
