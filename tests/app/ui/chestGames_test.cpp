// The four chest games of the sticker reward and their hints: what counts as a
// tap on the chest, the conveyor, the shuffles, the key's box, and the hand
// that an untaken touch sends away.
#include <set>

#include "engine/runtime.h"
#include "sticker_fixture.h"

namespace {

namespace sws = app::stickerWinScreen;
using engine::TouchPhase;

class ChestGames : public StickerFixture {
  protected:
    // The game under way, its chest built; t counts from the chest.
    void start(const std::string& game, std::uint64_t seed = 1) {
        engine::runtime().seed(seed);
        launch("items.Quendor.pack1.apple", game);
        ASSERT_TRUE(waitFor([this] { return chest().sprite != nullptr; }));
        t0 = now();
    }
    void back() { ASSERT_TRUE(h->tapNamed("stickerWin.back")); }
    engine::Point screenOf(const engine::DisplayObjectRef& obj) {
        return obj->parent()->localToContent(obj->x, obj->y);
    }
    std::vector<engine::DisplayObjectRef> decoys() {
        std::vector<engine::DisplayObjectRef> out;
        for (const auto& c : seq().othersGroup->children())
            if (c->name == "stickerWin.decoy") out.push_back(c);
        return out;
    }
    static constexpr engine::Point kEmpty{200, 420};  // nothing takes a touch there
};

TEST_F(ChestGames, MultiTapOpensAtTheFifthTapEvenBeforeTheChestHasGrown) {
    start("multiTap");
    EXPECT_EQ(chest().chestHP, 5);
    for (int i = 0; i < 4; ++i) tapNow(chest().sprite);
    EXPECT_FALSE(seq().won);
    EXPECT_EQ(chest().chestHP, 1);
    EXPECT_LT(chest().sprite->xScale, 1);  // still growing
    tapNow(chest().sprite);
    EXPECT_TRUE(seq().won);
    EXPECT_FALSE(chest().canClick);
    EXPECT_EQ(chest().sprite->sequence(), "open");
    EXPECT_EQ(chest().sprite->x, 0);  // it opens where it stands, raised by its growth
    EXPECT_LT(chest().sprite->y, chest().homeY);
    // The reveal follows the opening.
    ASSERT_TRUE(waitFor([this] { return seq().imageWon != nullptr; }, 2000));
}

TEST_F(ChestGames, AnUntakenTouchEndsTheHintBeforeOrAfterItStarts) {
    // Before its start (3000 ms): the hand goes and never comes in.
    start("multiTap");
    auto hand = seq().hand;
    ASSERT_TRUE(hand);
    EXPECT_NEAR(hand->x, engine::display::contentWidth() + 180, 1e-9);
    until(1000);
    tapNow(kEmpty);
    EXPECT_TRUE(hand->destroyed());
    until(5000);
    EXPECT_FALSE(h->find("tuto.hand"));
    back();

    // After it: the hand stops, leaves by the right edge and is removed there.
    start("multiTap");
    hand = seq().hand;
    until(3500);
    ASSERT_TRUE(hand->watching());
    const double x = hand->x;
    EXPECT_LT(x, engine::display::contentWidth() + 180);  // on its way
    tapNow(kEmpty);
    EXPECT_TRUE(hand->isCancelled);
    EXPECT_FALSE(hand->watching());
    h->advance(200);
    EXPECT_GT(hand->x, x);
    ASSERT_TRUE(waitFor([&] { return hand->destroyed(); }, 3000));
    EXPECT_NEAR(hand->x, engine::display::contentWidth(), 1);
    back();

    // A tap on the chest is such a touch too, and still counts.
    start("multiTap");
    hand = seq().hand;
    until(500);
    tapNow(chest().sprite);
    EXPECT_TRUE(hand->destroyed());
    EXPECT_EQ(chest().chestHP, 4);
}

TEST_F(ChestGames, TheMultiTapHandPressesBesideTheChestUntilTouched) {
    start("multiTap");
    auto hand = seq().hand;
    until(3000 + 2 * 1000 + 200);  // at 2 ms a pixel it has arrived
    const auto at = screenOf(chest().sprite);
    EXPECT_NEAR(hand->x, at.x + 135, 1);
    EXPECT_NEAR(hand->y, at.y, 1);
    until(12000);
    EXPECT_FALSE(hand->destroyed());  // pressing again and again
    EXPECT_TRUE(hand->watching());
}

TEST_F(ChestGames, SushiBarNeverPutsTheRealChestFirstAndIgnoresDecoys) {
    const double W = engine::display::contentWidth();
    std::set<int> places;
    std::uint64_t seventh = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        start("sushiBar", seed);
        const double entry = -W / 2 - chest().w / 2;
        const int place = seq().realPlace;
        ASSERT_GE(place, 2);
        ASSERT_LE(place, 7);
        places.insert(place);
        if (place == 7 && !seventh) seventh = seed;
        h->frames(3);
        EXPECT_EQ(chest().sprite->x, entry);  // waiting for its turn
        ASSERT_EQ(decoys().size(), 1u);
        EXPECT_GT(decoys()[0]->x, entry);
        back();
    }
    EXPECT_GE(places.size(), 3u);
    ASSERT_NE(seventh, 0u) << "no seed put the real chest seventh";

    // Placed seventh: it enters at 7800 ms; 1300 ms later the first chest goes round again.
    start("sushiBar", seventh);
    ASSERT_EQ(seq().realPlace, 7);
    until(7700);
    EXPECT_EQ(decoys().size(), 6u);
    until(7900);
    EXPECT_GT(chest().sprite->x, -W / 2 - chest().w / 2);
    until(9050);
    auto first = decoys()[0];
    EXPECT_NEAR(first->x, W / 2 + chest().w / 2, 1);  // across since 9000 ms
    until(9150);
    EXPECT_LT(first->x, -W / 2);  // back at the entry, crossing again
    EXPECT_EQ(decoys().size(), 6u);

    // The decoy just ahead of the real chest takes no tap; the chest does.
    until(10500);
    tapNow(decoys()[5]);
    EXPECT_FALSE(seq().won);
    EXPECT_EQ(chest().chestHP, 1);
    tapNow(chest().sprite);
    EXPECT_TRUE(seq().won);
    EXPECT_EQ(decoys().size(), 0u);  // gone with their layer
    h->advance(600);
    EXPECT_NEAR(chest().sprite->x, 0, 1e-6);  // home before it opens
    EXPECT_EQ(chest().sprite->sequence(), "open");
}

TEST_F(ChestGames, BackWhileChestsStillEnterStopsTheConveyor) {
    start("sushiBar", 3);
    until(2000);
    const size_t n = decoys().size();
    ASSERT_GE(n, 1u);
    back();
    const double x = decoys()[0]->x;
    h->advance(12000);
    EXPECT_EQ(decoys().size(), n);
    EXPECT_EQ(decoys()[0]->x, x);
}

TEST_F(ChestGames, MultiChestCountsTapsFromTheThirdSwapAndOpensInTheMiddle) {
    std::set<double> ends;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        start("multiChest", seed);
        ASSERT_EQ(decoys().size(), 2u);
        until(3200);  // first shuffle
        tapNow(chest().sprite);
        until(4400);  // second one
        tapNow(chest().sprite);
        EXPECT_FALSE(seq().won);
        EXPECT_EQ(chest().chestHP, 1);
        until(5200);  // during the third swap
        EXPECT_TRUE(chest().canClick);
        if (seed > 1) {
            until(6000);
            ends.insert(chest().startX);
            back();
            continue;
        }
        tapNow(chest().sprite);
        EXPECT_TRUE(seq().won);
        ASSERT_TRUE(waitFor([this] { return chest().sprite->sequence() == "open"; }, 1000));
        EXPECT_NEAR(chest().sprite->x, 0, 1e-6);
        back();
    }
    for (double x : ends) EXPECT_TRUE(x == -300 || x == 0 || x == 300) << x;
    EXPECT_GE(ends.size(), 2u);
}

TEST_F(ChestGames, TheKeyOpensTheChestOnlyInsideItsStrictBox) {
    start("useTheKey");
    EXPECT_EQ(seq().hand, nullptr);  // no hint
    until(500);
    tapNow(chest().sprite);  // the chest takes no taps here
    tapNow(kEmpty);
    EXPECT_FALSE(seq().won);

    auto key = seq().othersGroup->findByName("stickerWin.key");
    ASSERT_TRUE(key);
    const auto& c = chest();
    const double cx = c.sprite->x, cy = c.sprite->y;
    const auto origin = seq().othersGroup->localToContent(0, 0);
    // Dropped a quarter of the chest's width off its centre: not inside.
    auto from = screenOf(key);
    const double dx = cx + c.w / 4 - key->x, dy = cy - key->y;
    touchNow(TouchPhase::Began, from.x, from.y);
    touchNow(TouchPhase::Moved, from.x + dx / 2, from.y + dy / 2);
    touchNow(TouchPhase::Moved, from.x + dx, from.y + dy);
    touchNow(TouchPhase::Ended, from.x + dx, from.y + dy);
    EXPECT_FALSE(seq().won);
    EXPECT_NEAR(key->x, cx + c.w / 4, 1e-9);
    EXPECT_NEAR(key->y, cy, 1e-9);
    h->advance(600);
    EXPECT_NEAR(key->x, cx + c.w / 4, 1e-9);  // it stays where it was dropped

    // The next drag starts from there; a pixel further in wins.
    from = {origin.x + key->x, origin.y + key->y};
    touchNow(TouchPhase::Began, from.x, from.y);
    touchNow(TouchPhase::Moved, from.x - 1, from.y);
    EXPECT_TRUE(seq().won);
    touchNow(TouchPhase::Ended, from.x - 1, from.y);
    EXPECT_EQ(seq().othersGroup->findByName("stickerWin.key"), nullptr);
}

}  // namespace
