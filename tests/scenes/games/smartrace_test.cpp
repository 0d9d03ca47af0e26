// The race game on the sample product: steering by a finger anywhere (at most
// 1000 units a second, within the band, stopping at the release, never from a
// touch begun in the countdown), the cards stacked over the band, a card side
// that only shrinks, only the character's small circle meeting cards, the
// tutorial hand, a whole race to the win, and worlds that cannot be read.
#include "scenes/games/smartrace.h"

#include "app/tools/tutoCursor.h"
#include "corelib/tools/audioManager.h"
#include "runner_fixture.h"

namespace {

using engine::Table;
using engine::TouchPhase;
using engine::Value;
using scenes::Runner;
using scenes::SmartRace;

class RaceGame : public RunnerGames {
  protected:
    // The physics world keeps positions in single precision.
    static constexpr double kFloat = 1e-3;

    SmartRace* openRace(const Value& data) { return open<SmartRace>(SmartRace::kName, data); }
    static Value sample() { return entry("games.Tavi.smartrace1"); }

    void touch(TouchPhase p, double y) {
        engine::runtime().input().touch(p, 0, 900, y);
        h->frames(1);
    }

    // A drag by dy from y, held until the character stops, then let go.
    void steerBy(SmartRace& g, double dy, double from = 400) {
        touch(TouchPhase::Began, from);
        touch(TouchPhase::Moved, from + dy);
        double last = 1e9;
        until(
            [&] {
                const bool still = std::abs(g.character->y - last) < kFloat;
                last = g.character->y;
                return still;
            },
            3000);
        touch(TouchPhase::Ended, from + dy);
    }
    void steerTo(SmartRace& g, double y) { steerBy(g, y - g.character->y); }

    // The world of the sample race in the documents folder, its theme changed.
    static Value raceInDocuments(const std::function<void(Value&)>& edit, bool withSheet = true) {
        return worldInDocuments(sample(), "content/games/Tavi/smartrace1", "race",
                                "smartrace_theme.json", edit, withSheet);
    }
};

TEST_F(RaceGame, TheFingerSteersAtMostAThousandUnitsASecondWithinTheBand) {
    auto* g = openRace(sample());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->frame->mode, "free");
    EXPECT_EQ(engine::physics::gravity().y, 0);
    // A touch begun in the countdown does not steer once play is on.
    h->advance(1500);
    touch(TouchPhase::Began, 400);
    toPlay(*g);
    const double before = g->character->y;
    touch(TouchPhase::Moved, 600);
    h->advance(500);
    EXPECT_NEAR(g->character->y, before, kFloat);
    EXPECT_FALSE(g->targetY);
    touch(TouchPhase::Ended, 600);

    const double half = g->character->height() / 2;
    const double top = app::topBarHeight + half, bottom = g->decorHeight - half;
    // Far up and far down: no further than the top bar and the ground line.
    for (double dy : {-1000.0, 1000.0, -1000.0}) {
        SCOPED_TRACE(dy);
        touch(TouchPhase::Began, 400);
        touch(TouchPhase::Moved, 400 + dy);
        double last = g->character->y;
        for (int f = 0; f < 40; ++f) {
            h->frames(1);

            EXPECT_LE(std::abs(g->character->y - last), 1000.0 / 30 + kFloat);
            EXPECT_GE(g->character->y, top - kFloat);
            EXPECT_LE(g->character->y, bottom + kFloat);
            last = g->character->y;
        }
        EXPECT_NEAR(g->character->y, dy < 0 ? top : bottom, kFloat);
        touch(TouchPhase::Ended, 400 + dy);
    }
    // From the top, a drag of 300 moves it 300, in about 0.3 s, and holds there.
    const double from = g->character->y;
    touch(TouchPhase::Began, 300);
    touch(TouchPhase::Moved, 600);
    int frames = 0;
    while (std::abs(g->character->y - (from + 300)) > kFloat && frames < 30) {
        h->frames(1);
        ++frames;
    }
    EXPECT_NEAR(g->character->y, from + 300, kFloat);
    EXPECT_GE(frames, 8) << "not faster than 1000 a second";
    EXPECT_LE(frames, 10);
    h->advance(500);
    EXPECT_NEAR(g->character->y, from + 300, kFloat);
    // The finger back where it began steers back; let go on the way, it stops
    // at once and stays.
    touch(TouchPhase::Moved, 300);
    h->frames(3);
    touch(TouchPhase::Ended, 300);
    const double stopped = g->character->y;
    EXPECT_GT(stopped, from + 150);
    EXPECT_LT(stopped, from + 300);
    h->advance(1000);
    EXPECT_NEAR(g->character->y, stopped, kFloat);
    EXPECT_FALSE(g->targetY);
}

TEST_F(RaceGame, CardsStandInTheBandOnePerItemUpToThree) {
    struct Case {
        size_t items;
        std::vector<double> at;  // fractions of the band from the top bar
    };
    for (const Case& c :
         {Case{6, {0.25, 7.0 / 12, 11.0 / 12}}, Case{2, {3.0 / 8, 7.0 / 8}}, Case{1, {0.75}}}) {
        SCOPED_TRACE(c.items);
        auto* g = openRace(withItems(sample(), c.items));
        ASSERT_NE(g, nullptr);
        // The track's entries carry their height: the ground line is above the verge.
        EXPECT_DOUBLE_EQ(g->decorHeight, engine::display::contentHeight() - 90);
        ASSERT_EQ(g->cards.size(), c.at.size());
        for (size_t i = 0; i < c.at.size(); ++i) {
            EXPECT_NEAR(g->cards[i]->group->y, 90 + (g->decorHeight - 90) * c.at[i], 1e-9);
            EXPECT_EQ(g->cards[i]->number, int(i + 1));
            EXPECT_EQ(g->cards[i]->group->x, g->cards[0]->group->x);
            EXPECT_EQ(g->cards[i]->card->width(), 128);
        }
        // Every offered item's voice is loaded for the question.
        for (auto& card : g->cards)
            EXPECT_TRUE(corelib::audioManager().isLoaded(card->item.get("audio").asString()));
        pressBack();
    }
}

TEST_F(RaceGame, TheCardSideShrinksToTheRoomAboveTheFirstCardAndNeverGrowsBack) {
    // The question key's raw y of 200 leaves 2 x (first card's y - 200) for a card.
    auto* g = openRace(raceInDocuments([](Value& theme) {
        theme.get("layer")
            .at(3)
            .get("layerImage")
            .get("question")
            .get("layerImageInfo")
            .get("position")
            .set("y", 200);
    }));
    ASSERT_NE(g, nullptr);
    const double first = 90 + (g->decorHeight - 90) / 4;
    const double side = 2 * (first - 200);
    ASSERT_LT(side, 128);
    EXPECT_DOUBLE_EQ(g->assetSize, side);
    for (auto& c : g->cards) EXPECT_DOUBLE_EQ(c->card->width(), side);
    // More room from the next question on: the side stays.
    keyOf(*g, "question")->info.get("position").set("y", 0);
    auto question = g->cards.front();
    toPlay(*g);
    ASSERT_TRUE(until([&] { return g->cards.front() != question; }, 10000));
    EXPECT_DOUBLE_EQ(g->assetSize, side);
    for (auto& c : g->cards) EXPECT_DOUBLE_EQ(c->card->width(), side);
}

TEST_F(RaceGame, OnlyTheCharactersSmallCircleMeetsACard) {
    auto* g = openRace(withItems(sample(), 1));
    ASSERT_NE(g, nullptr);
    toPlay(*g);
    const double cardY = g->cards[0]->group->y, cardTop = cardY - g->assetSize / 2;
    const double radius = 0.2 * g->character->width();
    // The picture overlaps the card by 50 but its circle passes 6 above it.
    steerTo(*g, cardTop - radius - 6);
    ASSERT_LT(g->character->y + g->character->height() / 2, cardY);
    auto passing = g->cards[0];
    ASSERT_TRUE(until([&] { return g->cards[0] != passing; }, 10000));
    EXPECT_TRUE(passing->card->isVisible);
    EXPECT_TRUE(g->validMove);
    // The circle 4 into the card: it counts.
    steerTo(*g, cardTop - radius + 4);
    ASSERT_TRUE(until([&] { return !g->validMove; }, 10000));
    EXPECT_FALSE(g->cards[0]->card->isVisible);
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "1 / 10");
}

TEST_F(RaceGame, TheTutorialHandDragsTheCharacterUntilTheFirstTouch) {
    {
        SCOPED_TRACE("left alone: down 200 and back, the character keeping its place");
        auto* g = openRace(sample());
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(app::tutoCursor::currentHand());
        const double y0 = g->character->y;
        double lowest = y0;
        for (int f = 0; f < 120; ++f) {
            h->frames(1);
            lowest = std::max(lowest, g->character->y);
        }
        EXPECT_NEAR(lowest, y0 + 200, 2);
        // The way back runs into play, while the world scrolls under it.
        toPlay(*g);
        const double x = onScreen(*g->character).x;
        for (int f = 0; f < 30; ++f) {
            h->frames(1);
            ASSERT_NEAR(onScreen(*g->character).x, x, kFloat) << f;
        }
        h->advance(1500);
        EXPECT_NEAR(g->character->y, y0, 2);
        pressBack();
    }
    {
        SCOPED_TRACE("a touch ends it");
        auto* g = openRace(sample());
        ASSERT_NE(g, nullptr);
        h->advance(2400);
        const double y = g->character->y;
        h->tap(900, 500);
        h->frames(1);
        const double stopped = g->character->y;
        EXPECT_NEAR(stopped, y, 20);
        h->advance(3000);
        EXPECT_NEAR(g->character->y, stopped, kFloat);
        EXPECT_TRUE(app::tutoCursor::hintEnded());
        EXPECT_FALSE(app::tutoCursor::currentHand());
    }
}

TEST_F(RaceGame, AWholeRaceSteeredToTheRightCardsWins) {
    auto* g = openRace(sample());
    ASSERT_NE(g, nullptr);
    toPlay(*g);
    const Runner::Card* steered = nullptr;
    for (int f = 0; f < 30 * 120 && g->frame->endType.empty(); ++f) {
        if (!g->cards.empty() && g->cards.front().get() != steered) {
            steered = g->cards.front().get();
            auto right = rightCard(*g);
            ASSERT_TRUE(right);
            steerTo(*g, right->group->y);
            // The low card's middle is below where the character can go; its circle meets it.
            const double lowest = g->decorHeight - g->character->height() / 2;
            ASSERT_NEAR(g->character->y, std::min(right->group->y, lowest), 1);
        }
        h->frames(1);
        ASSERT_EQ(g->character->rotation, 0);
    }
    ASSERT_EQ(g->frame->endType, "win");
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "10 / 10");
    EXPECT_TRUE(g->cards.empty());
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(RaceGame, AWorldThatCannotBeReadLeavesAFrameTheBackButtonLeaves) {
    struct Case {
        std::string what, logged;
        Value entry;
    };
    Value noItems = sample();
    noItems.set("items", Value(Table::make()));
    Value noTheme = sample();
    noTheme.set("path", "content/games/Tavi/nothere");
    std::vector<Case> cases = {
        {"no item", "", noItems},
        {"no theme", "[SMARTRACE] no world: the theme", noTheme},
        {"no sheet", "[SMARTRACE] no world: the character sheet",
         raceInDocuments([](Value&) {}, false)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        h->clearLog();
        auto* g = openRace(c.entry);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->cards.empty());
        if (!c.logged.empty()) {
            EXPECT_TRUE(h->logged(c.logged));
            EXPECT_TRUE(g->layers.empty());
            EXPECT_FALSE(g->character);
        }
        toPlay(*g);
        touch(TouchPhase::Began, 400);
        touch(TouchPhase::Moved, 500);
        h->advance(5000);
        touch(TouchPhase::Ended, 500);
        EXPECT_TRUE(g->frame->endType.empty());
        pressBack();
        ASSERT_NE(endScreen(), nullptr);
        EXPECT_EQ(endScreen()->endtype, "back");
    }
}

TEST_F(RaceGame, AThemePictureOutsideTheGamesFolderIsSkipped) {
    // A picture really lies where "/../x.png" leads.
    auto houses = engine::files::readFile("content/games/Tavi/smartrace1/houses.png",
                                          engine::BaseDir::Resources);
    ASSERT_TRUE(houses);
    ASSERT_TRUE(engine::files::writeFile("x.png", *houses, engine::BaseDir::Documents));
    h->clearLog();
    auto* g = openRace(raceInDocuments([](Value& theme) {
        Value item(Table::make());
        item.set("file", "/../x.png");
        theme.get("layer").at(2).get("layerImage").get("houses").get("layerImageList").push(item);
    }));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(h->logged("field \"file\" (\"/../x.png\") is no plain path"));
    auto* key = keyOf(*g, "houses");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->images.size(), 2u);
    // The world is otherwise whole, read from the entry's own folder.
    EXPECT_EQ(keyOf(*g, "ground")->images.size(), 8u);
    ASSERT_TRUE(g->character);
    toPlay(*g);
    h->advance(30000);
    EXPECT_EQ(key->images.size(), 2u);
}

}  // namespace
