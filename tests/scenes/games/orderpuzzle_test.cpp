// The picture strip puzzle on the sample product: the slots and strips, swaps
// by dragging, the numbers said from 1 to n before the win, leaving in the
// middle of them, touches during the countdown, and the series without a
// picture on the device or without a bank.
#include "scenes/games/orderpuzzle.h"

#include "app/core/imageManager.h"
#include "strips_fixture.h"

namespace {

using engine::Value;
using scenes::OrderPuzzle;

class OrderPuzzleGame : public StripGames {
  protected:
    OrderPuzzle* openOrder(const Value& data) {
        return open<OrderPuzzle>(OrderPuzzle::kName, data);
    }
};

TEST_F(OrderPuzzleGame, TheStripsAreSlicesOfThePictureInARowFromTheLeftMargin) {
    auto* p = openOrder(entry("games.Plinks.orderpuzzle2"));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->n, 4) << "settings.columns";
    ASSERT_EQ(p->strips.size(), 4u);
    EXPECT_DOUBLE_EQ(p->c, p->W / 4);
    EXPECT_EQ(p->contentData.get("cols").asNumber(), 4);
    for (int slot = 1; slot <= 4; ++slot) {
        auto& s = *p->pieceArray[size_t(slot - 1)];
        EXPECT_EQ(s.currentPos, slot);
        EXPECT_DOUBLE_EQ(s.group->x, 250 + (slot - 0.5) * p->c);
        EXPECT_DOUBLE_EQ(s.group->y, p->cy - 100);
        EXPECT_EQ(s.nb_txt->text(), std::to_string(s.target));
    }
    EXPECT_FALSE(p->puzzleImage->isVisible);
    // A centre on a slot boundary belongs to the slot on its right; no strip leaves the row.
    for (int k = 1; k < 4; ++k) EXPECT_EQ(p->x2i(250 + k * p->c), k + 1);
    EXPECT_DOUBLE_EQ(p->limitX(-500), p->i2x(1));
    EXPECT_DOUBLE_EQ(p->limitX(5000), p->i2x(4));
    // A picture narrower than the play area leaves the room over on the right.
    EXPECT_LE(250 + p->W, 250 + p->A + 1e-9);
}

TEST_F(OrderPuzzleGame, AStripDraggedOverTwoOthersMovesEachOneSlotBack) {
    auto* p = openOrder(entry("games.Plinks.orderpuzzle2"));
    ASSERT_NE(p, nullptr);
    toPlay(*p);
    const auto before = order(*p);
    auto& first = *p->pieceArray[0];
    dragStrip(first, 2 * p->c);
    EXPECT_EQ(order(*p), (std::vector<int>{before[1], before[2], before[0], before[3]}));
    h->advance(600);
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_DOUBLE_EQ(p->pieceArray[size_t(slot - 1)]->group->x, p->i2x(slot));
    // However far the finger goes, the strip stays in the row.
    auto& last = *p->pieceArray[3];
    dragStrip(last, 3000);
    EXPECT_EQ(last.currentPos, 4);
    EXPECT_DOUBLE_EQ(last.group->x, p->i2x(4));
}

TEST_F(OrderPuzzleGame, SolvedTheNumbersAreSaidFromOneToNThenTheGameIsWon) {
    auto* p = openOrder(entry("games.Plinks.orderpuzzle2"));
    ASSERT_NE(p, nullptr);
    toPlay(*p);
    h->clearLog();
    solve(*p);
    ASSERT_TRUE(p->solved);
    EXPECT_FALSE(p->frame->canPlay);
    // Touches after the solution move nothing.
    const double x = p->pieceArray[0]->group->x;
    dragStrip(*p->pieceArray[0], p->c);
    EXPECT_DOUBLE_EQ(p->pieceArray[0]->group->x, x);
    const auto strips = p->strips;  // the scene goes at the end
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 20000));
    EXPECT_EQ(endScreen()->endtype, "win");
    EXPECT_EQ(
        voices("content/loc/common/en/"),
        (std::vector<std::string>{"content/loc/common/en/1.mp3", "content/loc/common/en/2.mp3",
                                  "content/loc/common/en/3.mp3", "content/loc/common/en/4.mp3"}));
    for (auto& s : strips) {
        EXPECT_EQ(s->tab->alpha, 0);
        EXPECT_FALSE(s->border->isVisible);
    }
}

TEST_F(OrderPuzzleGame, LeavingInTheMiddleOfTheNumbersSaysNoMoreAndDoesNotWin) {
    auto* p = openOrder(entry("games.Plinks.orderpuzzle2"));
    ASSERT_NE(p, nullptr);
    toPlay(*p);
    solve(*p);
    ASSERT_TRUE(p->solved);
    auto frame = p->frame;
    h->clearLog();
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "fade", 500);
    h->advance(8000);
    EXPECT_TRUE(frame->endType.empty());
    EXPECT_TRUE(voices("content/loc/common/en/").size() <= 1u);
    EXPECT_TRUE(settled(app::gameConfLoader().HOMESCREEN()));
}

TEST_F(OrderPuzzleGame, TouchesDuringTheCountdownMoveNoStrip) {
    auto* p = openOrder(entry("games.Plinks.orderpuzzle2"));
    ASSERT_NE(p, nullptr);
    h->advance(1500);
    const auto before = order(*p);
    dragStrip(*p->pieceArray[0], 2 * p->c);
    EXPECT_EQ(order(*p), before);
    EXPECT_DOUBLE_EQ(p->pieceArray[0]->group->x, p->i2x(1));
}

TEST_F(OrderPuzzleGame, WithoutABankPictureTheFrameStandsEmptyAndBackLeaves) {
    app::imageManager()
        .state()
        .get("downloadCache")
        .get("Plinks")
        .set("png43", engine::Table::make());
    auto* p = openOrder(entry("games.Plinks.orderpuzzle2"));
    ASSERT_NE(p, nullptr);
    h->advance(6000);
    EXPECT_TRUE(p->strips.empty());
    EXPECT_TRUE(h->logged("[ORDERPUZZLE] no picture of Plinks's bank on the device"));
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "back");
}

TEST_F(OrderPuzzleGame, ASeriesWithoutABankLeavesTheAppWhereItWas) {
    Value e = entry("games.Plinks.orderpuzzle2");
    Value prm(engine::Table::make());
    prm.set("data", e);
    prm.set("license", "Nobody");
    engine::composer().gotoScene(OrderPuzzle::kName, "", 0, prm);
    h->advance(500);
    EXPECT_TRUE(settled(app::gameConfLoader().HOMESCREEN()));
    EXPECT_FALSE(engine::composer().isLoaded(OrderPuzzle::kName));
    EXPECT_TRUE(h->logged("scenes.games.orderpuzzle could not be built"));
}

}  // namespace
