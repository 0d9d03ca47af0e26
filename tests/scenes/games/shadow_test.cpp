// The shadow theatre on the sample entry, with scripted draws (the set is the
// first three items of the list, the first card the answer): the win at the
// sixth right answer, a crossing without a tap, one tap a set, taps during a
// switch, the hint pulse, two items of one picture, short entries, and cards
// of an online build drawn from the item's own folder.
#include "scenes/games/shadow.h"

#include "app/game/gameTools.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "games_fixture.h"

namespace {

using engine::Point;
using engine::Value;
using scenes::Shadow;

class ShadowGame : public PhysicsGames {
  protected:
    void SetUp() override {
        PhysicsGames::SetUp();
        app::gameTools::setDraw([](long long) { return 1; });
    }
    void TearDown() override {
        app::gameTools::setDraw(nullptr);
        PhysicsGames::TearDown();
    }

    Shadow* openGame(const Value& e = entry("games.Tillow.shadow2")) {
        return open<Shadow>(Shadow::kName, e);
    }
    // Until the next set is up and taps are open.
    bool nextSet(Shadow& g) {
        const int dealt = g.setsDealt;
        return h->runUntil([&] { return g.playerCanTouch && g.setsDealt > dealt; }, 20000);
    }
    bool firstSet(Shadow& g) {
        return h->runUntil([&] { return g.playerCanTouch; }, 20000);
    }
    static Point centre(const engine::DisplayObject& o) {
        auto b = o.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    std::shared_ptr<Shadow::Card> card(Shadow& g, bool right) {
        for (auto& c : g.itemCardTable)
            if ((c->img == g.goodItem.get("img").asString()) == right) return c;
        return nullptr;
    }
    void tapCard(const Shadow::Card& c) {
        const Point p = centre(*c.group);
        h->tap(p.x, p.y);
    }
    // Taps the right (or a wrong) card of the set up now.
    void answer(Shadow& g, bool right) {
        auto c = card(g, right);
        ASSERT_NE(c, nullptr);
        tapCard(*c);
    }
    static int crosses(const Shadow& g) {
        int n = 0;
        for (auto& o : g.itemSetGroup->children()) n += o->name == "cross";
        return n;
    }
};

TEST_F(ShadowGame, TheStageAndAWinAtTheSixthRightAnswerWhateverCameBefore) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->light->alpha, 0);
    ASSERT_TRUE(firstSet(*g));
    EXPECT_EQ(g->light->alpha, 1);
    ASSERT_EQ(g->itemCardTable.size(), 3u);
    // Cards 170 apart around the middle, risen to 0.7 card heights above the bottom.
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    for (int i = 0; i < 3; ++i) {
        const Point c = centre(*g->itemCardTable[size_t(i)]->group);
        EXPECT_NEAR(c.x, W / 2 + (i - 1) * 170, 1);
        EXPECT_NEAR(c.y, H - 0.7 * 150, 2);
    }
    // The puppet: its picture under a black copy of it.
    ASSERT_NE(g->puppet, nullptr);
    ASSERT_NE(g->puppet->silhouette, nullptr);
    EXPECT_EQ(g->puppet->silhouette->tint().r, 0);
    EXPECT_NEAR(g->puppet->silhouette->width(), 200, 0.01);

    // A wrong answer, a crossing without a tap, then five right, another wrong, the sixth.
    answer(*g, false);
    EXPECT_EQ(crosses(*g), 1);
    ASSERT_TRUE(nextSet(*g));
    ASSERT_TRUE(nextSet(*g));  // walked off unanswered
    for (int i = 1; i <= 5; ++i) {
        answer(*g, true);
        ASSERT_TRUE(nextSet(*g));
        EXPECT_EQ(g->score, i);
        EXPECT_EQ(g->frame->HUDScore->score, i);
    }
    answer(*g, false);
    ASSERT_TRUE(nextSet(*g));
    EXPECT_EQ(g->frame->HUDScore->score, 5) << "a wrong answer lowers nothing";
    answer(*g, true);
    EXPECT_EQ(g->frame->HUDScore->score, 6);
    EXPECT_TRUE(g->frame->endType.empty()) << "until the puppet has sunk";
    h->advance(1600);
    EXPECT_EQ(g->score, 6);
    EXPECT_EQ(g->frame->endType, "win");
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(ShadowGame, ACrossingWithoutATapEndsSilentlyEightSecondsIntoTheWalk) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(firstSet(*g));
    auto puppet = g->puppet;
    h->advance(800 + 7900);  // the pop, then nearly the whole walk
    EXPECT_TRUE(g->playerCanTouch);
    EXPECT_EQ(g->puppet, puppet);
    const double W = engine::display::contentWidth();
    EXPECT_NEAR(puppet->group->x, W / 2 - 0.05 * W - 100, 15);
    h->advance(200);
    EXPECT_FALSE(g->playerCanTouch);
    EXPECT_TRUE(g->switching);
    EXPECT_NEAR(puppet->group->x, W / 2 - 0.05 * W - 100, 0.01);
    EXPECT_FALSE(engine::audio::isPlaying(
        *engine::files::path(Shadow::winPath, engine::BaseDir::Resources)));
    EXPECT_FALSE(engine::audio::isPlaying(
        *engine::files::path(Shadow::wrongPath, engine::BaseDir::Resources)));
    h->advance(800);
    EXPECT_NEAR(puppet->group->y, 0, 0.01) << "sunk behind the ground";
    ASSERT_TRUE(nextSet(*g));
    EXPECT_EQ(g->frame->HUDScore->score, 0);
    EXPECT_NE(g->puppet, puppet);
}

TEST_F(ShadowGame, OneTapASetAndNoneWhileASetSwitches) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(firstSet(*g));
    // After the first tap the others do nothing.
    answer(*g, false);
    const auto wrongSet = g->itemCardTable;
    answer(*g, true);
    tapCard(*wrongSet[2]);
    EXPECT_EQ(crosses(*g), 1);
    EXPECT_EQ(g->frame->HUDScore->score, 0);
    ASSERT_TRUE(nextSet(*g));
    // The crossing ends unanswered: while the old set slides away and the new
    // one rises, taps are closed on both, so no second switch runs beside the first.
    const auto old = g->itemCardTable;
    h->advance(800 + 8000 + 100);
    ASSERT_TRUE(g->switching);
    const int dealt = g->setsDealt;
    for (auto& c : old) tapCard(*c);
    h->advance(800);
    ASSERT_FALSE(g->playerCanTouch);
    tapCard(*g->itemCardTable[1]);  // rising
    EXPECT_EQ(g->frame->HUDScore->score, 0);
    EXPECT_EQ(crosses(*g), 0);
    ASSERT_TRUE(h->runUntil([&] { return g->playerCanTouch; }, 2000));
    EXPECT_EQ(g->setsDealt, dealt);
    EXPECT_FALSE(g->switching);
}

TEST_F(ShadowGame, TheAnswersCardPulsesInEverySetUntilTheFirstRightAnswerIsCounted) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    // Sets after a wrong answer and after an unanswered crossing pulse too.
    for (const char* before : {"first", "wrong", "unanswered"}) {
        SCOPED_TRACE(before);
        if (std::string(before) == "first") {
            ASSERT_TRUE(firstSet(*g));
        } else {
            if (std::string(before) == "wrong") answer(*g, false);
            ASSERT_TRUE(nextSet(*g));
        }
        h->advance(300);
        EXPECT_GT(card(*g, true)->group->xScale, 1.1);
        EXPECT_EQ(card(*g, false)->group->xScale, 1);
    }
    // The pulse keeps on until the right answer is counted, once the puppet sank.
    answer(*g, true);
    bool pulsing = false;
    for (int i = 0; i < 12; ++i) {
        h->advance(100);
        pulsing = pulsing || card(*g, true)->group->xScale > 1.05;
    }
    EXPECT_TRUE(pulsing);
    EXPECT_EQ(g->score, 0);
    ASSERT_TRUE(nextSet(*g));
    EXPECT_EQ(g->score, 1);
    for (int i = 0; i < 12; ++i) {
        h->advance(100);
        for (auto& c : g->itemCardTable) EXPECT_EQ(c->group->xScale, 1);
    }
}

TEST_F(ShadowGame, TwoItemsOfOnePictureAreBothRight) {
    Value e = entry("games.Tillow.shadow2");
    e.get("items").at(2).set("img", e.get("items").at(1).get("img"));
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(firstSet(*g));
    ASSERT_EQ(g->itemCardTable[0]->img, g->itemCardTable[1]->img);
    // The answer is the first item; the second card shows its picture too.
    tapCard(*g->itemCardTable[1]);
    EXPECT_EQ(g->frame->HUDScore->score, 1);
    EXPECT_EQ(crosses(*g), 0);
}

TEST_F(ShadowGame, ShortEntriesDealWhatTheyHave) {
    for (size_t n : {size_t(2), size_t(0)}) {
        SCOPED_TRACE(n);
        auto* g = openGame(withItems(entry("games.Tillow.shadow2"), n));
        ASSERT_NE(g, nullptr);
        h->advance(4000 + 3000 + 1600);
        if (n == 0) {
            EXPECT_TRUE(h->logged("[SHADOW] no items"));
            EXPECT_TRUE(g->itemCardTable.empty());
            EXPECT_EQ(g->puppet, nullptr);
            pressBack();
            ASSERT_NE(endScreen(), nullptr);
            EXPECT_EQ(endScreen()->endtype, "back");
            continue;
        }
        ASSERT_TRUE(g->playerCanTouch);
        ASSERT_EQ(g->itemCardTable.size(), 2u);
        const double W = engine::display::contentWidth();
        EXPECT_NEAR(centre(*g->itemCardTable[0]->group).x, W / 2 - 85, 1);
        EXPECT_NEAR(centre(*g->itemCardTable[1]->group).x, W / 2 + 85, 1);
        answer(*g, true);
        ASSERT_TRUE(nextSet(*g));
        EXPECT_EQ(g->itemCardTable.size(), 2u);
        startApp();
    }
}

TEST_F(ShadowGame, AnOnlineBuildsCardsShowTheirPicturesFromTheItemsFolder) {
    // The items downloaded into the documents folder: nothing of them in the resources.
    Value e = entry("games.Tillow.shadow2");
    for (size_t i = 1; i <= e.get("items").size(); ++i) {
        Value item = e.get("items").at(i);
        const std::string from = item.get("img").asString();
        const std::string to = "content/items/Online/pack1/" + item.get("id").asString() + ".png";
        auto data = engine::files::readFile(from, engine::BaseDir::Resources);
        ASSERT_TRUE(data.has_value()) << from;
        ASSERT_TRUE(
            engine::files::makeDir("content/items/Online/pack1", engine::BaseDir::Documents));
        ASSERT_TRUE(engine::files::writeFile(to, *data, engine::BaseDir::Documents));
        item.set("img", to);
        item.set("dir", "DocumentsDirectory");
    }
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(firstSet(*g));
    for (auto& c : g->itemCardTable) {
        ASSERT_EQ(c->group->numChildren(), 2u) << "card and picture";
        auto* pic = dynamic_cast<engine::Image*>(c->group->child(1).get());
        ASSERT_NE(pic, nullptr);
        EXPECT_NEAR(pic->width(), 120, 0.01);
    }
    ASSERT_NE(g->puppet->picture, nullptr);
}

}  // namespace
