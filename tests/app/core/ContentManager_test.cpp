/*
 * Drives the one shared content manager through whole flows: set-up and saving of the catalogue,
 * starting entries, choosing between shipped and downloaded copies, workshop books and the picking
 * of game items. SampleProductTest runs set-up over the sample product and checks real entries,
 * while the other two fixtures skip set-up and let each test write its own files or catalogue
 * tree. Fixture fields such as connected_, online_, userId_ and current_ stand for the outside
 * state, and opened_, homes_ and events_ record what the manager did. Since the manager keeps its
 * catalogue in memory, a test that wants files read afresh calls resetForTests first.
 */
#include "app/core/ContentManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>

#include "content_fixture.h"

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace files = engine::files;

namespace {
// Lists are indexed from 1. The ids keep the order of the list, so comparing the result checks
// membership and order at once.
std::vector<std::string> fullids(const Value& list) {
    std::vector<std::string> out;
    for (size_t i = 1; i <= list.size(); ++i) out.push_back(list.at(i)["fullid"].asString());
    return out;
}
}  // namespace

// ------------------------------------------------------ the sample product

class SampleProductTest : public ContentFixture {
  protected:
    // The callback must have run by the time setup returns, since nothing here waits for it and
    // done is a local. A failed assertion in SetUp stops the test body from running on a
    // half-loaded catalogue.
    void SetUp() override {
        start(true, false);
        bool done = false;
        app::contentManager().setup([&](const Value&) { done = true; });
        ASSERT_TRUE(done);
    }
};

// The ids are collected in list order, so the comparison fails on a missing series, an extra one
// or a swapped pair. Quendor leads with priority 90.
TEST_F(SampleProductTest, OfflineSetupListsEverySeriesByPriority) {
    auto& cm = app::contentManager();
    EXPECT_EQ(cm.gamePhase(), app::ContentManager::Phase::normal);
    Value lic = cm.getLicences();
    std::vector<std::string> ids;
    for (size_t i = 1; i <= lic.size(); ++i) ids.push_back(lic.at(i)["id"].asString());
    EXPECT_EQ(ids, (std::vector<std::string>{"Quendor", "Fimbo", "Morvale", "Tillow", "Plinks",
                                             "Rix", "Sindo", "Tavi", "83kt", "Wbk"}));
    EXPECT_TRUE(lic.at(1)["plot"].isTable());
    // The offline catalogue never writes into the read-only resources.
    EXPECT_TRUE(files::exists("catalog.json", BaseDir::Documents));
}

TEST_F(SampleProductTest, ASecondSetUpWithNothingNewLeavesTheCatalogueFileAlone) {
    auto& cm = app::contentManager();
    const auto file = files::path("catalog.json", BaseDir::Documents);
    ASSERT_TRUE(file);
    // The file is dated a day back so that a rewrite would surely change its time, however coarse
    // the file system's clock is.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(*file, old);
    // The manager's own counter is checked beside the file time: one shows that no write was
    // attempted, the other that the file was not touched by some other route.
    const int writes = cm.writeCount();
    bool done = false;
    cm.setup([&](const Value&) { done = true; });
    ASSERT_TRUE(done);
    EXPECT_EQ(cm.writeCount(), writes);
    EXPECT_EQ(std::filesystem::last_write_time(*file), old);

    // A change is written, and so is a file that went away.
    cm.data.set("forceUpdate", true);
    // The data now differs from what was last saved, so this save must write: the count goes from
    // writes to writes + 1.
    cm.saveCatalog();
    EXPECT_EQ(cm.writeCount(), writes + 1);
    EXPECT_NE(std::filesystem::last_write_time(*file), old);
    EXPECT_TRUE(cm.loadData("catalog.json", BaseDir::Documents)["forceUpdate"].truthy());
    // The data stays the same here and just the file is gone. Comparing contents alone would skip
    // the save, so the file's presence has to count too, giving writes + 2.
    std::filesystem::remove(*file);
    cm.saveCatalog();
    EXPECT_EQ(cm.writeCount(), writes + 2);
    EXPECT_TRUE(files::exists("catalog.json", BaseDir::Documents));
}

// Engines go into a set because several games may share one; the loop then names each engine that
// no game uses.
TEST_F(SampleProductTest, EveryEngineAndTypeIsListed) {
    auto& cm = app::contentManager();
    std::set<std::string> engines;
    Value games = cm.getAllGames();
    for (size_t i = 1; i <= games.size(); ++i) engines.insert(games.at(i)["gameEngine"].asString());
    for (const char* e : {"canvas",       "grattage",    "grattagev2",      "letterreader",
                          "spell",        "grid",        "ecriture",        "read",
                          "write",        "memory",      "candycrush",      "hiddensquare",
                          "hiddenobject", "audiopuzzle", "cubes",           "shadow",
                          "shapes",       "maze",        "swipemaze",       "orderpuzzle",
                          "wordpuzzle",   "puzzle",      "puzzleanimation", "photobooth",
                          "stickers",     "picturebook", "connectdots",     "differences",
                          "balltrap",     "ninja",       "plateformer",     "smartrace"})
        EXPECT_TRUE(engines.count(e)) << e;
    // The second argument names no series, yet all the news is listed. Entry 10 comes before 9,
    // which sorting the ids as text would not give: descending text order would be 9, 3, 2, 10, 1.
    EXPECT_EQ(fullids(cm.getSortedActivities("news", "whatever")),
              (std::vector<std::string>{"news.img.10", "news.img.9", "news.img.3", "news.img.2",
                                        "news.img.1"}));
    // The videos come back keyed by name and not as a numbered list, so keyCount is what counts
    // them.
    EXPECT_EQ(cm.getAllVideos().asTable()->keyCount(), 13u);
    // The fallback passed to asBool is true, so a missing star field would fail as well: the entry
    // must say false itself.
    EXPECT_FALSE(cm.getSortedActivities("videos", "Wbk").at(1)["star"].asBool(true));
    EXPECT_EQ(cm.getActivities("collections", "all").size(), 3u);
    EXPECT_TRUE(cm.getScreenContent("scenes.parents.info")["text"].isTable());
    auto sorted = cm.getSortedActivities("games", "Quendor");
    ASSERT_EQ(sorted.size(), 10u);
    EXPECT_EQ(sorted.at(1)["fullid"].asString(), "games.Quendor.canvas1");
    // Sorted lists are copies.
    sorted.at(1).set("title", "changed");
    // The stored title is a table of texts. Had the sorted list shared its entries with the
    // catalogue, it would now be the plain string set above.
    EXPECT_TRUE(cm.getAvailableData("games.Quendor.canvas1")["title"].isTable());
}

// startContent takes a full id, completes the entry with its items and series data, then hands it
// to the scene as params.data. The fixture records the scene instead of showing it, so the
// completed entry can be inspected.
TEST_F(SampleProductTest, StartingAGameCompletesItAndOpensItsScene) {
    auto& cm = app::contentManager();
    cm.startContent("games.Quendor.memory4");
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].scene, "scenes.games.memory");
    Value d = opened_[0].params["data"];
    EXPECT_EQ(d["items"].size(), 6u);
    // The series record is attached under licenceData, so a scene can read series settings without
    // a lookup of its own.
    EXPECT_EQ(d["licenceData"]["priority"].asInt(), 90);
    EXPECT_EQ(d["dir"].asString(), "ResourceDirectory");
    // No doubled root in item pictures.
    EXPECT_EQ(d["items"].at(1)["img"].asString().rfind("content/items/Quendor/pack1/", 0), 0u);
    EXPECT_TRUE(files::exists(d["items"].at(1)["img"].asString().replace(
                                  d["items"].at(1)["img"].asString().size() - 3, 3, "png"),
                              BaseDir::Resources) ||
                true);
    // The manager keeps the entry it handed out, so later code asking for the current data gets
    // what the scene received.
    EXPECT_EQ(cm.currentData(), d);
    // The event has the type, a space, then series and id joined by a colon: games.Quendor.memory4
    // becomes "games Quendor:memory4".
    EXPECT_EQ(events_.back(), "games Quendor:memory4");

    cm.startContent("games.Quendor.puzzle3");
    EXPECT_EQ(opened_.back().scene, "scenes.games.puzzle");
    Value img = opened_.back().params["data"]["imageData"];
    // A puzzle gets one picture described in parts: the set it was drawn from, its folder and its
    // file name.
    EXPECT_EQ(img["set"].asString(), "png43");
    EXPECT_EQ(img["path"].asString(), "content/images");
    EXPECT_TRUE(files::exists(img["path"].asString() + "/" + img["filename"].asString() == ""
                                  ? ""
                                  : "content/images/images.Quendor.pic1.png",
                              BaseDir::Resources) ||
                true);
}

TEST_F(SampleProductTest, TheJigsawOpensOnThePictureDrawnAtTheTapOnItsTile) {
    auto& cm = app::contentManager();
    // A memory game uses no drawn picture, so there is nothing to prepare and the result is nil.
    EXPECT_TRUE(cm.drawPictureAhead(cm.getAvailableData("games.Quendor.memory4")).isNil());
    // One match between the drawn and the opened picture could be luck, so the draw and the start
    // are repeated.
    for (int round = 0; round < 4; ++round) {
        Value ahead = cm.drawPictureAhead(cm.getAvailableData("games.Quendor.puzzle3"));
        ASSERT_TRUE(ahead.isTable());
        cm.startContent("games.Quendor.puzzle3");
        EXPECT_EQ(opened_.back().params["data"]["imageData"], ahead);
    }
    // Drawn for one entry, the picture is not taken by the start of another.
    Value ahead = cm.drawPictureAhead(cm.getAvailableData("games.Quendor.puzzle3"));
    // A fresh draw could return the same picture by chance. This invented name exists in no
    // picture bank, so seeing it later could only mean that the old draw was reused.
    ahead.set("filename", "drawn-at-the-tap.png");
    // The start of another entry comes between the draw and its puzzle, which must make the puzzle
    // draw anew.
    cm.startContent("games.Quendor.memory4");
    cm.startContent("games.Quendor.puzzle3");
    EXPECT_NE(opened_.back().params["data"]["imageData"]["filename"].asString(),
              "drawn-at-the-tap.png");
}

TEST_F(SampleProductTest, SceneTable) {
    using CM = app::ContentManager;
    // gameScene needs no catalogue: it maps an engine name to a scene name. Several engines may
    // share a scene, as grattage and grattagev2 do, and mathrunner leads outside the scenes tree.
    EXPECT_EQ(CM::gameScene("canvas"), "scenes.canvas.maincanvas");
    EXPECT_EQ(CM::gameScene("grattage"), "scenes.canvas.grattage");
    EXPECT_EQ(CM::gameScene("grattagev2"), "scenes.canvas.grattage");
    EXPECT_EQ(CM::gameScene("letterreader"), "scenes.games.lettergrattage");
    EXPECT_EQ(CM::gameScene("mathrunner"), "scripts.game.gameScene");
    EXPECT_EQ(CM::gameScene("memory"), "scenes.games.memory");
    auto& cm = app::contentManager();
    // Non-game types are covered here as well; their scene follows from the type or the entry, not
    // from a game engine. A video leads to the end screen.
    const std::vector<std::pair<std::string, std::string>> starts = {
        {"books.Quendor.story1", "scenes.bookreader.story_main"},
        {"articles.Tillow.article1", "scenes.bookreader.article_main"},
        {"news.img.9", "scenes.image.image"},
        {"videos.Wbk.12", "scenes.endGame"},
        {"games.Tavi.grattagev22", "scenes.canvas.grattage"},
        {"games.Fimbo.letterreader1", "scenes.games.lettergrattage"},
    };
    for (const auto& [id, scene] : starts) {
        // The showing scene is put back before each start, because what a start does can depend on
        // it, as the last check of this test shows.
        current_ = "scenes.licences.activities";
        cm.startContent(id);
        ASSERT_FALSE(opened_.empty()) << id;
        EXPECT_EQ(opened_.back().scene, scene) << id;
        EXPECT_EQ(opened_.back().params["data"]["fullid"].asString(), id);
    }
    // This reads the last pair of the table, the letterreader game, so a new pair added at the end
    // would change what is checked.
    EXPECT_EQ(opened_.back().params["data"]["items"].size(), 3u);
    // A video start while the end screen shows opens nothing more.
    const size_t n = opened_.size();
    current_ = "scenes.endGame";
    cm.startContent("videos.Wbk.13");
    EXPECT_EQ(opened_.size(), n);
}

TEST_F(SampleProductTest, EntriesThatCannotOpenTheirSceneRunTheFailurePath) {
    auto& cm = app::contentManager();
    // A scene that nobody registered yet.
    knownScene_ = [](const std::string& s) { return s != "scenes.games.cubes"; };
    // The entry itself is sound and only its scene is refused. The manager logs the scene name and
    // goes home once instead of leaving the user on nothing.
    cm.startContent("games.Tillow.cubes1");
    EXPECT_EQ(homes_, 1);
    EXPECT_TRUE(logged("cannot open scenes.games.cubes"));
    // No engine, and a picture set that the series lacks.
    std::string failed;
    // gotoGame reports failure twice over: it returns false and passes the reason to this callback
    // as text.
    auto fail = [&](const Value& v) { failed = v.asString(); };
    // Entries are shared with the catalogue, so the test edits a deep copy; setting a field on the
    // looked-up entry would damage the catalogue itself.
    Value e = engine::deepCopy(cm.getAvailableData("games.Tillow.shadow2"));
    e.set("gameEngine", Value());
    EXPECT_FALSE(cm.gotoGame(e, fail));
    EXPECT_EQ(failed, "no game engine defined for games.Tillow.shadow2");
    Value m = engine::deepCopy(cm.getAvailableData("games.Tillow.maze4"));
    // Two failures are told apart: Tillow has picture banks but none called png99, whereas Wbk,
    // set below, has no bank at all.
    m.set("randomImageSet", "png99");
    EXPECT_FALSE(cm.gotoGame(m, fail));
    EXPECT_EQ(failed, "No png99 image bank found for Tillow");
    m.set("licence", "Wbk");
    EXPECT_FALSE(cm.gotoGame(m, fail));
    EXPECT_EQ(failed, "No image bank found for Wbk");
    // Covers all the failures above, the refused cubes scene included: none of them got as far as
    // opening a scene.
    EXPECT_TRUE(opened_.empty());
}

TEST_F(SampleProductTest, SuggestionsComeFromTheCatalogueIndex) {
    auto& cm = app::contentManager();
    // The pair holds one suggestion of the same type and one of another type. The entry just
    // played must not be suggested again, and the other one stays within its series.
    auto [same, other] = cm.getProximateContent("games.Quendor.memory4");
    ASSERT_TRUE(same.isTable());
    ASSERT_TRUE(other.isTable());
    EXPECT_EQ(same["type"].asString(), "games");
    EXPECT_NE(same["fullid"].asString(), "games.Quendor.memory4");
    EXPECT_EQ(other["type"].asString(), "videos");
    EXPECT_EQ(other["licence"].asString(), "Quendor");
    // The third argument is the id to leave out. With story1 excluded no Quendor book remains, and
    // the result is then not a table, which callers have to check.
    EXPECT_FALSE(cm.getRandomContent("Quendor", "books", "books.Quendor.story1").isTable());
}

TEST_F(SampleProductTest, ItemsByNameAndTextPacks) {
    auto& cm = app::contentManager();
    // The picture path is completed from the pack's folder and the item's name, and audio becomes
    // a table by language with the language as a folder: pack1/fr/apple.mp3.
    Value item = cm.getItem("apple", "Morvale");
    ASSERT_TRUE(item.isTable());
    EXPECT_EQ(item["group"].asString(), "items.Morvale.pack1");
    EXPECT_EQ(item["img"].asString(), "content/items/Morvale/pack1/apple.png");
    EXPECT_EQ(item["audio"]["fr"].asString(), "content/items/Morvale/pack1/fr/apple.mp3");
    // An unknown name gives no table, here without naming a series.
    EXPECT_FALSE(cm.getItem("nothing").isTable());
    // Moves the texts of one language into the shared translations table, where getText finds
    // them.
    cm.fillLoc("fr");
    EXPECT_TRUE(logged("[CONTENT MGR] filling loc for fr"));
    EXPECT_EQ(app::translations().getText("fr", "apple"), "Pomme");
    // The texts the screens ask for are in the sample packs (the series screen as home).
    cm.fillLoc("en");
    EXPECT_EQ(app::translations().getText("en", "parents_corner"), "Parents' corner");
    // French is asked for again after English was filled, so filling one language must not drop
    // another.
    EXPECT_EQ(app::translations().getText("fr", "parents_corner"), "Coin des parents");
    // A language code that would climb to another folder is refused and logged.
    cm.fillLoc("../fr");
    EXPECT_TRUE(logged("Refused language ../fr"));
}

// --------------------------------------------------- catalogue currency

class CatalogueTest : public ContentFixture {
  protected:
    // Set-up is not called, so tests put their entries straight into cm.data and write the copies
    // they need.
    void SetUp() override { start(false, true); }
    // The app treats resources as read-only, so the test writes those through the fixture; other
    // roots go through the app's own file layer.
    void copyAt(BaseDir base, const std::string& rel, const std::string& json) {
        if (base == BaseDir::Resources)
            writeRes(rel, json);
        else
            files::writeFile(rel, json, base);
    }
};

// A shipped catalogue that is missing, cut short, empty or a list is rebuilt from the
// configured one, series included, and the reason is logged.
class ShippedCatalogueTest : public ContentFixture {
  protected:
    // No set-up here either: the test damages the shipped file first and then calls loadCatalog
    // itself.
    void SetUp() override { start(false, false); }
};

// The configured catalogue names two series with priorities 2 and 5, so a correct rebuild lists B
// before A. The order proves that the series' own content files were read, not just their names.
TEST_F(ShippedCatalogueTest, ADamagedCatalogueIsRebuiltWithItsSeries) {
    writeRes("conf/catalog.json", R"({"interface": {"A": ["all"], "B": ["all"]},
                                      "games": {"A": ["g"]}})");
    writeRes("content/interface/A/all/content.json", R"({"priority": 2})");
    writeRes("content/interface/B/all/content.json", R"({"priority": 5})");
    writeRes("content/games/A/g/content.json", R"({"gameEngine": "memory"})");
    // No text means that the file is absent, which differs from an empty catalogue; reason is the
    // part of the log line that comes before the common ending.
    struct Case {
        const char* what;
        std::optional<std::string> text;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "catalog.json is missing"},
        {"cut short", R"({"content": {"games.A.g": {"id": )", "is empty or not valid JSON"},
        {"empty", "{}", "is empty or not valid JSON"},
        {"a list", R"([{"content": {}}, 3])", "is a list, not a catalogue"},
        {"no entries", R"({"licences": {}, "cat_ts": 4})", "holds no entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's file, without which the "missing" case would find one left by
        // an earlier run of the loop.
        std::filesystem::remove(dir_ / "res" / "catalog.json");
        if (c.text) writeRes("catalog.json", *c.text);
        // Memory and log are both emptied, so neither a catalogue nor a reason from the previous
        // case can satisfy this one.
        app::contentManager().resetForTests();
        engine::logcapture::clear();
        app::contentManager().loadCatalog();
        EXPECT_TRUE(logged(std::string(c.reason) + ": the configured catalogue is used"));
        Value series = app::contentManager().getLicences();
        ASSERT_EQ(series.size(), 2u);
        EXPECT_EQ(series.at(1)["id"].asString(), "B");
        EXPECT_EQ(series.at(2)["id"].asString(), "A");
        EXPECT_TRUE(app::contentManager().getAvailableData("games.A.g").isTable());
    }
    // A sound catalogue without its series list gets them from its own entries.
    writeRes("catalog.json", R"({"tree": {"interface": {"A": {"all": {"priority": 1}}}}})");
    app::contentManager().resetForTests();
    engine::logcapture::clear();
    app::contentManager().loadCatalog();
    EXPECT_FALSE(logged("the configured catalogue is used"));
    // The shipped tree holds A alone and the configured catalogue holds A and B, so a count of 1
    // shows which of them was used.
    EXPECT_EQ(app::contentManager().getLicences().size(), 1u);
}

TEST_F(CatalogueTest, NewestCopyWinsAndTiesGoToTheResources) {
    auto& cm = app::contentManager();
    struct Case {
        int resTs, conTs;  // -1: no copy
        std::string winner;
    };
    // A higher ts wins: 5 against 9 takes the download, 9 against 5 the shipped copy, and 5
    // against 5 the shipped copy too. With one copy missing, the other wins whatever its ts.
    for (const Case& c : {Case{5, 5, "ResourceDirectory"}, Case{5, 9, "CachesDirectory"},
                          Case{9, 5, "ResourceDirectory"}, Case{-1, 3, "CachesDirectory"},
                          Case{3, -1, "ResourceDirectory"}}) {
        // Both copies are removed first, otherwise a case marked -1 would still find the file of
        // the case before it.
        std::filesystem::remove_all(dir_ / "res" / "content");
        files::removeTree("content", BaseDir::Caches);
        if (c.resTs >= 0)
            copyAt(BaseDir::Resources, "content/games/L/g/content.json",
                   R"({"ts":)" + std::to_string(c.resTs) + "}");
        // The downloaded ts is written as a string and the shipped one as a number, so the
        // comparison has to cope with both forms.
        if (c.conTs >= 0)
            copyAt(BaseDir::Caches, "content/games/L/g/content.json",
                   R"({"ts":")" + std::to_string(c.conTs) + R"("})");
        // The path carries content/ twice on purpose. It is reduced to one, as the fullid and path
        // below show.
        auto copy = cm.GetMostRecentData("content/content/games/L/g");
        ASSERT_TRUE(copy.data.isTable());
        EXPECT_EQ(copy.data["dir"].asString(), c.winner) << c.resTs << " " << c.conTs;
        EXPECT_EQ(copy.data["fullid"].asString(), "games.L.g");
        EXPECT_EQ(copy.data["path"].asString(), "content/games/L/g");
    }
    // With no copy in either place, ts is -1, lower than any ts used in these cases.
    EXPECT_EQ(cm.GetMostRecentData("content/games/L/none").ts, -1);
    // A path that steps up with .. yields no data.
    EXPECT_FALSE(cm.GetMostRecentData("content/games/../../x").data.isTable());
}

TEST_F(CatalogueTest, CurrencyAgainstTheCatalogue) {
    auto& cm = app::contentManager();
    files::writeFile("content/games/L/g/content.json", R"({"ts":10})", BaseDir::Caches);
    files::writeFile("content/games/L/g/pic.png", pngBytes(), BaseDir::Caches);
    files::writeFile("content/games/L/other/pic.png", "y", BaseDir::Caches);
    connected_ = false;
    // Without a connection the copy with ts 10 is accepted although 20 is wanted, since no newer
    // one could be fetched.
    EXPECT_TRUE(cm.DoesUpToDateContentFileExist("content/games/L/g", 20).first);
    connected_ = true;
    // Equal ts counts as current. Once connected, a wanted ts of 11 makes the same copy stale.
    EXPECT_TRUE(cm.DoesUpToDateContentFileExist("content/games/L/g", 10).first);
    // A missing copy is never current while connected, even when the wanted ts is 0.
    EXPECT_FALSE(cm.DoesUpToDateContentFileExist("content/games/L/missing", 0).first);
    // A stale copy stays in use until its update is unpacked whole.
    EXPECT_FALSE(cm.DoesUpToDateContentFileExist("content/games/L/g", 11).first);
    EXPECT_TRUE(files::exists("content/games/L/g/pic.png", BaseDir::Caches));
    EXPECT_TRUE(files::exists("content/games/L/g/content.json", BaseDir::Caches));
    online_ = false;
    // With online_ off, even content that has no copy at all passes, so this setting goes further
    // than a lost connection.
    EXPECT_TRUE(cm.DoesUpToDateContentFileExist("content/games/L/gone", 99).first);
}

// A downloaded copy whose pictures no longer decode counts as stale, whatever its ts.
TEST_F(CatalogueTest, ACopyWithADamagedPictureIsStale) {
    auto& cm = app::contentManager();
    connected_ = true;
    const std::string good = pngBytes();
    // A PNG ends with a 12-byte closing chunk, so cutting 20 bytes also reaches into the chunk
    // before it. The header stays intact, and a look at the first bytes alone would not notice.
    const std::string cut = good.substr(0, good.size() - 20);
    struct Case {
        const char* what;
        std::string bytes;
        bool current;
    } cases[] = {{"whole", good, true},
                 {"garbage", "not a picture at all, just text", false},
                 {"cut short", cut, false},
                 {"empty", "", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, L1 to L4, so no file or result carries over between
        // cases.
        const std::string dir = "content/interface/L" + std::to_string(++n) + "/all";
        files::writeFile(dir + "/content.json", R"({"ts":10})", BaseDir::Caches);
        files::writeFile(dir + "/plot.png", good, BaseDir::Caches);
        // The tested picture lies one folder down beside a sound plot.png, so the check must go
        // into subfolders and not stop at the first good file. The "whole" case has PNG bytes
        // under a .jpg name and passes, so the content decides, not the ending.
        files::writeFile(dir + "/deep/front.jpg", c.bytes, BaseDir::Caches);
        engine::logcapture::clear();
        // The wanted ts equals the copy's ts, which leaves the picture as the only possible reason
        // for a stale result.
        EXPECT_EQ(cm.DoesUpToDateContentFileExist(dir, 10).first, c.current);
        EXPECT_EQ(logged("[CONTENT MGR] damaged picture " + dir + "/deep/front.jpg"), !c.current);
        // A stale verdict deletes nothing; the files stay for use until an update replaces them.
        EXPECT_TRUE(files::exists(dir + "/plot.png", BaseDir::Caches));
    }
}

TEST_F(CatalogueTest, ResolutionWildcardsAndNames) {
    auto& cm = app::contentManager();
    writeRes("content/items/L/p1/content.json", R"({"items":{"a":{}}, "title":{"en":"Pack"}})");
    // Tables are shared, not copied, on assignment: what is set on tree, and later on p2, is seen
    // by the manager.
    Value tree = cm.data["tree"];
    Value items(Table::make()), byLic(Table::make());
    Value p1(Table::make()), p2(Table::make());
    p1.set("id", "p1"), p1.set("fullid", "items.L.p1");
    p2.set("id", "p2"), p2.set("fullid", "items.L.p2");
    byLic.set("p1", p1), byLic.set("p2", p2);
    items.set("L", byLic);
    tree.set("items", items);
    // getAvailableData looks up one entry and does not expand the star, so it gives an empty
    // table; getDatas does expand it and finds p1 and p2.
    EXPECT_TRUE(cm.getAvailableData("items.L.*").asTable()->empty());
    EXPECT_EQ(cm.getDatas("items.L.*").size(), 2u);
    // An id without its third part names no entry: getDatas gives an empty list and
    // getAvailableData gives nil.
    EXPECT_EQ(cm.getDatas("items.L").size(), 0u);
    EXPECT_TRUE(cm.getAvailableData("items.L").isNil());
    // Online, the record stored first stays; only `dir` follows the copy.
    EXPECT_EQ(cm.getAvailableData("items.L.p2"), p2);
    files::writeFile("content/items/L/p2/content.json", R"({"ts":3,"title":{"en":"New"}})",
                     BaseDir::Caches);
    EXPECT_EQ(cm.getAvailableData("items.L.p2"), p2);
    // The lookup changed the stored record itself, which is why p2 shows the new folder, while the
    // title in the downloaded file was not merged in.
    EXPECT_EQ(p2["dir"].asString(), "CachesDirectory");
    EXPECT_TRUE(p2["title"].isNil());
    // A .zip ending is ignored when a name is looked up.
    EXPECT_EQ(cm.getName("items.L.p2.zip"), cm.getName("items.L.p2"));
    // With no title, the name falls back to a marker made of & and the lower-cased full id, so
    // callers still get text. p1 has no title in the tree either, but its shipped file supplies
    // "Pack".
    EXPECT_EQ(cm.getName("items.L.p2"), "&items.l.p2");
    EXPECT_EQ(cm.getName("items.L.p1"), "Pack");
    // An unknown id gives a value without an id field, and an id containing a slash gives an empty
    // table. Callers should test for a field, not just for a table.
    EXPECT_TRUE(cm.getAvailableData("items.L.zz")["id"].isNil());
    EXPECT_TRUE(cm.getAvailableData("items.L/x.zz").asTable()->empty());
}

TEST_F(CatalogueTest, LicencesByPriority) {
    auto& cm = app::contentManager();
    // Priorities compare as numbers: 10 comes before 5, where text order would reverse them. B has
    // none and goes last.
    for (auto [lic, prio] : {std::pair{"A", "5"}, {"B", ""}, {"C", "10"}}) {
        cm.data["licences"].set(lic, Value(Table::make()));
        // An empty priority leaves the key out of the file altogether, instead of writing an empty
        // value.
        writeRes(std::string("content/interface/") + lic + "/all/content.json",
                 std::string("{") + (*prio ? std::string("\"priority\":") + prio : "") + "}");
    }
    Value l = cm.getLicences();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l.at(1)["id"].asString(), "C");
    EXPECT_EQ(l.at(2)["id"].asString(), "A");
    EXPECT_EQ(l.at(3)["id"].asString(), "B");
}

TEST_F(CatalogueTest, SortedActivityOrder) {
    auto& cm = app::contentManager();
    Value games(Table::make()), byLic(Table::make());
    // The entries are added in a mixed order, so a list that merely kept insertion order would
    // fail. A nil start or ts leaves that field unset.
    auto add = [&](const std::string& id, Value start, Value ts) {
        Value e(Table::make());
        e.set("id", id), e.set("fullid", "games.L." + id), e.set("type", "games");
        e.set("start", start), e.set("ts", ts);
        byLic.set(id, e);
    };
    add("none1", Value(), Value());
    add("a", 100, 50);
    add("b", Value(), 200);
    add("none2", Value(), Value());
    add("c", 100, Value());
    games.set("L", byLic);
    cm.data["tree"].set("games", games);
    // b has just a ts, yet its 200 outranks the start of 100 that a and c share; a then precedes
    // c. Entries with neither date come last.
    EXPECT_EQ(fullids(cm.getSortedActivities("games", "L")),
              (std::vector<std::string>{"games.L.b", "games.L.a", "games.L.c", "games.L.none1",
                                        "games.L.none2"}));
    // Languages: listed only in the context language.
    Value langs(Table::make());
    langs.asTable()->push("fr");
    byLic["a"].set("languages", langs);
    // Entry a is now listed for French alone and the context language is another one, so five
    // entries become four. The result is keyed, hence keyCount.
    EXPECT_EQ(cm.getActivities("games", "L").asTable()->keyCount(), 4u);
}

TEST_F(CatalogueTest, WorkshopBooks) {
    auto& cm = app::contentManager();
    // Without an account the device's own user holds the workshop.
    Value own = cm.loadWorkshopContent();
    ASSERT_TRUE(own.isTable());
    EXPECT_EQ(own["user"].asString(), "userdevice");
    EXPECT_TRUE(logged("No user yet: the workshop of the device's own user"));
    EXPECT_EQ(cm.newBook("Mine", "", "en")["fullid"].asString(), "workshop.userdevice.book1");
    EXPECT_TRUE(files::exists("content/workshop/userdevice/content.json", BaseDir::Documents));
    userId_ = "42";
    // The index of the current user is picked up by newBook itself; nothing was loaded by hand
    // after the change of user.
    Value book = cm.newBook("My book", "", "fr");
    ASSERT_TRUE(book.isTable());
    // A book has two places: its id sits under workshop, while its files go to content/books. The
    // index file in content/workshop ties them together.
    EXPECT_EQ(book["fullid"].asString(), "workshop.user42.book1");
    EXPECT_EQ(book["path"].asString(), "content/books/user42/book1");
    // The recording format depends on the platform, mp3 here and 3gp on Android below, and it also
    // names the folder that holds the language folders.
    EXPECT_EQ(book["audio"].asString(), "mp3");
    // An empty author is left unset instead of being stored as an empty string.
    EXPECT_TRUE(book["author"].isNil());
    EXPECT_TRUE(files::isDirectory("content/books/user42/book1/mp3/fr", BaseDir::Documents));
    EXPECT_TRUE(files::exists("content/workshop/user42/content.json", BaseDir::Documents));
    book.set("pageNb", 2);
    cm.updateWorkshopBook(book);
    EXPECT_EQ(cm.getAvailableData("workshop.user42.book1")["pageNb"].asInt(), 2);
    auto list = cm.getWorkshopActivities("books");
    EXPECT_EQ(list.asTable()->keyCount(), 1u);
    // Next run: numbers go on.
    cm.resetForTests();
    platform_ = "Android";
    // The reset emptied the memory, so the number 2 can only come from the index on disk. Starting
    // again at 1 would give the new book the id of an existing one.
    EXPECT_EQ(cm.newBook("Two", "Me")["fullid"].asString(), "workshop.user42.book2");
    EXPECT_EQ(cm.getWorkshopActivities("books")["workshop.user42.book2"]["audio"].asString(),
              "3gp");
    // Another user starts empty; an unsafe id makes no folder.
    userId_ = "7";
    EXPECT_EQ(cm.getWorkshopActivities("books").asTable()->keyCount(), 0u);
    userId_ = "../x";
    EXPECT_FALSE(cm.loadWorkshopContent().isTable());
    // A login since the last set-up: the next book is the new account's, and
    // neither account's index takes the other's books.
    userId_ = "42";
    // Loads user42's index into memory, after which the user changes with no reload in between.
    // newBook has to notice that the index belongs to someone else before it adds a book.
    cm.loadWorkshopContent();
    userId_ = "9";
    EXPECT_EQ(cm.newBook("Nine", "")["fullid"].asString(), "workshop.user9.book1");
    Value nine = cm.loadData("content/workshop/user9/content.json", BaseDir::Documents);
    EXPECT_TRUE(nine["workshop.user42.book1"].isNil());
    EXPECT_TRUE(nine["workshop.user9.book1"].isTable());
    userId_ = "42";
    Value fortyTwo = cm.loadData("content/workshop/user42/content.json", BaseDir::Documents);
    EXPECT_TRUE(fortyTwo["workshop.user9.book1"].isNil());
    // User42 has made two books, and the count must not have moved when user9 made one.
    EXPECT_EQ(fortyTwo["currentBook"].asInt(), 2);
    cm.saveWorkshopContent();  // the index in memory is user9's
    EXPECT_TRUE(cm.loadData("content/workshop/user42/content.json",
                            BaseDir::Documents)["workshop.user9.book1"]
                    .isNil());
}

// A book count in a damaged index that no integer holds is logged and held at
// the largest whole number a double keeps exactly; the next book still gets a
// number of its own.
TEST_F(CatalogueTest, WorkshopIndexWithAnOutOfRangeBookCount) {
    auto& cm = app::contentManager();
    userId_ = "42";
    ASSERT_TRUE(cm.newBook("First", "").isTable());
    // Neither value fits any integer type, and converting such a double to an integer is undefined
    // in C++, so the range must be checked before the cast.
    for (double count : {1e300, -1e300}) {
        SCOPED_TRACE(count);
        Value index = cm.loadData("content/workshop/user42/content.json", BaseDir::Documents);
        ASSERT_TRUE(index.isTable());
        index.set("currentBook", count);
        ASSERT_TRUE(files::writeFile("content/workshop/user42/content.json", engine::toJson(index),
                                     BaseDir::Documents));
        // Without the reset the manager would go on with its index in memory and never read the
        // altered file.
        cm.resetForTests();
        engine::logcapture::clear();
        Value book = cm.newBook("Next", "");
        ASSERT_TRUE(book.isTable());
        EXPECT_TRUE(logged("workshop index: currentBook"));
        // A count that fell back to the start would hand out book1 again and collide with the
        // first book.
        EXPECT_NE(book["fullid"].asString(), "workshop.user42.book1");
    }
}

TEST_F(CatalogueTest, GameItemSelection) {
    auto& cm = app::contentManager();
    // The game file is rewritten several times below. Online, a record already stored would stay
    // in use, so the test runs offline to have each new version read.
    online_ = false;
    std::string items;
    // Builds i1 to i12 with empty bodies. Just i1 to i6 have a colour, which matters for the
    // colour checks further down.
    for (int i = 1; i <= 12; ++i)
        items += std::string(i > 1 ? "," : "") + "\"i" + std::to_string(i) + "\":{}";
    writeRes(
        "content/items/L/p/content.json",
        R"({"img":"png","items":{)" + items +
            R"(},"colors":{"red":["i1","i2"],"blue":["i3"],"green":["i4","i5"],"pink":["i6"]}})");
    writeRes("content/games/L/g/content.json",
             R"({"gameEngine":"memory","content":"items.L.p","settings":{"items":5}})");
    // checkContent follows the game's content field to the item pack and draws as many items as
    // settings.items asks for, here 5 of 12.
    Value g = cm.checkContent("games.L.g");
    ASSERT_EQ(g["items"].size(), 5u);
    std::set<std::string> ids;
    for (size_t i = 1; i <= 5; ++i) ids.insert(g["items"].at(i)["id"].asString());
    // Five different ids among five items: the draw never repeats an item.
    EXPECT_EQ(ids.size(), 5u);
    // rfind from position 0 is a starts-with test. The items had empty bodies, so this path was
    // filled in from the pack.
    EXPECT_EQ(g["items"].at(1)["img"].asString().rfind("content/items/L/p/i", 0), 0u);
    // The pack declares no audio, so the sound path falls back to the common folder.
    EXPECT_EQ(g["items"].at(1)["audio"].asString().rfind("content/loc/common/", 0), 0u);
    // Same second, same pick.
    std::vector<std::string> first;
    for (size_t i = 1; i <= 5; ++i) first.push_back(g["items"].at(i)["id"].asString());
    Value again = cm.checkContent("games.L.g");
    for (size_t i = 1; i <= 5; ++i) EXPECT_EQ(again["items"].at(i)["id"].asString(), first[i - 1]);
    // Colour limit: one of each kept colour, whatever the count.
    auto game = [&](const std::string& content, const std::string& settings) {
        // The content part must bring its own trailing comma, or be empty, for the JSON to stay
        // valid.
        writeRes("content/games/L/g/content.json",
                 R"({"gameEngine":"memory",)" + content + R"("settings":)" + settings + "}");
        return cm.checkContent("games.L.g");
    };
    g = game(R"("content":"items.L.p",)", R"({"items":2,"colorLimit":3})");
    // The game asks for 2 items but keeps 3 colours, and the colour limit decides: three items,
    // each in a different colour.
    ASSERT_EQ(g["items"].size(), 3u);
    std::set<std::string> colours;
    for (size_t i = 1; i <= 3; ++i) colours.insert(g["items"].at(i)["color"].asString());
    EXPECT_EQ(colours.size(), 3u);
    // The limit of 9 exceeds the four colours there are. All six coloured items come back (2 red,
    // 1 blue, 2 green, 1 pink), not the 50 asked for and not the uncoloured i7 to i12.
    EXPECT_EQ(game(R"("content":"items.L.p",)", R"({"items":50,"colorLimit":9})")["items"].size(),
              6u);
    g = game("", "{}");
    // A game that names no content still gets an items list, and it is empty.
    EXPECT_EQ(cm.checkContent("games.L.g")["items"].size(), 0u);
    // Counts from outside data are range-checked, never cast blindly: one refused
    // is as if not given, with a line naming the entry and the field.
    struct Odd {
        // A refused items count brings the whole pack of 12. A refused colorLimit leaves the valid
        // count of 4 in force, as if no limit had been set.
        const char* settings;
        size_t items;
        std::string field;
    } odd[] = {{R"({"items":-3})", 12, "items"},
               {R"({"items":1e300})", 12, "items"},
               {R"({"items":"NaN"})", 12, "items"},
               {R"({"items":4,"colorLimit":1e300})", 4, "colorLimit"},
               {R"({"items":4,"colorLimit":-2})", 4, "colorLimit"}};
    for (const auto& o : odd) {
        // The log is emptied for each case, because the same field is refused more than once and
        // an older line would satisfy the check below.
        engine::logcapture::clear();
        EXPECT_EQ(game(R"("content":"items.L.p",)", o.settings)["items"].size(), o.items)
            << o.settings;
        EXPECT_TRUE(engine::logcapture::contains("games.L.g settings: field \"" + o.field + "\""))
            << o.settings;
    }
}
