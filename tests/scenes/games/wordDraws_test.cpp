// Every word game of the sample product, opened from its entry as its tile
// opens it, over many draws of its items and in both languages: each gives the
// child something to play (a trap hid here: five long words drawn for a small
// word search left nothing on its board).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/contentServices.h"
#include "games_fixture.h"
#include "scenes/games/grid.h"
#include "scenes/games/lettergrattage.h"
#include "scenes/games/read.h"
#include "scenes/games/spell.h"

namespace {

struct WordEntry {
    const char* fullid;
    const char* scene;
    int draws;
};

// The entries whose words come from item tables (ecriture4 draws 5 of all 32
// of its series' items, most of them long words in French).
const std::vector<WordEntry> kEntries = {
    {"games.Fimbo.ecriture4", "scenes.games.ecriture", 40},
    {"games.Fimbo.grid3", "scenes.games.grid", 8},
    {"games.Fimbo.read5", "scenes.games.read", 8},
    {"games.Fimbo.spell2", "scenes.games.spell", 8},
    {"games.Fimbo.letterreader1", "scenes.games.lettergrattage", 8},
    {"games.Fimbo.letterreader9", "scenes.games.lettergrattage", 2},
};

class WordDraws : public PhysicsGames, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        const std::string lang = GetParam();
        testsupport::AppOptions o;
        const std::string prefs =
            R"({"primaryLanguage": ")" + lang + R"(", "secondaryLanguage": ")" + lang + R"("})";
        o.preferencesJson = prefs;
        startApp(o);
        clock_ = app::contentServices().nowSeconds;
    }
    void TearDown() override {
        app::contentServices().nowSeconds = clock_;
        PhysicsGames::TearDown();
    }
    std::function<double()> clock_;
};

// What the board offers: a word search shows at least one word, each on its
// board letter by letter with its picture and label on the screen; the others
// at least one word.
std::string whatIsWrong(engine::Scene* s) {
    auto* m = dynamic_cast<app::MiniGameScene*>(s);
    if (!m) return "not a game scene";
    if (m->hasNothingToPlay()) return "nothing to play";
    if (auto* g = dynamic_cast<scenes::Grid*>(s)) {
        if (g->toFind.empty()) return "no word on the board";
        for (auto& w : g->words) {
            if (!w.placed) continue;
            if (!w.picture || !w.label) return w.text + " has no picture or label";
            // Its picture and label are the child's hint: wholly on the screen.
            const double SW = engine::display::contentWidth(),
                         SH = engine::display::contentHeight();
            for (const engine::DisplayObject* o :
                 {(engine::DisplayObject*)w.picture.get(), (engine::DisplayObject*)w.label.get()}) {
                const auto b = o->contentBounds();
                if (b.xMin < 0 || b.yMin < 0 || b.xMax > SW || b.yMax > SH)
                    return w.text + "'s " + o->name + " lies off the screen";
            }
            std::string read;
            for (auto& c : w.cells) read += g->board[size_t(c.row - 1)][size_t(c.col - 1)];
            if (read != w.text) return w.text + " reads " + read + " on the board";
        }
    } else if (auto* r = dynamic_cast<scenes::Read*>(s)) {
        if (r->words.empty()) return "no word to read";
    } else if (auto* sp = dynamic_cast<scenes::Spell*>(s)) {
        if (sp->word.empty()) return "no word to spell";
    } else if (auto* l = dynamic_cast<scenes::LetterGrattage*>(s)) {
        if (l->word.empty() || l->split.empty()) return "no word to trace";
    }
    return "";
}

TEST_P(WordDraws, EveryWordGameOfTheSampleGivesSomethingToPlayWhateverItsDraw) {
    const std::string home = app::gameConfLoader().HOMESCREEN();
    for (const auto& e : kEntries) {
        for (int seed = 1; seed <= e.draws; ++seed) {
            SCOPED_TRACE(std::string(e.fullid) + " draw " + std::to_string(seed));
            // The draw of an entry's items is seeded by the clock's second.
            const double at = 1700000000.0 + 7919.0 * seed;
            app::contentServices().nowSeconds = [at] { return at; };
            h->clearLog();
            app::contentManager().startContent(e.fullid);
            const std::string scene = e.scene;
            ASSERT_TRUE(h->runUntil([&] { return settled(scene); }, 10000))
                << "now on " << engine::composer().currentName();
            EXPECT_EQ(whatIsWrong(engine::composer().current()), "");
            EXPECT_FALSE(h->logged("nothing to play"));
            engine::composer().gotoScene(home, "", 0);
            ASSERT_TRUE(h->runUntil([&] { return settled(home); }, 10000));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, WordDraws, ::testing::Values("en", "fr"));

}  // namespace
