// The all-games screen on the sample product: the four categories over the
// games of every series, the category kept for the run, the back button of
// a multi-series build, the music after a second, and the badges.
#include "scenes/licences/games.h"

#include <gtest/gtest.h>

#include <set>

#include "app/constants.h"
#include "app/core/Preferences.h"
#include "browseApp.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/slider.h"
#include "scenes/licences/homeModel.h"
#include "support/testGame.h"

namespace {

using browsetest::BrowseApp;
using engine::Table;
using engine::Value;
using scenes::home::Games;
namespace home = scenes::home;

struct GamesApp : BrowseApp {
    Games* games() { return scene<Games>(Games::kName); }
    Games* openGames() {
        EXPECT_TRUE(open(Games::kName));
        return games();
    }
    void leave() { EXPECT_TRUE(open(home)); }
};

std::set<std::string> categoriesOf(const Value& all, const std::string& fullid) {
    std::set<std::string> out;
    for (const auto& g : home::activityGroups()) {
        Value list = home::sortGames(all, g.category);
        for (size_t i = 1; i <= list.size(); ++i)
            if (list.at(i).get("fullid").asString() == fullid) out.insert(g.category);
    }
    return out;
}

TEST(AllGames, EachEngineBelongsToOneCategoryAndTheRestToNone) {
    BrowseApp a;
    Value all = app::contentManager().getAllGames();
    ASSERT_GT(all.size(), 30u);
    // An entry without an engine, which the sample catalogue does not offer.
    Value draft(engine::Table::make());
    draft.set("fullid", "games.Tillow.draft");
    draft.set("type", "games");
    draft.set("licence", "Tillow");
    all.push(draft);
    using S = std::set<std::string>;
    struct Case {
        const char* fullid;
        S categories;
    };
    for (const auto& c :
         {Case{"games.Tillow.maze4", {"grow"}}, Case{"games.Fimbo.letterreader1", {"write"}},
          Case{"games.Rix.stickers2", {"draw"}}, Case{"games.Rix.connectdots4", {"count"}},
          Case{"games.Tavi.smartrace1", {"grow"}},
          // An engine of no category, and an entry without an engine.
          Case{"games.Plinks.swipemaze1", {}}, Case{"games.Tillow.draft", {}}})
        EXPECT_EQ(categoriesOf(all, c.fullid), c.categories) << c.fullid;
    EXPECT_EQ(home::sortGames(all, "histoires").size(), 0u);
    EXPECT_EQ(home::sortGames(all, "none").size(), 0u);

    // Filtering keeps the order of all the games.
    Value grow = home::sortGames(all, "grow");
    size_t at = 1;
    for (size_t i = 1; i <= grow.size(); ++i) {
        while (at <= all.size() && all.at(at).get("fullid") != grow.at(i).get("fullid")) ++at;
        EXPECT_LE(at, all.size()) << grow.at(i).get("fullid").asString();
    }
}

TEST(AllGames, OpensOnWriteThenOnTheCategoryLastChosenWithItsNewBadges) {
    GamesApp a;
    auto* s = a.openGames();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->context, "write");
    EXPECT_EQ(app::globals().specialContext, "games");
    Value all = app::contentManager().getAllGames();
    EXPECT_EQ(s->tiles.size(), home::sortGames(all, "write").size());
    // The chosen button at the left edge, the others pushed 135 further out,
    // stacked 115 apart from 10 under the home button.
    ASSERT_EQ(s->categoryButtons.size(), 4u);
    const double top = s->elements.at("home")->contentBounds().yMax + 10;
    for (size_t n = 0; n < 4; ++n) {
        auto b = s->categoryButtons[n]->contentBounds();
        EXPECT_NEAR(b.xMin, n == 0 ? 0 : -135, 0.5) << n;
        EXPECT_NEAR(b.yMin, top + 115.0 * double(n), 0.5) << n;
    }

    // A connect-the-dots game is new since the last visit.
    Value marks(Table::make());
    marks.set("games.Rix.connectdots4", 1);
    home::animationData().set("newcontent", marks);
    a.tapObject(s->categoryButtons[2]);
    EXPECT_EQ(s->context, "count");
    EXPECT_EQ(app::globals().gameContext.asString(), "count");
    ASSERT_EQ(s->tiles.size(), home::sortGames(all, "count").size());
    int badges = 0;
    for (auto& t : s->tiles) {
        auto* g = dynamic_cast<engine::Group*>(t.get());
        const bool has = g && g->findByName("badge");
        badges += has;
        EXPECT_EQ(has, t->name == "tile.games.Rix.connectdots4") << t->name;
    }
    EXPECT_EQ(badges, 1);
    EXPECT_NEAR(s->categoryButtons[2]->contentBounds().xMin, 0, 0.5);
    EXPECT_NEAR(s->categoryButtons[0]->contentBounds().xMin, -135, 0.5);

    a.leave();
    EXPECT_FALSE(engine::composer().find(Games::kName));
    s = a.openGames();
    EXPECT_EQ(s->context, "count");
    EXPECT_EQ(s->tiles.size(), home::sortGames(all, "count").size());
}

TEST(AllGames, AHomeButtonOnlyWhenTheBuildIsNotSingleSeries) {
    GamesApp a;
    struct Case {
        Value mono;
        bool button;
    };
    for (const auto& c :
         {Case{Value(), false}, Case{Value(true), false}, Case{Value(false), true}}) {
        app::gameConf().set("mono", c.mono);
        auto* s = a.openGames();
        const bool has = s->elements.count("home") > 0;
        EXPECT_EQ(has, c.button) << c.mono.asString();
        auto f = s->elements.at("front")->contentBounds();
        double margin = 20;
        if (has) {
            auto b = s->elements.at("home")->contentBounds();
            margin = b.xMax - b.xMin;
        }
        // The character stands under the last category button, right of the
        // home button's width.
        EXPECT_NEAR(f.xMin, 10 + margin, 0.5);
        EXPECT_NEAR(f.yMax, engine::display::contentHeight() - 10, 0.5);
        EXPECT_GT(f.yMin, s->categoryButtons.back()->contentBounds().yMax);
        a.leave();
    }
}

TEST(AllGames, TheMusicComesASecondAfterShowingWithSoundOn) {
    GamesApp a;
    const std::string started = "Play content/interface/games/all/music.mp3";
    struct Case {
        double stay;
        bool sound;
        bool music;
    };
    for (const auto& c :
         {Case{900, true, false}, Case{1100, false, false}, Case{1100, true, true}}) {
        app::preferences().set("soundEnabled", Value(c.sound));
        a.h->clearLog();
        a.openGames();
        a.h->advance(c.stay);
        EXPECT_EQ(a.h->logged(started), c.music) << c.stay << " " << c.sound;
        a.leave();
        a.h->advance(1500);
    }
    // Leaving faded the music out and freed it.
    EXPECT_FALSE(corelib::audioManager().isLoaded("content/interface/games/all/music.mp3"));
}

TEST(AllGames, AGameWonOrLeftFromHereComesBackOnItsCategory) {
    GamesApp a;
    auto* s = a.openGames();
    a.tapObject(s->categoryButtons[3]);
    ASSERT_EQ(s->context, "grow");
    // A memory game of the category, played on the frame's test game as the
    // content manager would start it.
    Value entry = engine::deepCopy(app::contentManager().getAvailableData("games.Quendor.memory5"));
    entry = app::contentManager().fillGame(entry);
    using testsupport::TestGame;
    ASSERT_TRUE(a.open(TestGame::kName, TestGame::params(entry)));
    auto* g = TestGame::current();
    ASSERT_TRUE(g);
    a.h->advance(4100);  // the countdown
    for (auto& c : std::vector<engine::DisplayObjectRef>(g->cards)) a.tapObject(c);
    EXPECT_EQ(g->frame->endType, "win");
    // After the celebration: this screen again, built anew on the same category.
    ASSERT_TRUE(a.h->runUntil([&] { return a.settled(Games::kName); }, 20000));
    s = a.games();
    EXPECT_EQ(s->context, "grow");
    EXPECT_EQ(s->tiles.size(), home::sortGames(app::contentManager().getAllGames(), "grow").size());
    EXPECT_FALSE(engine::composer().isLoaded("scenes.endGame"));

    // Leaving the game by its back button passes through the end screen to here.
    ASSERT_TRUE(a.open(TestGame::kName, TestGame::params(entry)));
    ASSERT_TRUE(a.h->tapNamed("backBtn"));
    ASSERT_TRUE(a.h->runUntil([&] { return a.settled(Games::kName); }, 5000));
    EXPECT_EQ(a.games()->context, "grow");
}

}  // namespace
