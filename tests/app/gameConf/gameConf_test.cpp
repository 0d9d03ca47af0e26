/*
 * Checks how the app configuration is built from JSON files: conf/core.json is the base, branch
 * folders are laid over it, and symbolic sizes and directories become real values. A test writes
 * its files first, then loads through app::gameConf() or the loader's getters, and compares
 * values, serialised JSON and captured log lines. The loader is one shared instance that keeps
 * what it has read, so files changed during a test are seen only after reset(). Bad input is
 * expected to end in a usable table and a log line instead of a failed load.
 */
#include "app/gameConf/gameConf.h"

#include <gtest/gtest.h>

#include <functional>

#include "../conf_fixture.h"
#include "app/core/Preferences.h"

using engine::Value;

// Adds only the short way to the shared loader; writeRes() and dir_ are inherited from
// ConfFixture.
class GameConfTest : public ConfFixture {
  protected:
    app::GameConf& loader() { return app::GameConf::instance(); }
};

TEST_F(GameConfTest, BaseFilesWithoutBranches) {
    // No conf/local.json is written here, which is why the branch list stays empty below.
    writeRes("conf/core.json", R"({"a":1,"scenes":{"home":"scenes.licences.activities"}})");
    Value c = app::gameConf();
    EXPECT_EQ(c["a"].asInt(), 1);
    EXPECT_TRUE(loader().branches().empty());
    EXPECT_EQ(loader().HOMESCREEN(), "scenes.licences.activities");
    EXPECT_TRUE(c["missingKey"].isNil());
    EXPECT_FALSE(c["http_root"].truthy());  // offline
    EXPECT_EQ(c["QuillPushAppname"].strRef(), "TAMAROO");
    // An exact count, so adding or removing an analytics action means changing this number too.
    EXPECT_EQ(c["AnalyticsActions"].asTable()->keyCount(), 18u);
    EXPECT_TRUE(c["getConf"].isFunction());
}

// A home scene that no scene is registered under would hold the start for good: the
// default home opens instead, with one line.
TEST_F(GameConfTest, AHomeThatNamesNoSceneGivesTheDefaultHome) {
    writeRes("conf/core.json", R"({"scenes":{"home":"scenes.nowhere.home"}})");
    app::gameConf();
    EXPECT_EQ(loader().HOMESCREEN(), "scenes.licences.licenses2");
    // The second read matters for the count below: the fallback must be logged once, not at each
    // call.
    EXPECT_EQ(loader().HOMESCREEN(), "scenes.licences.licenses2");
    int lines = 0;
    // Each comparison adds 0 or 1, so this counts matching lines. A plain contains() could not
    // tell one line from two.
    for (const auto& l : engine::logcapture::lines())
        lines += l.find("[GAMECONF] scenes.home names no scene (\"scenes.nowhere.home\")") !=
                 std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(GameConfTest, BranchesOverlayAndConstants) {
    // The list names the branches; each one's files lie in conf/<branch>/ under the same names as
    // the base files.
    writeRes("conf/local.json", R"(["b1","b2"])");
    writeRes("conf/core.json",
             R"({"list":[1,2,3],"rec":{"x":1,"y":2},"gone":5,"w":"cW50","h":"dH1","cw":"cW05",)"
             R"("half":"halfW","dir":"CacheDirectory","introVideo":{"file":"x"},"sub":"base"})");
    // Three overlay rules in one file: a list replaces the base list whole ([9], not [9,2,3]), a
    // record is merged key by key (y becomes 7, x stays 1), and the string "nil" deletes the key.
    writeRes("conf/b1/core.json", R"({"list":[9],"rec":{"y":7},"gone":"nil"})");
    writeRes("conf/b2/core.json", R"({"rec":{"z":3}})");
    // Each name listed here is loaded from conf/<name>.json and stored in the configuration under
    // that name.
    writeRes("conf/subconflist.json", R"(["sub","fakelicences"])");
    writeRes("conf/sub.json", R"({"k":"screenH"})");
    writeRes("conf/fakelicences.json", R"([{"id":1},{"id":2}])");
    // The metrics must be set before the load, which turns the size constants into numbers. The
    // odd width and height are useful because they give fractions, so rounding shows.
    loader().setScreenMetrics(1001, 777);
    Value c = app::gameConf();
    EXPECT_EQ(engine::toJson(c["list"]), "[9]");
    EXPECT_EQ(engine::toJson(c["rec"]), R"({"x":1,"y":7,"z":3})");
    EXPECT_FALSE(c.get("gone").truthy());
    // The falsy check alone would also pass for a stored false; this one proves that the key
    // itself is gone.
    EXPECT_FALSE(c.asTable()->has("gone"));
    EXPECT_EQ(c["w"].asNumber(), 501);  // 500.5 rounds up
    EXPECT_EQ(c["h"].asNumber(), 78);   // 77.7
    EXPECT_EQ(c["cw"].asNumber(), 50);  // 50.05
    // Unlike cW50, which is 501 on the same width, halfW keeps its fraction.
    EXPECT_EQ(c["half"].asNumber(), 500.5);
    EXPECT_EQ(app::baseDirOf(c["dir"]), engine::BaseDir::Caches);
    // The record from core.json does not survive: its "file" key is gone and only the fixed size
    // remains.
    EXPECT_EQ(engine::toJson(c["introVideo"]), R"({"size":{"width":854,"height":480}})");
    EXPECT_EQ(c["sub"]["k"].asNumber(), 777);  // the sub-configuration replaces the base key
    EXPECT_EQ(c["fakelicences"].size(), 2u);
    EXPECT_EQ(loader().HOMESCREEN(), "scenes.licences.licenses2");
}

TEST_F(GameConfTest, GetConfCopiesCachesAndOverridesTopLevel) {
    writeRes("conf/local.json", R"(["b"])");
    writeRes("conf/item.json", R"({"size":{"w":1},"name":"cW10"})");
    writeRes("conf/b/item.json", R"({"name":"nil"})");
    writeRes("conf/fakelicences.json", R"([1,2,3])");
    Value a = loader().getConf("item");
    EXPECT_FALSE(a.asTable()->has("name"));  // "nil" from a branch removes a base value
    // Changes a nested record of the returned value. If getConf() shared its tables with the
    // cache, the next call would read 99 instead of 1.
    a["size"].set("w", 99);
    EXPECT_EQ(loader().getConf("item")["size"]["w"].asInt(), 1);
    // Overrides work on top-level keys only: the number 1 takes the place of the whole {"w":1}
    // record and is not merged into it.
    Value o = loader().getConf("item", engine::parseJson(R"({"size":1})"));
    EXPECT_EQ(o["size"].asInt(), 1);
    EXPECT_EQ(loader().getConf("fakelicences").size(), 3u);
    // An unknown name gives a table, so callers can index the result without a check.
    EXPECT_TRUE(loader().getConf("nosuch").isTable());
    EXPECT_TRUE(app::gameConf()["item"].isTable());  // cached under its name

    // Read once per run: a changed file is not read again.
    writeRes("conf/item.json", R"({"size":{"w":5}})");
    EXPECT_EQ(loader().getConf("item")["size"]["w"].asInt(), 1);
}

TEST_F(GameConfTest, MultiConfInheritsFromTheArea) {
    writeRes("conf/licences.json",
             R"({"ui":{"a":1},"fillers":["f"],"base":{"x":1,"y":2},"list":[1,2,3]})");
    writeRes("conf/licences/activities.json", R"({"base":{"y":5},"list":[7],"w":"halfW"})");
    // The part before the bar is the area, conf/licences.json, and the whole name maps to
    // conf/licences/activities.json. The specific file wins and the area fills the gaps: base
    // keeps its own y of 5 and gains x of 1, while list stays [7].
    Value m = loader().getMultiConf("licences|activities");
    // The text comparison also fixes the key order: the specific file's keys come first, then the
    // inherited ones, inside base as well. The w of 600 is half of a 1200 wide screen.
    EXPECT_EQ(engine::toJson(m),
              R"({"base":{"y":5,"x":1},"list":[7],"w":600,"ui":{"a":1},"fillers":["f"]})");
    Value c = app::gameConf();
    // The loaded result is reachable under both spellings, with the bar and with the slash.
    EXPECT_TRUE(c["licences|activities"].isTable());
    EXPECT_TRUE(c["licences/activities"].isTable());
    // Overwriting a key in the result must not reach the cached configuration, where base is still
    // a record.
    m.set("base", 1);
    EXPECT_TRUE(loader().getMultiConf("licences|activities")["base"].isTable());
}

TEST_F(GameConfTest, SubConfFillsFromDefaults) {
    writeRes("conf/logo.json",
             R"({"default":{"img":"d.png","w":10,"h":5},"fr":{"img":"fr.png","w":false}})");
    // "h" is absent from "fr" and "w" is false there; both count as unset and take the default's 5
    // and 10.
    EXPECT_EQ(engine::toJson(loader().getSubConf("logo", "fr", "default")),
              R"({"img":"fr.png","w":10,"h":5})");
    // There is no "de" entry, so the whole default record is returned.
    EXPECT_EQ(engine::toJson(loader().getSubConf("logo", "de", "default")),
              R"({"img":"d.png","w":10,"h":5})");
}

TEST_F(GameConfTest, WebServiceRootFromSettings) {
    writeRes("conf/core.json",
             R"({"online":true,"servtype":"dev","serv":"api","GA_secret_key":"s3cr3t"})");
    Value c = app::gameConf();
    // servtype and serv become the leading parts of the host name, in that order, before the
    // domain from the settings.
    EXPECT_EQ(c["http_root"].strRef(), "https://dev.api.kidsapp.example/ws/");
    EXPECT_EQ(c["external"]["gameAnalytics"]["secret_key"].strRef(), "s3cr3t");
    // The key has to reach the configuration but must not appear in any captured line.
    for (const auto& l : engine::logcapture::lines())
        EXPECT_EQ(l.find("s3cr3t"), std::string::npos);

    loader().reset();
    writeRes("conf/online/core.json", R"({"servtype":"","serv":""})");
    // Branches and settings are given after reset() and before the next gameConf(), which builds
    // http_root from them. "online" itself still comes from the base core.json written above.
    loader().setBranches({"online"});
    app::GameConfSettings s;
    s.wsScheme = "http";
    s.wsDomain = "localhost:4321";
    loader().setSettings(s);
    EXPECT_EQ(app::gameConf()["http_root"].strRef(), "http://localhost:4321/ws/");

    loader().reset();
    // A branch name becomes a folder under conf/, so one that climbs out of it is dropped from the
    // list; the load still goes through.
    loader().setBranches({"../escape"});
    EXPECT_TRUE(app::gameConf().isTable());
    EXPECT_TRUE(loader().branches().empty());
}

TEST_F(GameConfTest, BrokenFileCountsAsMissing) {
    writeRes("conf/core.json", R"({"a":)");
    Value c = app::gameConf();
    EXPECT_TRUE(c.isTable());
    EXPECT_TRUE(c["a"].isNil());
    EXPECT_TRUE(engine::logcapture::contains("conf/core.json is not valid JSON"));

    // A file cut short inside a key's value: the log names the place, not the value.
    loader().reset();
    // Without this, lines from the first broken file could satisfy the checks below.
    engine::logcapture::clear();
    // The string value has no closing quote, so the parser stops inside it, where an error message
    // could easily quote the text.
    writeRes("conf/core.json", R"({"online":true,"GA_secret_key":"0123abcd)");
    EXPECT_TRUE(app::gameConf()["GA_secret_key"].isNil());
    EXPECT_TRUE(engine::logcapture::contains("line 1, column"));
    for (const auto& l : engine::logcapture::lines())
        EXPECT_EQ(l.find("0123abcd"), std::string::npos) << l;
}

// A default language that is not text would be saved as the language "5": it is
// refused with a line, and every reader takes "en" as without a default.
TEST_F(GameConfTest, ADefaultLanguageThatIsNotTextIsRefused) {
    for (const char* bad : {"5", "true", R"({"code":"fr"})", R"(["fr"])", R"("")"}) {
        SCOPED_TRACE(bad);
        loader().reset();
        engine::logcapture::clear();
        // Each entry is pasted in as raw JSON: for 5 the file ends in "default":5}}.
        writeRes("conf/core.json",
                 std::string(R"({"languages":{"available":["fr","en"],"default":)") + bad + "}}");
        EXPECT_TRUE(app::gameConf()["languages"]["default"].isNil());
        // Only the default is refused; both offered languages stay.
        EXPECT_EQ(app::gameConf()["languages"]["available"].size(), 2u);
        EXPECT_TRUE(
            engine::logcapture::contains("[GAMECONF] languages.default is not a language "
                                         "code (" +
                                         std::string(bad) + "), refused"));
        // Rebuilds the preferences after the load, so that primaryLanguage is taken from the
        // configuration just read.
        app::preferences().resetToDefaults();
        EXPECT_EQ(app::preferences().record()["primaryLanguage"].strRef(), "en");
    }
    loader().reset();
    writeRes("conf/core.json", R"({"languages":{"available":["fr"],"default":"fr"}})");
    EXPECT_EQ(app::gameConf()["languages"]["default"].strRef(), "fr");
    app::preferences().resetToDefaults();
}

// Uses no fixture because it reads the real resources folder, so it has to set the file roots and
// reset the shared loader itself.
TEST(GameConfResources, ShippedConfigurationLoads) {
    // The macro must expand to a string literal, as it is joined with "/resources" at compile
    // time.
    engine::files::configure(KIDSAPP_SOURCE_DIR "/resources",
                             ::testing::TempDir() + "kidsapp_shipped");
    auto& l = app::GameConf::instance();
    l.reset();
    EXPECT_EQ(app::gameConf()["languages"]["default"].strRef(), "en");
    EXPECT_FALSE(app::gameConf()["online"].asBool(true));
    l.reset();
    l.setBranches({"online"});
    // rfind() with position 0 can match only at the very start, so this is a prefix test that
    // leaves the port open.
    EXPECT_EQ(app::gameConf()["http_root"].strRef().rfind("http://127.0.0.1:", 0), 0u);
    // Keeps the "online" branch from leaking into whatever test uses the loader next.
    l.reset();
}

// Something at a configuration path that cannot be read is logged and counts as
// missing; a missing base file is logged too, other missing files are normal.
TEST_F(GameConfTest, UnreadableFilesAreLoggedAndCountAsMissing) {
    namespace fs = std::filesystem;
    const fs::path conf = dir_ / "res" / "conf";
    // make() lays out the files of one case in an empty conf folder; logs holds the lines that the
    // load must then produce.
    struct Case {
        const char* label;
        std::function<void()> make;
        std::vector<std::string> logs;
    } cases[] = {
        {"no base file",
         [] {},
         {"[GAMECONF] conf/core.json is missing: the configuration starts empty"}},
        {"base file a folder",
         [&] { fs::create_directories(conf / "core.json" / "x"); },
         {"[GAMECONF] conf/core.json cannot be read (a folder, not a file), ignored"}},
        {"base file a loop of links",
         [&] {
             // The two links point at each other, so neither resolves. The reason expected in the
             // log is the operating system's own text for this error.
             fs::create_symlink("b.json", conf / "core.json");
             fs::create_symlink("core.json", conf / "b.json");
         },
         {"[GAMECONF] conf/core.json cannot be read (Too many levels of symbolic links), ignored"}},
        {"base file a link to nothing",
         [&] { fs::create_symlink("gone.json", conf / "core.json"); },
         {"[GAMECONF] conf/core.json cannot be read (a link to nothing), ignored"}},
        {"base file a string",
         [&] { std::ofstream(conf / "core.json") << "\"scenes\""; },
         {"[GAMECONF] conf/core.json holds a string, not a record: ignored"}},
        {"branch file a folder",
         [&] {
             // The temporary stream closes at the end of the statement, so the content is on disk
             // before the load. The base file is valid here, which leaves the branch file as the
             // only fault.
             std::ofstream(conf / "core.json") << R"({"a":1})";
             std::ofstream(conf / "local.json") << R"(["b"])";
             fs::create_directories(conf / "b" / "core.json");
         },
         {"[GAMECONF] conf/b/core.json cannot be read (a folder, not a file), ignored"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the links and folders of the previous case; the folder is then made again because
        // neither a stream nor a link creates its parent.
        fs::remove_all(conf);
        fs::create_directories(conf);
        c.make();
        loader().reset();
        engine::logcapture::clear();
        Value r = app::gameConf();
        ASSERT_TRUE(r.isTable());
        EXPECT_EQ(loader().HOMESCREEN(), "scenes.licences.licenses2");
        // The comparison that follows this check is true on its left side for all cases but "no
        // base file". So that case must log "is missing", and the others must not report the same
        // file a second time as missing.
        for (const auto& line : c.logs) EXPECT_TRUE(engine::logcapture::contains(line)) << line;
        // one line for one fault
        EXPECT_EQ(c.logs.size() == 1 && std::string(c.label) != "no base file",
                  !engine::logcapture::contains("is missing"));
    }
    // A configuration loaded later: a loop is logged and gives an empty record;
    // a file that is simply not there gives one without a word.
    fs::create_symlink("logo.json", conf / "logo.json");
    engine::logcapture::clear();
    // logo.json is a link to itself, made only after the main configuration was loaded; getConf()
    // reads it on demand.
    EXPECT_EQ(loader().getConf("logo").asTable()->keyCount(), 0u);
    EXPECT_TRUE(engine::logcapture::contains("conf/logo.json cannot be read ("));
    engine::logcapture::clear();
    EXPECT_EQ(loader().getConf("sideBar").asTable()->keyCount(), 0u);
    EXPECT_FALSE(engine::logcapture::contains("[GAMECONF]"));
}

// `languages` of a wrong shape is logged and dropped, so that every reader falls
// back to its default: no offered language and "en".
TEST_F(GameConfTest, LanguagesOfAWrongTypeAreLoggedAndTakeTheirDefaults) {
    // A null log means that no line about languages may appear, and a kept value of "null" means
    // that the whole record was dropped.
    struct Case {
        const char* languages;
        const char* log;
        const char* kept;  // languages as read afterwards, as JSON
    } cases[] = {
        {R"("fr")", "languages is a string, not a record", "null"},
        {R"(["en","fr"])", "languages is a list, not a record", "null"},
        {"7", "languages is a number, not a record", "null"},
        {R"({"available":"en","default":"en"})", "languages.available is not a list",
         R"({"default":"en"})"},
        {R"({"available":{"a":"en"},"default":"fr"})", "languages.available is not a list",
         R"({"default":"fr"})"},
        {R"({"available":["en",7,"",{"x":1},"fr"]})",
         "languages.available: 3 entries that are not language codes",
         R"({"available":["en","fr"]})"},
        {R"({"available":["en"],"default":7})", "languages.default is not a language code",
         R"({"available":["en"]})"},
        {R"({"available":["en"],"default":""})", "languages.default is not a language code",
         R"({"available":["en"]})"},
        {R"({"available":["en","fr"],"default":"fr"})", nullptr,
         R"({"available":["en","fr"],"default":"fr"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages);
        writeRes("conf/core.json", std::string(R"({"languages":)") + c.languages + "}");
        loader().reset();
        engine::logcapture::clear();
        Value r = app::gameConf();
        if (c.log)
            EXPECT_TRUE(engine::logcapture::contains(std::string("[GAMECONF] ") + c.log));
        else
            EXPECT_FALSE(engine::logcapture::contains("[GAMECONF] languages"));
        // Comparing the whole record shows that a fault stays local: a bad "available" leaves
        // "default" in place and the reverse. In the mixed list, 7, the empty string and the
        // record are the 3 entries dropped, leaving ["en","fr"].
        EXPECT_EQ(engine::toJson(r["languages"]), c.kept);
        if (std::string(c.kept) == "null") {
            // With no languages record left, the rebuilt preferences have to supply "en"
            // themselves.
            app::Preferences::instance().resetToDefaults();
            EXPECT_EQ(app::Preferences::instance().get("primaryLanguage").asString(), "en");
        }
    }
}
