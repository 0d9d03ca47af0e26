/*
 * Drives the licence activities screen through a test harness and checks what it builds: tiles,
 * pages, category buttons, badges, sounds and corner elements. Most tests call series() to write a
 * configuration and fill the content tree, then openScreen() to build the screen from that data,
 * and finally tap, switch category or advance time before reading the screen's state. Content,
 * audio, hooks, badge marks and the slider are reached through global accessors, so anything a
 * test puts there has to be in place before the step that reads it. The last two tests use the
 * browsing app and its sample catalogue instead of the hand-made series.
 */
#include "scenes/licences/activities.h"

#include <gtest/gtest.h>

#include "app/core/tools.h"
#include "browseApp.h"
#include "home_fixture.h"
#include "scenes/licences/licenses2.h"

using engine::Table;
using engine::Value;
using scenes::home::Activities;

namespace {

// series() has to run before openScreen(), because the screen takes its licence, entries and
// languages from what series() set up. Tests add pictures, music or badge marks between the two
// calls.
class ActivitiesTest : public HomeFixture {
  protected:
    // Series "S" with n games (version given per game) and two videos.
    void series(int games, std::vector<Value> versions = {}, const std::string& more = "",
                const char* languages = R"(["en"])") {
        // The appversion of 3 is the ceiling the version test relies on. The string in more is
        // pasted in after the languages object and before the closing brace, so it must be empty
        // or begin with a comma.
        write("conf/core.json", R"({"contentPath": "content", "font": "DejaVu Sans",
            "appversion": 3, "monoLicence": "S",
            "languages": {"available": )" +
                                    std::string(languages) + R"(, "default": "en"})" + more + "}");
        start({{"S", 9}});
        // The tree is attached to the manager's data first and filled afterwards through this
        // variable, without being stored back. That works only as long as both refer to the same
        // table.
        Value tree = app::contentManager().data["tree"];
        if (!tree.isTable()) {
            tree = Value(Table::make());
            app::contentManager().data.set("tree", tree);
        }
        // Builds type, then licence, then id as nested tables, so add("games", 2, "g") yields
        // games / S / g1 and g2. With n at 0 the licence table still exists but is empty.
        auto add = [&](const std::string& type, int n, const std::string& stem) {
            Value byLic(Table::make()), lic(Table::make());
            for (int i = 1; i <= n; ++i) {
                std::string id = stem + std::to_string(i);
                Value e(Table::make());
                e.set("id", id);
                e.set("type", type);
                e.set("licence", "S");
                e.set("fullid", type + ".S." + id);
                e.set("path", type + "/S/" + id);
                // The value falls as the index rises, 99 for g1 and 92 for g8, and the tests
                // expect g1 to come first on the screen.
                e.set("start", 100 - i);
                Value rights(Table::make());
                // Versions apply to games only, and i counts from 1 while the vector counts from
                // 0. Games beyond the end of the list get a rights table with no version in it, so
                // series(3) leaves all three without one.
                if (size_t(i) <= versions.size() && type == "games")
                    rights.set("version", versions[size_t(i - 1)]);
                e.set("rights", rights);
                lic.set(id, e);
            }
            byLic.set("S", lic);
            tree.set(type, byLic);
        };
        add("games", games, "g");
        add("videos", 2, "v");
        // Replaces the real launch with a recorder, so a tap on a tile can be checked without
        // leaving the screen. The lambda holds this fixture, so it must not be called once the
        // fixture is gone.
        corelib::commonUI::setContentStarter(
            [this](const std::string& id) { started.push_back(id); });
        corelib::audioManager().preloadSound(corelib::commonUI::voicePath("ip_1"),
                                             engine::BaseDir::Resources, true);
        corelib::audioManager().preloadSound(corelib::commonUI::voicePath("ip_2"),
                                             engine::BaseDir::Resources, true);
    }
    // With no argument the screen receives an empty table and has to choose licence and category
    // itself. The result can be null, which is why some tests assert on it before use.
    Activities* openScreen(Value params = Value(Table::make())) {
        realScenes = true;
        return open<Activities>(Activities::kName, params);
    }
    // Entries are read from index 1 up to and including size(), unlike tiles and categoryButtons,
    // which start at 0.
    std::vector<std::string> ids(const Activities& s) {
        std::vector<std::string> v;
        for (size_t i = 1; i <= s.entries.size(); ++i)
            v.push_back(s.entries.at(i)["id"].asString());
        return v;
    }
    static Value params(const std::string& lic, const std::string& activity) {
        Value p(Table::make());
        p.set("license", lic);
        p.set("activity", activity);
        return p;
    }
    // Full ids such as games.S.g1, in the order the screen started them.
    std::vector<std::string> started;
};

TEST_F(ActivitiesTest, TilesArePagedSixAPage) {
    series(8);
    auto* s = openScreen(params("S", "games"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tiles.size(), 8u);
    EXPECT_EQ(corelib::slider::pageCount(), 2);
    EXPECT_EQ(corelib::slider::dots().size(), 2u);
    // Six on the first page, the rest one screen width further.
    double W = engine::display::contentWidth();
    // Counts the tiles whose left edge lies within the first screen width. With 8 tiles that must
    // give 6, leaving 2 for the second page and so two dots.
    int first = 0;
    for (auto& t : s->tiles) first += t->contentBounds().xMin < W;
    EXPECT_EQ(first, 6);
    h->screenshot(h->dataDir() + "/series.png");

    // A tap bounces the tile and starts its entry.
    auto b = s->tiles[0]->contentBounds();
    h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    // The start is checked only after time has passed, which leaves room for the bounce to play
    // first.
    h->advance(500);
    EXPECT_EQ(started, std::vector<std::string>{"games.S.g1"});
}

TEST_F(ActivitiesTest, NoParamsMeansTheSingleSeriesAndVideos) {
    // No games at all, so the two tiles expected below can only be the videos v1 and v2.
    series(0);
    auto* s = openScreen();
    EXPECT_EQ(s->licence, "S");
    EXPECT_EQ(s->category, "videos");
    EXPECT_EQ(s->tiles.size(), 2u);
    EXPECT_EQ(corelib::slider::dots().size(), 0u);  // one page: no dots
    // Button 0 stands for videos and button 1 for games; the other tests index them the same way.
    EXPECT_EQ(s->categoryButtons.at(0)->sequence(), "on");
    EXPECT_EQ(s->categoryButtons.at(1)->sequence(), "off");
}

TEST_F(ActivitiesTest, EntriesAboveTheVersionCeilingAreDropped) {
    // Against the ceiling of 3, g1 with 5 is dropped and g3 with exactly 3 stays. g2 with text and
    // g4 with an empty value stay too, since neither gives a number to compare.
    series(4, {Value(5), Value("abc"), Value(3), Value()});
    auto* s = openScreen(params("S", "games"));
    EXPECT_EQ(ids(*s), (std::vector<std::string>{"g2", "g3", "g4"}));
    EXPECT_TRUE(h->logged(
        "[ACTIVITIES]  Activity g1 is not added because the version number 5 is too high"));

    // The server announces 5 for this platform ("none" here).
    serverVersions = engine::parseJson(R"({"none": 5, "ios": 9})");
    // The entries are filtered again on each change of context, so the new server table takes
    // effect without reopening the screen. The ceiling is now 5, and g1 with 5 is no longer above
    // it.
    s->changeContext("games");
    EXPECT_EQ(ids(*s), (std::vector<std::string>{"g1", "g2", "g3", "g4"}));
    // With no entry for this platform the announced 5 no longer counts. The ceiling is 3 again and
    // g1 drops out, leaving three.
    serverVersions = engine::parseJson(R"({"ios": 9})");
    s->changeContext("games");
    EXPECT_EQ(ids(*s).size(), 3u);
}

TEST_F(ActivitiesTest, CategoryButtonsSwitchInPlaceWithoutVoices) {
    series(3);
    auto* s = openScreen(params("S", "videos"));
    EXPECT_EQ(s->tiles.size(), 2u);
    auto games = s->categoryButtons.at(1);
    auto b = games->contentBounds();
    h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    EXPECT_EQ(s->category, "games");
    EXPECT_EQ(s->tiles.size(), 3u);
    EXPECT_EQ(s->categoryButtons.at(0)->sequence(), "off");
    EXPECT_EQ(s->categoryButtons.at(1)->sequence(), "on");
    // Pages count from 1, so the switched category is shown from its first page.
    EXPECT_EQ(corelib::slider::currentPage(), 1);
    // The category of the end screen's back ("books") lights neither button.
    s->changeContext("books");
    EXPECT_EQ(s->categoryButtons.at(0)->sequence(), "off");
    EXPECT_EQ(s->categoryButtons.at(1)->sequence(), "off");
    // The tree holds no books for S, and an unknown category gives an empty page rather than an
    // error.
    EXPECT_EQ(s->tiles.size(), 0u);
}

TEST_F(ActivitiesTest, VoicesOnceThenTheGamesButtonBlinksAndTheMusicStarts) {
    series(1);
    auto& am = corelib::audioManager();
    // Marks both voices as already heard, keyed by their voice path. The file must be written
    // before loadData() reads it, and reset() comes between so that the manager starts from this
    // record.
    Value heard = engine::parseJson("{}");
    heard.set(corelib::commonUI::voicePath("ip_1"), true);
    heard.set(corelib::commonUI::voicePath("ip_2"), true);
    engine::files::writeFile("audiodata.json", engine::toJson(heard), engine::BaseDir::Documents);
    am.reset();
    am.loadData();
    corelib::audioManager().preloadSound(corelib::commonUI::voicePath("ip_1"),
                                         engine::BaseDir::Resources, true);
    // Puts an empty file at the target first, and the copy then replaces it with real audio.
    // Because the target already exists, copy_file would fail without overwrite_existing.
    write("content/interface/S/all/music.mp3", "");
    std::filesystem::copy_file(std::string(KIDSAPP_TEST_RESOURCES) + "/Assets/audio/music.mp3",
                               res_ / "content/interface/S/all/music.mp3",
                               std::filesystem::copy_options::overwrite_existing);
    auto* s = openScreen(params("S", "videos"));
    std::string music = "content/interface/S/all/music.mp3";
    // Brackets the moment the music starts: silent at 900, playing at 1100.
    h->advance(900);
    EXPECT_FALSE(am.isActive(music));
    h->advance(200);
    EXPECT_EQ(s->categoryButtons.at(1)->sequence(), "blink");
    EXPECT_TRUE(am.isActive(music));
    // The voice was recorded as heard, so it still has no handle although its turn has passed.
    EXPECT_EQ(am.handle(corelib::commonUI::voicePath("ip_1")), 0);
}

TEST_F(ActivitiesTest, TheBlinkLeavesTheShownCategoryLit) {
    series(1);
    auto& am = corelib::audioManager();
    Value heard = engine::parseJson("{}");
    heard.set(corelib::commonUI::voicePath("ip_1"), true);
    heard.set(corelib::commonUI::voicePath("ip_2"), true);
    engine::files::writeFile("audiodata.json", engine::toJson(heard), engine::BaseDir::Documents);
    am.reset();
    am.loadData();
    for (const char* v : {"ip_1", "ip_2"})
        am.preloadSound(corelib::commonUI::voicePath(v), engine::BaseDir::Resources, true);
    auto* s = openScreen(params("S", "videos"));
    // The child switches to the games before the voices' turn comes.
    s->changeContext("games");
    // The switch to games happened at time 0, so the blink at 1100 lands on the button of the
    // category being shown.
    h->advance(1100);
    auto games = s->categoryButtons.at(1);
    EXPECT_EQ(games->sequence(), "blink");
    // Once the blink is over the button must return to the state of its category. Games is on
    // display, so that is "on"; falling back to "off" would leave both buttons dark.
    h->advance(2500);
    EXPECT_EQ(games->sequence(), "on");
    EXPECT_EQ(s->categoryButtons.at(0)->sequence(), "off");
}

TEST_F(ActivitiesTest, TheWayHomeIsTheSharedFadeUnderItsVeil) {
    series(1);
    openScreen(params("S", "games"));
    // The hooks are shared by the whole process, so they are reset before fadeToHome is called
    // through them.
    scenes::home::resetHooks();
    Value p(Table::make());
    p.set("activity", "none");
    scenes::home::hooks().fadeToHome(p, "");
    // The veil is up as soon as the call returns, and must be gone again once the home screen is
    // current.
    EXPECT_EQ(app::tools::activeVeils(), 1u);
    h->advance(3000);
    EXPECT_EQ(engine::composer().currentName(), app::gameConfLoader().HOMESCREEN());
    EXPECT_EQ(app::tools::activeVeils(), 0u);
}

TEST_F(ActivitiesTest, NewContentIsBadged) {
    series(2);
    // The marks have to be set before the screen opens, since the tiles take their badges while
    // being built. Only g2 is listed, so g1 serves as the counterexample.
    scenes::home::animationData() =
        scenes::home::buildMarks(engine::parseJson(R"({"newContent": ["games.S.g2"]})"));
    auto* s = openScreen(params("S", "games"));
    auto* t1 = static_cast<engine::Group*>(s->tiles[0].get());
    auto* t2 = static_cast<engine::Group*>(s->tiles[1].get());
    EXPECT_EQ(t1->findByName("badge"), nullptr);
    EXPECT_NE(t2->findByName("badge"), nullptr);
    // The marks outlive the fixture, so they are emptied to keep the badge out of later tests.
    scenes::home::animationData() = Value(Table::make());
}

}  // namespace

namespace {

TEST_F(ActivitiesTest, TheCharacterStandsBottomLeftBesideTheMarginOrTheHomeButton) {
    series(1);
    picture("content/interface/S/all/front.png", 488, 592);
    auto* s = openScreen(params("S", "games"));
    ASSERT_TRUE(s->elements.count("front"));
    EXPECT_FALSE(s->elements.count("home"));  // `mono` absent: no home button
    auto b = s->elements["front"]->contentBounds();
    EXPECT_NEAR(b.xMin, 30, 0.5);
    EXPECT_NEAR(b.yMax, engine::display::contentHeight() - 10, 0.5);
    // The picture is drawn at 0.65 of its size: 488 wide becomes 317.2.
    EXPECT_NEAR(b.xMax - b.xMin, 488 * 0.65, 0.5);
}

}  // namespace

namespace {

// Starts with a comma because series() pastes it into the middle of its JSON. Naming this screen
// as the home scene together with mono is what the tests below use to make isHome() true.
const char* const kAsHome = R"(, "mono": true,
    "scenes": {"home": "scenes.licences.activities", "barrier": "scenes.barrier.test",
               "parentshome": "scenes.parents.home"})";

// What is on the stage beside the scene layers, and in the scene layer beside view.
size_t strays(const engine::DisplayObject* view) {
    // Each stage child other than the two named layers counts as one, and so does each child of
    // the scene layer that is not the given view. Zero therefore means that nothing was left lying
    // outside the view.
    size_t n = 0;
    for (auto& c : engine::display::stage().children()) {
        if (c->name == "overlayLayer") continue;
        if (c->name != "sceneLayer") {
            ++n;
            continue;
        }
        if (auto* layer = dynamic_cast<engine::Group*>(c.get()))
            for (auto& v : layer->children()) n += v.get() != view;
    }
    return n;
}

// As the home, the logo takes the title's place: the title is not drawn (above the
// logo, outside the view), and a change of category adds nothing beside the view.
TEST_F(ActivitiesTest, AsTheHomeTheLogoTakesTheTitlesPlaceAndNothingPilesUp) {
    series(3, {}, kAsHome);
    const std::string dir = "content/interface/S/all/";
    // The title picture is supplied on purpose, so its absence below comes from the home layout
    // and not from a missing file.
    picture(dir + "title_en.png", 600, 256);
    picture(dir + "bg_videos.jpg", 1200, 800);
    picture(dir + "bg_games.jpg", 1200, 800);
    auto* s = openScreen(params("S", "videos"));
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->isHome());
    EXPECT_EQ(strays(s->view.get()), 0u);
    EXPECT_FALSE(s->elements.count("title"));
    EXPECT_TRUE(s->elements.count("logo"));
    EXPECT_TRUE(s->elements.count("background"));
    // Taken as the baseline after opening. If a switch added its new background without removing
    // the old one, the count would grow with each tap.
    const size_t drawn = s->view->numChildren();
    // Starting from videos, the taps go to games, back to videos and to games again, so both
    // backgrounds are swapped in and one of them twice. The button is looked up afresh each time.
    for (const char* button : {"activity2", "activity1", "activity2"}) {
        auto b = h->find(button);
        ASSERT_TRUE(b);
        auto r = b->contentBounds();
        h->tap((r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2);
        h->frames(2);
    }
    EXPECT_EQ(s->category, "games");
    EXPECT_EQ(strays(s->view.get()), 0u);
    EXPECT_EQ(s->view->numChildren(), drawn);

    // The music button takes the corner, 15 from the top as from the side.
    ASSERT_TRUE(s->musicBtn);
    auto m = s->musicBtn->contentBounds();
    EXPECT_NEAR(m.yMin, 15, 0.5);
    EXPECT_NEAR(m.xMax, engine::display::contentWidth() - 15, 0.5);
    // The parents' entry in the other corner.
    ASSERT_TRUE(s->elements.count("parents"));
    auto p = s->elements["parents"]->contentBounds();
    EXPECT_NEAR(p.xMin, 5, 0.5);
    EXPECT_NEAR(p.yMin, 5, 0.5);
}

// With several languages the flag takes the corner and the music button sits 15 to
// its left, both 15 below the top.
TEST_F(ActivitiesTest, AsTheHomeTheMusicButtonSitsLeftOfTheFlag) {
    // The second language is what brings up the flag; the test above has only "en" and finds the
    // music button in the corner itself.
    series(1, {}, kAsHome, R"(["en", "fr"])");
    auto* s = openScreen(params("S", "videos"));
    ASSERT_TRUE(s && s->musicBtn && s->flag);
    auto f = s->flag->contentBounds(), m = s->musicBtn->contentBounds();
    EXPECT_NEAR(f.xMax, engine::display::contentWidth() - 15, 0.5);
    EXPECT_NEAR(f.yMin, 15, 0.5);
    EXPECT_NEAR(m.xMax, f.xMin - 15, 0.5);
    EXPECT_NEAR(m.yMin, 15, 0.5);
}

// A missing background or title leaves out that picture only.
TEST_F(ActivitiesTest, AMissingBackgroundOrTitleLeavesOutOnlyThatPicture) {
    series(1);
    const std::string dir = "content/interface/S/all/";
    picture(dir + "title_en.png", 600, 256);
    auto* s = openScreen(params("S", "games"));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->elements.count("title"));
    EXPECT_FALSE(s->elements.count("background"));
    // Leaves the screen before the files are exchanged, so that the second opening builds it anew.
    // The old pointer is not used after this and s is assigned again.
    engine::composer().gotoScene("scenes.demo");
    h->frames(30);

    std::filesystem::remove(res_ / dir / "title_en.png");
    picture(dir + "bg_games.jpg", 1200, 800);
    s = openScreen(params("S", "games"));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->elements.count("title"));
    EXPECT_TRUE(s->elements.count("background"));
}

}  // namespace

// ---- The sample catalogue as a child browses it.

namespace {

TEST(SampleCatalogue, EverySeriesTabHasTilesAndNoGameTileLeadsNowhereOrToAnEditor) {
    browsetest::BrowseApp a;
    Value licences = app::contentManager().getLicences();
    ASSERT_GE(licences.size(), 10u);
    // The licence list counts from 1. Each round begins by going back to the home, so a failure
    // names the licence it belongs to and not the one before.
    for (size_t i = 1; i <= licences.size(); ++i) {
        const std::string licence = licences.at(i).get("id").asString();
        ASSERT_TRUE(a.open(a.home));
        Value p(engine::Table::make());
        p.set("license", licence);
        p.set("activity", "videos");
        ASSERT_TRUE(a.open("scenes.licences.activities", p)) << licence;
        auto* s = a.scene<Activities>("scenes.licences.activities");
        ASSERT_TRUE(s);
        EXPECT_GT(s->tiles.size(), 0u) << licence << ": an empty videos page";
        // The games button, as a child presses it.
        ASSERT_EQ(s->categoryButtons.size(), 2u);
        a.tapObject(s->categoryButtons[1]);
        ASSERT_EQ(s->category, "games") << licence;
        EXPECT_GT(s->tiles.size(), 0u) << licence << ": an empty games page";
        // Every entry on the games page must name an engine, and not one of the two editors; the
        // full id in the message points to the faulty entry.
        for (size_t k = 1; k <= s->entries.size(); ++k) {
            Value e = s->entries.at(k);
            const std::string id = e.get("fullid").asString();
            const std::string engine = e.get("gameEngine").asString();
            EXPECT_FALSE(engine.empty()) << id << " has no game behind it";
            EXPECT_NE(engine, "letterreader2") << id << " opens an authoring editor";
            EXPECT_NE(engine, "letterreader3") << id << " opens an authoring editor";
        }
    }

    // Wobble Nook's games page: its tile opens its game.
    ASSERT_TRUE(a.open(a.home));
    Value p(engine::Table::make());
    p.set("license", "Wbk");
    p.set("activity", "games");
    ASSERT_TRUE(a.open("scenes.licences.activities", p));
    // A tile is named "tile." followed by its entry's full id, here games.Wbk.memory1.
    auto tile = a.h->find("tile.games.Wbk.memory1");
    ASSERT_TRUE(tile);
    a.press(tile);
    // Waits for the game scene to settle, up to a limit of 10000. On failure the message shows the
    // scene where the app stopped instead.
    EXPECT_TRUE(a.h->runUntil(
        [] { return testsupport::AppHarness::settled("scenes.games.memory"); }, 10000))
        << "on " << a.h->currentScene();
}

TEST(SampleCatalogue, TheEditorsAreOnTheDevelopersHome) {
    browsetest::BrowseApp a(browsetest::offline({"devtools"}));
    auto* home = a.scene<scenes::home::Licenses2>(scenes::home::Licenses2::kName);
    ASSERT_TRUE(home);
    engine::DisplayObjectRef plot;
    // Finds the plot by its record id rather than its position, so reordering the home does not
    // break the test.
    for (auto& x : home->extraPlots)
        if (x.record.get("id").asString() == "curvebench") plot = x.obj;
    ASSERT_TRUE(plot);
    auto b = plot->contentBounds();
    // Shifts the home so that the plot's centre lands in the middle of the screen, where it can be
    // pressed. With a width of 1000 and a plot from 1300 to 1500 the shift is 500 - 1400 = -900.
    home->moveBy(engine::display::contentWidth() / 2 - (b.xMin + b.xMax) / 2);
    a.h->frames(1);
    a.press(plot);
    EXPECT_TRUE(a.h->runUntil(
        [] { return testsupport::AppHarness::settled("scenes.games.letterreader2"); }, 10000))
        << "on " << a.h->currentScene();
    // Reaching the scene is not enough: its play button must be there too.
    EXPECT_TRUE(a.h->find("bench_play")) << "the bench with its buttons";
}

}  // namespace
