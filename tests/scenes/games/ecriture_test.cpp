// The first word search: the grid sized by the number of items and widened for
// a longer word, the short words, selections during the countdown, the silent
// drops off the grid, a found word counted once and the win.
#include "scenes/games/ecriture.h"

#include <deque>

#include "app/game/gameTools.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "engine/audio.h"
#include "games_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using scenes::Ecriture;
using Cell = scenes::Grid::Cell;

// With drawOnes() the words stack from the top-left corner and the filler is all "A".
class FirstWordSearch : public PhysicsGames {
  protected:
    static Value entryOf(const std::vector<std::string>& ids) {
        return withItemIds(entry("games.Fimbo.ecriture4"), "content/items/Fimbo/pack1/", ids);
    }
    Ecriture* openIt(const Value& e) { return open<Ecriture>(Ecriture::kName, e); }
    void run(Ecriture& g, const std::vector<Cell>& cells) {
        std::vector<engine::Point> pts;
        for (auto& c : cells) pts.push_back(g.centreOf(c));
        h->drag(pts);
    }
    static bool refusing() { return engine::audio::isPlaying(corelib::commonUI::wrongFile()); }
    static bool succeeding() { return engine::audio::isPlaying(corelib::commonUI::winFile()); }
    static std::string score(const Ecriture& g) { return g.frame->HUDScore->scoreText->text(); }
};

TEST_F(FirstWordSearch, TheGridSizeFollowsTheNumberOfItems) {
    const std::vector<std::pair<double, double>> sizes = {{1, 3},   {2, 3},   {3, 3},    {3, 4},
                                                          {3, 5},   {4, 4.5}, {4, 5.25}, {4, 6},
                                                          {5, 5.4}, {5, 6},   {5, 6.6}};
    for (size_t n = 0; n < sizes.size(); ++n) {
        SCOPED_TRACE(n);
        auto [r, c] = Ecriture::sizeFor(n);
        EXPECT_EQ(r, sizes[n].first);
        EXPECT_NEAR(c, sizes[n].second, 1e-9);
    }
    // Five items of short words: 4 rows of 4.5, four whole columns, the cell
    // width from the unrounded value and the shared margins.
    auto* g = openIt(entryOf({"cat", "duck", "egg", "fish", "hat"}));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->contentData.get("grid").get("rows").asNumber(), 4);
    EXPECT_EQ(g->contentData.get("grid").get("cols").asNumber(), 4.5);
    EXPECT_EQ(g->wholeCols, 4);
    const double SW = engine::display::contentWidth(), SH = engine::display::contentHeight();
    EXPECT_EQ(g->W, std::floor((SW - 270) / 4.5));
    EXPECT_EQ(g->H, std::floor((SH - 100) / 4));
    EXPECT_EQ(g->frame->rightWidth, app::rightWallWidth);
    EXPECT_EQ(g->letters.size(), 16u);
    // The letters and pictures lie above the frame and its HUD.
    ASSERT_EQ(g->letters.front()->parent(), g->view.get());
    const auto& kids = g->view->children();
    auto at = [&](const engine::DisplayObject* o) {
        return std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == o; }) -
               kids.begin();
    };
    for (const engine::DisplayObject* o : {(engine::DisplayObject*)g->frame->HUDLayer.get(),
                                           (engine::DisplayObject*)g->frame->gameLayer.get()})
        if (at(o) < long(kids.size())) {
            EXPECT_LT(at(o), at(g->letters.front().get()));
        }
}

TEST_F(FirstWordSearch, SelectionsDuringTheCountdownDropsOffTheGridAndAWordCountedOnce) {
    drawOnes();
    // Three items: 3 by 4; DUCK, the longest, on row 1, then CAT and EGG.
    auto* g = openIt(entryOf({"cat", "duck", "egg"}));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->rows, 3);
    ASSERT_EQ(g->wholeCols, 4);
    ASSERT_EQ(score(*g), "0 / 3");
    ASSERT_EQ(g->board[0][0] + g->board[0][1] + g->board[0][2] + g->board[0][3], "DUCK");
    h->advance(300);
    ASSERT_FALSE(g->frame->canPlay);  // the countdown has not even begun

    // Dragged off the top and released in the top bar: dropped without a sound.
    h->drag({g->centreOf({1, 1}), g->centreOf({3, 1}), {g->centreOf({3, 1}).x, 40}});
    EXPECT_FALSE(g->selectionFrame);
    EXPECT_FALSE(refusing() || succeeding());
    // Past the last whole column: dropped too.
    h->drag({g->centreOf({1, 1}),
             g->centreOf({4, 1}),
             {g->left + 4 * g->W + 20, g->centreOf({4, 1}).y}});
    EXPECT_FALSE(g->selectionFrame);
    EXPECT_FALSE(refusing() || succeeding());
    EXPECT_EQ(g->toFind.size(), 3u);
    // A release on the start cell after a run reads nothing.
    run(*g, {{1, 1}, {4, 1}, {1, 1}});
    EXPECT_TRUE(refusing());
    h->advance(1500);

    // DUCK found, during the countdown: a red frame turned green, kept in its own group.
    run(*g, {{1, 1}, {2, 1}, {4, 1}});
    EXPECT_EQ(score(*g), "1 / 3");
    EXPECT_TRUE(succeeding());
    ASSERT_TRUE(g->foundGroup);
    ASSERT_EQ(g->foundGroup->numChildren(), 1u);
    EXPECT_EQ(g->foundFrames[0]->stroke.color.r, 0);
    EXPECT_EQ(g->foundFrames[0]->stroke.color.g, 1);
    h->advance(1500);
    // The same word again is refused and not counted.
    run(*g, {{1, 1}, {4, 1}});
    EXPECT_TRUE(refusing());
    EXPECT_EQ(score(*g), "1 / 3");
    h->advance(1500);

    // The other two, then the win; a press after it is refused at its release.
    run(*g, {{1, 2}, {3, 2}});
    run(*g, {{1, 3}, {3, 3}});
    EXPECT_EQ(score(*g), "3 / 3");
    EXPECT_EQ(g->frame->endType, "win");
    h->advance(1000);
    auto& in = engine::runtime().input();
    const auto a = g->centreOf({1, 2}), b = g->centreOf({3, 2});
    in.touch(engine::TouchPhase::Began, 0, a.x, a.y);
    h->frames(1);
    EXPECT_TRUE(g->selectionFrame);  // no won flag: the selection starts
    in.touch(engine::TouchPhase::Moved, 0, b.x, b.y);
    h->frames(1);
    in.touch(engine::TouchPhase::Ended, 0, b.x, b.y);
    h->frames(1);
    EXPECT_FALSE(g->selectionFrame);
    EXPECT_EQ(score(*g), "3 / 3");
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(FirstWordSearch, LeavingBeforeTheStartLeavesNothingRunning) {
    auto* g = openIt(entry("games.Fimbo.ecriture4"));
    ASSERT_NE(g, nullptr);
    auto frame = g->frame;
    h->clearLog();
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "fade", 500);
    h->advance(8000);
    EXPECT_FALSE(engine::composer().isLoaded(Ecriture::kName));
    EXPECT_TRUE(settled(app::gameConfLoader().HOMESCREEN()));
    EXPECT_FALSE(frame->canPlay) << "the countdown never started";
    EXPECT_TRUE(frame->endType.empty());
}

TEST_F(FirstWordSearch, ASecondFingerNeitherStartsNorMovesTheSelection) {
    drawOnes();
    auto* g = openIt(entryOf({"cat", "duck", "egg"}));
    ASSERT_NE(g, nullptr);
    auto& in = engine::runtime().input();
    auto at = [&](Cell c) { return g->centreOf(c); };
    in.touch(engine::TouchPhase::Began, 0, at({1, 1}).x, at({1, 1}).y);
    h->frames(1);
    in.touch(engine::TouchPhase::Moved, 0, at({4, 1}).x, at({4, 1}).y);
    h->frames(1);
    // Another finger presses, moves down and lifts elsewhere on the grid.
    in.touch(engine::TouchPhase::Began, 1, at({2, 3}).x, at({2, 3}).y);
    h->frames(1);
    in.touch(engine::TouchPhase::Moved, 1, at({2, 2}).x, at({2, 2}).y);
    h->frames(1);
    in.touch(engine::TouchPhase::Ended, 1, at({2, 2}).x, at({2, 2}).y);
    h->frames(1);
    EXPECT_EQ(g->sel.far, (Cell{4, 1}));
    in.touch(engine::TouchPhase::Ended, 0, at({4, 1}).x, at({4, 1}).y);
    h->frames(1);
    EXPECT_EQ(score(*g), "1 / 3");
}

TEST_F(FirstWordSearch, AWordLongerThanTheGridWidensItSoTheBoardIsPlayable) {
    // Words shorter than 7 letters are taken whatever the number of items; the
    // grid takes as many whole columns as the longest one needs.
    struct Case {
        std::vector<std::string> ids;
        double rows, cols;  // played
        size_t words;       // taken
    };
    const std::vector<Case> cases = {
        {{"apple"}, 2, 5, 1},                                         // 2 by 3 by the rule
        {{"apple", "mouse", "tiger", "rabbit", "giraffe"}, 4, 6, 4},  // 4 by 4.5; GIRAFFE too long
        {{"cat", "apple"}, 3, 5, 2},                                  // 3 by 3
        {{"cat", "duck", "egg"}, 3, 4, 3},                            // fits: the rule's size
    };
    const double SW = engine::display::contentWidth();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids.front() + " and " + std::to_string(c.ids.size() - 1) + " more");
        auto* g = openIt(entryOf(c.ids));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->rows, c.rows);
        EXPECT_EQ(g->cols, c.cols);
        EXPECT_EQ(g->wholeCols, int(c.cols));
        EXPECT_EQ(g->contentData.get("grid").get("cols").asNumber(), c.cols);
        EXPECT_EQ(g->W, std::floor((SW - 270) / c.cols));
        EXPECT_EQ(g->letters.size(), size_t(c.rows * c.cols));
        EXPECT_EQ(g->words.size(), c.words);
        // The longest word is placed first, on an empty board: always there.
        ASSERT_FALSE(g->toFind.empty());
        EXPECT_FALSE(g->hasNothingToPlay());
        for (auto& w : g->words) {
            if (!w.placed) continue;
            std::string read;
            for (auto& cell : w.cells) read += g->board[size_t(cell.row - 1)][size_t(cell.col - 1)];
            EXPECT_EQ(read, w.text);
        }
        // Leave, so that the next case opens the scene afresh.
        engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0);
        ASSERT_TRUE(h->runUntil([] { return settled(app::gameConfLoader().HOMESCREEN()); }, 5000));
    }
    // APPLE alone on 2 rows of 5 is found and won.
    drawOnes();
    auto* g = openIt(entryOf({"apple"}));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->board[0][0] + g->board[0][4], "AE");
    run(*g, {{1, 1}, {3, 1}, {5, 1}});
    EXPECT_EQ(score(*g), "1 / 1");
    EXPECT_EQ(g->frame->endType, "win");
}

TEST_F(FirstWordSearch, NoWordShortEnoughHasNothingToPlay) {
    // GIRAFFE has 7 letters, A only one: neither is taken, and with no word
    // left the game ends as back.
    expectNothingToPlay("scenes.games.ecriture", entryOf({"giraffe", "a_letter"}),
                        "no word of the entry fits the grid");
}

}  // namespace
