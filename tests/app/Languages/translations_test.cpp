/*
 * Checks how interface texts, context languages, voice paths and the device language are resolved.
 * The fixture writes a configuration with English and French, French being the default, before it
 * creates the translations, and collects what they report as errors. The tests change language as
 * they go through one shared accessor, so the order of the calls within a test matters.
 */
#include "app/Languages/translations.h"

#include <gtest/gtest.h>

#include "../conf_fixture.h"
#include "app/net/Localisation.h"

using engine::Value;

class TranslationsTest : public ConfFixture {
  protected:
    void SetUp() override {
        ConfFixture::SetUp();
        writeRes(
            "conf/core.json",
            R"({"languages":{"available":["en","fr"],"default":"fr"},"contentPath":"content"})");
        app::translations().create();
        app::translations().setReporter(
            [this](const std::string& n, const std::string& m, const std::string& level) {
                // The three parts are joined into one string, so that a test can compare a whole
                // report at once.
                reports.push_back(n + "|" + m + "|" + level);
            });
    }
    std::vector<std::string> reports;
};

TEST_F(TranslationsTest, KeysAndFallbacks) {
    auto& t = app::translations();
    // Before any interface language: the configured default.
    EXPECT_EQ(app::_t("press_to_skip"), "Passer cet écran");
    t.setPrimaryLanguage("en");
    // Keys are looked up in lower case, and the next line shows that a leading # is ignored.
    EXPECT_EQ(app::_t("OK"), "ok");
    EXPECT_EQ(app::_t("#ok"), app::_t("ok"));
    // A missing key comes back visibly marked with &, in lower case, or in upper case through _T.
    EXPECT_EQ(app::_t("No_Such"), "&no_such");
    EXPECT_EQ(app::_T("No_Such"), "&NO_SUCH");
    EXPECT_TRUE(engine::logcapture::contains("[TRANS] Error Translation : no entry for no_such"));
    EXPECT_EQ(reports.front(), "loc_error|no such loc key : no_such|error");

    t.setPrimaryLanguage("de");
    // Emptied so that the comparison below sees the reports of the next lookup alone: a key
    // missing in German falls back to English and is reported once.
    reports.clear();
    EXPECT_EQ(app::_t("press_to_skip"), "Press to skip");
    EXPECT_EQ(reports,
              std::vector<std::string>{"loc_error|no loc in de for key press_to_skip|error"});
    EXPECT_EQ(app::_t("choose_first_language"), "Wahlen Sie Ihre Interface Sprachen");
    EXPECT_EQ(t.call("press_to_skip").value_or(""), "Press to skip");
    EXPECT_TRUE(
        engine::logcapture::contains("[TRANS] No translation for press_to_skip in de, using en"));

    t.setPrimaryLanguage("fr");
    EXPECT_EQ(app::_T("press_to_skip"), "PASSER CET ECRAN");
    EXPECT_TRUE(engine::logcapture::contains(
        "[TRANS] getting upper text for press_to_skip : PASSER CET ECRAN"));
    // Keys are folded to lower case when texts are added too, so "NEW_Key" is found as "new_key".
    t.setTexts("fr", engine::parseJson(R"({"NEW_Key":"Nouveau"})"));
    EXPECT_EQ(app::_t("new_key"), "Nouveau");
    EXPECT_EQ(t.byName("Subtitle"), "Jeux et Vidéos");
    EXPECT_TRUE(engine::logcapture::contains("[TRANS] Translation : calling key Subtitle"));
}

// Accented lower-case letters such as é, à, î and ù lose their accent, but not every letter is
// handled: ñ and Cyrillic stay as they are.
TEST_F(TranslationsTest, UpperFoldsLowerCaseAccentsOnly) {
    using app::Translations;
    EXPECT_EQ(Translations::upper("Passer cet écran"), "PASSER CET ECRAN");
    EXPECT_EQ(Translations::upper("Ça va à l'île où"), "ÇA VA A L'ILE OU");  // Ç stays
    EXPECT_EQ(Translations::upper("ñ Привет"), "ñ Привет");
}

TEST_F(TranslationsTest, ContextsAndLanguageChoice) {
    auto& t = app::translations();
    t.setPrimaryLanguage("en");
    t.setSecondaryLanguage("fr");
    EXPECT_EQ(t.getLanguage(), "en");
    EXPECT_EQ(t.getContextLanguage().size(), 3u);
    // Books follow the secondary language, while getLanguage() above follows the primary one. A
    // context without a language gives the caller's fallback, as the next line shows.
    EXPECT_EQ(t.getContextLanguage("books"), "fr");
    EXPECT_EQ(t.getContextLanguage("interface", "none"), "none");
    EXPECT_EQ(t.getSecondaryLanguage(), "fr");
    // The voice is taken in the secondary language, under the configured content path.
    EXPECT_EQ(t.getItemAudioPath("cat"), "content/loc/common/fr/cat.mp3");
    // A name that could leave the voices' folder, or a name too long, has no voice.
    for (const std::string& bad :
         std::vector<std::string>{"a/b", "/etc/passwd", "../cat", "..", std::string(300, 'a')})
        EXPECT_EQ(t.getItemAudioPath(bad), "") << bad;
    t.setContextLanguage("fr");
    EXPECT_EQ(t.getLanguage(), "fr");

    Value tab = engine::parseJson(R"({"fr":"Bonjour","en":"Hello"})");
    // With this list the English text is chosen, and the next check shows that a missing English
    // text is not replaced by the French one.
    EXPECT_EQ(t.getLocText(tab, engine::parseJson(R"(["fr","en"])")), "Hello");
    EXPECT_EQ(t.getLocText(engine::parseJson(R"({"fr":"x"})"), engine::parseJson(R"(["fr","en"])")),
              "no en string in loc table");
    EXPECT_EQ(t.getLocText(tab), "Bonjour");  // the books context
    EXPECT_EQ(t.getLocText(tab, Value("de"), std::string("dflt")), "dflt");

    namespace L = app::Localisation;
    EXPECT_EQ(L::getValidLanguage("fr-FR"), "fr");
    // The code is case-sensitive, and what is not recognised becomes English, not the configured
    // default of French.
    EXPECT_EQ(L::getValidLanguage("FR"), "en");
    EXPECT_EQ(L::getValidLanguage("de"), "en");
    L::setDeviceLanguage("fr_CA");
    EXPECT_EQ(L::getValidLanguage(), "fr");
    // Put back because the device language outlives this test.
    L::setDeviceLanguage("en");
}

TEST_F(TranslationsTest, WithoutAnOverrideTheDeviceLanguageComesFromThePlatform) {
    namespace L = app::Localisation;
    const char* old = std::getenv("LANGUAGE");
    // Copied before the variable is changed, as the pointer from getenv may not survive setenv.
    std::string saved = old ? old : "";
    ::setenv("LANGUAGE", "fr_FR:en", 1);
    L::setDeviceLanguage("");
    // From the list "fr_FR:en" the first entry is taken, without its region.
    EXPECT_EQ(L::deviceLanguage(), "fr");
    EXPECT_EQ(L::getValidLanguage(), "fr");
    // A variable that was not set before is removed again, not left behind empty.
    if (old)
        ::setenv("LANGUAGE", saved.c_str(), 1);
    else
        ::unsetenv("LANGUAGE");
    L::setDeviceLanguage("en");
}
