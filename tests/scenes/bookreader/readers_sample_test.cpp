// The sample product's story and article: their descriptions read whole, every
// medium they name is there at its nominal size, and a child reaches them from
// the home's plots, as the tilt screen, and leaves each again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/sheetinfo.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "scenes/articles/basearticle.h"
#include "scenes/bookreader/article_main.h"
#include "scenes/bookreader/main_interaction.h"
#include "scenes/bookreader/pageDescription.h"
#include "scenes/bookreader/story_constant.h"
#include "scenes/bookreader/story_main.h"
#include "scenes/licences/activities.h"
#include "scenes/licences/licenses2.h"
#include "support/appHarness.h"
#include "support/damagedResources.h"
#include "support/harness.h"

namespace {

using namespace scenes::bookreader;
using engine::BaseDir;

// Both folders lie among the build's resources and match the ids used further down:
// books.Quendor.story1 is content/books/Quendor/story1.
const std::string kStory = "content/books/Quendor/story1";
const std::string kArticle = "content/articles/Tillow/article1";

// A picture that cannot be loaded gives 0 x 0, so it fails the size checks below like any wrong
// size instead of stopping the test.
std::pair<int, int> size(const std::string& rel) {
    auto t = engine::textures::load(rel, BaseDir::Resources);
    return t ? std::pair<int, int>{t->width(), t->height()} : std::pair<int, int>{0, 0};
}

TEST(ReaderSamples, TheStoryNamesOnlyMediaThatIsThere) {
    testsupport::Harness h;
    engine::logcapture::clear();
    // The tag is the text the log is searched for right after, so a record left out by the parser
    // shows up there.
    auto d = readDescription(kStory, "magazine1.json", BaseDir::Resources, "[SAMPLE] ");
    ASSERT_TRUE(d);
    EXPECT_FALSE(engine::logcapture::contains("[SAMPLE] "));  // nothing left out
    EXPECT_EQ(d->mainInfo.maxPage, 3);
    ASSERT_EQ(d->pagesInfo.size(), 3u);
    const StoryConstant& c = story_constant();
    for (int p = 1; p <= 3; ++p)
        for (int l = 1; l <= 6; ++l) {
            // Three pages of six layers make 18 pictures, each compared with the nominal size of
            // its layer to the pixel.
            auto [w, hgt] = size(kStory + "/" + storyLayerFile(d->mainInfo.number, p, l));
            EXPECT_EQ(w, c.width(l)) << p << "/" << l;
            EXPECT_EQ(hgt, c.height(l)) << p << "/" << l;
        }
    for (const auto& icon : {d->mainInfo.topLeftIcon, d->mainInfo.topRightIcon,
                             d->mainInfo.downLeftIcon, d->mainInfo.downRightIcon}) {
        ASSERT_TRUE(icon);
        EXPECT_EQ(size(kStory + "/Icon/" + *icon), (std::pair<int, int>{68, 69}));
        // Each corner icon needs a lit twin of the same size beside it, home_light.png for
        // home.png.
        EXPECT_EQ(size(kStory + "/Icon/" + lightIconName(*icon)), (std::pair<int, int>{68, 69}));
    }
    std::set<std::string> types, events;
    int sprites = 0;
    bool replace = false, loop = false, reverse = false, stay = false, show = false;
    for (const auto& page : d->pagesInfo) {
        // The three lists are optional, so they are checked here before the loops below
        // dereference them.
        ASSERT_TRUE(page.textContent && page.animationList && page.interactionList);
        for (const auto& a : *page.animationList) {
            ASSERT_TRUE(a.valid);
            EXPECT_GT(size(kStory + "/Animation/" + a.asset).first, 0) << a.asset;
            // A frame list is optional: with one the asset is a sprite sheet, without one it is a
            // still picture. A list that exists must parse, and at least three assets must have
            // one.
            auto list = engine::files::readFile(kStory + "/Animation/" + frameListPath(a.asset),
                                                BaseDir::Resources);
            if (list) {
                EXPECT_NO_THROW(corelib::SheetInfo::fromJson(*list, a.asset));
                ++sprites;
            }
            // The flags are gathered over all animations. The check at the end asks that each
            // occurs somewhere in the sample, so that the sample uses every one of them.
            replace |= a.replace, loop |= a.loop, reverse |= a.reverse, stay |= a.stay;
            show |= a.show;
        }
        for (const auto& it : *page.interactionList) {
            types.insert(interactionTypeName(it.interactiontype));
            // Only interactions that name a picture of their own have one to look for in the Game
            // folder.
            if (!it.mainAsset.empty()) {
                EXPECT_GT(size(kStory + "/Game/" + it.mainAsset).first, 0);
            }
            for (const auto& e : it.startevent) {
                events.insert(std::to_string(int(e.eventType)));
                // Events count animations from 1, so an id equal to the list's size is still good:
                // with six animations, 6 names the last.
                for (int id : e.id) EXPECT_LE(size_t(id), page.animationList->size());
            }
        }
    }
    EXPECT_EQ(types, (std::set<std::string>{"touch", "touchPos", "blow", "endGame"}));
    // Only the number of different event kinds matters here, which is why they were stored as
    // plain number texts.
    EXPECT_EQ(events.size(), 4u);
    EXPECT_GE(sprites, 3);
    EXPECT_TRUE(replace && loop && reverse && stay && show);
    EXPECT_GT(size(std::string("Assets/mag_common/all_help_blow.png")).first, 0);
}

TEST(ReaderSamples, TheArticleHasFiveTiledLayersWithSomeTilesLeftOut) {
    testsupport::Harness h;
    auto d = readDescription(kArticle, "article1.json", BaseDir::Resources, "[SAMPLE] ");
    ASSERT_TRUE(d);
    const ArticleConstant& c = article_constant();
    int missing = 0;
    for (int l = 1; l <= 5; ++l) {
        // Layers are cut into squares of 512, with a narrower column and a lower line for the
        // rest. A layer 1300 wide, for example, gives int(2.54) + 1 = 3 columns, the last one 1300
        // - 1024 = 276 wide.
        const int columns = int(c.width(l) / 512) + 1, lines = int(c.height(l) / 512) + 1;
        int present = 0;
        for (int i = 1; i <= columns * lines; ++i) {
            const std::string tile = kArticle + "/" + articleTileFile(d->mainInfo.number, l, i);
            if (!engine::files::exists(tile, BaseDir::Resources)) {
                // A tile that is not there is counted and passed over, not failed. Later checks
                // ask for at least one tile in each layer and at least one gap in the whole
                // article.
                ++missing;
                continue;
            }
            ++present;
            const int column = (i - 1) % columns, line = (i - 1) / columns;
            auto [w, hgt] = size(tile);
            EXPECT_EQ(w, std::min(512.0, c.width(l) - column * 512)) << tile;
            EXPECT_EQ(hgt, std::min(512.0, c.height(l) - line * 512)) << tile;
        }
        EXPECT_GT(present, 0) << l;
    }
    EXPECT_GT(missing, 0);
    std::set<std::string> types;
    bool camera = false;
    // Only the first page is looked at; at() and value() throw if the page or its list is missing.
    for (const auto& it : d->pagesInfo.at(0).interactionList.value()) {
        types.insert(interactionTypeName(it.interactiontype));
        for (const auto& e : it.startevent) camera |= e.eventType == EventType::MoveCamera;
    }
    EXPECT_TRUE(camera);
    EXPECT_TRUE(types.count("blow") && types.count("endGame"));
    // The tilt screen has four layer pictures, numbered from 1 after its stem.
    for (int n = 1; n <= 4; ++n)
        EXPECT_GT(size(std::string("Assets/assets_mag/") + scenes::articles::BaseArticle::kStem +
                       "_couche" + std::to_string(n) + ".png")
                      .first,
                  0);
}

// The whole app: from the home's plots to the readers and the tilt screen,
// and out again by the end screen (a stand-in here) or the home.
class ReaderRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = engine::sceneFactory("scenes.endGame");
        engine::registerScene("scenes.endGame", [] { return std::make_unique<End>(); });
        ends().clear();
        testsupport::AppOptions o;
        // Both languages are fixed to English, since the tests compare whole texts and look for
        // sounds in the folder of the language.
        o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        // A derived fixture that wants other resources has to set them before it calls this SetUp,
        // because the app reads them from here on.
        o.resources = resources_;
        app_ = std::make_unique<testsupport::AppHarness>(o);
        // Waits up to 120000 ms for the home to stand still. A fatal failure in SetUp keeps the
        // test body from running.
        ASSERT_TRUE(app_->runUntil([&] { return onHome(); }, 120000));
        app_->advance(1500);
    }
    void TearDown() override {
        app_.reset();
        if (saved_)
            engine::registerScene("scenes.endGame", saved_);
        else
            engine::unregisterScene("scenes.endGame");
    }
    // The sample story opened as the books plot opens it; null when it did not.
    StoryMain* openStory() {
        // Starts the content by its id, without going through the plot and its series screen, for
        // tests that are about the story itself.
        app::contentManager().startContent("books.Quendor.story1");
        if (!settledOn(StoryMain::kName)) return nullptr;
        return dynamic_cast<StoryMain*>(engine::composer().current());
    }
    struct End : engine::Scene {
        void show(const engine::SceneEvent& e) override {
            // Counts an opening once, in its will phase, so a test can ask for exactly one entry.
            if (e.isWill()) ends().push_back(e.params);
        }
    };
    static std::vector<engine::Value>& ends() {
        static std::vector<engine::Value> v;
        return v;
    }
    // A scene can already be the current one while its transition still runs, so both are asked.
    bool onHome() const {
        return app_->currentScene() == app::gameConfLoader().HOMESCREEN() &&
               !engine::composer().inTransition();
    }
    // The tap goes to a place on the screen and not to the object, so it works only when the
    // object is on screen and nothing lies over its centre.
    void tapCentre(const engine::DisplayObjectRef& o) {
        auto b = o->contentBounds();
        app_->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // Scrolls the home until the plot is on screen, then taps it.
    void tapPlot(const std::string& id) {
        auto* home = dynamic_cast<scenes::home::Licenses2*>(engine::composer().current());
        // A fatal failure here leaves only this helper. The caller goes on and fails when it waits
        // for the next scene.
        ASSERT_TRUE(home);
        for (auto& x : home->extraPlots) {
            if (x.record["id"].asString() != id) continue;
            // The home moves in steps of 40, at most 200 of them, until the plot's centre is more
            // than 100 from both side edges. The bounds are read again after each step, and a plot
            // right of the middle moves the home by -40, one left of it by 40.
            for (int i = 0; i < 200; ++i) {
                auto b = x.obj->contentBounds();
                const double cx = (b.xMin + b.xMax) / 2;
                if (cx > 100 && cx < engine::display::contentWidth() - 100) break;
                home->moveBy(cx > engine::display::contentWidth() / 2 ? -40 : 40);
                app_->frames(1);
            }
            // Half a second passes before the tap, and tapCentre then reads the bounds afresh, so
            // a plot that still moved a little is hit where it now stands.
            app_->advance(500);
            tapCentre(x.obj);
            return;
        }
        FAIL() << "no plot " << id;
    }
    // Gives false when the scene has not come to rest within 10000 ms, so callers wrap it in an
    // assertion.
    bool settledOn(const std::string& scene) {
        return app_->runUntil(
            [&] { return app_->currentScene() == scene && !engine::composer().inTransition(); },
            10000);
    }
    void backKey() {
        // Both halves of the key press are sent, because the app acts on the release.
        engine::runtime().dispatchKey({"down", "back"});
        engine::runtime().dispatchKey({"up", "back"});
        app_->frames(2);
    }

    std::string resources_;  // empty: the build's
    std::unique_ptr<testsupport::AppHarness> app_;
    engine::SceneFactory saved_;
};

// Follows the whole way a child takes: plot, series screen, first tile, story. The end screen must
// then get the way it was left, "back", together with the record of the story that was opened.
TEST_F(ReaderRoad, FromTheBooksPlotToTheStoryAndOutByItsTopLeftButton) {
    tapPlot("books");
    ASSERT_TRUE(settledOn(scenes::home::Activities::kName));
    auto* series = dynamic_cast<scenes::home::Activities*>(engine::composer().current());
    ASSERT_TRUE(series);
    EXPECT_EQ(series->licence, "Quendor");
    EXPECT_EQ(series->category, "books");
    ASSERT_FALSE(series->tiles.empty());
    tapCentre(series->tiles.front());
    ASSERT_TRUE(settledOn(StoryMain::kName));
    auto* story = dynamic_cast<StoryMain*>(engine::composer().current());
    // group(2) is the page on show, not page 2: the story stands on page 1 here, and the blow test
    // below finds page 2 in the same place.
    ASSERT_TRUE(story && story->group(2));
    EXPECT_EQ(story->maxPage(), 3);
    // The sixth layer, at index 5, holds exactly one element on the first page.
    EXPECT_TRUE(story->group(2)->layerArray.at(5).elementArray.size() == 1);
    tapCentre(story->group(2)->group->findByName("story.topLeftIcon"));
    ASSERT_TRUE(settledOn("scenes.endGame"));
    ASSERT_EQ(ends().size(), 1u);
    EXPECT_EQ(ends()[0]["endtype"].asString(), "back");
    EXPECT_EQ(ends()[0]["data"]["fullid"].asString(), "books.Quendor.story1");
    // Recycled on leaving (as the sample product sets it): no story left behind.
    EXPECT_FALSE(engine::composer().hasView(StoryMain::kName));
}

TEST_F(ReaderRoad, WithoutAMicrophoneATapDoesWhatTheBlowDoesOnTheStorysBlowPage) {
    auto* story = openStory();
    ASSERT_TRUE(story);
    // The corner button turns the page once the first page's last text is shown.
    for (int i = 0; i < 4 && story->currentPage() == 1; ++i) {
        // A swipe may only bring the page's next text, so several can be needed before the page
        // turns. The loop gives up after four, and the check behind it then fails.
        story->swipeToNextPage();
        app_->runUntil([&] { return story->canPlay(); }, 5000);
    }
    ASSERT_EQ(story->currentPage(), 2);
    // Fetched after the page has turned, as the group in this place is that of the page now on
    // show.
    auto g = story->group(2);
    ASSERT_TRUE(g && g->text);
    EXPECT_EQ(g->text->text(), "The wind is asleep. Blow on the page to wake it up!");
    // No microphone here: nothing listens for a blow, and the help shows a tap.
    EXPECT_FALSE(mainInteraction().blowDetection());
    // Blow detection is absent, so the tap stands in for it; the two checks together show which of
    // the two ways is in use.
    EXPECT_TRUE(mainInteraction().blowByTap());
    auto help = g->group->findByName("reader.blowHelp");
    ASSERT_TRUE(help);
    EXPECT_TRUE(dynamic_cast<engine::Sprite*>(help.get())) << "the tapping hand";

    // A tap on the page, away from the house, the star and the balloons.
    app_->tap(150, 620);
    // The tap has done its work within half a second: the cloud is there, the text has moved on,
    // and the help is gone.
    app_->advance(500);
    EXPECT_TRUE(g->group->findByName("reader.anim.cloud.png")) << "the wind moves the cloud";
    EXPECT_EQ(g->text->text(),
              "The cloud drifts away. Touch the house, the star and the balloons.");
    EXPECT_FALSE(g->group->findByName("reader.blowHelp"));
    EXPECT_FALSE(mainInteraction().blowByTap()) << "one blow a page";
}

// What the first page asks the child to touch stands there before it is
// touched, the helps pointing at it are drawn over every layer (none behind a
// nearer layer's trees), and Quendor touched says hello or laughs from the
// story's own sounds in the chosen language.
TEST_F(ReaderRoad, TheStorysTargetsShowWithTheirHelpsInFrontAndQuendorSpeaks) {
    auto* story = openStory();
    ASSERT_TRUE(story);
    // The page takes touches only once canPlay() says so, so the test waits for that before it
    // looks or taps.
    ASSERT_TRUE(app_->runUntil([&] { return story->canPlay(); }, 5000));
    auto g = story->group(2);
    ASSERT_TRUE(g && g->uiLayer);
    // Animations are named after their asset file with "reader.anim." in front, which is how the
    // tests find them.
    auto balloon = g->group->findByName("reader.anim.balloon_red.png");
    ASSERT_TRUE(balloon) << "the red balloon to touch";
    EXPECT_TRUE(balloon->isVisible);
    auto quendor = g->group->findByName("reader.anim.quendor.png");
    ASSERT_TRUE(quendor);

    int helps = 0;
    const auto& kids = g->group->children();
    // Children are drawn in order, so place in this list decides what covers what. If the uiLayer
    // were not among them, the search below would run to the end of the list.
    const auto ui = std::find(kids.begin(), kids.end(), g->uiLayer);
    // The first six children are the page's layers, so the count starts behind them and stops
    // before the uiLayer. This needs a group with at least six children.
    for (auto at = kids.begin() + 6; at < ui; ++at)
        if (auto sub = std::dynamic_pointer_cast<engine::Group>(*at);
            sub && sub->findByName("reader.help"))
            ++helps;
    EXPECT_EQ(helps, 2) << "the balloon's and Quendor's helps over the layers";
    // A help inside a layer would be covered by the layers that follow it, so none may hold one.
    for (const auto& l : g->layerArray) EXPECT_FALSE(l.group->findByName("reader.help"));
    // The first help rings the balloon where the child sees it.
    auto centre = [](const engine::DisplayObjectRef& o) {
        auto b = o->contentBounds();
        return std::pair{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    };
    auto help = g->group->findByName("reader.help");
    ASSERT_TRUE(help);
    const auto [hx, hy] = centre(help);
    const auto [bx, by] = centre(balloon);
    // The two centres may lie up to 30 apart in a straight line: 20 across and 20 down gives about
    // 28.3 and passes.
    EXPECT_LT(std::hypot(hx - bx, hy - by), 30) << hx << "," << hy << " vs " << bx << "," << by;

    // The first touch is the page's own; the next one on Quendor is his.
    tapCentre(quendor);
    app_->advance(300);
    // The same spot is tapped twice because the first touch is used up by the page; a single tap
    // would leave Quendor silent.
    tapCentre(quendor);
    app_->advance(100);
    // The folder comes from the constants of the story that is open, so it is read only after
    // openStory().
    const std::string folder = story_constant().storyFolder + "/Sound/en/";
    auto& am = corelib::audioManager();
    // Either of the two sounds will do, since the test does not fix which one a touch picks.
    EXPECT_TRUE(am.isActive(folder + "hello.mp3") || am.isActive(folder + "laugh.mp3"))
        << "Quendor is silent";
}

// With French chosen the story reads its French texts and Quendor speaks French.
TEST_F(ReaderRoad, InFrenchTheStoryReadsAndSpeaksFrench) {
    // The app started in English, so the language is changed here, before the story opens and
    // picks its texts and sounds.
    app::translations().setPrimaryLanguage("fr");
    app::translations().setSecondaryLanguage("fr");
    auto* story = openStory();
    ASSERT_TRUE(story);
    ASSERT_TRUE(app_->runUntil([&] { return story->canPlay(); }, 5000));
    auto g = story->group(2);
    ASSERT_TRUE(g && g->text);
    // The French text proves the description's texts follow the language; the sound folder below
    // proves the same for the voices.
    EXPECT_EQ(g->text->text(), "Quendor regarde le ciel de la nuit. Touche la page !");
    auto quendor = g->group->findByName("reader.anim.quendor.png");
    ASSERT_TRUE(quendor);
    tapCentre(quendor);
    app_->advance(300);
    tapCentre(quendor);
    app_->advance(100);
    const std::string folder = story_constant().storyFolder + "/Sound/fr/";
    auto& am = corelib::audioManager();
    EXPECT_TRUE(am.isActive(folder + "hello.mp3") || am.isActive(folder + "laugh.mp3"));
}

// Both ways out run in one app, one after the other, so the second pass also shows that an article
// can be opened again after it was left.
TEST_F(ReaderRoad, TheArticlesPlotAndTheArticleLeftByItsBackButtonOrTheBackKey) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "back button");
        tapPlot("articles");
        ASSERT_TRUE(settledOn(scenes::home::Activities::kName));
        auto* series = dynamic_cast<scenes::home::Activities*>(engine::composer().current());
        ASSERT_TRUE(series && !series->tiles.empty());
        EXPECT_EQ(series->licence, "Tillow");
        tapCentre(series->tiles.front());
        ASSERT_TRUE(settledOn(ArticleMain::kName));
        auto* article = dynamic_cast<ArticleMain*>(engine::composer().current());
        ASSERT_TRUE(article);
        EXPECT_TRUE(article->playMiniGame());  // the sample opens on its mini-game
        if (byKey) {
            backKey();
        } else {
            // Above the article and its mini-game, inside the screen.
            ASSERT_TRUE(article->backBtn);
            // The bounds must not begin left of or above the screen, where a child could not reach
            // the button.
            auto b = article->backBtn->contentBounds();
            EXPECT_GE(b.xMin, 0);
            EXPECT_GE(b.yMin, 0);
            auto hit =
                engine::runtime().input().hitTest((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
            bool onTop = false;
            // The hit test gives the object struck, which may be a part inside the button, so its
            // parents are climbed until the button or the top is reached. Another object lying
            // over the button would fail this.
            for (auto* o = hit.get(); o; o = o->parent()) onTop |= o == article->backBtn.get();
            EXPECT_TRUE(onTop);
            tapCentre(article->backBtn);
            app_->advance(1000);
        }
        ASSERT_TRUE(settledOn("scenes.endGame"));
        ASSERT_EQ(ends().size(), 1u);
        EXPECT_EQ(ends()[0]["endtype"].asString(), "back");
        EXPECT_EQ(ends()[0]["data"]["fullid"].asString(), "articles.Tillow.article1");
        // Emptied so that the check for exactly one entry holds in the second pass too.
        ends().clear();
        engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
        ASSERT_TRUE(app_->runUntil([&] { return onHome(); }, 10000));
        app_->advance(1500);
    }
}

// Unlike a story or an article, the tilt screen opens straight from its plot with no series screen
// between, and leaving it goes home without the end screen.
TEST_F(ReaderRoad, TheTiltPlotLeftHomeByItsBackButtonOrTheBackKey) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "back button");
        tapPlot("tilt");
        ASSERT_TRUE(settledOn(scenes::articles::BaseArticle::kName));
        if (byKey) {
            backKey();
        } else {
            auto* tilt = dynamic_cast<scenes::articles::BaseArticle*>(engine::composer().current());
            ASSERT_TRUE(tilt && tilt->backBtn);
            tapCentre(tilt->backBtn);
            app_->advance(1000);
        }
        // Waiting for the home to stand still matters in both passes, as the next one taps the
        // plot there again.
        ASSERT_TRUE(app_->runUntil([&] { return onHome(); }, 10000));
        app_->advance(1500);
    }
}

TEST_F(ReaderRoad, AStoryLeftForAnArticleLeavesTheArticleItsInteractions) {
    // The story, recycled once hidden, is destroyed after the article is made:
    // the engines they share stay the article's.
    app::contentManager().startContent("books.Quendor.story1");
    ASSERT_TRUE(settledOn(StoryMain::kName));
    app::contentManager().startContent("articles.Tillow.article1");
    ASSERT_TRUE(settledOn(ArticleMain::kName));
    // Still armed after the story has gone, which means that its end did not switch off what the
    // article had set up.
    EXPECT_TRUE(mainInteraction().armed());
    auto* article = dynamic_cast<ArticleMain*>(engine::composer().current());
    // Six taps on one spot, 150 ms apart, play the mini-game to its end. They can do so only while
    // the article's interactions work, so the check after the loop proves more than armed() alone.
    for (int i = 0; i < 6; ++i) {
        app_->tap(600, 380);
        app_->advance(150);
    }
    EXPECT_FALSE(article->playMiniGame());
}

// The sample story with its buttons' pictures missing, or named outside its folder:
// the kit's pictures stand in, so the child can still turn the pages and leave, by
// the home button or the back key.
struct DamagedStory {
    // Also used as the last part of the test's name, so it should hold only letters and digits.
    const char* what;
    // Runs on the set of resources before the app starts, so the app sees only the damaged state.
    std::function<void(testsupport::DamagedResources&)> damage;
    // Lets the test library print the short name instead of the bytes of the struct.
    friend void PrintTo(const DamagedStory& d, std::ostream* os) { *os << d.what; }
};

class DamagedStoryRoad : public ReaderRoad, public ::testing::WithParamInterface<DamagedStory> {
  protected:
    void SetUp() override {
        // The order matters: the damage is done and its root handed over before the base SetUp
        // starts the app from that root.
        GetParam().damage(damaged_);
        resources_ = damaged_.root();
        ReaderRoad::SetUp();
    }
    // Belongs to the fixture, so the damaged resources stay in place until TearDown has taken the
    // app down.
    testsupport::DamagedResources damaged_;
};

TEST_P(DamagedStoryRoad, TheKitsButtonsStandInAndTheBackKeyLeaves) {
    auto* story = openStory();
    ASSERT_TRUE(story && story->group(2));
    auto page = story->group(2)->group;
    // The buttons must be there under their usual ids even though their own pictures could not be
    // used, or neither the page turn nor the way out by button would work.
    for (const char* id : {"story.topLeftIcon", "story.topRightIcon", "story.downRightIcon"})
        ASSERT_TRUE(page->findByName(id)) << id;
    EXPECT_TRUE(app_->logged("; the kit's is drawn"));
    // Next, by the stand-in arrow (once the first page's last text is shown).
    for (int i = 0; i < 4 && story->currentPage() == 1; ++i) {
        app_->runUntil([&] { return story->canPlay(); }, 5000);
        // The button is looked up again in each round, because the page turn can change which
        // group is on show. At most four taps are made, as the first page may still have texts to
        // show.
        tapCentre(story->group(2)->group->findByName("story.topRightIcon"));
        app_->advance(100);
    }
    app_->runUntil([&] { return story->canPlay(); }, 5000);
    EXPECT_EQ(story->currentPage(), 2);
    // Out by the back key.
    backKey();
    // The back key has to lead to the end screen just as the top left button does, with the same
    // "back" and one opening.
    ASSERT_TRUE(settledOn("scenes.endGame"));
    ASSERT_EQ(ends().size(), 1u);
    EXPECT_EQ(ends()[0]["endtype"].asString(), "back");
}

INSTANTIATE_TEST_SUITE_P(
    Sample, DamagedStoryRoad,
    ::testing::Values(DamagedStory{"missing",
                                   [](testsupport::DamagedResources& d) {
                                       // Each button loses its picture and the lit twin, six files
                                       // in all, while the description still names them.
                                       for (const char* f :
                                            {"home", "home_light", "next", "next_light", "previous",
                                             "previous_light"})
                                           d.remove(kStory + "/Icon/" + f + ".png");
                                   }},
                      DamagedStory{
                          "refused",
                          [](testsupport::DamagedResources& d) {
                              // Starts from the undamaged description, so only the three icon
                              // names differ from the sample.
                              std::string text = *d.original(kStory + "/magazine1.json");
                              for (const char* icon : {"home.png", "next.png", "previous.png"}) {
                                  // The quotes are part of the search, so only the whole name
                                  // matches and not the end of a longer one.
                                  const std::string from = std::string("\"") + icon + "\"";
                                  // Only the first place is changed, so "home.png" becomes
                                  // "../../home.png", a name that climbs out of the Icon folder
                                  // and is refused. If the description no longer held the name,
                                  // find would give npos and replace would throw, so the case
                                  // cannot pass without its damage.
                                  text.replace(text.find(from), from.size(),
                                               std::string("\"../../") + icon + "\"");
                              }
                              d.write(kStory + "/magazine1.json", text);
                          }}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
