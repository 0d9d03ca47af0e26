/*
 * Covers the shared helpers for text, tables, JSON files and simple user interface. The table
 * helpers are compared through their JSON text, which also fixes the order of keys. Interface
 * helpers are tested in two ways: with hooks that record calls and let the test fire timers
 * itself, and without hooks against the platform layer, driven by a harness that advances time and
 * taps buttons. Hooks and native state outlive a single test, so they are reset around their use.
 */
#include "corelib/coreutils.h"

#include <gtest/gtest.h>

#include "../app/conf_fixture.h"
#include "engine/nativeui.h"
#include "support/harness.h"

using corelib::Value;
using engine::Table;

TEST(CoreUtils, SplitKeepsInnerEmptyPiecesOnly) {
    struct Case {
        std::string text, sep;
        std::vector<std::string> pieces;
    };
    // The separator is a pattern in which "%." means a real dot. Empty pieces at either end are
    // dropped, inner ones stay: ".a.b." gives a and b, "a..b" keeps its middle. With "." all three
    // characters of "abc" separate, making four empty pieces, of which the two inner ones remain.
    const Case cases[] = {
        {"games.lic.id", "%.", {"games", "lic", "id"}},
        {"licences|activities", "|", {"licences", "activities"}},
        {"a..b", "%.", {"a", "", "b"}},
        {".a.b.", "%.", {"a", "b"}},
        {"", "%.", {}},
        {"plain", "%.", {"plain"}},
        {"a/b/c", "/", {"a", "b", "c"}},
        {"abc", ".", {"", ""}},  // "." is any character
        {"abc", "", {"abc"}},    // a separator that matches nothing
    };
    for (const auto& c : cases) EXPECT_EQ(corelib::split(c.text, c.sep), c.pieces) << c.text;
}

TEST(CoreUtils, TableMergeReplacesListsAndMergesRecords) {
    Value a = engine::parseJson(R"({"l":[1,2,3],"r":{"x":1,"y":2},"b":true,"keep":1})");
    Value b = engine::parseJson(R"({"l":[9],"r":{"y":5},"b":false})");
    // The merge changes the first table and returns it. Records are merged key by key, so r keeps
    // x and takes y = 5, while [9] replaces all of [1,2,3]. A false in the second table overwrites
    // true.
    Value merged = corelib::tableMerge(a, b);
    EXPECT_EQ(merged, a);
    EXPECT_EQ(engine::toJson(a), R"({"l":[9],"r":{"x":1,"y":5},"b":false,"keep":1})");
    // Top-level lists too, and a record taken into a list position is the second's own.
    Value la = engine::parseJson("[1,2,3]");
    Value lb = engine::parseJson(R"([{"k":1}])");
    corelib::tableMerge(la, lb);
    EXPECT_EQ(la.size(), 1u);
    EXPECT_EQ(la.at(1), lb.at(1));
}

TEST(CoreUtils, TableInheritFillsAbsentAndFalseButNoListPositions) {
    Value first = engine::parseJson(R"({"k":1,"r":{"a":1,"b":2},"l":[1,2,3],"n":"x"})");
    Value second = engine::parseJson(R"({"k":false,"r":{"b":5},"l":[7]})");
    // Here values flow from the first table into the second, which is returned. The false k
    // becomes 1, r gains a but keeps its own b, and l stays [7] instead of growing to [7,2,3].
    EXPECT_EQ(corelib::tableInherit(first, second), second);
    EXPECT_EQ(engine::toJson(second), R"({"k":1,"r":{"b":5,"a":1},"l":[7],"n":"x"})");
    // Emptied so that the message found below must come from the next call.
    engine::logcapture::clear();
    Value s2 = engine::parseJson(R"({"a":1})");
    // A first argument that is no table leaves the second unchanged and is logged.
    EXPECT_EQ(corelib::tableInherit(Value(3), s2), s2);
    EXPECT_TRUE(engine::logcapture::contains("[DEFAULT] tying to index 3 which is not a table"));
}

TEST(CoreUtils, DeeptranslateReplacesNamesAndDropsNil) {
    Value map = Value(Table::object({{"halfW", 600}}));
    Value src =
        engine::parseJson(R"({"x":"halfW","y":"HALFW","z":4,"gone":"nil","l":["halfW","nil"]})");
    // Names match by exact case, so "HALFW" stays. A "nil" string removes its key or list entry,
    // which shortens ["halfW","nil"] to [600]; numbers pass through.
    Value out = corelib::deeptranslate(src, map);
    EXPECT_EQ(engine::toJson(out), R"({"x":600,"y":"HALFW","z":4,"l":[600]})");
    EXPECT_EQ(src["x"].strRef(), "halfW");  // the source is left as it was
    EXPECT_TRUE(corelib::deeptranslate(Value("nil"), map).isNil());
}

TEST(CoreUtils, Utf8Decode) {
    // Two-byte characters become one byte: C3 gives 3 * 64 = 192, A9 gives 41, together 233 or E9.
    EXPECT_EQ(corelib::utf8_decode("\xC3\xA9"), "\xE9");
    // The literal is split because a hex escape takes every hex digit that follows, and "b" is
    // one.
    EXPECT_EQ(corelib::utf8_decode("a\xE2\x82\xAC"
                                   "b"),
              "ab");                                  // three-byte character dropped
    EXPECT_EQ(corelib::utf8_decode("\xC3\xBF"), "");  // 255 is dropped too
    EXPECT_EQ(corelib::utf8_decode("x\xC3"), "x");    // cut short by the end
    EXPECT_EQ(corelib::utf8_decode("\x85"), "\x85");  // a stray byte stands for itself
}

TEST(CoreUtils, SpinnerShowsOnceAndTheTimerHidesIt) {
    std::vector<bool> shown;
    std::vector<std::function<void()>> timers;
    corelib::UiHooks hooks;
    hooks.showActivityIndicator = [&](bool on) { shown.push_back(on); };
    hooks.startTimer = [&](int ms, std::function<void()> f) {
        // The timer function is stored instead of started, so the test decides when the 4000 ms
        // are over.
        EXPECT_EQ(ms, 4000);
        timers.push_back(std::move(f));
    };
    corelib::setUiHooks(hooks);
    corelib::spinner(true);
    // While the spinner is visible, a second request neither shows it again nor starts another
    // timer.
    corelib::spinner(true);
    EXPECT_EQ(shown, std::vector<bool>{true});
    EXPECT_EQ(timers.size(), 1u);
    // Called without an argument, spinner hides. The stored timer is not withdrawn by this.
    corelib::spinner();
    EXPECT_FALSE(corelib::spinnerShown());
    corelib::spinner(true);  // shown again: the first timer still hides it
    timers[0]();
    EXPECT_FALSE(corelib::spinnerShown());
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));

    corelib::setPlatformName("Android");
    // On Android the request leaves the spinner hidden.
    corelib::spinner(true);
    EXPECT_FALSE(corelib::spinnerShown());
    corelib::setPlatformName("Linux");
    EXPECT_EQ(corelib::platformCode(), "none");
    // The hooks refer to local variables of this test and must be gone before it returns.
    corelib::setUiHooks({});
}

class JsonFiles : public ConfFixture {};

TEST_F(JsonFiles, LoadAndSave) {
    EXPECT_TRUE(corelib::loadJson("missing.json").isNil());
    EXPECT_TRUE(engine::logcapture::contains("[DEFAULT] NO STREAM for missing.json"));
    engine::files::writeFile("bad.json", "{\"a\":", engine::BaseDir::Documents);
    EXPECT_TRUE(corelib::loadJson("bad.json").isNil());
    // The text breaks off inside the token. The log should name the file but quote none of its
    // content, so every line recorded after the clear is searched.
    engine::files::writeFile("token.json", R"({"user_token":"tok-9f8e7d)",
                             engine::BaseDir::Documents);
    engine::logcapture::clear();
    EXPECT_TRUE(corelib::loadJson("token.json").isNil());
    EXPECT_TRUE(engine::logcapture::contains("invalid JSON in token.json"));
    for (const auto& l : engine::logcapture::lines())
        EXPECT_EQ(l.find("tok-9f8e7d"), std::string::npos) << l;
    // An empty file also loads as nil, but has its own message, apart from the one for invalid
    // JSON.
    engine::files::writeFile("empty.json", "", engine::BaseDir::Documents);
    EXPECT_TRUE(corelib::loadJson("empty.json").isNil());
    EXPECT_TRUE(engine::logcapture::contains("[DEFAULT] NO DATA for empty.json"));

    // Saving indents by two spaces, keeps the order of keys and writes the accented letter as it
    // is, not as an escape.
    corelib::saveJson(engine::parseJson(R"({"b":[1,2],"a":"é"})"), "saved.json");
    EXPECT_EQ(*engine::files::readFile("saved.json", engine::BaseDir::Documents),
              "{\n  \"b\": [\n    1,\n    2\n  ],\n  \"a\": \"é\"\n}");
    EXPECT_EQ(corelib::loadJson("saved.json")["a"].strRef(), "é");
    // Nil is not written at all, and a name leading out of the folder is refused; both are logged.
    corelib::saveJson(Value(), "none.json");
    EXPECT_TRUE(engine::logcapture::contains("[DEFAULT] No data to save"));
    corelib::saveJson(Value(1), "../out.json");
    EXPECT_TRUE(engine::logcapture::contains("[DEFAULT] Unable to save"));
    EXPECT_FALSE(engine::files::exists("none.json", engine::BaseDir::Documents));
}

// Without hooks the helpers use the platform's own indicator, timer, alerts and
// store page, with the texts of the text table.
class PlatformDefaults : public ConfFixture {
  protected:
    // The base fixture goes first here and last in TearDown, so the native state is reset while
    // the base set-up is in place.
    void SetUp() override {
        ConfFixture::SetUp();
        corelib::setUiHooks({});
        engine::native::reset();
    }
    void TearDown() override {
        engine::native::reset();
        ConfFixture::TearDown();
    }
    // Taps the middle of the named object: bounds from 100 to 300 give 200. If nothing has that
    // name, the helper returns before using the pointer.
    void tapOn(const std::string& name) {
        auto o = h.find(name);
        ASSERT_NE(o, nullptr) << name;
        engine::Bounds b = o->contentBounds();
        h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    testsupport::Harness h;
};

TEST_F(PlatformDefaults, SpinnerUsesTheIndicatorAndSwitchesItselfOff) {
    corelib::spinner(true);
    EXPECT_TRUE(engine::native::activityIndicatorVisible());
    // The two steps stand on either side of the 4000 ms limit: 3900 ms is before it, 4100 ms
    // after.
    h.advance(3900);
    EXPECT_TRUE(engine::native::activityIndicatorVisible());
    h.advance(200);
    EXPECT_FALSE(engine::native::activityIndicatorVisible());
    EXPECT_FALSE(corelib::spinnerShown());
}

TEST_F(PlatformDefaults, UpgradePopupIsAnAlertWhoseFirstButtonOpensTheStorePage) {
    // The order matters: the file must exist before the configuration is read, and texts and
    // configuration must be in place before the popup uses them.
    writeRes("conf/core.json", R"({"ios_id":"424242"})");
    app::translations().create();
    corelib::coreapp().init(app::gameConf(), "corelib.");
    corelib::upgradePopup();
    ASSERT_TRUE(engine::native::alertOpen());
    const auto& a = engine::native::alerts().back();
    EXPECT_EQ(a.title, "Upgrade");
    EXPECT_EQ(a.message, "Your version is out of date, please update");
    EXPECT_EQ(a.buttons, (std::vector<std::string>{"Upgrade", "Later"}));
    tapOn("alertButton1");
    ASSERT_EQ(engine::native::storePages().size(), 1u);
    // The id comes from ios_id in the configuration written above.
    EXPECT_EQ(engine::native::storePages()[0].iOSAppId, "424242");
    EXPECT_EQ(engine::native::storePages()[0].supportedAndroidStores,
              std::vector<std::string>{"google"});

    // A given text replaces the default message; title and buttons are not passed.
    corelib::upgradePopup("Please update");
    EXPECT_EQ(engine::native::alerts().back().message, "Please update");
    tapOn("alertButton2");  // later: only closes
    EXPECT_FALSE(engine::native::alertOpen());
    EXPECT_EQ(engine::native::storePages().size(), 1u);

    corelib::debugPopup("boom");  // nobody is a debug user without the check
    EXPECT_FALSE(engine::native::alertOpen());
}
