/*
 * Checks how the preferences move between memory and preferences.json: values that were saved come
 * back, and partial, damaged or absent files leave defaults in place. Each test starts from
 * default values on the shared app::preferences() object, with a core.json that offers only "en"
 * and "fr". The tests change a value or write the file by hand, call loadFromFile() or save(),
 * then compare values and the exact JSON text. A corrected value reaches the file only at the next
 * save(), so the order of these calls matters.
 */
#include "app/core/Preferences.h"

#include <gtest/gtest.h>

#include "../conf_fixture.h"
#include "app/net/Localisation.h"

using engine::Value;

class PreferencesTest : public ConfFixture {
  protected:
    void SetUp() override {
        ConfFixture::SetUp();
        writeRes("conf/core.json", R"({"languages":{"available":["en","fr"],"default":"en"}})");
        // The preferences object is shared by the tests, so values left by an earlier one in the
        // same process are dropped here.
        app::preferences().resetToDefaults();
    }
    // An unreadable file gives an empty string, so comparing with the full JSON also fails when
    // save() wrote nothing.
    std::string saved() {
        return engine::files::readFile("preferences.json", engine::BaseDir::Documents).value_or("");
    }
};

TEST_F(PreferencesTest, SaveAndReadBack) {
    auto& p = app::preferences();
    EXPECT_FALSE(p.exists());
    p.set("primaryLanguage", "fr");
    p.save();
    EXPECT_EQ(p.get("primaryLanguage").strRef(), "fr");
    EXPECT_EQ(saved(),
              R"({"pushNotificationEnabled":true,"soundEnabled":true,"localisation":"en",)"
              R"("primaryLanguage":"fr","secondaryLanguage":"en","activityLanguage":"en"})");
    EXPECT_TRUE(engine::logcapture::contains("[PREFS] saving propertysoundEnabled"));
    EXPECT_TRUE(p.exists());
    // Clears "fr" from memory, so the value checked below can only come from the file.
    p.resetToDefaults();
    p.loadFromFile();
    EXPECT_EQ(p.get("primaryLanguage").strRef(), "fr");
}

// A partial or damaged file keeps the defaults of what it lacks, and the next save
// never writes a "#key" placeholder.
TEST_F(PreferencesTest, MissingKeysInvalidLanguagesAndBrokenFiles) {
    auto& p = app::preferences();
    engine::files::writeFile("preferences.json",
                             R"({"primaryLanguage":"de","secondaryLanguage":"fr"})",
                             engine::BaseDir::Documents);
    p.loadFromFile();
    EXPECT_EQ(p.byName("soundEnabled"), Value(true));
    EXPECT_EQ(p.byName("activityLanguage").strRef(), "en");
    EXPECT_TRUE(p.saved("secondaryLanguage"));
    EXPECT_FALSE(p.saved("soundEnabled"));
    // The message names the four absent keys but not primaryLanguage, whose "de" is in the file
    // yet is not an available language.
    EXPECT_TRUE(engine::logcapture::contains(
        "[PREFS] 'preferences.json' has no usable pushNotificationEnabled, soundEnabled, "
        "localisation, activityLanguage: the defaults are kept"));
    EXPECT_EQ(p.get("primaryLanguage").strRef(), "en");
    EXPECT_EQ(p.record()["primaryLanguage"].strRef(), "en");
    EXPECT_NE(saved().find("\"de\""), std::string::npos);  // the file keeps it until the next save
    p.save();
    EXPECT_EQ(saved(),
              R"({"pushNotificationEnabled":true,"soundEnabled":true,"localisation":"en",)"
              R"("primaryLanguage":"en","secondaryLanguage":"fr","activityLanguage":"en"})");

    // Only the switch in the file, or values of the wrong kind: defaults for the rest.
    for (const char* text : {R"({"soundEnabled":false})",
                             R"({"soundEnabled":false,"primaryLanguage":7,"localisation":null})"}) {
        SCOPED_TRACE(text);
        engine::files::writeFile("preferences.json", text, engine::BaseDir::Documents);
        p.loadFromFile();
        p.save();
        // secondaryLanguage was "fr" in memory before the first pass; "en" here shows that a load
        // puts absent keys back to their defaults.
        EXPECT_EQ(saved(),
                  R"({"pushNotificationEnabled":true,"soundEnabled":false,"localisation":"en",)"
                  R"("primaryLanguage":"en","secondaryLanguage":"en","activityLanguage":"en"})");
        EXPECT_FALSE(p.saved("primaryLanguage"));
    }
    // A key set to nothing saves its default, not a placeholder.
    p.set("secondaryLanguage", Value());
    p.save();
    EXPECT_EQ(saved().find('#'), std::string::npos);

    EXPECT_TRUE(p.get("volume").isNil());
    EXPECT_TRUE(engine::logcapture::contains("[PREFS] No such pref key : volume"));

    engine::files::writeFile("preferences.json", "{not json", engine::BaseDir::Documents);
    p.loadFromFile();
    for (const char* k : app::Preferences::keys()) {
        EXPECT_FALSE(p.saved(k)) << k;
        EXPECT_FALSE(p.record()[k].isNil()) << k;
    }

    // An empty saved language is not valid: it does not turn into the device's.
    app::Localisation::setDeviceLanguage("fr");
    // The device language is "fr" and the default "en", so the result tells which of the two was
    // used.
    engine::files::writeFile("preferences.json", R"({"primaryLanguage":""})",
                             engine::BaseDir::Documents);
    p.loadFromFile();
    EXPECT_EQ(p.get("primaryLanguage").strRef(), "en");
    // The setting is static and outlives this test, so it is set back to "en".
    app::Localisation::setDeviceLanguage("en");

    p.resetToDefaults();
    p.loadFromFile("absent.json");
    EXPECT_TRUE(
        engine::logcapture::contains("[PREFS] LoadFromFile: Failed to open file 'absent.json'"));
    EXPECT_TRUE(p.record()["soundEnabled"].asBool());
}
