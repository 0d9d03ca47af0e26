// The zoomed word card's game road on the sample product: "Play" on each word
// opens its real game, the end screen plays the same record again and its back
// arrow returns to the card, and a game that cannot be built returns to the
// card that was shown.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/game/miniGameScene.h"
#include "browseApp.h"
#include "scenes/games/letterreader.h"
#include "scenes/games/spell.h"
#include "scenes/licences/zoom.h"

namespace {

using browsetest::BrowseApp;
using engine::Table;
using engine::Value;
using scenes::words::Zoom;

struct ZoomApp : BrowseApp {
    Zoom* zoom() { return scene<Zoom>(Zoom::kName); }
    // The zoomed card opened on a word, as the library's card opens it.
    Zoom* openCard(long id) {
        Value data(Table::make());
        data.set("id", id);
        Value p(Table::make());
        p.set("data", data);
        EXPECT_TRUE(open(Zoom::kName, p));
        return zoom();
    }
    // A finger swiping the middle card to the next word.
    void swipeLeft() {
        const double x = engine::display::contentWidth() / 2,
                     y = engine::display::contentHeight() / 2 + 50;
        down(x, y);
        move(x - 60, y);
        move(x - 200, y);
        up(x - 200, y);
        h->advance(Zoom::timeto + 100);
    }
    bool playCard() {
        auto* z = zoom();
        if (!z || !z->thumb) return false;
        press(z->thumb->findByName("zoom.play"));
        h->advance(500);
        return true;
    }
    bool onEndScreen() { return settled("scenes.endGame"); }
};

TEST(ZoomGames, EverySampleWordsPlayOpensItsGame) {
    ZoomApp a;
    struct Case {
        long id;
        const char* scene;
        const char* word;
    };
    const Case cases[] = {{1, scenes::Spell::kName, "apple"}, {2, scenes::Spell::kName, "ball"},
                          {3, scenes::Spell::kName, "cat"},   {4, scenes::Spell::kName, "duck"},
                          {5, scenes::Spell::kName, "egg"},   {6, scenes::LetterReader::kName, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        a.h->clearLog();
        a.openCard(c.id);
        ASSERT_TRUE(a.playCard());
        ASSERT_TRUE(a.settled(c.scene)) << a.h->currentScene();
        EXPECT_FALSE(a.h->logged("could not be built"));
        if (auto* s = a.scene<scenes::Spell>(c.scene); s && *c.word) {
            EXPECT_EQ(s->word, c.word);
            EXPECT_TRUE(s->frame);
        }
        if (auto* l = a.scene<scenes::LetterReader>(c.scene)) {
            EXPECT_TRUE(l->gameMode);
            EXPECT_FALSE(l->noWord);
            EXPECT_FALSE(l->Word.empty());
        }
    }
}

TEST(ZoomGames, TheEndScreenPlaysTheSameRecordAgainAndLeadsBackToTheCard) {
    ZoomApp a;
    a.openCard(1);
    a.swipeLeft();
    ASSERT_EQ(a.zoom()->currentWord, 2);
    ASSERT_TRUE(a.playCard());
    ASSERT_TRUE(a.settled(scenes::Spell::kName));
    const Value record = engine::composer().currentParams()["data"];

    // The game's back button: the end screen, whose first tile is the word's game again.
    ASSERT_TRUE(a.h->tapNamed("backBtn"));
    a.h->advance(1500);
    ASSERT_TRUE(a.onEndScreen());
    auto tile = a.h->find("endTile1");
    ASSERT_TRUE(tile);
    a.h->clearLog();
    a.press(tile);
    a.h->advance(500);
    EXPECT_FALSE(a.h->logged("no such content"));
    ASSERT_TRUE(a.settled(scenes::Spell::kName)) << a.h->currentScene();
    EXPECT_EQ(engine::composer().currentParams()["data"].asTable(), record.asTable());
    EXPECT_EQ(a.scene<scenes::Spell>(scenes::Spell::kName)->word, "ball");

    // Out again, and the end screen's back arrow: the card the game came from.
    ASSERT_TRUE(a.h->tapNamed("backBtn"));
    a.h->advance(1500);
    ASSERT_TRUE(a.onEndScreen());
    a.press(a.h->find("endBack"));
    a.h->advance(1500);
    ASSERT_TRUE(a.settled(Zoom::kName)) << a.h->currentScene();
    EXPECT_EQ(a.zoom()->currentWord, 2);
}

// A game that throws while it is made.
class Unbuildable : public app::MiniGameScene {
    void onCreate() override { throw std::runtime_error("nothing to build"); }
};

TEST(ZoomGames, AGameThatCannotBeBuiltReturnsToTheCardShown) {
    ZoomApp a;
    auto real = engine::sceneFactory(scenes::Spell::kName);
    engine::registerScene(scenes::Spell::kName, [] { return std::make_unique<Unbuildable>(); });
    a.openCard(2);
    a.swipeLeft();
    ASSERT_EQ(a.zoom()->currentWord, 3);
    a.playCard();
    a.h->advance(1000);
    EXPECT_TRUE(a.h->logged("scenes.games.spell could not be built: nothing to build"));
    EXPECT_TRUE(a.settled(Zoom::kName)) << a.h->currentScene();
    ASSERT_TRUE(a.zoom());
    EXPECT_EQ(a.zoom()->currentWord, 3);
    engine::registerScene(scenes::Spell::kName, real);
}

}  // namespace
