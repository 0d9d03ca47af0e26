// The write-the-word game on a small stroke file: the word drawn (long words
// drawn again, boundedly), the intro, scratching in order with its stops and
// resumes, lines ended by a touch's last move, gaps skipped, empty lines passed
// over, and leaving.
#include "scenes/games/lettergrattage.h"

#include "app/game/dotManager.h"
#include "corelib/tools/audioManager.h"
#include "games_fixture.h"

namespace {

using app::letterStrokes::Strokes;
using engine::Point;
using engine::Table;
using engine::TouchPhase;
using engine::Value;
using scenes::LetterGrattage;
namespace dots = app::dotManager;

// Every letter one straight line of 100 across the picture's centre.
Strokes smallFile() {
    Strokes s;
    for (char c = 'a'; c <= 'z'; ++c) s.set(std::string(1, c), {{{206, 256}, {306, 256}}});
    return s;
}

class LetterGrattageGame : public PhysicsGames {
  protected:
    void TearDown() override {
        app::gameTools::setDraw(nullptr);
        PhysicsGames::TearDown();
    }

    static Value withWord(const std::string& w, Value e = entry("games.Fimbo.letterreader1")) {
        Value loc(Table::make());
        loc.set("en", w);
        e.set("loc", loc);
        return e;
    }

    LetterGrattage* openWith(const Value& data, const Strokes& strokes = smallFile()) {
        // A new visit: from the home, as the child would come.
        if (engine::composer().currentName() != app::gameConfLoader().HOMESCREEN()) {
            engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
            h->runUntil([] { return settled(app::gameConfLoader().HOMESCREEN()); }, 5000);
        }
        auto* g = open<LetterGrattage>(LetterGrattage::kName, data);
        if (g) g->useStrokes(strokes);
        return g;
    }

    bool toPlay(LetterGrattage& g) {
        return h->runUntil([&] { return g.playing && !g.transitioninProgress; }, 60000);
    }

    // One touch through points of the guide's frame, a frame per event.
    void touch(LetterGrattage& g, const std::vector<Point>& local) {
        auto& in = engine::runtime().input();
        for (size_t i = 0; i < local.size(); ++i) {
            const Point p = g.guideContainer->localToContent(local[i].x, local[i].y);
            in.touch(i == 0 ? TouchPhase::Began : TouchPhase::Moved, 0, p.x, p.y);
            h->frames(1);
        }
        const Point e = g.guideContainer->localToContent(local.back().x, local.back().y);
        in.touch(TouchPhase::Ended, 0, e.x, e.y);
        h->frames(1);
    }

    static std::vector<Point> unfilled() {
        std::vector<Point> out;
        for (auto* d : dots::getCurrentDotSequence(true)) out.push_back({d->x, d->y});
        return out;
    }

    // Each line of the current letter in one touch along its dots.
    void writeLetter(LetterGrattage& g) {
        const int id = g.currentLetterId;
        for (int guard = 0; guard < 20 && g.currentLetterId == id && !g.transitioninProgress &&
                            !g.hasWon && dots::dotCount() > 0;
             ++guard)
            touch(g, unfilled());
    }

    void writeWord(LetterGrattage& g) {
        for (int guard = 0; guard < 30 && !g.hasWon; ++guard) {
            ASSERT_TRUE(toPlay(g) || g.hasWon);
            writeLetter(g);
            h->advance(1600);
        }
    }
};

TEST_F(LetterGrattageGame, LinesAreDensifiedEveryTenUnitsAndShiftedToTheCentre) {
    struct Case {
        std::vector<Point> line;
        std::vector<double> xs;
    };
    for (const Case& c :
         {Case{{{0, 0}, {35, 0}}, {0, 10, 20, 30, 35}}, Case{{{0, 0}, {30, 0}}, {0, 10, 20, 30}},
          Case{{{0, 0}, {10, 0}}, {0, 10}}, Case{{{5, 0}, {5, 0}}, {5, 5}}, Case{{{0, 0}}, {0}}}) {
        const auto out = LetterGrattage::splitLines({c.line});
        ASSERT_EQ(out.size(), 1u);
        std::vector<double> xs;
        for (auto& p : out[0]) xs.push_back(p.x);
        EXPECT_EQ(xs, c.xs) << c.line.back().x;
    }
    // Diagonal: every inserted point on the segment, 10 apart.
    const auto d = LetterGrattage::splitLines({{{0, 0}, {30, 40}}})[0];
    ASSERT_EQ(d.size(), 6u);
    EXPECT_NEAR(d[1].x, 6, 1e-9);
    EXPECT_NEAR(d[1].y, 8, 1e-9);
    const auto s = LetterGrattage::deepcopyRepos({{{256, 256}, {0, 512}}, {}});
    EXPECT_EQ(s[0][0].x, 0);
    EXPECT_EQ(s[0][1].x, -256);
    EXPECT_EQ(s[0][1].y, 256);
    EXPECT_TRUE(s[1].empty());
}

TEST_F(LetterGrattageGame, ALetterAtATimeIsWrittenIntoTheWordAndTheWordWins) {
    auto* g = openWith(withWord("cat"));
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->contentData.get("showscore").truthy());
    ASSERT_EQ(g->wordGroup->letterCount, 3);
    // The intro: each letter comes and joins the word, then the voices, then play.
    h->advance(4000 + 500 + 100);
    EXPECT_NE(h->find("introLetter"), nullptr);
    EXPECT_FALSE(g->playing);
    h->clearLog();
    ASSERT_TRUE(toPlay(*g));
    EXPECT_TRUE(h->logged("writing_you_are_going_to_write.mp3"));
    EXPECT_DOUBLE_EQ(g->guide->alpha, 0.3);
    EXPECT_EQ(g->currentLetter, "c");
    EXPECT_EQ(dots::dotCount(), 11u);
    EXPECT_FALSE(g->markers.empty());

    writeLetter(*g);
    EXPECT_TRUE(g->transitioninProgress);
    EXPECT_TRUE(g->markers.empty());
    EXPECT_EQ(dots::dotCount(), 0u);
    ASSERT_TRUE(toPlay(*g));
    EXPECT_EQ(g->currentLetter, "a");
    EXPECT_EQ(g->currentLetterId, 2);
    EXPECT_DOUBLE_EQ(g->guide->alpha, 0.5);
    writeWord(*g);
    ASSERT_TRUE(g->hasWon);
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 30000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(LetterGrattageGame, TheWordPlanetsStripStandsOnTheBannerAtTheTopWithItsSquareCard) {
    Value e = withWord("cat");
    // Off the planet: the strip at the bottom, the series card; the layout's keys merged.
    auto* g = openWith(e);
    ASSERT_NE(g, nullptr);
    const double H = engine::display::contentHeight();
    EXPECT_GT(g->strip->y, H / 2);
    EXPECT_LT(g->guideY, H / 2);
    EXPECT_EQ(g->banner, nullptr);
    ASSERT_NE(g->card, nullptr);
    EXPECT_FALSE(g->contentData.get("character").truthy());
    EXPECT_EQ(g->frame->front, nullptr);

    for (const char* k : {"wordBanner", "topWord", "itemSquare"}) e.set(k, true);
    auto* p = openWith(e);
    ASSERT_NE(p, nullptr);
    EXPECT_LT(p->strip->y, H / 2);
    EXPECT_GT(p->guideY, H / 2);
    ASSERT_NE(p->banner, nullptr);
    ASSERT_NE(p->card, nullptr);
    EXPECT_DOUBLE_EQ(p->card->width(), p->card->height());
    // The strip's left edge 10 from the screen's, its top 5 from the top.
    const auto b = p->strip->contentBounds();
    EXPECT_NEAR(b.xMin, 10, 0.5);
    EXPECT_NEAR(b.yMin, 5, 0.5);
    // The word starts at the banner's left edge, the card reaching 5 into it.
    EXPECT_NEAR(p->wordGroup->contentBounds().xMin, p->banner->contentBounds().xMin, 1);
    EXPECT_NEAR(p->card->contentBounds().xMax, p->banner->contentBounds().xMin + 5, 1);
}

TEST_F(LetterGrattageGame, AStrokeOffTheLineStopsAndATouchOnTheNextDotResumes) {
    auto* g = openWith(withWord("cat"));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(toPlay(*g));
    auto line = unfilled();
    ASSERT_EQ(line.size(), 11u);
    // Along three dots, then away from the line: the stroke stops.
    const size_t groups = g->strokeGroups.size();
    touch(*g, {line[0],
               line[1],
               line[2],
               {line[2].x - 30, line[2].y - 50},
               {line[2].x - 30, line[2].y + 50}});
    EXPECT_EQ(g->strokeGroups.size(), groups + 1);
    const size_t left = unfilled().size();
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, 11u);
    const Point next = unfilled()[0];

    // Back over covered dots: stopped too, nothing more covered.
    touch(*g, {line[0],
               {line[0].x - 5, line[0].y},
               {line[0].x - 10, line[0].y},
               {line[0].x - 15, line[0].y},
               {next.x + 5, next.y}});
    EXPECT_FALSE(g->snapped);

    // A touch 40 from the next dot draws nothing.
    const size_t before = g->strokeGroups.size();
    touch(*g, {{next.x, next.y + 40}, {next.x + 10, next.y + 40}});
    EXPECT_EQ(g->strokeGroups.size(), before);
    EXPECT_EQ(unfilled().size(), left);
    EXPECT_FALSE(g->snapped);

    // On the next unfilled dot: the line goes on from there to its end.
    auto rest = unfilled();
    touch(*g, rest);
    EXPECT_TRUE(g->transitioninProgress);
}

TEST_F(LetterGrattageGame, ALineEndedByATouchsLastMoveIsFoundAtItsEnd) {
    Strokes s = smallFile();
    s.set("c", {{{206, 256}, {306, 256}}, {{256, 150}, {256, 200}}});
    auto* g = openWith(withWord("cat"), s);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(toPlay(*g));
    auto& in = engine::runtime().input();
    auto line = unfilled();
    // Along the line until a move covers its last dots (the disc reaches ahead).
    size_t i = 0;
    for (; i < line.size() && !unfilled().empty(); ++i) {
        const Point p = g->guideContainer->localToContent(line[i].x, line[i].y);
        in.touch(i == 0 ? TouchPhase::Began : TouchPhase::Moved, 0, p.x, p.y);
        h->frames(1);
    }
    ASSERT_LT(i, line.size());
    // Covered, but the line is found done only by the touch's next event.
    EXPECT_EQ(unfilled().size(), 0u);
    EXPECT_EQ(g->activeLine, 1);
    const Point e = g->guideContainer->localToContent(line[i - 1].x, line[i - 1].y);
    in.touch(TouchPhase::Ended, 0, e.x, e.y);
    h->frames(1);
    EXPECT_EQ(g->activeLine, 2);
    EXPECT_EQ(dots::dotCount(), 6u);
    EXPECT_FALSE(g->transitioninProgress);
    // The second line with the next touch finishes the letter.
    touch(*g, unfilled());
    EXPECT_TRUE(g->transitioninProgress);
    // Touches while the letter moves into the word draw nothing.
    const size_t groups = g->strokeGroups.size();
    touch(*g, {{0, 0}, {10, 0}});
    EXPECT_EQ(g->strokeGroups.size(), groups);
}

TEST_F(LetterGrattageGame, EmptyLinesArePassedOverAndOnlyAllEmptyLeavesALetterWithoutLines) {
    Strokes s = smallFile();
    s.set("a", {{}, {{206, 256}, {306, 256}}});  // the editor's new line, first
    s.set("b", {{{206, 256}, {306, 256}}, {}});  // the editor's usual output
    auto* g = openWith(withWord("ab"), s);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(toPlay(*g));
    EXPECT_EQ(g->activeLine, 2);
    EXPECT_EQ(dots::dotCount(), 11u);
    writeWord(*g);
    EXPECT_TRUE(g->hasWon);

    // All lines empty, or none: the guide stays, touches do nothing, back leaves.
    for (const Strokes& none : {[] {
                                    Strokes t;
                                    t.set("a", {{}, {}});
                                    return t;
                                }(),
                                Strokes()}) {
        auto* w = openWith(withWord("a"), none);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(toPlay(*w));
        EXPECT_EQ(dots::dotCount(), 0u);
        EXPECT_TRUE(w->markers.empty());
        touch(*w, {{-50, 0}, {-40, 0}, {-30, 0}});
        EXPECT_TRUE(w->strokeGroups.empty());
        EXPECT_FALSE(w->transitioninProgress);
        pressBack();
        ASSERT_NE(endScreen(), nullptr);
        EXPECT_EQ(endScreen()->endtype, "back");
    }
}

TEST_F(LetterGrattageGame, SpacesAndCharactersWithoutAPictureAreGapsSkippedInWriting) {
    struct Case {
        Value data;
        int letters;
        int spaces;
    };
    for (const Case& c :
         {Case{entry("games.Fimbo.letterreader9"), 8, 1}, Case{withWord("c-a#t"), 3, 2}}) {
        auto* g = openWith(c.data);
        ASSERT_NE(g, nullptr);
        SCOPED_TRACE(g->word);
        EXPECT_EQ(g->wordGroup->letterCount, c.letters);
        writeWord(*g);
        EXPECT_TRUE(g->hasWon);
        EXPECT_EQ(g->currentLetterId, c.letters);
        EXPECT_EQ(g->spacecount, c.spaces);
    }
}

TEST_F(LetterGrattageGame, WhenEveryWordIsTooLongTheDrawsEndOnTheLastOne) {
    Value e = entry("games.Fimbo.letterreader1");
    Value items(Table::make());
    for (const char* id : {"elephant", "crocodile", "xylophone"}) {
        Value it(Table::make());
        it.set("id", id);
        items.push(it);
    }
    e.set("items", items);
    int draws = 0;
    app::gameTools::setDraw([&](long long) {
        ++draws;
        return 1LL;
    });
    auto* g = openWith(e);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->word, "xylophone");  // the key itself: the text table lacks it
    EXPECT_LE(draws, 3);
    EXPECT_TRUE(h->logged("every word is longer than 6"));
    // With one fitting word among them, that one.
    Value cat(Table::make());
    cat.set("id", "cat");
    items.push(cat);
    auto* g2 = openWith(e);
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->word, "Cat");
}

TEST_F(LetterGrattageGame, LeavingStopsTheIntroTheMarkersAndTheSounds) {
    auto* g = openWith(withWord("cat"));
    ASSERT_NE(g, nullptr);
    h->advance(4000 + 2500);  // mid-intro
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "back");
    h->clearLog();
    h->advance(10000);
    EXPECT_EQ(h->find("introLetter"), nullptr);
    EXPECT_EQ(h->find("letterMarker"), nullptr);
    EXPECT_FALSE(h->logged("writing_you_are_going_to_write"));
    EXPECT_FALSE(
        corelib::audioManager().isLoaded("Assets/audio/en/writing_you_are_going_to_write.mp3"));

    // In play: markers run until the child leaves, none after.
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
    h->frames(2);
    auto* p = openWith(withWord("cat"));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(toPlay(*p));
    h->advance(2500);
    EXPECT_NE(h->find("letterMarker"), nullptr);
    pressBack();
    h->advance(3000);
    EXPECT_EQ(h->find("letterMarker"), nullptr);
    EXPECT_EQ(dots::dotCount(), 0u);
}

}  // namespace
