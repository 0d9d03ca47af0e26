// The spelling game as a child plays it: the word spelt and spoken, the hint,
// letters dragged onto their slots (repeated letters either way, a wrong slot
// sending the letter back), the encouragement voice, and the win.
#include "scenes/games/spell.h"

#include "corelib/tools/audioManager.h"
#include "games_fixture.h"

namespace {

using engine::Point;
using engine::Table;
using engine::TouchPhase;
using engine::Value;
using scenes::Spell;

Point screenOf(const engine::DisplayObject& o) { return o.localToContent(0, 0); }

class SpellGame : public PhysicsGames {
  protected:
    // The sample entry with one item whose word is w.
    Spell* openWord(const std::string& w) {
        if (engine::composer().currentName() != app::gameConfLoader().HOMESCREEN()) {
            engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
            h->runUntil([] { return settled(app::gameConfLoader().HOMESCREEN()); }, 5000);
        }
        Value e = entry("games.Fimbo.spell2");
        Value it = e.get("items").at(1);
        Value loc(Table::make());
        loc.set("en", w);
        it.set("loc", loc);
        Value items(Table::make());
        items.push(it);
        e.set("items", items);
        return open<Spell>(Spell::kName, e);
    }

    // Until the jumbled letters have come in (the hint moving).
    bool toLetters(Spell& g) {
        return h->runUntil(
            [&] {
                return g.jumbled && !g.jumbled->letters.empty() &&
                       g.jumbled->letters[0].picture->alpha > 0.3;
            },
            60000);
    }

    int played(const std::string& path) const {
        int n = 0;
        for (const auto& l : h->logLines())
            if (l.find("Play " + path + " called") != std::string::npos) ++n;
        return n;
    }

    // Picks the letter up where it is and drops it at `to`, in small moves.
    void dragTo(Spell::Piece& p, Point to) {
        const Point from = screenOf(*p.letter.picture);
        auto& in = engine::runtime().input();
        in.touch(TouchPhase::Began, 0, from.x, from.y);
        h->frames(1);
        for (int k = 1; k <= 10; ++k) {
            in.touch(TouchPhase::Moved, 0, from.x + (to.x - from.x) * k / 10,
                     from.y + (to.y - from.y) * k / 10);
            h->frames(1);
        }
        in.touch(TouchPhase::Ended, 0, to.x, to.y);
        h->frames(1);
    }

    Point slot(Spell& g, size_t i) { return screenOf(*g.slots->letters[i].picture); }

    Spell::Piece* piece(Spell& g, const std::string& letter, int nth = 0) {
        for (auto& p : g.pieces)
            if (p->letter.letter == letter && !p->placed && nth-- == 0) return p.get();
        return nullptr;
    }

    void solve(Spell& g) {
        for (size_t i = 0; i < g.slots->letters.size(); ++i) {
            if (g.filled[i]) continue;
            auto* p = piece(g, g.slots->letters[i].letter);
            ASSERT_NE(p, nullptr);
            dragTo(*p, slot(g, i));
            h->advance(300);
        }
    }
};

TEST_F(SpellGame, TheWordIsSpeltThenEachLetterDraggedOntoItsSlotWins) {
    auto* g = openWord("egg");
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->contentData.get("timer").truthy());
    ASSERT_EQ(g->slots->letterCount, 3);
    ASSERT_EQ(g->pieces.size(), 3u);
    EXPECT_NE(g->pieces[0]->letter.letter, "e");  // the first letter never comes first
    h->clearLog();
    ASSERT_TRUE(toLetters(*g));
    const std::string L = "Assets/letters/EN/";
    EXPECT_EQ(played(L + "e.mp3"), 1);
    EXPECT_EQ(played(L + "g.mp3"), 2);
    EXPECT_EQ(played(g->item.get("audio").asString()), 1);
    EXPECT_EQ(played(Spell::voice("order_look_the_letters")), 1);

    // Either copy of the repeated letter fits either of its slots.
    auto* second = piece(*g, "g", 1);
    ASSERT_NE(second, nullptr);
    dragTo(*second, slot(*g, 1));
    EXPECT_TRUE(second->placed);
    EXPECT_TRUE(g->filled[1]);
    EXPECT_EQ(second->letter.picture->parent(), g->slots.get());
    auto* first = piece(*g, "g");
    dragTo(*first, slot(*g, 2));
    EXPECT_TRUE(g->filled[2]);
    EXPECT_EQ(played(L + "g.wav"), 2);
    // A placed letter takes no more touches.
    const Point at = slot(*g, 1);
    h->advance(300);
    dragTo(*second, {at.x, at.y + 200});
    EXPECT_NEAR(screenOf(*second->letter.picture).y, at.y, 1);

    solve(*g);
    EXPECT_EQ(g->count, 3);
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 30000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(SpellGame, ALetterDroppedOnAnotherLettersSlotGoesBack) {
    auto* g = openWord("cat");
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(toLetters(*g));
    h->advance(6000);  // the hint is over
    auto* a = piece(*g, "a");
    ASSERT_NE(a, nullptr);
    h->clearLog();
    dragTo(*a, slot(*g, 0));  // the slot of "c"
    EXPECT_FALSE(a->placed);
    EXPECT_EQ(g->count, 0);
    EXPECT_EQ(played("Assets/audio/common/order_lose.wav"), 1);
    EXPECT_EQ(played(Spell::voice("order_mistake_letter")), 1);
    h->advance(600);
    EXPECT_DOUBLE_EQ(a->letter.picture->x, a->xStart);
    EXPECT_DOUBLE_EQ(a->letter.picture->y, a->yStart);
    EXPECT_DOUBLE_EQ(a->letter.picture->xScale, 1);
}

TEST_F(SpellGame, TheEncouragementComesWhenTwoLettersAreLeft) {
    struct Case {
        const char* word;
        int letters;
        int encouraged;
    };
    for (const Case& c :
         {Case{"a", 1, 0}, Case{"ox", 2, 0}, Case{"bus", 3, 1}, Case{"ice cream", 8, 1}}) {
        SCOPED_TRACE(c.word);
        auto* g = openWord(c.word);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->slots->letterCount, c.letters);
        ASSERT_EQ(int(g->pieces.size()), c.letters);  // no gap in the jumbled row
        ASSERT_TRUE(toLetters(*g));
        ASSERT_NE(g->tutoletter, nullptr);
        EXPECT_EQ(g->tutoletter->letter.letter, g->slots->letters[0].letter);
        h->clearLog();
        solve(*g);
        EXPECT_EQ(played(Spell::voice("order_encouragement_letter")), c.encouraged);
        EXPECT_EQ(g->count, c.letters);
        EXPECT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 30000));
    }
}

TEST_F(SpellGame, TheHintLetterCaughtMidMoveIsDraggedFromThereAndAMissSendsItBack) {
    auto* g = openWord("cat");
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(toLetters(*g));
    ASSERT_FALSE(g->touchOn);
    auto* hint = g->tutoletter;
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->letter.letter, "c");
    h->advance(700);  // on its way to the first slot
    auto& pic = *hint->letter.picture;
    const Point mid{pic.x, pic.y};
    EXPECT_GT(std::hypot(mid.x - hint->xStart, mid.y - hint->yStart), 5);

    // Picked up there: the hint stops and the finger's offset moves it from where it is.
    const Point from = screenOf(pic);
    auto& in = engine::runtime().input();
    in.touch(TouchPhase::Began, 0, from.x, from.y);
    h->frames(1);
    EXPECT_TRUE(g->touchOn);
    in.touch(TouchPhase::Moved, 0, from.x + 300, from.y + 10);
    h->frames(3);
    const double s = g->jumbled->localToContent(1, 0).x - g->jumbled->localToContent(0, 0).x;
    EXPECT_NEAR(pic.x, mid.x + 300 / s, 1);
    in.touch(TouchPhase::Ended, 0, from.x + 300, from.y + 10);
    h->frames(1);
    EXPECT_FALSE(hint->placed);
    h->advance(600);
    EXPECT_DOUBLE_EQ(pic.x, hint->xStart);
    EXPECT_DOUBLE_EQ(pic.y, hint->yStart);

    // Another letter touched first: the hint letter goes home in 400 ms.
    auto* g2 = openWord("cat");
    ASSERT_NE(g2, nullptr);
    ASSERT_TRUE(toLetters(*g2));
    ASSERT_FALSE(g2->touchOn);
    h->advance(700);
    auto* other = piece(*g2, "t");
    const Point o = screenOf(*other->letter.picture);
    in.touch(TouchPhase::Began, 0, o.x, o.y);
    h->frames(1);
    h->advance(450);
    EXPECT_DOUBLE_EQ(g2->tutoletter->letter.picture->x, g2->tutoletter->xStart);
    in.touch(TouchPhase::Ended, 0, o.x, o.y);
    h->frames(1);
    // The look voice faded out over 1000 ms and was unloaded.
    h->advance(700);
    EXPECT_FALSE(corelib::audioManager().isLoaded(Spell::voice("order_look_the_letters")));
}

}  // namespace
