// The colour-sort train on the sample entry: the arrival (wagons, clouds, no
// drag before the items pop), drops judged by the finger against the shrunk
// wagons' boxes, wrong drops without limit, the colour named after the win
// sound, the tutorial ended by a touch, the win, items left out, four items
// won, none that can ride, and nothing running after leaving mid-arrival.
#include "scenes/games/shapes.h"

#include "app/game/gameTools.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "games_fixture.h"

namespace {

using engine::BaseDir;
using engine::Point;
using engine::TouchPhase;
using engine::Value;
using scenes::Shapes;

class TrainGame : public PhysicsGames {
  protected:
    void SetUp() override {
        PhysicsGames::SetUp();
        app::gameTools::setDraw([](long long) { return 1; });  // every item pops in 700 ms
    }
    void TearDown() override {
        app::gameTools::setDraw(nullptr);
        PhysicsGames::TearDown();
    }

    Shapes* openGame(const Value& e = entry("games.Tillow.shapes3")) {
        auto* g = open<Shapes>(Shapes::kName, e);
        if (g) h->advance(4050);  // the countdown: the train starts
        return g;
    }
    // The items up and grown (the tutorial starts on the first).
    void toPlay(Shapes& g) {
        h->advance(Shapes::popTimeMs + 800);
        ASSERT_TRUE(g.canMove);
    }

    static Point centre(const engine::DisplayObject& o) {
        auto b = o.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void touch(TouchPhase p, Point q) {
        engine::runtime().input().touch(p, 0, q.x, q.y);
        h->frames(1);
    }
    // Takes the item at `grab` from its centre and lifts the finger at `lift`.
    void dragItem(const Shapes::Item& it, Point lift, Point grab = {0, 0}) {
        const Point c = centre(*it.image);
        touch(TouchPhase::Began, {c.x + grab.x, c.y + grab.y});
        touch(TouchPhase::Moved, {(c.x + lift.x) / 2, (c.y + lift.y) / 2});
        touch(TouchPhase::Moved, lift);
        touch(TouchPhase::Ended, lift);
    }
    static std::shared_ptr<Shapes::Item> itemOf(Shapes& g, const std::string& colour,
                                                bool other = false) {
        for (auto& it : g.itemTable)
            if ((it->color == colour) != other) return it;
        return nullptr;
    }
    static bool playing(const std::string& rel, BaseDir base = BaseDir::Resources) {
        auto p = engine::files::path(rel, base);
        return p && engine::audio::isPlaying(*p);
    }
    // A touch on the rail's left end, away from everything.
    void stopTutorial() {
        touch(TouchPhase::Began, {40, 700});
        touch(TouchPhase::Ended, {40, 700});
    }
};

TEST_F(TrainGame, TheTrainComesInWithAWagonPerColourAndTheItemsPopAtNineSeconds) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->items.size(), 6u);
    // Three colours, wagons in the items' order of colours.
    const auto colours = Shapes::pickColors(g->items);
    ASSERT_EQ(colours.size(), 3u);
    ASSERT_EQ(g->wagonTable.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(g->wagonTable[i]->color, colours[i]);
    // Starting just off the left edge, bottom on the decor line.
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    EXPECT_NEAR(g->trainGroup->x, -g->trainWidth / 2, 20);
    auto b = g->trainGroup->contentBounds();
    EXPECT_NEAR(b.yMax, 0.92 * H, 2);
    h->advance(3000);
    EXPECT_GT(engine::display::stage().numChildren(), 0u);
    EXPECT_NE(engine::display::stage().findByName("smoke"), nullptr) << "puffing";
    // Just before the pop nothing can be dragged; the clouds are in their places.
    h->advance(Shapes::popTimeMs - 3000 - 150);
    EXPECT_NEAR(g->trainGroup->x, W / 2, 1);
    EXPECT_FALSE(g->canMove);
    EXPECT_EQ(g->cloudTable.size(), 6u);
    auto first = g->itemTable.front();
    EXPECT_FALSE(first->image->isVisible);
    const Point slot = centre(*first->image);
    touch(TouchPhase::Began, slot);
    touch(TouchPhase::Moved, {slot.x + 200, slot.y + 200});
    touch(TouchPhase::Ended, {slot.x + 200, slot.y + 200});
    EXPECT_EQ(first->image->x, first->startX);
    EXPECT_EQ(g->frame->HUDScore->score, 0);
    h->advance(900);
    EXPECT_TRUE(g->canMove);
    for (auto& it : g->itemTable) EXPECT_TRUE(it->image->isVisible);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(g->cloudTable[size_t(i)]->x, Shapes::slotPoint(i).x, 0.5);
    // No new puff once the train stands; the last ones rise out.
    h->advance(3100);
    EXPECT_EQ(engine::display::stage().findByName("smoke"), nullptr);
}

TEST_F(TrainGame, ADropIsJudgedByTheFingerAgainstTheShrunkWagonsBox) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    toPlay(*g);
    stopTutorial();
    // Every sample train is wider than the screen: shrunk whole, its boxes with it.
    const double W = engine::display::contentWidth();
    ASSERT_LT(g->trainGroup->xScale, 1);
    EXPECT_NEAR(g->trainWidth, W, 0.5);
    auto it = g->itemTable.front();
    auto wagon = it->goodWagons->image->contentBounds();
    EXPECT_NEAR(it->halfWidth, (wagon.xMax - wagon.xMin) / 2.4, 1e-6);
    EXPECT_NEAR(it->halfHeight, (wagon.yMax - wagon.yMin) / 2, 1e-6);
    EXPECT_LT(it->halfWidth, 576 / 2.4 * 0.6);
    const Point c = Shapes::wagonCentre(*it->goodWagons);

    // The picture inside the box, the finger just outside: back it goes.
    dragItem(*it, {c.x + it->halfWidth + 4, c.y}, {45, 0});
    EXPECT_LT(std::abs(centre(*it->image).x - c.x), it->halfWidth);
    h->advance(500);
    EXPECT_EQ(it->image->x, it->startX);
    EXPECT_EQ(g->frame->HUDScore->score, 0);
    // The finger just inside, the picture hanging outside: on board.
    dragItem(*it, {c.x - it->halfWidth + 4, c.y + it->halfHeight - 4}, {45, 0});
    EXPECT_EQ(g->frame->HUDScore->score, 1);
    EXPECT_FALSE(it->image->isOnStage());
    EXPECT_EQ(g->itemCount, 5);
    // The win sound, then the colour's name once it has ended.
    const std::string colour = g->colors.empty() ? "" : it->color;
    const std::string name = "content/loc/common/en/" + colour + ".mp3";
    EXPECT_TRUE(playing(Shapes::winPath));
    EXPECT_FALSE(playing(name, app::contentDir()));
    ASSERT_TRUE(h->runUntil([] { return !playing(Shapes::winPath); }, 3000));
    h->frames(2);
    EXPECT_TRUE(playing(name, app::contentDir()));
    // Its cloud bursts into seven bits and fades away.
    int bits = 0;
    for (auto& o : g->itemGroup->children()) bits += o->name == "cloudParticle";
    EXPECT_EQ(bits, 7);
    h->advance(2500);
    EXPECT_EQ(g->cloudTable[size_t(it->slot)], nullptr);
    bits = 0;
    for (auto& o : g->itemGroup->children()) bits += o->name == "cloudParticle";
    EXPECT_EQ(bits, 0);
}

TEST_F(TrainGame, AWrongWagonSendsTheItemBackAsOftenAsItIsTried) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    toPlay(*g);
    stopTutorial();
    auto it = g->itemTable.front();
    std::shared_ptr<Shapes::Wagon> other;
    for (auto& w : g->wagonTable)
        if (w->color != it->color) other = w;
    ASSERT_NE(other, nullptr);
    for (int i = 0; i < 3; ++i) {
        dragItem(*it, Shapes::wagonCentre(*other));
        h->advance(450);
        EXPECT_EQ(it->image->x, it->startX);
        EXPECT_EQ(it->image->y, it->startY);
        EXPECT_TRUE(it->image->isOnStage());
    }
    EXPECT_EQ(g->frame->HUDScore->score, 0);
    dragItem(*it, Shapes::wagonCentre(*it->goodWagons));
    EXPECT_EQ(g->frame->HUDScore->score, 1);
}

TEST_F(TrainGame, ATouchAnywhereEndsTheTutorialAndPutsTheItemBack) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    toPlay(*g);
    auto first = g->itemTable.front();
    ASSERT_TRUE(g->tutoRunning);
    h->advance(700);
    EXPECT_GT(std::abs(first->image->x - first->startX) + std::abs(first->image->y - first->startY),
              20)
        << "on its way to its wagon";
    touch(TouchPhase::Began, {40, 700});
    EXPECT_FALSE(g->tutoRunning);
    EXPECT_EQ(first->image->x, first->startX);
    EXPECT_EQ(first->image->y, first->startY);
    touch(TouchPhase::Ended, {40, 700});
    h->advance(3000);
    EXPECT_EQ(first->image->x, first->startX);
    EXPECT_EQ(first->image->y, first->startY);
}

TEST_F(TrainGame, SixItemsOnBoardAndTheTrainLeavesToTheWin) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    toPlay(*g);
    stopTutorial();
    while (!g->itemTable.empty()) {
        auto it = g->itemTable.front();
        dragItem(*it, Shapes::wagonCentre(*it->goodWagons));
        ASSERT_FALSE(it->image->isOnStage());
    }
    EXPECT_EQ(g->itemCount, 0);
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "6 / 6");
    h->advance(2900);
    EXPECT_TRUE(g->frame->endType.empty());
    EXPECT_GT(g->trainGroup->x, engine::display::contentWidth() / 2);
    h->advance(200);
    EXPECT_EQ(g->frame->endType, "win");
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(TrainGame, ItemsWithoutAWagonAreLeftOutAndWithFourOnBoardTheTrainLeavesToTheWin) {
    Value e = entry("games.Tillow.shapes3");
    e.get("items").at(2).set("color", Value());
    e.get("items").at(4).set("color", "silver");
    h->clearLog();
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->items.size(), 4u);
    EXPECT_TRUE(h->logged("[COLOR SORT] item"));
    EXPECT_EQ(g->itemTable.size(), 4u);
    toPlay(*g);
    stopTutorial();
    while (!g->itemTable.empty()) {
        auto it = g->itemTable.front();
        dragItem(*it, Shapes::wagonCentre(*it->goodWagons));
    }
    EXPECT_EQ(g->itemCount, 0);
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "4 / 4");
    h->advance(3100);
    EXPECT_EQ(g->frame->endType, "win");
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(TrainGame, WithNoItemThatCanRideTheGameEndsAsBackAndIsNeverWon) {
    Value e = entry("games.Tillow.shapes3");
    for (size_t i = 1; i <= e.get("items").size(); ++i) e.get("items").at(i).set("color", "silver");
    expectNothingToPlay(Shapes::kName, e, "no item has a wagon for its colour");
}

TEST_F(TrainGame, NothingRunsAfterLeavingMidArrival) {
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    h->advance(4000);  // smoke rising, two clouds on their way
    ASSERT_NE(engine::display::stage().findByName("smoke"), nullptr);
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    h->clearLog();
    h->advance(12000);
    EXPECT_FALSE(engine::composer().isLoaded(Shapes::kName));
    EXPECT_EQ(engine::display::stage().findByName("smoke"), nullptr);
    EXPECT_EQ(engine::display::stage().findByName("cloud"), nullptr);
    EXPECT_FALSE(h->logged("[COLOR SORT]"));
    EXPECT_FALSE(h->logged("[ERROR]"));
}

}  // namespace
