// The word search on the sample product and on small entries with scripted
// draws: the defaults written into the entry and the frame's own right
// margin, the choice and placement of the words, the selection's runs, a word
// taken twice, the win, and the found word's voice.
#include "scenes/games/grid.h"

#include <deque>
#include <set>

#include "app/Languages/translations.h"
#include "app/game/gameTools.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/audio.h"
#include "games_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using scenes::Grid;
using Cell = Grid::Cell;

class WordSearch : public PhysicsGames {
  protected:
    // Draws given in order; once they run out, every draw is 1 (so placement
    // stacks the words from the top-left corner and the filler is all "A").
    void script(std::deque<long long> draws = {}) {
        draws_ = std::move(draws);
        app::gameTools::setDraw([this](long long n) {
            if (draws_.empty()) return 1LL;
            long long v = draws_.front();
            draws_.pop_front();
            return std::clamp(v, 1LL, n);
        });
    }

    // An entry of the sample's grid over the given item ids, in that order.
    static Value entryOf(const std::vector<std::string>& ids) {
        return withItemIds(entry("games.Fimbo.grid3"), "content/items/Fimbo/wordsearch/", ids);
    }

    Grid* openGrid(const Value& e) { return open<Grid>(Grid::kName, e); }
    void toPlay(Grid& g) {
        h->advance(4100);
        ASSERT_TRUE(g.frame->canPlay);
    }

    // A drag through the centres of the cells (a column of 10 means one past the right edge).
    void run(Grid& g, const std::vector<Cell>& cells) {
        std::vector<engine::Point> pts;
        for (auto& c : cells) pts.push_back(g.centreOf(c));
        h->drag(pts);
    }

    static const Grid::Word* wordOf(const Grid& g, const std::string& text) {
        const Grid::Word* found = nullptr;
        for (auto& w : g.words)
            if (w.text == text) found = &w;
        return found;
    }
    static bool refusing() { return engine::audio::isPlaying(corelib::commonUI::wrongFile()); }
    static std::string score(const Grid& g) { return g.frame->HUDScore->scoreText->text(); }

    std::deque<long long> draws_;
};

TEST_F(WordSearch, TheSampleWritesItsDefaultsAndKeepsItsOwnRightMargin) {
    auto* g = openGrid(entry("games.Fimbo.grid3"));
    ASSERT_NE(g, nullptr);
    const Value e = g->contentData;
    EXPECT_EQ(e.get("grid").get("rows").asNumber(), 6);
    EXPECT_EQ(e.get("grid").get("cols").asNumber(), 9);
    EXPECT_EQ(e.get("maxItems").asNumber(), 5);
    EXPECT_EQ(e.get("rightWidth").asNumber(), 30);
    EXPECT_EQ(g->frame->rightWidth, 30);
    EXPECT_FALSE(g->frame->timer || g->frame->character);
    ASSERT_TRUE(g->frame->grid);
    const double SW = engine::display::contentWidth(), SH = engine::display::contentHeight();
    EXPECT_EQ(g->W, std::floor((SW - 290) / 9));
    EXPECT_EQ(g->H, std::floor((SH - 100) / 6));
    EXPECT_EQ(g->letters.size(), 54u);
    // Seven items: the 12-letter word is skipped, the others fit, five at most.
    EXPECT_EQ(g->words.size(), 5u);
    EXPECT_EQ(score(*g), "0 / 5");
    for (auto& w : g->words) {
        EXPECT_NE(w.text, "HIPPOPOTAMUS");
        EXPECT_TRUE(w.placed);
        EXPECT_EQ(w.picture->alpha, 0.3);
    }
    pressBack();

    // A later frame without a right margin of its own has the shared one.
    auto* t = openGame(entry());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->frame->rightWidth, app::rightWallWidth);
    EXPECT_EQ(t->frame->wall[app::rightWallIndex]->width(), app::rightWallWidth);
}

TEST_F(WordSearch, WordsLieLongestFirstNeverCrossAndLongOnesOnlyAcross) {
    // Random draws, several games: the invariants hold every time.
    for (int game = 0; game < 6; ++game) {
        SCOPED_TRACE(game);
        auto* g = openGrid(entryOf({"owl", "frog", "butterfly", "hippopotamus", "rabbit"}));
        ASSERT_NE(g, nullptr);
        std::vector<std::string> texts;
        for (auto& w : g->words) texts.push_back(w.text);
        EXPECT_EQ(texts, (std::vector<std::string>{"OWL", "FROG", "BUTTERFLY", "RABBIT"}));
        std::set<std::pair<int, int>> used;
        for (auto& w : g->words) {
            ASSERT_TRUE(w.placed) << w.text;
            ASSERT_EQ(w.cells.size(), w.text.size());
            for (size_t i = 0; i < w.cells.size(); ++i) {
                const Cell c = w.cells[i];
                EXPECT_TRUE(used.insert({c.col, c.row}).second) << w.text << " crosses";
                EXPECT_EQ(g->board[size_t(c.row - 1)][size_t(c.col - 1)], w.text.substr(i, 1));
            }
        }
        EXPECT_TRUE(wordOf(*g, "BUTTERFLY")->horizontal);
        EXPECT_EQ(wordOf(*g, "BUTTERFLY")->cells.front().col, 1);
        pressBack();
    }
    // With every draw 1, the longest word takes the first cell whatever its place
    // in the entry; the others take the first free places after it.
    script();
    auto* g = openGrid(entryOf({"owl", "frog", "butterfly"}));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(wordOf(*g, "BUTTERFLY")->cells.front(), (Cell{1, 1}));
    EXPECT_EQ(wordOf(*g, "FROG")->cells.front(), (Cell{1, 2}));
    EXPECT_EQ(wordOf(*g, "OWL")->cells.front(), (Cell{5, 2}));
}

TEST_F(WordSearch, MoreWordsThanTheGridHoldsLeavesTheRestOutOfTheTarget) {
    // Two rows of four hold FROG and one OWL, whatever the draws.
    Value e = entryOf({"owl", "owl", "owl", "owl", "frog"});
    Value grid(Table::make());
    grid.set("rows", 2);
    grid.set("cols", 4);
    e.set("grid", grid);
    e.set("maxItems", 10);
    h->clearLog();
    auto* g = openGrid(e);
    ASSERT_NE(g, nullptr);
    int placed = 0;
    for (auto& w : g->words) placed += w.placed;
    EXPECT_EQ(placed, 2);
    EXPECT_EQ(g->toFind.size(), 2u);
    EXPECT_EQ(score(*g), "0 / 2");
    EXPECT_TRUE(h->logged("no room left for \"OWL\""));
}

TEST_F(WordSearch, AGridSizeOutOfBoundsIsRefusedForTheDefaultAndLogged) {
    struct Case {
        double rows, cols, playedRows, playedCols;
    };
    for (const Case& c : {Case{0, -3, 6, 9}, Case{1e9, 50, 6, 9}, Case{2.5, 3.7, 2, 3}}) {
        SCOPED_TRACE(c.rows);
        Value e = entryOf({"owl"});
        Value grid(Table::make());
        grid.set("rows", c.rows);
        grid.set("cols", c.cols);
        e.set("grid", grid);
        h->clearLog();
        auto* g = openGrid(e);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->rows, c.playedRows);
        EXPECT_EQ(g->wholeCols, c.playedCols);
        EXPECT_EQ(g->contentData.get("grid").get("rows").asNumber(), c.playedRows);
        EXPECT_EQ(g->letters.size(), size_t(c.playedRows * c.playedCols));
        EXPECT_TRUE(h->logged("played as"));
        pressBack();
    }
}

TEST_F(WordSearch, RunsAndTheirCandidates) {
    // Rows from the top: BUTTERFLY, RABBIT + OWL, RABBIT, FROG (from column 1), then A.
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        bool finds;
    };
    const std::vector<Case> cases = {
        {"a press and release on one cell", {{1, 4}}, false},
        {"leftwards, spelling a word backwards", {{4, 4}, {3, 4}, {2, 4}, {1, 4}}, false},
        {"a diagonal first step freezes the run", {{1, 4}, {2, 5}, {2, 4}, {3, 4}, {4, 4}}, false},
        {"grown then shrunk back to the word", {{1, 4}, {3, 4}, {7, 4}, {4, 4}}, true},
        {"too short", {{1, 4}, {3, 4}}, false},
    };
    script();
    auto* g = openGrid(entryOf({"rabbit", "bunny", "butterfly", "frog", "owl"}));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->board[3][0] + g->board[3][1] + g->board[3][2] + g->board[3][3], "FROG");
    toPlay(*g);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = g->toFind.size();
        run(*g, c.cells);
        if (c.finds) {
            EXPECT_EQ(g->toFind.size(), before - 1);
            EXPECT_FALSE(refusing());
        } else {
            EXPECT_EQ(g->toFind.size(), before);
            EXPECT_TRUE(refusing());
            EXPECT_FALSE(g->selectionFrame);
        }
        h->advance(1500);  // the sounds end
    }
    EXPECT_EQ(score(*g), "1 / 5");
    // The found frame stays green on the grid over the word.
    ASSERT_EQ(g->foundFrames.size(), 1u);
    EXPECT_EQ(g->foundFrames[0]->stroke.color.g, 1);
    EXPECT_TRUE(g->foundFrames[0]->isOnStage());
    EXPECT_EQ(wordOf(*g, "FROG")->picture->alpha, 1);

    // Back on the start cell the run begins again: it may then go down.
    auto& in = engine::runtime().input();
    auto at = [&](Cell c) { return g->centreOf(c); };
    in.touch(engine::TouchPhase::Began, 0, at({1, 5}).x, at({1, 5}).y);
    h->frames(1);
    in.touch(engine::TouchPhase::Moved, 0, at({3, 5}).x, at({3, 5}).y);
    h->frames(1);
    ASSERT_TRUE(g->selectionFrame);
    EXPECT_EQ(g->selectionFrame->width(), g->W / 1.8 + 2 * g->W);
    EXPECT_EQ(g->selectionFrame->x, at({2, 5}).x);
    in.touch(engine::TouchPhase::Moved, 0, at({1, 5}).x, at({1, 5}).y);
    h->frames(1);
    EXPECT_EQ(g->selectionFrame->width(), g->W / 1.8);
    in.touch(engine::TouchPhase::Moved, 0, at({1, 6}).x, at({1, 6}).y);
    h->frames(1);
    EXPECT_EQ(g->selectionFrame->width(), g->W / 1.8);
    EXPECT_EQ(g->selectionFrame->height(), g->H / 1.8 + g->H);
    EXPECT_EQ(g->selectionFrame->y, (at({1, 5}).y + at({1, 6}).y) / 2);
    in.touch(engine::TouchPhase::Ended, 0, at({1, 6}).x, at({1, 6}).y);
    h->frames(1);
    EXPECT_TRUE(refusing());  // "AA" is no word
    EXPECT_FALSE(g->selectionFrame);
}

TEST_F(WordSearch, UpwardsIsRefusedAndDownwardsFinds) {
    // A word drawn at the last column cannot go right, so it goes down.
    script({9, 1});
    auto* g = openGrid(entryOf({"frog"}));
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(wordOf(*g, "FROG")->horizontal);
    toPlay(*g);
    run(*g, {{9, 4}, {9, 3}, {9, 2}, {9, 1}});
    EXPECT_TRUE(refusing());
    EXPECT_EQ(g->toFind.size(), 1u);
    h->advance(1500);
    run(*g, {{9, 1}, {9, 2}, {9, 4}});
    EXPECT_TRUE(g->toFind.empty());
    EXPECT_EQ(g->frame->endType, "win");
}

TEST_F(WordSearch, ADragPastTheRightEdgeReadsToTheLastColumnAndAWordTakenTwiceWinsOneBelow) {
    script();
    auto* g = openGrid(entryOf({"rabbit", "bunny", "butterfly", "frog", "owl"}));
    ASSERT_NE(g, nullptr);
    // Nothing is selected during the countdown.
    run(*g, {{1, 1}, {9, 1}});
    EXPECT_EQ(g->toFind.size(), 5u);
    toPlay(*g);
    h->clearLog();
    const engine::Point margin{g->left + 9 * g->W + 12, g->centreOf({9, 1}).y};
    h->drag({g->centreOf({1, 1}), g->centreOf({5, 1}), g->centreOf({9, 1}), margin});
    EXPECT_EQ(std::count(g->toFind.begin(), g->toFind.end(), "BUTTERFLY"), 0);
    EXPECT_TRUE(corelib::audioManager().hasBeenRequested("content/loc/common/en/BUTTERFLY.mp3"));
    // The word's picture, card and label swell and come back.
    auto* w = wordOf(*g, "BUTTERFLY");
    h->advance(500);
    EXPECT_GT(w->picture->xScale, 2);
    EXPECT_GT(w->label->xScale, 1.5);
    h->advance(600);
    EXPECT_DOUBLE_EQ(w->picture->xScale, 1);

    // RABBIT twice: found once, both copies go; the later item is the one that lights up.
    run(*g, {{1, 2}, {6, 2}});
    EXPECT_EQ(score(*g), "2 / 5");
    EXPECT_EQ(std::count(g->toFind.begin(), g->toFind.end(), "RABBIT"), 0);
    EXPECT_EQ(g->words[1].picture->alpha, 1);
    EXPECT_EQ(g->words[0].picture->alpha, 0.3);
    h->advance(1100);
    run(*g, {{1, 3}, {6, 3}});  // the other copy is no word to find any more
    EXPECT_TRUE(refusing());
    h->advance(1100);
    run(*g, {{1, 4}, {4, 4}});
    run(*g, {{7, 2}, {9, 2}});
    EXPECT_EQ(score(*g), "4 / 5");
    EXPECT_EQ(g->frame->endType, "win");
    EXPECT_TRUE(g->won);

    // After the win a press is refused at once and leaves no frame.
    h->advance(1100);
    auto at = g->centreOf({2, 6});
    engine::runtime().input().touch(engine::TouchPhase::Began, 0, at.x, at.y);
    h->frames(1);
    EXPECT_FALSE(g->selectionFrame);
    EXPECT_TRUE(refusing());
    engine::runtime().input().touch(engine::TouchPhase::Ended, 0, at.x, at.y);
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(WordSearch, AnEntryWithoutAUsableWordEndsAsBackInBothForms) {
    // Too long for the grid, a single letter, no items at all.
    for (const char* scene : {Grid::kName, "scenes.games.ecriture"})
        for (const auto& e : {entryOf({"hippopotamus"}), entryOf({"a_letter"}), entryOf({})}) {
            SCOPED_TRACE(scene);
            expectNothingToPlay(scene, e, "no word of the entry fits the grid");
        }
}

TEST_F(WordSearch, AWordWithALetterOfSeveralBytesIsLeftOut) {
    app::translations().setText("owl", "en", "\xC5\x93il");  // not folded to a capital
    h->clearLog();
    auto* g = openGrid(entryOf({"owl", "frog"}));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->words.size(), 1u);
    EXPECT_EQ(g->words[0].text, "FROG");
    EXPECT_TRUE(h->logged("letters of several bytes"));
    app::translations().setText("owl", "en", "Owl");
}

TEST_F(WordSearch, AOneLetterWordIsLeftOutOfBothForms) {
    // "a_letter" reads "A": a press and lift on one cell reads nothing, so it could never be found.
    for (const char* scene : {Grid::kName, "scenes.games.ecriture"}) {
        SCOPED_TRACE(scene);
        auto* g = open<Grid>(scene, entryOf({"a_letter", "pig"}));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->words.size(), 1u);
        EXPECT_EQ(g->words[0].text, "PIG");
        EXPECT_EQ(g->toFind, std::vector<std::string>{"PIG"});
        pressBack();
    }
}

TEST_F(WordSearch, AVoiceNameThatIsNoPlainFileNamePlaysNothing) {
    for (std::string text : {"A/B", "..", "A\\B"}) {
        SCOPED_TRACE(text);
        app::translations().setText("owl", "en", text);
        script();
        auto* g = openGrid(entryOf({"owl"}));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->words.size(), 1u);
        toPlay(*g);
        h->clearLog();
        run(*g, {{1, 1}, {int(text.size()), 1}});
        EXPECT_EQ(g->frame->endType, "win");
        EXPECT_TRUE(h->logged("not a plain file name"));
        EXPECT_FALSE(
            corelib::audioManager().hasBeenRequested("content/loc/common/en/" + text + ".mp3"));
        ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    }
    app::translations().setText("owl", "en", "Owl");
}

}  // namespace
