// The match-three game on the sample product, with scripted draws for crafted
// boards: the board's size and layout, runs scored once per run with crossing
// tiles removed once, silent runs at the countdown's end and spoken ones
// later, a swap that forms no run, the hint, the cascade reaching the target
// on its own, and leaving in the middle of a cascade with voices queued.
#include "scenes/games/candycrush.h"

#include <cmath>
#include <deque>
#include <map>

#include "app/core/contentServices.h"
#include "app/game/gameTools.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "games_fixture.h"

namespace {

using engine::Value;
using scenes::CandyCrush;

class CandyCrushGame : public PhysicsGames {
  protected:
    void TearDown() override {
        app::gameTools::setDraw(nullptr);
        PhysicsGames::TearDown();
    }
    // The sample entry with n items (up to seven, borrowed from a bigger entry).
    static Value sample(size_t items) {
        Value e = entry("games.Morvale.candycrush1");
        if (items > e.get("items").size())
            e.set("items", entry("games.Quendor.memory7").get("items"));
        e = withItems(e, items);
        EXPECT_EQ(e.get("items").size(), items);
        return e;
    }
    // The board is dealt from `kinds` (line by line from line 1, kind k is
    // item k + 1); later tiles take `after(n)` (a kind that keeps a board of
    // three kinds free of runs when nothing scripted says otherwise).
    void script(std::vector<int> kinds, size_t items) {
        auto queue = std::make_shared<std::deque<int>>(kinds.begin(), kinds.end());
        auto count = std::make_shared<int>(0);
        draws = std::make_shared<int>(0);
        auto made = draws;
        app::gameTools::setDraw([queue, count, made, items](long long n) -> long long {
            if (n != (long long)items) return 1;
            ++*made;
            if (!queue->empty()) {
                const int k = queue->front();
                queue->pop_front();
                return k + 1;
            }
            return 1 + (*count)++ % 3;
        });
    }
    // (l + c) % 3: no run and no swap that makes one.
    static std::vector<int> noSolution(int lines, int cols) {
        std::vector<int> k;
        for (int l = 1; l <= lines; ++l)
            for (int c = 1; c <= cols; ++c) k.push_back((l + c) % 3);
        return k;
    }
    static void set(std::vector<int>& k, int cols, int l, int c, int kind) {
        k[size_t((l - 1) * cols + (c - 1))] = kind;
    }
    CandyCrush* openGame(const Value& e) { return open<CandyCrush>(CandyCrush::kName, e); }
    // To the end of the countdown (1000 ms, then 4000) and its first detection.
    void toPlay() { h->advance(5000 + 40); }
    void tapTile(CandyCrush& g, int l, int c) {
        auto* cell = g.cell(l, c);
        ASSERT_TRUE(cell && cell->asset);
        h->tap(cell->x, cell->y);
    }
    // The absolute file of the tile's spoken name.
    static std::string voiceOf(const CandyCrush::Tile& t) {
        auto f = engine::files::path(corelib::commonUI::voiceItemPath(t.item), app::contentDir());
        EXPECT_TRUE(f);
        return f.value_or("");
    }
    // Whether the file starts playing within ms.
    bool spokenWithin(const std::string& file, double ms) {
        for (double t = 0; t < ms; t += 33) {
            if (engine::audio::isPlaying(file)) return true;
            h->frames(1);
        }
        return false;
    }
    std::shared_ptr<int> draws;
};

TEST_F(CandyCrushGame, TheBoardFollowsTheItemCount) {
    struct Case {
        size_t items;
        int lines, columns;
        double maxColumns;
    };
    for (const Case& c :
         {Case{1, 3, 3, 10 / 3.0}, Case{4, 5, 5, 5}, Case{5, 5, 6, 6}, Case{7, 6, 6, 40 / 6.0}}) {
        SCOPED_TRACE(c.items);
        Value e = sample(c.items);
        auto* g = openGame(e);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->maxLines, c.lines);
        EXPECT_EQ(g->columns, c.columns);
        EXPECT_DOUBLE_EQ(g->maxColumns, c.maxColumns);
        EXPECT_EQ(e.get("grid").get("rows").asNumber(), c.lines);
        EXPECT_DOUBLE_EQ(e.get("grid").get("cols").asNumber(), c.maxColumns);
        EXPECT_EQ(e.get("timer"), Value(false));
        const double W = engine::display::contentWidth() - 270,
                     H = engine::display::contentHeight() - 100;
        EXPECT_DOUBLE_EQ(g->assetSize, std::min(0.9 * std::floor(W / c.maxColumns),
                                                0.9 * std::floor(H / c.lines)));
        int tiles = 0;
        for (int l = 1; l <= c.lines; ++l)
            for (int col = 1; col <= c.columns; ++col) {
                auto* cell = g->cell(l, col);
                ASSERT_TRUE(cell && cell->asset);
                ++tiles;
                EXPECT_DOUBLE_EQ(cell->asset->group->x, 260 + W * (col - 0.5) / c.maxColumns);
                EXPECT_DOUBLE_EQ(cell->asset->group->y, 90 + H - H * (l - 0.5) / c.lines);
                ASSERT_TRUE(cell->asset->picture);
                EXPECT_FALSE(cell->asset->assetColored->isVisible);
                EXPECT_EQ(cell->asset->assetColored->filter->name, "brightness");
            }
        EXPECT_EQ(tiles, c.lines * c.columns);
        // Line 1 is the bottom one; a free strip stays right of a fractional board.
        EXPECT_GT(g->cell(1, 1)->y, g->cell(c.lines, 1)->y);
        EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "0 / 20");
        pressBack();
    }
}

TEST_F(CandyCrushGame, AnLScoresTwoAndItsCornerGoesOnceSilentlyAtTheCountdownsEnd) {
    auto k = noSolution(5, 5);
    for (auto [l, c] : {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 1}, {3, 1}}) set(k, 5, l, c, 3);
    script(k, 4);
    auto* g = openGame(sample(4));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(*draws, 25);
    const std::string voice = voiceOf(*g->cell(1, 1)->asset);
    std::vector<std::weak_ptr<engine::Group>> l;
    for (auto [li, c] : {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 1}, {3, 1}})
        l.push_back(g->cell(li, c)->asset->group);
    auto kept = g->cell(2, 2)->asset;  // falls one line
    toPlay();
    EXPECT_EQ(g->frame->HUDScore->score, 2);
    EXPECT_EQ(*draws, 25 + 5) << "five tiles went, so five came";
    for (auto& w : l) EXPECT_TRUE(w.expired() || !w.lock()->parent());
    EXPECT_FALSE(spokenWithin(voice, 500)) << "spoken before play";
    // Column 2 fell by one; after the slides every tile is in its cell.
    EXPECT_EQ(g->cell(1, 2)->asset, kept);
    for (int li = 1; li <= 5; ++li)
        for (int c = 1; c <= 5; ++c) {
            auto* cell = g->cell(li, c);
            ASSERT_TRUE(cell->asset);
            EXPECT_DOUBLE_EQ(cell->asset->group->y, cell->y);
        }
}

TEST_F(CandyCrushGame, ASwapWithoutARunStaysAndOneWithARunIsSpoken) {
    auto k = noSolution(5, 5);
    set(k, 5, 1, 1, 3);
    set(k, 5, 1, 2, 3);
    set(k, 5, 2, 3, 3);
    script(k, 4);
    auto* g = openGame(sample(4));
    ASSERT_NE(g, nullptr);
    toPlay();
    ASSERT_EQ(g->frame->HUDScore->score, 0);
    ASSERT_FALSE(g->locked);

    // Touching a tile selects it and lights its four neighbours.
    tapTile(*g, 3, 3);
    ASSERT_EQ(g->tileSelected, g->cell(3, 3));
    for (auto [l, c] : {std::pair{2, 3}, {4, 3}, {3, 2}, {3, 4}}) {
        EXPECT_TRUE(g->cell(l, c)->canSwitch);
        EXPECT_TRUE(g->cell(l, c)->asset->assetColored->isVisible);
    }
    EXPECT_FALSE(g->cell(1, 1)->canSwitch);
    // A tile that is no neighbour does nothing; the selected one again unselects.
    tapTile(*g, 1, 1);
    EXPECT_EQ(g->tileSelected, g->cell(3, 3));
    tapTile(*g, 3, 3);
    EXPECT_EQ(g->tileSelected, nullptr);
    EXPECT_FALSE(g->cell(3, 4)->asset->assetColored->isVisible);

    // Tapped swap without a run: not undone.
    auto a = g->cell(4, 4)->asset, b = g->cell(4, 5)->asset;
    tapTile(*g, 4, 4);
    tapTile(*g, 4, 5);
    EXPECT_TRUE(g->locked);
    h->advance(400);
    EXPECT_EQ(g->cell(4, 4)->asset, b);
    EXPECT_EQ(g->cell(4, 5)->asset, a);
    EXPECT_DOUBLE_EQ(a->group->x, g->cell(4, 5)->x);
    EXPECT_FALSE(g->locked);
    EXPECT_EQ(g->frame->HUDScore->score, 0);
    EXPECT_EQ(g->tileSelected, nullptr);

    // Dragged swap: (2, 3) pulled down past its bottom edge into line 1 makes a run.
    auto* from = g->cell(2, 3);
    const std::string voice = voiceOf(*from->asset);
    h->drag({{from->x, from->y},
             {from->x, from->y + g->assetSize * 0.3},
             {from->x, from->y + g->assetSize * 0.6}});
    h->advance(400);
    EXPECT_EQ(g->frame->HUDScore->score, 1);
    EXPECT_TRUE(spokenWithin(voice, 3000));
}

TEST_F(CandyCrushGame, TheHintShakesTheOneSwapThatMakesARun) {
    {
        auto k = noSolution(5, 5);
        set(k, 5, 1, 1, 3);
        set(k, 5, 1, 2, 3);
        set(k, 5, 2, 3, 3);
        script(k, 4);
        auto* g = openGame(sample(4));
        ASSERT_NE(g, nullptr);
        auto sols = g->searchForGoodAsset();
        ASSERT_EQ(sols.size(), 1u);
        EXPECT_EQ(sols[0].a, g->cell(1, 3));
        EXPECT_EQ(sols[0].b, g->cell(2, 3));
        toPlay();
        // 5 s from the removal-free start of play (the clock ran in the countdown too).
        auto odd = g->cell(1, 3)->asset, pair = g->cell(2, 3)->asset;
        double most = 0;
        for (int i = 0; i < 200 && most == 0; ++i) {
            h->frames(1);
            most = std::max(std::abs(odd->group->rotation), std::abs(pair->group->rotation));
        }
        ASSERT_GT(most, 0);
        h->advance(40);
        for (int i = 0; i < 30; ++i) {
            h->frames(1);
            most = std::max(most, std::abs(odd->group->rotation));
        }
        EXPECT_NEAR(most, CandyCrush::maxAngle, 1.5);
        EXPECT_EQ(std::abs(g->cell(3, 3)->asset->group->rotation), 0);
        h->advance(1000);
        EXPECT_EQ(odd->group->rotation, 0);
        pressBack();
    }
    {
        script(noSolution(5, 5), 4);
        auto* g = openGame(sample(4));
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->searchForGoodAsset().empty());
        toPlay();
        h->advance(11000);
        EXPECT_EQ(g->frame->HUDScore->score, 0);
        for (int l = 1; l <= 5; ++l)
            for (int c = 1; c <= 5; ++c) EXPECT_EQ(g->cell(l, c)->asset->group->rotation, 0);
    }
}

TEST_F(CandyCrushGame, OneItemCascadesToTheTargetOnItsFourthDetection) {
    auto* g = openGame(sample(1));
    ASSERT_NE(g, nullptr);
    toPlay();
    EXPECT_EQ(g->frame->HUDScore->score, 6);
    EXPECT_TRUE(g->frame->endType.empty());
    h->advance(600 * 2);
    EXPECT_EQ(g->frame->HUDScore->score, 18);
    EXPECT_TRUE(g->frame->endType.empty());
    h->advance(600);
    EXPECT_EQ(g->frame->HUDScore->score, 24);
    EXPECT_TRUE(g->won);
    EXPECT_EQ(g->frame->endType, "win");
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 20000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(CandyCrushGame, LeavingMidCascadeSilencesTheQueuedNames) {
    auto k = noSolution(5, 5);
    set(k, 5, 1, 1, 3);
    set(k, 5, 1, 2, 3);
    set(k, 5, 2, 3, 3);
    script(k, 4);
    auto* g = openGame(sample(4));
    ASSERT_NE(g, nullptr);
    toPlay();
    h->advance(3000);  // the tutorial voice is over
    const std::string voice = voiceOf(*g->cell(2, 3)->asset);
    const std::string item = g->cell(2, 3)->asset->item;
    tapTile(*g, 2, 3);
    tapTile(*g, 1, 3);
    h->advance(400);
    ASSERT_EQ(g->frame->HUDScore->score, 1);
    auto& am = corelib::audioManager();
    ASSERT_GE(am.voiceQueueSize(), 1u) << "the names queued";
    ASSERT_TRUE(spokenWithin(voice, 200));
    const auto file = std::optional<std::string>(voice);
    ASSERT_TRUE(h->tapNamed("backBtn"));
    h->frames(2);
    EXPECT_FALSE(am.isLoaded(corelib::commonUI::voiceItemPath(item)));
    EXPECT_FALSE(engine::audio::isPlaying(*file));
    h->advance(1000);
    EXPECT_EQ(am.voiceQueueSize(), 0u);
    EXPECT_FALSE(engine::audio::isPlaying(*file));
    EXPECT_FALSE(engine::composer().isLoaded(CandyCrush::kName));
}

}  // namespace

namespace {

TEST_F(CandyCrushGame, ATileWithoutItsPictureLeavesItsPlaceEmptyAndPlayGoesOn) {
    Value e = sample(1);
    e.get("items").at(1).set("img", "content/items/nowhere/none.png");
    h->clearLog();
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(h->logged("[CANDYCRUSH] no picture \"content/items/nowhere/none.png\""));
    auto* cell = g->cell(1, 1);
    ASSERT_TRUE(cell && cell->asset);
    EXPECT_FALSE(cell->asset->picture);
    toPlay();
    h->advance(3 * 600);
    EXPECT_EQ(g->frame->endType, "win") << "the cascade of the one kind still scores";
}

}  // namespace
