// The reading game: the words taken, the two columns in their own orders,
// nothing moving during the countdown, drops that nudge, match or only touch at an edge, a word
// shared by two items with one success sound, the win with the entry's items intact, and an entry
// without a short word.
#include "scenes/games/read.h"

#include "app/game/activityEnd.h"
#include "app/game/gameTools.h"
#include "corelib/ui/commonUi.h"
#include "engine/audio.h"
#include "games_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using scenes::Read;

// With drawOnes() the items keep the entry's order and each later word goes on
// top of both columns.
class ReadingGame : public PhysicsGames {
  protected:
    static Value entryOf(const std::vector<std::string>& ids) {
        return withItemIds(entry("games.Fimbo.read5"), "content/items/Fimbo/reading/", ids);
    }
    Read* openRead(const Value& e) { return open<Read>(Read::kName, e); }
    // Opened and its countdown waited out: nothing moves before.
    Read* openPlaying(const Value& e) {
        auto* r = openRead(e);
        if (r && !h->runUntil([r] { return r->frame->canPlay; }, 8000)) return nullptr;
        return r;
    }

    static std::shared_ptr<Read::Token> token(Read& r, const std::string& id,
                                              const std::string& kind, int nth = 0) {
        for (auto& p : r.objects)
            if (p->id == id && p->kind == kind && nth-- == 0) return p;
        return nullptr;
    }
    static engine::Point at(const Read::Token& p) { return {p.obj->x, p.obj->y}; }
    // Drags the object by its centre so that its centre ends at `to`, in small
    // steps: no focus is taken, so the finger must stay over the object.
    void dropAt(const Read::Token& p, engine::Point to) {
        const auto from = at(p);
        const int n = int(std::ceil(std::hypot(to.x - from.x, to.y - from.y) / 10)) + 1;
        std::vector<engine::Point> pts;
        for (int i = 0; i <= n; ++i)
            pts.push_back({from.x + (to.x - from.x) * i / n, from.y + (to.y - from.y) * i / n});
        pts.back() = to;
        h->drag(pts);
    }
    static std::string score(const Read& r) { return r.frame->HUDScore->scoreText->text(); }
};

TEST_F(ReadingGame, ShortWordsOnlyFiveAtMostInColumnsOfTheirOwn) {
    drawOnes();
    auto* r = openRead(entryOf({"mouse", "giraffe", "bear", "pig", "cow", "rabbit", "teddy"}));
    ASSERT_NE(r, nullptr);
    // RABBIT (6 bytes) is taken, GIRAFFE (7) is not, the sixth word is left out.
    EXPECT_EQ(r->words, (std::vector<std::string>{"MOUSE", "BEAR", "PIG", "COW", "RABBIT"}));
    EXPECT_EQ(r->objects.size(), 10u);
    EXPECT_EQ(score(*r), "0 / 5");
    // The first two words stay at the bottom; each later one went above them.
    std::vector<std::string> labels, pictures;
    for (auto& p : r->labelColumn) labels.push_back(p->id);
    for (auto& p : r->pictureColumn) pictures.push_back(p->id);
    EXPECT_EQ(labels, (std::vector<std::string>{"RABBIT", "COW", "PIG", "MOUSE", "BEAR"}));
    EXPECT_EQ(pictures, labels);
    const double halfW = engine::display::contentWidth() / 2;
    for (size_t k = 1; k <= 5; ++k) {
        EXPECT_EQ(r->pictureColumn[k - 1]->obj->x, halfW / 2);
        EXPECT_EQ(r->pictureColumn[k - 1]->obj->y, 110 + 90.0 * k);
        EXPECT_EQ(r->labelColumn[k - 1]->obj->x, halfW + halfW / 2);
        EXPECT_EQ(r->labelColumn[k - 1]->obj->y, 110 + 90.0 * k);
    }
    // The entry's own list is untouched by the game's shuffle.
    EXPECT_EQ(r->contentData.get("items").size(), 7u);
    // The countdown starts a second after the scene is shown.
    h->advance(4800);
    EXPECT_FALSE(r->frame->canPlay);
    h->advance(400);
    EXPECT_TRUE(r->frame->canPlay);
}

TEST_F(ReadingGame, ALabelOnALabelOnlyNudgesAndAnEdgeContactDoesNotMatch) {
    drawOnes();
    auto* r = openPlaying(entryOf({"mouse", "bear", "pig"}));
    ASSERT_NE(r, nullptr);
    // Columns from the top: PIG, MOUSE, BEAR.
    auto pig = token(*r, "PIG", "txt"), mouse = token(*r, "MOUSE", "txt");
    const double mouseY = mouse->obj->y;
    // No focus is taken: a finger that leaves the label at once leaves it behind.
    const auto pigAt = at(*pig);
    h->drag({pigAt, {pigAt.x, pigAt.y + 250}, {pigAt.x, pigAt.y + 260}});
    EXPECT_EQ(at(*pig).y, pigAt.y);
    dropAt(*pig, {pig->obj->x, mouseY - 20});
    EXPECT_EQ(r->objects.size(), 6u);
    EXPECT_GT(mouse->obj->y, mouseY) << "the label below is pushed down";
    EXPECT_EQ(score(*r), "0 / 3");

    // The picture beside its label: 200 apart (half of 100 + 300) touches only at the edge.
    auto bearPic = token(*r, "BEAR", "img"), bear = token(*r, "BEAR", "txt");
    dropAt(*bearPic, {bear->obj->x - 200, bear->obj->y});
    EXPECT_EQ(r->objects.size(), 6u);
    dropAt(*bearPic, {bear->obj->x - 199, bear->obj->y});
    EXPECT_EQ(r->objects.size(), 4u);
    EXPECT_EQ(score(*r), "1 / 3");
    EXPECT_FALSE(bear->obj->parent());
}

TEST_F(ReadingGame, EitherPartnerDroppedOnTheOtherMatches) {
    for (std::string kind : {"txt", "img"}) {
        SCOPED_TRACE(kind);
        drawOnes();
        auto* r = openPlaying(entryOf({"mouse", "pig"}));
        ASSERT_NE(r, nullptr);
        auto moved = token(*r, "PIG", kind),
             target = token(*r, "PIG", kind == "txt" ? "img" : "txt");
        dropAt(*moved, at(*target));
        EXPECT_EQ(r->objects.size(), 2u);
        EXPECT_EQ(score(*r), "1 / 2");
        pressBack();
    }
}

TEST_F(ReadingGame, AWordOfTwoItemsGoesWithAllFourObjectsAndTheWinKeepsTheEntrysItems) {
    drawOnes();
    auto* r = openPlaying(entryOf({"bear", "pig", "teddy"}));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->words, (std::vector<std::string>{"BEAR", "PIG", "BEAR"}));
    EXPECT_EQ(score(*r), "0 / 3");
    // The second BEAR label on the first BEAR picture takes all four away and scores 2,
    // with one success sound.
    auto wins = [] {
        int n = 0;
        for (int c = 1; c <= 32; ++c)
            n += engine::audio::isChannelActive(c) &&
                 engine::audio::channelSound(c) == corelib::commonUI::winFile();
        return n;
    };
    ASSERT_TRUE(corelib::commonUI::winFile());
    ASSERT_EQ(wins(), 0);
    dropAt(*token(*r, "BEAR", "txt", 1), at(*token(*r, "BEAR", "img", 0)));
    EXPECT_EQ(r->objects.size(), 2u);
    EXPECT_EQ(score(*r), "2 / 3");
    EXPECT_EQ(wins(), 1);
    h->advance(5200);
    dropAt(*token(*r, "PIG", "img"), at(*token(*r, "PIG", "txt")));
    EXPECT_TRUE(r->objects.empty());
    EXPECT_EQ(r->frame->endType, "win");
    EXPECT_EQ(app::activityEnd::reportItems(r->contentData).size(), 3u);
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(ReadingGame, NothingMovesWhileTheCountdownShows) {
    drawOnes();
    auto* r = openRead(entryOf({"mouse", "pig"}));
    ASSERT_NE(r, nullptr);
    auto pic = token(*r, "PIG", "img"), label = token(*r, "PIG", "txt");
    const auto picAt = at(*pic), labelAt = at(*label);
    // The countdown starts a second after the scene is shown and shows for four.
    for (double wait : {0.0, 2500.0}) {
        h->advance(wait);
        ASSERT_FALSE(r->frame->canPlay);
        dropAt(*pic, labelAt);
        EXPECT_EQ(at(*pic).x, picAt.x) << "after " << wait;
        EXPECT_EQ(at(*pic).y, picAt.y) << "after " << wait;
        EXPECT_EQ(r->objects.size(), 4u);
    }
    ASSERT_TRUE(h->runUntil([r] { return r->frame->canPlay; }, 8000));
    dropAt(*pic, labelAt);
    EXPECT_EQ(r->objects.size(), 2u);
    EXPECT_EQ(score(*r), "1 / 2");
}

TEST_F(ReadingGame, AnEntryWithoutAShortWordEndsAsBack) {
    expectNothingToPlay(scenes::Read::kName, entryOf({"giraffe"}), "no word short enough");
}

}  // namespace
