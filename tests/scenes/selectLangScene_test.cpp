// The language screen at first start: flags, preselection from the device,
// the headings, and the confirm that saves both languages and hands back.
#include <gtest/gtest.h>

#include "app/Languages/translations.h"
#include "app/core/Preferences.h"
#include "app/core/screenManager.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/uiMaker.h"
#include "engine/files.h"
#include "engine/scene.h"
#include "startup_fixture.h"
#include "support/addresses.h"

using engine::Value;
using testsupport::AppHarness;
using testsupport::AppOptions;

namespace {

// The key the ui maker needs to look up this screen's elements. It is not the composer's name for
// the scene, scenes.selectLangScene, so the two cannot be swapped.
constexpr const char* kScreen = "scenes.selectLangScreen";

// No preferencesJson is set, and with nothing saved the app comes up on the language scene instead
// of the splash. The branch list is replaced only when a branch is passed; otherwise the harness
// keeps its own default.
AppOptions firstStart(const std::string& device, std::optional<std::string> branch = {}) {
    AppOptions o;
    o.deviceLanguage = device;
    if (branch) o.branches = std::vector<std::string>{*branch};
    return o;
}

std::string textOf(const char* element) {
    auto t =
        std::dynamic_pointer_cast<engine::Text>(corelib::uiMaker().findElement(element, kScreen));
    return t ? t->text() : "<none>";
}

double scaleOf(const AppHarness& h, const char* flag) {
    auto f = h.find(flag);
    return f ? f->xScale : -1;
}

// Taps the middle of the button as drawn. The ASSERT returns from this helper only: the calling
// test runs on, and its later checks on the scene or the preferences then fail as well.
void confirm(AppHarness& h) {
    auto ok = corelib::uiMaker().findElement("okBtn", kScreen);
    ASSERT_TRUE(ok);
    auto b = ok->contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    h.advance(1000);  // the release runs once the bounce is over
}

}  // namespace

TEST(SelectLangScene, PreselectsTheDeviceLanguageAndTapsSwitch) {
    // The region is dropped when the device language is matched: "fr-CA" selects the flag "fr" in
    // both rows.
    AppHarness h(firstStart("fr-CA"));
    ASSERT_EQ(h.currentScene(), "scenes.selectLangScene");
    // Gives the flags time on the virtual clock to reach their final scale before it is measured.
    h.advance(300);
    EXPECT_NEAR(scaleOf(h, "flag1_fr"), 1.4, 1e-6);
    EXPECT_NEAR(scaleOf(h, "flag1_en"), 1, 1e-6);
    EXPECT_NEAR(scaleOf(h, "flag2_fr"), 1.4, 1e-6);
    // The preselection already switches the translations, so the headings below are French before
    // a flag has been tapped.
    EXPECT_EQ(app::translations().getLanguage(), "fr");
    EXPECT_EQ(textOf("subtitle"), "Jeux et Vidéos");
    EXPECT_EQ(textOf("text1"), "Choisissez votre langue d'interface");
    EXPECT_EQ(textOf("text2"), "Choisissez la langue des activités");
    testsupport::keepShot("selectLang");

    // Flags in the order of the configuration, far enough apart that the chosen
    // one, 1.4 times as large, keeps 10 from its neighbour (1.2 widths + 10).
    auto en = h.find("flag1_en"), fr = h.find("flag1_fr");
    ASSERT_TRUE(en && fr);
    // Positions count from 1 in steps of 1.2 widths + 10. With flags 100 wide the centres are at
    // 130 and 260; an enlarged first flag reaches 130 + 70 = 200, its neighbour begins at 260 - 50
    // = 210, and 10 remain between them.
    EXPECT_NEAR(en->x, (en->width() * 1.2 + 10) * 1, 1e-6);
    EXPECT_NEAR(fr->x, (fr->width() * 1.2 + 10) * 2, 1e-6);
    // Everything the layout draws stays on the screen.
    for (const char* name : {"subtitle", "text1", "text2", "flags1", "flags2", "okBtn"}) {
        // Names the element in a failure message, since the same checks run for six of them.
        SCOPED_TRACE(name);
        auto obj = corelib::uiMaker().findElement(name, kScreen);
        ASSERT_TRUE(obj);
        auto b = obj->contentBounds();
        EXPECT_GE(b.xMin, 0);
        EXPECT_LE(b.xMax, engine::display::contentWidth());
        EXPECT_GE(b.yMin, 0);
        EXPECT_LE(b.yMax, engine::display::contentHeight());
    }

    // A tap in the interface row takes effect at once: the language and all three headings change
    // with no confirm.
    ASSERT_TRUE(h.tapNamed("flag1_en"));
    h.advance(300);
    EXPECT_NEAR(scaleOf(h, "flag1_en"), 1.4, 1e-6);
    EXPECT_NEAR(scaleOf(h, "flag1_fr"), 1, 1e-6);
    EXPECT_EQ(app::translations().getLanguage(), "en");
    EXPECT_EQ(textOf("subtitle"), "Videos and Games");
    EXPECT_EQ(textOf("text1"), "Choose your interface language");
    EXPECT_EQ(textOf("text2"), "Choose your activity language");
    // The enlarged flag is drawn over its neighbour.
    auto* row = h.find("flag1_en")->parent();
    // The order of the children is the order of drawing, so the last child is the one in front.
    EXPECT_EQ(row->children().back()->name, "flag1_en");
    // The activity row keeps its own choice.
    EXPECT_NEAR(scaleOf(h, "flag2_fr"), 1.4, 1e-6);
    EXPECT_NEAR(scaleOf(h, "flag2_en"), 1, 1e-6);
    // Nothing is saved before the confirm.
    EXPECT_FALSE(engine::files::exists("preferences.json", engine::BaseDir::Documents));
}

// The interface is switched to "en" while the activity row stays at the preselected "fr". With two
// different values, a mix-up of the rows would show in the saved file.
TEST(SelectLangScene, ConfirmSavesBothLanguagesAndTheMachineGoesOn) {
    AppHarness h(firstStart("fr-CA"));
    h.advance(300);
    ASSERT_TRUE(h.tapNamed("flag1_en"));
    h.advance(300);
    confirm(h);
    EXPECT_EQ(h.currentScene(), "scenes.splashScreen");
    EXPECT_EQ(app::screenManager().state(), app::ScreenManager::CNX);
    // The splash is already current here, but the old scene is looked for only after another 500
    // ms, once the change of scene has had time to finish.
    h.advance(500);
    EXPECT_FALSE(engine::composer().find("scenes.selectLangScene"));

    ASSERT_TRUE(engine::files::exists("preferences.json", engine::BaseDir::Documents));
    auto& prefs = app::preferences();
    // Reads the file back, so that the checks below are about what was written to disk and not
    // about values still in memory.
    prefs.loadFromFile();
    EXPECT_EQ(prefs.get("primaryLanguage").asString(), "en");
    // The choice in the second row goes into two keys, secondaryLanguage and activityLanguage.
    EXPECT_EQ(prefs.get("secondaryLanguage").asString(), "fr");
    EXPECT_EQ(prefs.get("activityLanguage").asString(), "fr");
    EXPECT_EQ(app::translations().getLanguage(), "en");
    EXPECT_EQ(app::translations().getSecondaryLanguage(), "fr");
}

// Without split languages the screen has one row of flags, every one of which answers.
TEST(SelectLangScene, WithoutSplitOneRowOfFlags) {
    // The device says "en" and the test later picks "fr", so a saved "fr" can only come from the
    // tap and not from the preselection.
    AppHarness h(firstStart("en", "nosplit"));
    h.advance(300);
    EXPECT_EQ(textOf("text1"), "Choose your language");
    EXPECT_FALSE(h.find("flag2_fr"));
    EXPECT_FALSE(h.find("flag2_en"));
    EXPECT_FALSE(corelib::uiMaker().findElement("text2", kScreen));
    ASSERT_TRUE(h.tapNamed("flag1_fr"));
    h.advance(300);
    confirm(h);
    auto& prefs = app::preferences();
    prefs.loadFromFile();
    // The one choice has to fill all three keys, since there is no second row to supply the other
    // two.
    for (const char* key : {"primaryLanguage", "secondaryLanguage", "activityLanguage"})
        EXPECT_EQ(prefs.get(key).asString(), "fr") << key;
    EXPECT_EQ(h.currentScene(), "scenes.splashScreen");
}

TEST(SelectLangScene, WithoutCallbackConfirmSavesAndStays) {
    AppOptions o;
    // Saved languages let the start pass the language screen and reach the splash. They differ so
    // that each row shows its source: the first is preselected from primaryLanguage, the second
    // from secondaryLanguage.
    o.preferencesJson = R"({"primaryLanguage": "fr", "secondaryLanguage": "en"})";
    AppHarness h(o);
    // The scene is opened directly and without parameters, so it has no callback to hand back to.
    engine::composer().gotoScene("scenes.selectLangScene");
    h.advance(300);
    // The current interface language is preselected, and the current activity language.
    EXPECT_NEAR(scaleOf(h, "flag1_fr"), 1.4, 1e-6);
    EXPECT_NEAR(scaleOf(h, "flag2_en"), 1.4, 1e-6);
    // The splash it came from is gone.
    EXPECT_FALSE(engine::composer().find("scenes.splashScreen"));
    // Changes the activity language from "en" to "fr", so the last check proves that the confirm
    // saved although there was no callback.
    ASSERT_TRUE(h.tapNamed("flag2_fr"));
    h.advance(300);
    // Cleared just before the confirm, so the message checked next must come from this press.
    h.clearLog();
    confirm(h);
    EXPECT_TRUE(h.logged("[LANGUAGE SELECTION] no callback"));
    EXPECT_EQ(h.currentScene(), "scenes.selectLangScene");
    auto& prefs = app::preferences();
    prefs.loadFromFile();
    EXPECT_EQ(prefs.get("primaryLanguage").asString(), "fr");
    EXPECT_EQ(prefs.get("secondaryLanguage").asString(), "fr");
}

// A layout that cannot be drawn (cut, or of the wrong shape) gives way to the built-in
// one, and one without an OK button gets one: the first start always has a way on.
TEST(SelectLangScene, ABrokenLayoutOrOneWithoutOkStillLeadsOn) {
    // "what" labels the case in failures, "layout" is the JSON put in place of the configured one,
    // and "log" is the end of the expected message after the prefix the cases share.
    struct Case {
        const char* what;
        const char* layout;
        const char* log;
    };
    // In the first five cases the layout is refused and the built-in one drawn; in the last it is
    // kept and only the button added. "base" is judged before "ui": in the second case its empty
    // list of elements is what gets reported, although "ui" is of the wrong kind too.
    const Case cases[] = {
        {"cut", "{}", "cannot be drawn (no \"base\" group): the built-in one is used"},
        {"ui of the wrong kind", R"({"base": {"type": "group", "elements": []}, "ui": [1, 2]})",
         "cannot be drawn (\"base\" has no list of elements)"},
        {"elements of the wrong kind",
         R"({"base": {"type": "group", "elements": ["bg"], "bg": {"type": "gradient", "width": 10, "height": 10}},
             "ui": {"type": "group", "elements": "okBtn"}})",
         "cannot be drawn (\"ui\" has no list of elements)"},
        {"an element not described",
         R"({"base": {"type": "group", "elements": ["bg"], "bg": {"type": "gradient", "width": 10, "height": 10}},
             "ui": {"type": "group", "elements": ["flags1", "ghost"],
                    "flags1": {"type": "group", "filler": "makePrimaryFlags"}}})",
         "cannot be drawn (\"ui\" names an element it does not describe)"},
        {"an element of no known type",
         R"({"base": {"type": "group", "elements": ["bg"], "bg": {"type": "rect"}},
             "ui": {"type": "group", "elements": ["okBtn"], "okBtn": {"type": "group"}}})",
         "cannot be drawn (\"bg\" is of no known type)"},
        {"no OK button",
         R"({"base": {"type": "group", "elements": ["bg"], "bg": {"type": "gradient", "width": 10, "height": 10}},
             "ui": {"type": "group", "elements": ["flags1"],
                    "flags1": {"type": "group", "filler": "makePrimaryFlags",
                               "x": 400, "y": 300}}})",
         "has no OK button: one is added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppOptions o = firstStart("fr");
        const std::string layout = c.layout;
        // The hook puts the settings in place before the app starts, because the language scene is
        // the first thing shown and reads its layout then. Only the key selectLangScreen is
        // replaced; the other settings stay as the fixture gives them.
        o.beforeStart = [layout] {
            auto s = testsupport::refusedSettings();
            s.keys.set("selectLangScreen", engine::parseJson(layout));
            app::gameConfLoader().setSettings(s);
        };
        AppHarness h(o);
        ASSERT_EQ(h.currentScene(), "scenes.selectLangScene");
        h.advance(300);
        EXPECT_TRUE(
            h.logged(std::string("[LANGUAGE SELECTION] the layout selectLangScreen ") + c.log));
        // The device language is "fr", so saving "en" at the end shows that the flags of the
        // replacement or completed layout really answer.
        ASSERT_TRUE(h.tapNamed("flag1_en"));
        h.advance(300);
        confirm(h);
        EXPECT_EQ(h.currentScene(), "scenes.splashScreen");
        app::preferences().loadFromFile();
        EXPECT_EQ(app::preferences().get("primaryLanguage").asString(), "en");
    }
}
