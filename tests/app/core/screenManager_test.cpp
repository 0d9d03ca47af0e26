// The start-up road, driven through the whole app on the virtual clock.
#include "app/core/screenManager.h"

#include <gtest/gtest.h>

#include "app/Languages/translations.h"
#include "app/core/Preferences.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/uiMaker.h"
#include "engine/files.h"
#include "support/addresses.h"
#include "support/appHarness.h"

using app::ScreenManager;
using engine::Value;
using testsupport::AppHarness;
using testsupport::AppOptions;

namespace {

constexpr const char* kHome = "scenes.licences.licenses2";
// playAnim arrives when the splash is shown; the last letter has grown 9420 ms later.
constexpr double kLettersMs = 9420;

// Counts requests, not scenes on display: two requests for one name count twice. The comparison
// gives 0 or 1, which is added to n.
int countRequests(const AppHarness& h, const std::string& name) {
    int n = 0;
    for (const auto& r : h.sceneRequests()) n += r.name == name;
    return n;
}

// Later matches overwrite earlier ones, so the newest request wins, and the result is null when
// the name was not requested. The pointer leads into the harness's list, so read it before the app
// makes further requests.
const AppHarness::SceneRequest* lastRequest(const AppHarness& h, const std::string& name) {
    const AppHarness::SceneRequest* found = nullptr;
    for (const auto& r : h.sceneRequests())
        if (r.name == name) found = &r;
    return found;
}

// Records the popups and the calls of the online road.
struct OnlineFakes {
    int logins = 0;
    bool probe = true;
    bool loginOk = false;
    // Nil until a test sets it, so a login can succeed and still leave no user.
    Value userId;
    std::vector<std::pair<std::string, std::pair<double, double>>> popups;
    // The close callbacks are kept without being called; a test calls one to play the user's
    // confirmation. Entry i belongs to popups[i].
    std::vector<std::function<void()>> closers;
    std::vector<std::string> filled;

    // The lambdas capture this, so the fakes must outlive the app: tests declare them before the
    // AppHarness, which is then destroyed first. The fields are read at the time of the call, so a
    // test can change an answer while the app is running.
    app::StartupServices services() {
        app::StartupServices s;
        s.connexionIsUp = [this] { return probe; };
        // Answers before it returns, through exactly one of the two callbacks.
        s.forceAutoLogin = [this](auto ok, auto ko) {
            ++logins;
            if (loginOk)
                ok(Value("device"));
            else
                ko(Value());
        };
        s.getUserId = [this] { return userId; };
        s.launchAnalytics = [](const Value&) {};
        s.addPopup = [this](const std::string& text, std::function<void()> close, double w,
                            double h) {
            popups.push_back({text, {w, h}});
            closers.push_back(std::move(close));
        };
        s.fillLoc = [this](const std::string& l) { filled.push_back(l); };
        return s;
    }
};

}  // namespace

TEST(StartupMachine, FirstStartWithSeveralLanguagesAsksAndThenGoesHome) {
    AppHarness h;
    EXPECT_EQ(h.currentScene(), "scenes.selectLangScene");
    EXPECT_EQ(ScreenManager::instance().state(), ScreenManager::LANG);
    EXPECT_EQ(countRequests(h, "scenes.splashScreen"), 0);

    // The elements are registered under "scenes.selectLangScreen", although the scene itself is
    // requested as "scenes.selectLangScene"; a lookup with the scene's name would use the wrong
    // key.
    auto ok = corelib::uiMaker().findElement("okBtn", "scenes.selectLangScreen");
    ASSERT_TRUE(ok);
    auto b = ok->contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    h.advance(1000);  // the button's release runs after its bounce
    EXPECT_EQ(h.currentScene(), "scenes.splashScreen");
    EXPECT_TRUE(engine::files::exists("preferences.json", engine::BaseDir::Documents));
    EXPECT_EQ(app::preferences().get("primaryLanguage").asString(), "en");

    // The splash was shown at some point in the last 1000 ms, so a further 9420 ms is enough for
    // the letters, and 500 ms is left as margin.
    h.advance(kLettersMs + 500);
    const auto* home = lastRequest(h, kHome);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->effect, "fade");
    EXPECT_EQ(home->time, 1000);
    EXPECT_EQ(home->params.get("activity").asString(), "videos");
    EXPECT_TRUE(home->params.get("license").isNil());
    // Outlasts the 1000 ms fade, after which the home is the current scene.
    h.advance(1100);
    EXPECT_EQ(h.currentScene(), "scenes.licences.licenses2");
}

TEST(StartupMachine, SavedPreferencesGoStraightToTheSplashAndWaitForTheLetters) {
    AppOptions o{.preferencesJson = R"({"primaryLanguage": "fr", "secondaryLanguage": "en"})"};
    AppHarness h(o);
    EXPECT_EQ(countRequests(h, "scenes.selectLangScene"), 0);
    EXPECT_EQ(h.currentScene(), "scenes.splashScreen");
    EXPECT_EQ(app::translations().getLanguage(), "fr");
    EXPECT_EQ(app::translations().getSecondaryLanguage(), "en");

    h.advance(500);  // the offline content is ready at once
    EXPECT_TRUE(ScreenManager::instance().contentDone());
    EXPECT_FALSE(ScreenManager::instance().animDone());
    auto text = std::dynamic_pointer_cast<engine::Text>(h.find("statusBarText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), app::_t("press_to_skip"));

    // The home needs both the content and the letters. The clock stands at 500 ms, so this brings
    // it to 9220, still 200 short of 9420; the next 400 ms take it to 9620, past the end of the
    // letters.
    h.advance(kLettersMs - 500 - 200);
    EXPECT_EQ(countRequests(h, kHome), 0);
    h.advance(400);
    EXPECT_EQ(countRequests(h, kHome), 1);
    EXPECT_EQ(ScreenManager::instance().state(), ScreenManager::HOME);

    // A later "anim_done" does not open the home again.
    ScreenManager::instance().setProgressCallback(
        Value(engine::Table::object({{"name", "setStatus"}, {"status", "anim_done"}})));
    EXPECT_EQ(countRequests(h, kHome), 1);
}

TEST(StartupMachine, TappingTheFullBarSkipsTheLetters) {
    AppOptions o{.preferencesJson = R"({"primaryLanguage": "en"})"};
    AppHarness h(o);
    h.advance(1000);
    EXPECT_EQ(countRequests(h, kHome), 0);
    // The content is done by now, so the tap stands in for the end of the letters and the home is
    // requested without a further clock advance.
    ASSERT_TRUE(h.tapNamed("statusBar"));
    EXPECT_EQ(countRequests(h, kHome), 1);
}

TEST(StartupMachine, AutoSkipOpensTheHomeAsSoonAsTheContentIsDone) {
    AppOptions o;
    o.branches = std::vector<std::string>{"autoskip"};
    o.preferencesJson = R"({"primaryLanguage": "en"})";
    AppHarness h(o);
    h.advance(200);
    EXPECT_EQ(countRequests(h, kHome), 1);
    // The letters ending later send nothing more.
    h.advance(kLettersMs + 500);
    EXPECT_EQ(countRequests(h, kHome), 1);
}

TEST(StartupMachine, LanguageDecisionTable) {
    struct Case {
        const char* what;
        std::optional<std::vector<std::string>> branches;
        // No value means that there is no preferences file, which is a first start. A file without
        // a usable primaryLanguage is a different case with the same question to answer.
        std::optional<std::string> prefs;
        bool langScreen;
        const char* primary;  // text table language when no screen
    };
    // The language screen appears when several languages exist and no primary language was saved
    // as a string. A saved "de" is a string, so nothing is asked and the app falls back to "en",
    // whereas the number 5 counts as nothing saved. With one language there is no question to ask.
    const std::vector<Case> cases = {
        {"one language, first start", std::vector<std::string>{"one_lang"}, std::nullopt, false,
         "en"},
        {"unlisted saved language", std::nullopt, R"({"primaryLanguage": "de"})", false, "en"},
        {"no saved primary, several languages", std::nullopt, R"({"localisation": "fr"})", true,
         ""},
        {"only the music switch saved", std::nullopt, R"({"soundEnabled": false})", true, ""},
        {"a primary language of the wrong kind", std::nullopt, R"({"primaryLanguage": 5})", true,
         ""},
        {"no saved primary, one language", std::vector<std::string>{"one_lang"},
         R"({"localisation": "en"})", false, "en"},
    };
    // Each row gets new fakes and a new app, both destroyed at the end of the pass, so no state
    // carries over. The trace adds the row's description to a failure message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OnlineFakes f;
        AppOptions o;
        o.branches = c.branches;
        o.preferencesJson = c.prefs;
        o.services = f.services();
        AppHarness h(o);
        EXPECT_EQ(countRequests(h, "scenes.selectLangScene"), c.langScreen ? 1 : 0);
        // While the language screen waits for an answer there is no language to check yet.
        if (c.langScreen) continue;
        EXPECT_EQ(app::translations().getLanguage(), c.primary);
        h.advance(200);
        // The text pack of the language in use is applied, saved or not.
        ASSERT_FALSE(f.filled.empty());
        EXPECT_EQ(f.filled.front(), c.primary);
    }
    // One language at first start writes the preferences file.
    AppOptions o;
    o.branches = std::vector<std::string>{"one_lang"};
    AppHarness h(o);
    EXPECT_TRUE(engine::files::exists("preferences.json", engine::BaseDir::Documents));
}

TEST(StartupMachine, MonoGivesTheSeriesToTheHome) {
    AppOptions o;
    // The second branch spares the wait for the letters, so 200 ms is enough to reach the home.
    o.branches = std::vector<std::string>{"mono", "autoskip"};
    o.preferencesJson = R"({"primaryLanguage": "en"})";
    AppHarness h(o);
    h.advance(200);
    const auto* home = lastRequest(h, kHome);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->params.get("license").asString(), "orlimo");
    EXPECT_EQ(home->params.get("activity").asString(), "videos");
}

TEST(StartupMachine, FailedLoginAsksForInternetAndRetriesFiveSecondsAfterTheConfirm) {
    OnlineFakes f;
    AppOptions o;
    o.branches = std::vector<std::string>{"online", "autoskip"};
    o.preferencesJson = R"({"primaryLanguage": "en"})";
    o.services = f.services();
    AppHarness h(o);
    // The first login is made while the harness is being built, before the clock is moved.
    EXPECT_EQ(f.logins, 1);
    ASSERT_EQ(f.popups.size(), 1u);
    EXPECT_EQ(f.popups[0].first, app::_t("need_internet"));
    EXPECT_EQ(f.popups[0].second, std::make_pair(600.0, 400.0));

    h.advance(8000);  // nothing happens until the child confirms
    EXPECT_EQ(f.logins, 1);
    // The retry delay counts from this call, not from the failed login. The clock then stops 100
    // ms before the delay ends, and the next 200 ms carry it 100 ms past, where the second login
    // happens.
    f.closers[0]();
    h.advance(ScreenManager::kRetryMs - 100);
    EXPECT_EQ(f.logins, 1);
    // The login now works but leaves no user: the same popup again.
    f.loginOk = true;
    h.advance(200);
    EXPECT_EQ(f.logins, 2);
    EXPECT_EQ(f.popups.size(), 2u);
    EXPECT_EQ(countRequests(h, "scenes.splashScreen"), 1);  // the splash stays
    EXPECT_EQ(countRequests(h, kHome), 0);

    // A user now exists, so the third login is enough to go on. The extra 200 ms leave time for
    // the content, and the home opens without waiting for the letters.
    f.userId = Value("42");
    f.closers[1]();
    h.advance(ScreenManager::kRetryMs + 200);
    EXPECT_EQ(f.logins, 3);
    EXPECT_EQ(countRequests(h, kHome), 1);
}

TEST(StartupMachine, OnlineWithoutConnectionGoesOnWithTheRestoredUser) {
    OnlineFakes f;
    // With the connection down the login is skipped altogether, and the user already known lets
    // the start continue without a popup.
    f.probe = false;
    f.userId = Value("7");
    AppOptions o;
    o.branches = std::vector<std::string>{"online", "autoskip"};
    o.preferencesJson = R"({"primaryLanguage": "en"})";
    o.services = f.services();
    AppHarness h(o);
    h.advance(200);
    EXPECT_EQ(f.logins, 0);
    EXPECT_TRUE(f.popups.empty());
    EXPECT_EQ(countRequests(h, kHome), 1);
}

TEST(StartupMachine, ContentDoneBeforeOrAfterTheAnimation) {
    std::function<void()> contentOk;
    AppOptions o{.preferencesJson = R"({"primaryLanguage": "en"})"};
    // Holds back the content by keeping its success callback, so that the letters end first. The
    // opposite order is covered by the test with saved preferences. The lambda refers to
    // contentOk, which therefore has to be declared before the harness.
    o.services.setupContent = [&](std::function<void()> ok, std::function<void()>) {
        contentOk = ok;
    };
    AppHarness h(o);
    h.advance(kLettersMs + 500);
    EXPECT_TRUE(ScreenManager::instance().animDone());
    EXPECT_EQ(countRequests(h, kHome), 0);
    ASSERT_TRUE(contentOk);
    // The content was the last condition open, so this very call requests the home.
    contentOk();
    EXPECT_EQ(countRequests(h, kHome), 1);
}

TEST(StartupMachine, RelayGoesToTheLastRegisteredScreen) {
    AppOptions o{.preferencesJson = R"({"primaryLanguage": "en"})"};
    AppHarness h(o);
    auto& sm = ScreenManager::instance();
    ASSERT_TRUE(sm.hasProgressHandler());
    auto fill = h.find("statusBarFill");
    ASSERT_TRUE(fill);

    // None of these three opens the loading screen: a name that merely begins like LOAD_START, an
    // unknown name and an empty value.
    sm.update(Value(engine::Table::object({{"name", "LOAD_START_INIT"}})));
    sm.update(Value(engine::Table::object({{"name", "whatever"}})));
    sm.update(Value());
    EXPECT_EQ(countRequests(h, "scenes.loadingScreen"), 0);

    sm.update(Value(engine::Table::object({{"name", "LOAD_START"}})));
    EXPECT_EQ(h.currentScene(), "scenes.loadingScreen");
    h.advance(100);
    // The loading screen has taken over as receiver, so the progress goes to its bar. At 0.5 the
    // fill ends half its own width to the left, and the 1000 ms that follow let it get there.
    sm.update(Value(engine::Table::object({{"name", "progress"}, {"pct", 0.5}})));
    h.advance(1000);
    auto barFill = h.find("loadingBarFill");
    ASSERT_TRUE(barFill);
    EXPECT_NEAR(barFill->x, -barFill->width() * 0.5, 0.5);
}

// A configured home that names no scene: the start opens the default home rather
// than stay on its progress screen.
TEST(StartupMachine, AHomeThatNamesNoSceneOpensTheDefaultHome) {
    AppOptions o;
    o.branches = std::vector<std::string>{"autoskip"};
    o.preferencesJson = R"({"primaryLanguage": "en"})";
    // Runs before the app starts, which is needed because the start takes the home's name from
    // these settings.
    o.beforeStart = [] {
        auto s = testsupport::refusedSettings();
        s.keys.set("scenes", engine::parseJson(R"({"home": "scenes.nowhere.home"})"));
        app::gameConfLoader().setSettings(s);
    };
    AppHarness h(o);
    h.advance(1500);
    EXPECT_EQ(countRequests(h, kHome), 1);
    // The name is checked before it is used, so the unknown scene is not even requested; the
    // default home is requested once instead.
    EXPECT_EQ(countRequests(h, "scenes.nowhere.home"), 0);
    EXPECT_EQ(h.currentScene(), kHome);
    EXPECT_TRUE(h.logged("scenes.home names no scene (\"scenes.nowhere.home\")"));
}
