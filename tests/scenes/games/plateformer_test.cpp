// The platform game on the sample product: the world built from its theme, the
// jump (never in the countdown, in the air or from a platform), platforms that
// carry the character only from above, the first touched card counting, the
// row balance over a whole game, the win once the tenth question's cards have
// scrolled out, the character keeping its place, a fresh second visit, the
// decor recycled without growing, and entries with one item, none, or no theme.
#include "scenes/games/plateformer.h"

#include <map>
#include <regex>

#include "runner_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using scenes::Plateformer;
using scenes::Runner;

class PlateformerGame : public RunnerGames {
  protected:
    Plateformer* openPlatform(const Value& data) {
        return open<Plateformer>(Plateformer::kName, data);
    }
    static Value sample() { return entry("games.Sindo.plateformer4"); }

    // At rest on the ground (or wherever it stands), not jumping.
    bool settle(Plateformer& g) {
        double last = 1e9;
        return until(
            [&] {
                // Resting on the ground it stirs by a fraction of a unit.
                const bool still = std::abs(g.character->y - last) < 0.5;
                last = g.character->y;
                return still && g.jumpState == "none";
            },
            5000);
    }

    void tapToJump() { h->tap(800, 650); }

    // The highest point (smallest y) of the character until it is back at rest.
    double apex(Plateformer& g, double maxMs = 3000) {
        double top = g.character->y;
        until(
            [&] {
                top = std::min(top, g.character->y);
                return g.jumpState == "none";
            },
            maxMs);
        return top;
    }
};

TEST_F(PlateformerGame, TheWorldIsBuiltFromItsThemeWithTheCharacterAboveTheGroundLine) {
    auto* g = openPlatform(sample());
    ASSERT_NE(g, nullptr);
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    auto& f = *g->frame;
    EXPECT_EQ(f.mode, "time");
    EXPECT_FALSE(f.side || f.timer || f.backgroundOption);
    EXPECT_EQ(f.topHeight, 150);
    EXPECT_TRUE(f.roundedRect->isVisible);
    EXPECT_EQ(f.HUDScore->scoreText->text(), "0 / 10");

    ASSERT_EQ(g->layers.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(g->layers[i].speed, int(i + 1));
    // Ground tiles 110 high stand on the bottom edge: the ground line is their top.
    EXPECT_DOUBLE_EQ(g->decorHeight, H - 110);
    auto* ground = keyOf(*g, "ground");
    ASSERT_NE(ground, nullptr);
    ASSERT_EQ(ground->images.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(ground->images[i]->x, 200.0 * i);
        auto* b = engine::physics::bodyOf(ground->images[i].get());
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isActive());
    }
    auto* ledges = keyOf(*g, "plateform");
    ASSERT_NE(ledges, nullptr);
    for (auto& p : ledges->images) {
        ASSERT_NE(engine::physics::bodyOf(p.get()), nullptr);
        EXPECT_FALSE(engine::physics::bodyOf(p.get())->isActive()) << "off until jumped onto";
    }
    // The character stands in the layer of the ground and the cards, 230 above the
    // middle of the band, and falls onto the ground.
    ASSERT_TRUE(g->character);
    EXPECT_EQ(g->character->parent(), g->layers[2].group.get());
    EXPECT_EQ(g->character->name, "character");
    EXPECT_NEAR(g->character->x, 80 + app::leftWallWidth, 1e-3);
    EXPECT_NEAR(g->character->y, -230 + (90 + g->decorHeight) / 2, 2) << "one step of its fall";
    // The first question: two cards at the slot's x, high and low.
    ASSERT_EQ(g->cards.size(), 2u);
    const double M = 150 + (H - 100 - 150) * 0.5;
    EXPECT_DOUBLE_EQ(g->cards[0]->group->y, M - 114);
    EXPECT_NEAR(g->cards[1]->group->y, M + 72.2, 1e-9);
    for (auto& c : g->cards) {
        EXPECT_DOUBLE_EQ(c->group->x, 1.2 * W);
        EXPECT_EQ(c->group->name, "question");
        EXPECT_EQ(c->card->width(), 128);
        EXPECT_NEAR(c->picture->width(), 0.9 * 128, 1e-9);
        EXPECT_NE(std::dynamic_pointer_cast<engine::Image>(c->card), nullptr);
        EXPECT_NE(std::dynamic_pointer_cast<engine::Image>(c->picture), nullptr);
    }
    EXPECT_EQ(g->cards[0]->isAnswer + g->cards[1]->isAnswer, 1);
    // Nothing scrolls in the countdown.
    h->advance(4000);
    for (auto& l : g->layers) EXPECT_EQ(l.group->x, 0);
    EXPECT_FALSE(h->logged("[PLATEFORMER]"));
    // From "go" on, each layer at its position x 100 units a second.
    ASSERT_TRUE(until([&] { return g->frame->canPlay; }, 1000));
    h->advance(1000);
    for (auto& l : g->layers)
        EXPECT_NEAR(l.group->x, -l.speed * 100.0, l.speed * 100.0 / 30 + 1e-6);
    EXPECT_NEAR(g->layers[2].group->x, 1.5 * g->layers[1].group->x, 1e-6);
}

TEST_F(PlateformerGame, JumpsOnlyFromTheGroundAndPlatformsCarryOnlyFromAbove) {
    // No cards: a touched card would keep the landings from counting.
    Value e = sample();
    e.set("items", Value(Table::make()));
    auto* g = openPlatform(e);
    ASSERT_NE(g, nullptr);
    // In the countdown a tap makes no jump.
    h->advance(2500);
    const double standing = g->character->y;
    tapToJump();
    h->advance(600);
    EXPECT_EQ(g->jumpState, "none");
    EXPECT_NEAR(g->character->y, standing, 1);
    toPlay(*g);
    ASSERT_TRUE(settle(*g));
    const double ground = g->character->y;
    EXPECT_NEAR(ground + g->character->height() / 2, g->decorHeight, 2);

    // One jump; taps on the way up and down add nothing.
    tapToJump();
    EXPECT_EQ(g->jumpState, "start");
    h->frames(3);
    tapToJump();
    h->frames(30);
    EXPECT_EQ(g->jumpState, "fall");
    tapToJump();
    const double top = apex(*g);
    EXPECT_EQ(g->jumpState, "none") << "landing on the ground ends the jump";
    // A push of 105 for one step, a gravity of 35, about 0.11 kg whatever the picture.
    EXPECT_NEAR(ground - top, 380, 20);

    // A platform across the character's way at standing height lets it through.
    auto* ledges = keyOf(*g, "plateform");
    ASSERT_NE(ledges, nullptr);
    auto first = ledges->images.front();
    first->x = g->characterX + 200;
    first->y = ground;
    h->advance(1500);
    EXPECT_FALSE(engine::physics::bodyOf(first.get())->isActive());
    EXPECT_NEAR(g->character->y, ground, 1);

    // Jumped onto from below, it carries the character; no jump from up there.
    ASSERT_TRUE(settle(*g));
    const double ledgeTop = 0.42 * engine::display::contentHeight();
    first->y = ledgeTop + first->height() / 2;
    first->x = g->characterX + 1.2 * 300 + 40;  // where the character comes down
    tapToJump();
    ASSERT_TRUE(until([&] { return engine::physics::bodyOf(first.get())->isActive(); }, 1000));
    h->advance(1300);
    EXPECT_NEAR(g->character->y + g->character->height() / 2, ledgeTop, 3) << "on the platform";
    EXPECT_EQ(g->jumpState, "fall");
    const double onLedge = g->character->y;
    tapToJump();
    h->frames(3);
    EXPECT_NEAR(g->character->y, onLedge, 1) << "no jump before a landing on the ground";
    // It runs off the end and lands: the platforms let go and it jumps again.
    ASSERT_TRUE(until([&] { return g->jumpState == "none"; }, 3000));
    EXPECT_NEAR(g->character->y, ground, 5);
    h->frames(1);
    EXPECT_FALSE(engine::physics::bodyOf(first.get())->isActive());
    tapToJump();
    EXPECT_EQ(g->jumpState, "start");
}

TEST_F(PlateformerGame, OnlyTheFirstCardTouchedCountsUntilTheNextQuestion) {
    auto* g = openPlatform(sample());
    ASSERT_NE(g, nullptr);
    toPlay(*g);
    // Standing, the character meets the low card first.
    auto low = g->cards[1], high = g->cards[0];
    ASSERT_TRUE(until([&] { return !g->validMove; }, 8000));
    EXPECT_FALSE(low->card->isVisible || low->picture->isVisible);
    ASSERT_TRUE(low->burst);
    EXPECT_EQ(low->burst->parent(), low->group.get());
    const std::string score = low->isAnswer ? "1 / 10" : "0 / 10";
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), score);
    EXPECT_EQ(g->currentQuestion, low->isAnswer ? 2 : 1);
    // Up into the high card of the same question: nothing more, not even the landing.
    tapToJump();
    h->advance(2500);
    EXPECT_TRUE(high->card->isVisible && high->picture->isVisible);
    EXPECT_FALSE(high->burst);
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), score);
    EXPECT_EQ(g->currentQuestion, low->isAnswer ? 2 : 1);
    EXPECT_EQ(g->jumpState, "fall") << "the landing came while no contact counted";
    // The next question: the next ground tile it runs onto ends the jump.
    ASSERT_TRUE(until([&] { return g->validMove; }, 8000));
    EXPECT_NE(g->cards[1], low);
    ASSERT_TRUE(until([&] { return g->jumpState == "none"; }, 1000));
}

// A whole game played as a child would: stand for a low answer, jump in time for
// a high one. The answer's row comes from the picker's log line and the balance.
TEST_F(PlateformerGame, AWholeGameKeepsTheRowsBalancedAndWinsOnceTheTenthCardsHaveGone) {
    h->clearLog();
    auto* g = openPlatform(sample());
    ASSERT_NE(g, nullptr);
    toPlay(*g);
    std::vector<int> shown;  // the right card's row per question (1 high, 2 low)
    const Runner::Card* seen = nullptr;
    std::shared_ptr<Runner::Card> lastRight;
    const engine::Point place = onScreen(*g->character);
    int scoredAt = -1;
    for (int f = 0; f < 30 * 240 && g->frame->endType.empty(); ++f) {
        if (!g->cards.empty() && g->cards.front().get() != seen) {
            seen = g->cards.front().get();
            lastRight = rightCard(*g);
            ASSERT_TRUE(lastRight);
            shown.push_back(lastRight->number);
        }
        const double ahead = cardsAhead(*g);
        if (g->validMove && lastRight && lastRight->number == 1 && g->jumpState == "none" &&
            ahead < 240 && ahead >= 200)
            tapToJump();
        h->frames(1);
        if (g->currentQuestion > Runner::maxQuestions && scoredAt < 0) scoredAt = f;
        if (g->character && g->frame->endType.empty()) {
            const engine::Point at = onScreen(*g->character);
            ASSERT_NEAR(at.x, place.x, 0.5) << "frame " << f;
            ASSERT_EQ(g->character->rotation, 0) << "frame " << f;
        }
    }
    ASSERT_EQ(g->frame->endType, "win");
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "10 / 10");
    // The win comes with the next question, once the tenth's cards have scrolled out.
    ASSERT_GE(scoredAt, 0);
    EXPECT_TRUE(g->cards.empty());
    EXPECT_EQ(g->layerSpeed, 1);
    EXPECT_EQ(engine::physics::bodyOf(g->character.get()), nullptr);

    // Rows shown against the picker's draws: never three in a row on one row, and the
    // draws alone would have had some.
    std::vector<int> drawn;
    const std::regex line(R"(Good answer index = (\d))");
    for (const auto& l : h->logLines()) {
        std::smatch m;
        if (std::regex_search(l, m, line)) drawn.push_back(std::stoi(m[1]));
    }
    ASSERT_EQ(drawn.size(), shown.size()) << "the win asks no question";
    bool drawnRun = false;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (i < 2) {
            EXPECT_EQ(shown[i], drawn[i]);
            continue;
        }
        const bool twoBefore = shown[i - 1] == shown[i - 2];
        EXPECT_FALSE(twoBefore && shown[i] == shown[i - 1]) << "question " << i + 1;
        // The picker's row stands unless it would have made a third.
        EXPECT_EQ(shown[i], twoBefore && drawn[i] == shown[i - 1] ? 3 - drawn[i] : drawn[i])
            << "question " << i + 1;
        drawnRun |= drawn[i] == drawn[i - 1] && drawn[i] == drawn[i - 2];
    }
    EXPECT_TRUE(drawnRun) << "this seed never put the answer on one row three times running";

    // The character fades out and the win road goes on to the end screen.
    h->advance(1250);
    EXPECT_NEAR(g->character->alpha, 0.5, 0.05);
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(PlateformerGame, ASecondVisitBuildsAFreshWorldScoreAndBalance) {
    auto* g = openPlatform(sample());
    ASSERT_NE(g, nullptr);
    toPlay(*g);
    h->advance(30000);
    EXPECT_LT(g->layers[2].group->x, -5000);
    EXPECT_NE(g->frame->HUDScore->scoreText->text(), "0 / 10");
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_FALSE(engine::composer().isLoaded(Plateformer::kName));

    auto* again = openPlatform(sample());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->frame->HUDScore->scoreText->text(), "0 / 10");
    EXPECT_EQ(again->currentQuestion, 1);
    EXPECT_EQ(again->NbTopAnswers + again->NbBottomAnswers, 1) << "counted the first question only";
    EXPECT_EQ(again->NbBottomAnswers, again->cards[1]->isAnswer ? 1 : 0);
    EXPECT_EQ(again->jumpState, "none");
    for (auto& l : again->layers) EXPECT_EQ(l.group->x, 0);
    EXPECT_EQ(keyOf(*again, "ground")->images.size(), 8u);
    EXPECT_DOUBLE_EQ(again->characterX, 80 + app::leftWallWidth);
}

TEST_F(PlateformerGame, OverTwoMinutesTheDecorKeepsItsNumberOfImages) {
    // One item: a high card that the standing character never meets, so no win.
    auto* g = openPlatform(withItems(sample(), 1));
    ASSERT_NE(g, nullptr);
    std::map<std::string, size_t> at;
    for (auto& l : g->layers)
        for (auto& k : l.keys)
            if (k.name != "question") at[k.name] = k.images.size();
    const size_t bodies = engine::physics::bodyCount();
    toPlay(*g);
    std::map<std::string, int> recycled;
    std::map<std::string, const engine::DisplayObject*> firstOf;
    for (int s = 0; s < 120; ++s) {
        h->advance(1000);
        for (auto& l : g->layers) {
            size_t children = l.group->numChildren();
            size_t expected = 0;
            for (auto& k : l.keys) {
                if (k.name == "question") {
                    expected += g->cards.size() + (g->character ? 1 : 0);
                    continue;
                }
                ASSERT_EQ(k.images.size(), at[k.name]) << k.name << " at " << s << " s";
                expected += k.images.size();
                if (firstOf[k.name] != k.images.front().get()) ++recycled[k.name];
                firstOf[k.name] = k.images.front().get();
                // Every image but the first is still (partly) ahead of the left edge.
                EXPECT_GT(onScreen(*k.images[1]).x + k.images[1]->width(), 0) << k.name;
            }
            EXPECT_EQ(children, expected) << "layer " << l.speed << " at " << s << " s";
        }
    }
    EXPECT_GT(recycled["sky"], 5);
    EXPECT_GT(recycled["ground"], 60);
    EXPECT_EQ(engine::physics::bodyCount(), bodies) << "recycled bodies go with their images";
}

TEST_F(PlateformerGame, OneItemNoItemAndNoThemePlayWithoutAFault) {
    {
        SCOPED_TRACE("one item: one high card, untouched while standing");
        auto* g = openPlatform(withItems(sample(), 1));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->cards.size(), 1u);
        EXPECT_EQ(g->cards[0]->number, 1);
        EXPECT_TRUE(g->cards[0]->isAnswer);
        auto firstCard = g->cards[0];
        toPlay(*g);
        ASSERT_TRUE(until([&] { return g->cards[0] != firstCard; }, 10000));
        EXPECT_TRUE(firstCard->card->isVisible) << "it went by untouched";
        EXPECT_EQ(g->currentQuestion, 1);
        EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "0 / 10");
        EXPECT_EQ(g->NbTopAnswers + g->NbBottomAnswers, 0) << "no balance with one card";
        EXPECT_TRUE(g->frame->questionActive);
        pressBack();
    }
    {
        SCOPED_TRACE("no item: no question, the world runs, back leaves");
        Value e = sample();
        e.set("items", Value(Table::make()));
        auto* g = openPlatform(e);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->cards.empty());
        toPlay(*g);
        h->advance(20000);
        EXPECT_LT(g->layers[2].group->x, -5000);
        EXPECT_TRUE(g->frame->endType.empty());
        pressBack();
        ASSERT_NE(endScreen(), nullptr);
        EXPECT_EQ(endScreen()->endtype, "back");
    }
    {
        SCOPED_TRACE("no theme: a frame without a world");
        Value e = sample();
        e.set("path", "content/games/Sindo/nothere");
        h->clearLog();
        auto* g = openPlatform(e);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(h->logged("[PLATEFORMER] no world: the theme"));
        EXPECT_TRUE(g->layers.empty());
        EXPECT_FALSE(g->character);
        toPlay(*g);
        h->tap(800, 600);
        h->advance(2000);
        pressBack();
        ASSERT_NE(endScreen(), nullptr);
        EXPECT_EQ(endScreen()->endtype, "back");
    }
}

TEST_F(PlateformerGame, ThemePicturesAreReadOnlyFromBelowTheGamesFolder) {
    auto* g = openPlatform(sample());
    ASSERT_NE(g, nullptr);
    const std::string folder = "content/games/Sindo/plateformer4";
    struct Case {
        std::string file, read;
    };
    for (const Case& c :
         {Case{"/ground.png", folder + "/ground.png"},
          Case{"/decor/tree.png", folder + "/decor/tree.png"}, Case{"/../x.png", ""},
          Case{"/a/../../x.png", ""}, Case{"ground.png", ""}, Case{"//etc/passwd", ""},
          Case{"/a\\b.png", ""}, Case{"/a\nb.png", ""}, Case{"/", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.file);
        Value e(Table::make());
        e.set("file", c.file);
        h->clearLog();
        EXPECT_EQ(g->themeFile(e), c.read);
        EXPECT_EQ(h->logged("is no plain path below the game's folder; picture refused"),
                  c.read.empty());
    }
}

}  // namespace
