// The letter dot editor: letters opened with a new line, taps stored in the
// file's frame, new lines and clean-ups, the next and previous letters with a
// save each, letters the editor does not list kept, leaving without saving by
// the back button, and a file made here played by the write-the-word game.
#include "scenes/games/letterreader3.h"

#include "app/game/dotManager.h"
#include "engine/files.h"
#include "games_fixture.h"
#include "scenes/games/lettergrattage.h"

namespace {

using app::letterStrokes::Strokes;
using engine::BaseDir;
using engine::Point;
using engine::Table;
using engine::Value;
using scenes::LetterReader3;
namespace ls = app::letterStrokes;

class LetterEditor : public PhysicsGames {
  protected:
    LetterReader3* openEditor() {
        engine::composer().gotoScene(LetterReader3::kName, "", 0, Value());
        h->frames(1);
        if (!h->runUntil([] { return settled(LetterReader3::kName); }, 5000)) return nullptr;
        return dynamic_cast<LetterReader3*>(engine::composer().current());
    }
    void press(const std::string& key) {
        ASSERT_TRUE(h->tapNamed("letterEditor." + key)) << key;
        h->frames(2);
    }
    static Strokes saved() {
        auto s = ls::read(ls::kDocumentsPath, BaseDir::Documents);
        return s ? *s : Strokes();
    }
    // A tap on the letter's picture, off its centre by (dx, dy).
    Point tapPicture(LetterReader3& e, double dx, double dy) {
        const Point c = e.picture->localToContent(0, 0);
        h->tap(c.x + dx, c.y + dy);
        h->frames(1);
        return {c.x + dx, c.y + dy};
    }
};

TEST_F(LetterEditor, ALetterOpensOnANewLineAndTapsAreStoredInTheFilesFrame) {
    Strokes file;
    file.set("a", {{{100, 100}, {120, 120}}, {{300, 300}}});
    file.set("\xc5\x93", {{{1, 1}}});  // a letter the editor does not list
    ASSERT_TRUE(ls::writeDocuments(file));
    auto* e = openEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->currentLetter, "a");
    EXPECT_EQ(e->currentLine, 3);
    ASSERT_EQ(e->currentData.size(), 3u);
    EXPECT_DOUBLE_EQ(e->picture->alpha, 0.3);
    // Stored points are drawn back where they belong on the picture.
    const Point s = e->toScreen({100, 100});
    const Point c = e->picture->localToContent(0, 0);
    EXPECT_DOUBLE_EQ(s.x, c.x - 156);
    EXPECT_EQ(e->drawn->numChildren(), 1u + 2 + 1);  // a line and its two points, one point

    tapPicture(*e, 40, -30);
    ASSERT_EQ(e->currentData[2].size(), 1u);
    EXPECT_DOUBLE_EQ(e->currentData[2][0].x, 296);
    EXPECT_DOUBLE_EQ(e->currentData[2][0].y, 226);

    // AddCurve twice: an empty line between; then "next" saves, keeping the rest.
    press("AddCurve");
    press("AddCurve");
    EXPECT_EQ(e->currentLine, 5);
    tapPicture(*e, 0, 0);
    press("next");
    EXPECT_EQ(e->currentLetter, "b");
    const Strokes f = saved();
    ASSERT_NE(f.find("a"), nullptr);
    ASSERT_EQ(f.find("a")->size(), 5u);
    EXPECT_TRUE((*f.find("a"))[3].empty());
    EXPECT_DOUBLE_EQ((*f.find("a"))[4][0].x, 256);
    ASSERT_NE(f.find("\xc5\x93"), nullptr);
    EXPECT_EQ(f.letters().front().first, "a");
}

TEST_F(LetterEditor, NextAndPreviousWalkTheEditorsLettersAndEachVisitSavesANewLine) {
    auto* e = openEditor();
    ASSERT_NE(e, nullptr);
    struct Step {
        const char* key;
        const char* lands;
    };
    // From "a": before "a" comes "z"; after "z" the accented letters, after "í" "a".
    for (const Step& s :
         {Step{"previous", "z"}, Step{"next", "\xc3\xa4"}, Step{"previous", "z"},
          Step{"next", "\xc3\xa4"}, Step{"next", "\xc3\xa9"}, Step{"previous", "\xc3\xa4"}}) {
        press(s.key);
        EXPECT_EQ(e->currentLetter, s.lands) << s.key;
    }
    for (int i = 0; i < 8; ++i) press("next");
    EXPECT_EQ(e->currentLetter, "\xc3\xad");  // í, the last
    press("next");
    EXPECT_EQ(e->currentLetter, "a");
    press("next");
    press("previous");
    EXPECT_EQ(e->currentLetter, "a");
    // Each letter left without a tap gained an empty line per visit ("a" and "z"
    // twice) over the shipped copy's lines.
    const Strokes f = saved();
    const Strokes shipped = ls::readResources();
    ASSERT_NE(f.find("a"), nullptr);
    EXPECT_EQ(f.find("a")->size(), shipped.find("a")->size() + 2);
    EXPECT_EQ(f.find("z")->size(), shipped.find("z")->size() + 2);
    EXPECT_TRUE(f.find("z")->back().empty());
}

TEST_F(LetterEditor, CleanupThenATapGivesOneLineOfOnePointAtTheNextSave) {
    Strokes file;
    file.set("a", {{{100, 100}}, {{200, 200}}});
    ASSERT_TRUE(ls::writeDocuments(file));
    auto* e = openEditor();
    ASSERT_NE(e, nullptr);
    press("cleanup");
    EXPECT_EQ(e->currentLine, 1);
    EXPECT_EQ(saved().find("a")->size(), 2u);  // not saved yet
    tapPicture(*e, 10, 10);
    press("previous");
    const Strokes f = saved();
    ASSERT_EQ(f.find("a")->size(), 1u);
    ASSERT_EQ((*f.find("a"))[0].size(), 1u);
    EXPECT_DOUBLE_EQ((*f.find("a"))[0][0].x, 266);
}

TEST_F(LetterEditor, TheBackButtonLeavesForTheEndSceneWithoutSaving) {
    auto* e = openEditor();
    ASSERT_NE(e, nullptr);
    tapPicture(*e, 0, 0);
    pressBack();
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 5000));
    EXPECT_EQ(endScreen()->endtype, "back");
    EXPECT_FALSE(engine::files::exists(ls::kDocumentsPath, BaseDir::Documents));
    EXPECT_EQ(h->find("letterEditor.next"), nullptr);
}

TEST_F(LetterEditor, AFileMadeHereIsWonWhereItWasTapped) {
    auto* e = openEditor();
    ASSERT_NE(e, nullptr);
    // One stroke across each letter of "cat", from left to right.
    std::vector<Point> taps;
    for (const char* l : {"a", "b", "c"}) {
        (void)l;
        if (e->currentLetter == "a" || e->currentLetter == "c") {
            press("cleanup");  // the shipped strokes out of the way
            taps.push_back(tapPicture(*e, -60, 0));
            tapPicture(*e, 60, 0);
        }
        press("next");
    }
    // "t": far along the letters.
    while (e->currentLetter != "t") press("next");
    press("cleanup");
    tapPicture(*e, 0, -60);
    tapPicture(*e, 0, 60);
    press("next");

    // The game plays the editor's file: its dots lie where the taps were, from
    // the guide's centre.
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
    h->runUntil([] { return settled(app::gameConfLoader().HOMESCREEN()); }, 5000);
    Value data = entry("games.Fimbo.letterreader1");
    Value loc(Table::make());
    loc.set("en", "cat");
    data.set("loc", loc);
    auto* g = open<scenes::LetterGrattage>(scenes::LetterGrattage::kName, data);
    ASSERT_NE(g, nullptr);
    g->useStrokes(saved());
    ASSERT_TRUE(h->runUntil([&] { return g->playing; }, 60000));
    auto dots = app::dotManager::getCurrentDotSequence();
    ASSERT_FALSE(dots.empty());
    EXPECT_DOUBLE_EQ(dots.front()->x, -60);
    EXPECT_DOUBLE_EQ(dots.front()->y, 0);
    EXPECT_DOUBLE_EQ(dots.back()->x, 60);
    for (int guard = 0; guard < 20 && !g->hasWon; ++guard) {
        ASSERT_TRUE(h->runUntil([&] { return g->hasWon || !g->transitioninProgress; }, 10000));
        std::vector<Point> pts;
        for (auto* d : app::dotManager::getCurrentDotSequence(true)) pts.push_back({d->x, d->y});
        if (pts.empty()) {
            h->advance(500);
            continue;
        }
        auto& in = engine::runtime().input();
        for (size_t i = 0; i < pts.size(); ++i) {
            const Point p = g->guideContainer->localToContent(pts[i].x, pts[i].y);
            in.touch(i ? engine::TouchPhase::Moved : engine::TouchPhase::Began, 0, p.x, p.y);
            h->frames(1);
        }
        const Point p = g->guideContainer->localToContent(pts.back().x, pts.back().y);
        in.touch(engine::TouchPhase::Ended, 0, p.x, p.y);
        h->frames(1);
        h->advance(1600);
    }
    EXPECT_TRUE(g->hasWon);
}

}  // namespace
