// The letter-tracing game and its curve editor on the sample product: a word
// chosen from the items (the zoomed card's records too, long words redrawn a
// bounded number of times), the strip, the 20 px lead of the target, strokes
// and their trace lines, the trace and its stars seen on the screen, the
// letter's path over its picture on every screen shape, the arrow, touches
// from off the area, the bounce and the one win, gaps and zero-length letters;
// the editor's letter order, its cleanup, the saved table (in the table's
// units on every screen), its trace that stops at the letter's end, and
// nothing left behind after leaving.
#include "scenes/games/letterreader.h"

#include <deque>

#include "app/game/gameTools.h"
#include "app/game/letterCurves.h"
#include "corelib/tools/Utilities.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/renderer.h"
#include "games_fixture.h"
#include "scenes/licences/wordScreens.h"

namespace {

using engine::Table;
using engine::TouchPhase;
using engine::Value;
using scenes::LetterReader;
namespace letterCurves = app::letterCurves;

// Fixture for the game and the editor, which are one scene: a record with items opens the game, an
// empty Value the editor. Tests script the word with draws and the strokes with strokes, get past
// the countdown with toPlay, and then follow the letter with target, traceLetter or traceWord.
class LetterTracing : public PhysicsGames {
  protected:
    void TearDown() override {
        app::gameTools::setDraw(nullptr);
        letterCurves::standInForResources(std::nullopt);
        PhysicsGames::TearDown();
    }

    // A game record whose items have these words (their `loc` in English).
    static Value wordsRecord(const std::vector<std::string>& words) {
        // Builds the smallest record the game takes. All items share one picture, as the tests
        // look at the words alone; an empty list gives an items table with no entry, which is the
        // case of a game without a word.
        Value rec(Table::make()), items(Table::make());
        rec.set("licence", "Fimbo");
        rec.set("path", "content/words/Fimbo/fish/game");
        for (const auto& w : words) {
            Value item(Table::make()), loc(Table::make());
            loc.set("en", w);
            item.set("id", "word_" + w);
            item.set("loc", loc);
            item.set("img", "content/words/Fimbo/fish/game/kite.png");
            items.push(item);
        }
        rec.set("items", items);
        return rec;
    }

    // The resource copy of the stroke file stands in as this text.
    static void strokes(const std::string& json) {
        letterCurves::standInForResources(letterCurves::ResourceStandIn{true, json});
    }

    // Draws scripted positions (from 1) for the kit's random picks.
    static void draws(std::deque<long long> picks) {
        // The queue is held by a shared pointer, so copies of the function take from the same
        // script. A pick above n is cut to n, and once the script is used up each draw gives 1:
        // draws({2}) picks the second item first, then the first one for any further draw.
        auto q = std::make_shared<std::deque<long long>>(std::move(picks));
        app::gameTools::setDraw([q](long long n) {
            if (q->empty()) return 1LL;
            long long v = q->front();
            q->pop_front();
            return std::min(v, n);
        });
    }

    LetterReader* openGame(const Value& rec) {
        return open<LetterReader>(LetterReader::kName, rec);
    }

    LetterReader* openEditor() {
        auto* s = open<LetterReader>(LetterReader::kName, Value());
        if (s) h->frames(1);
        return s;
    }

    // Past the 1-2-3-go countdown.
    void toPlay(LetterReader& s) {
        // Play is asserted here, so a countdown longer than the 4100 ms fails at this line and not
        // later as a trace that will not advance.
        h->advance(4100);
        ASSERT_TRUE(s.frame->canPlay);
    }

    // Empty once the progress is at the letter's end, which traceLetter uses as its signal to
    // stop.
    std::optional<letterCurves::Target> target(const LetterReader& s, double dt = 0) {
        return letterCurves::currentDot(s.editor->curves, s.progress + dt);
    }

    // One touch along the current letter, the finger put on the target each time.
    void traceLetter(LetterReader& s) {
        // Works for both modes: in the game the loop ends when finishing the letter takes canPlay
        // away, in the editor when no target is left. The trace goes on from the present progress,
        // so it can also finish a letter that was half traced before.
        auto& in = engine::runtime().input();
        auto t = target(s);
        ASSERT_TRUE(t);
        in.touch(TouchPhase::Began, 0, t->x, t->y);
        for (int i = 0; i < 3000 && s.frame->canPlay; ++i) {
            t = target(s);
            if (!t) break;
            in.touch(TouchPhase::Moved, 0, t->x, t->y);
        }
        // After the end of the letter there may be no target, so the finger is then lifted at
        // (0,0).
        in.touch(TouchPhase::Ended, 0, t ? t->x : 0, t ? t->y : 0);
        h->frames(1);
    }

    void traceWord(LetterReader& s) {
        // A letter id of 0 means there is nothing to trace. The id is noted before the trace and
        // compared after the bounce: if it has not changed, the letter was the last one and the
        // loop must stop, or it would go on with a finished letter.
        while (s.currentLetterId && s.frame->endType.empty()) {
            const size_t id = s.currentLetterId;
            traceLetter(s);
            EXPECT_GE(s.progress, 1) << "letter " << id;
            // The next letter is set only when the bounce is over, so the wait has to outlast it
            // before the id is compared.
            h->advance(LetterReader::kBounceMs + 100);
            if (s.currentLetterId == id) break;  // the last letter
        }
    }

    size_t wins() const {
        // Counts log lines because endType holds just one value and could not show a win that was
        // announced twice.
        size_t n = 0;
        for (auto& l : h->logLines()) n += l.find("end of the game: win") != std::string::npos;
        return n;
    }

    // Gives a curve's points as text, such as "(110,110)(210,210)", so that a whole curve is
    // compared at once. Entries of a Value table are counted from 1.
    static std::string pointsOf(const Value& curve) {
        std::string s;
        Value pts = curve.get("points");
        for (size_t i = 1; i <= pts.size(); ++i)
            s += "(" + pts.at(i).get("x").asString() + "," + pts.at(i).get("y").asString() + ")";
        return s;
    }
};

// ---------------------------------------------------------------- the game

TEST_F(LetterTracing, AZoomedCardsRecordPlaysToOneWin) {
    Value word(Table::make());
    word.set("name", "fish");
    word.set("dir", "content/words/Fimbo/fish/");
    word.set("licence", "Fimbo");
    word.set("id", 6);
    // The record comes from the code that serves the zoomed card, not from wordsRecord, so the
    // game is checked against the items that this code really builds: four of them, with "cat" in
    // second place.
    auto rec = scenes::words::gameRecord(word, engine::Logger("TEST"));
    ASSERT_TRUE(rec);
    ASSERT_EQ((*rec)["items"].size(), 4u);
    draws({2});  // "cat"
    auto* s = openGame(*rec);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->gameMode);
    EXPECT_EQ(s->Word, "cat");
    // The word is kept in lower case but its first letter is traced as a capital. A stroke table
    // for a one-letter word such as "a" therefore needs the key "A".
    EXPECT_EQ(s->letters, (std::vector<std::string>{"C", "a", "t"}));
    ASSERT_EQ(s->stripLetters.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        auto& pic = s->stripLetters[i];
        ASSERT_TRUE(pic);
        EXPECT_EQ(pic->name, "letter" + std::to_string(i + 1));
        EXPECT_EQ(pic->xScale, 0.25);
        EXPECT_EQ(pic->alpha, 0.2);
        // Each letter stands 0.15 of its picture's width to the right of the one before: 0, then
        // 0.15, then 0.30 widths for "cat".
        EXPECT_EQ(pic->x, double(i) * 0.15 * pic->width());
    }
    // The strip stands on the screen's bottom edge, centred.
    auto b = s->strip->contentBounds();
    EXPECT_NEAR(b.yMax, engine::display::contentHeight(), 1);
    EXPECT_NEAR((b.xMin + b.xMax) / 2, engine::display::contentWidth() / 2.0, 1);
    EXPECT_EQ(s->currentChar(), "C");

    // Nothing traces during the countdown.
    h->advance(2000);
    auto t = target(*s);
    ASSERT_TRUE(t);
    h->drag({{t->x, t->y}, {t->x, t->y + 5}});
    EXPECT_EQ(s->progress, 0);
    toPlay(*s);
    for (auto& c : s->editor->curves) EXPECT_FALSE(c->line->isVisible);

    traceWord(*s);
    EXPECT_EQ(s->frame->endType, "win");
    // Three more seconds give a second win time to be logged before the count.
    h->advance(3000);
    EXPECT_EQ(wins(), 1u);
    // An entry is null where the strip has a gap, and a picture may have left the stage after the
    // win, so only those that still have a parent are looked at.
    for (auto& pic : s->stripLetters)
        if (pic && pic->parent()) {
            EXPECT_EQ(pic->alpha, 1);
        }
}

TEST_F(LetterTracing, AFingerLessThanTwentyPixelsFromTheTargetAdvancesIt) {
    // As on the bench the limit is strict, but wider: 19 px to the left of the target advances the
    // progress and starts a trace line, 20 px does neither.
    for (double off : {19.0, 20.0}) {
        SCOPED_TRACE(off);
        auto* s = openGame(wordsRecord({"l"}));
        ASSERT_NE(s, nullptr);
        toPlay(*s);
        auto t = target(*s);
        ASSERT_TRUE(t);
        h->drag({{t->x - off, t->y}});
        if (off < 20) {
            EXPECT_GT(s->progress, 0);
            ASSERT_EQ(s->playCurves.size(), 1u);
        } else {
            EXPECT_EQ(s->progress, 0);
            EXPECT_TRUE(s->playCurves.empty());
        }
        pressBack();
    }
}

TEST_F(LetterTracing, StrokesJoinWithinSixPixelsAndANewLineStartsFromANearLastPoint) {
    struct Case {
        const char* name;
        double gap;  // between the first curve's end and the second one's start
        size_t lines;
        bool fromLastPoint;
    };
    // The first curve ends at x = 600, so the second starts at 605, 612 or 640. At 605 both share
    // a line; at 612 there are two, the second beginning at the last traced point; at 640 the
    // second begins at its own start.
    for (const Case& c : {Case{"joined", 5, 1, false}, Case{"near gap", 12, 2, true},
                          Case{"far gap", 40, 2, false}}) {
        SCOPED_TRACE(c.name);
        const double x2 = 600 + c.gap;
        strokes(R"({"A": [{"points": [{"x": 450, "y": 300}, {"x": 600, "y": 300}]},
                          {"points": [{"x": )" +
                std::to_string(x2) + R"(, "y": 300}, {"x": 750, "y": 300}]}]})");
        auto* s = openGame(wordsRecord({"a"}));
        ASSERT_NE(s, nullptr);
        toPlay(*s);
        // strokesOf gives a stroke number for each curve, counted from 1, so its last entry is
        // also the number of strokes: 1 for the joined pair, 2 for the others.
        auto strokesOf = letterCurves::strokesOf(s->editor->curves);
        EXPECT_EQ(strokesOf.back(), int(c.lines));
        traceLetter(*s);
        EXPECT_GE(s->progress, 1);
        ASSERT_EQ(s->playCurves.size(), c.lines);
        if (c.lines == 2) {
            // In the game the lines are keyed by stroke number from 1, so 2 is the second line;
            // the bench counts its lines from 0.
            auto second = s->playCurves.at(2);
            const double startX = second->x;
            if (c.fromLastPoint) {
                // The first curve stops at 600 and the second starts at 612, so an x below 600.5
                // can only belong to the first one's end.
                EXPECT_LT(startX, 600.5)
                    << "the line begins at the first curve's last traced point";
            } else {
                EXPECT_NEAR(startX, x2, 0.5) << "a one-unit start at the new stroke";
            }
        }
        pressBack();
    }
}

TEST_F(LetterTracing, TheArrowTurnsOnShortStepsKeepsItsRotationAcrossAJumpAndGoesAtTheEnd) {
    // Right along y = 300, then a jump of 100 px down to a downward curve.
    strokes(R"({"A": [{"points": [{"x": 450, "y": 300}, {"x": 550, "y": 300}]},
                      {"points": [{"x": 550, "y": 400}, {"x": 550, "y": 500}]}]})");
    auto* s = openGame(wordsRecord({"a"}));
    ASSERT_NE(s, nullptr);
    toPlay(*s);
    ASSERT_TRUE(s->arrow->marker);
    EXPECT_EQ(s->arrow->marker->rotation, 0);
    // The last step of the first curve: the next point lies across the jump.
    const double half = s->editor->curves[0]->length /
                        (s->editor->curves[0]->length + s->editor->curves[1]->length);
    // Both curves are 100 px long, so half is about 0.5. The marker compares its place with the
    // one 0.001 further on: 0.4995 lies on the first curve, 0.5005 already on the second, about
    // 100 px lower.
    s->progress = half - 0.0005;
    s->positionMarker();
    ASSERT_TRUE(s->arrow->marker);
    EXPECT_NEAR(s->arrow->marker->y, 300, 1e-6);
    EXPECT_EQ(s->arrow->marker->rotation, 0) << "kept across the jump";
    s->progress = half + 0.1;
    s->positionMarker();
    // Rotation 0 points right and y grows downwards, so a step straight down gives 90.
    EXPECT_EQ(s->arrow->marker->rotation, 90);
    // The end is tested from both sides: 0.998 + 0.001 is still below 1 and keeps the arrow, 0.999
    // + 0.001 reaches 1 and removes it.
    s->progress = 0.998;
    s->positionMarker();
    EXPECT_TRUE(s->arrow->marker);
    s->progress = 0.999;
    s->positionMarker();
    EXPECT_FALSE(s->arrow->marker) << "gone once progress + 0.001 reaches 1";
    EXPECT_FALSE(letterCurves::currentDot(s->editor->curves, 1));
}

TEST_F(LetterTracing, ATouchBegunOffTheAreaDoesNotTrace) {
    auto* s = openGame(wordsRecord({"l"}));
    ASSERT_NE(s, nullptr);
    toPlay(*s);
    auto t = target(*s);
    ASSERT_TRUE(t);
    // From the left margin onto the letter's start.
    h->drag({{100, t->y}, {t->x - 50, t->y}, {t->x, t->y}, {t->x, t->y + 10}});
    EXPECT_EQ(s->progress, 0);
    // Touching again near the target traces.
    h->drag({{t->x, t->y + 5}, {t->x, t->y + 15}});
    EXPECT_GT(s->progress, 0);
}

TEST_F(LetterTracing, DuringTheBounceTouchesAreIgnoredAndTheLastLetterWinsOnce) {
    auto* s = openGame(wordsRecord({"il"}));
    ASSERT_NE(s, nullptr);
    toPlay(*s);
    EXPECT_EQ(s->currentChar(), "I");
    traceLetter(*s);
    EXPECT_FALSE(s->frame->canPlay);
    // The picture is held on its own, so it can still be read after the scene has gone on to the
    // next letter.
    auto pic = s->stripLetters[0];
    // The checks follow one time line. At 950 ms the letter has nearly grown to 0.5; after another
    // 1100 ms, at about 2050 ms, it is back at 0.25 and the second letter is current. A change of
    // the bounce's length moves both moments.
    h->advance(950);  // the letter grows to 0.5 in 1000 ms
    EXPECT_GT(pic->xScale, 0.45);
    EXPECT_GT(pic->alpha, 0.9);
    // Mid-bounce: the next letter is not there yet, and touches change nothing.
    EXPECT_EQ(s->currentChar(), "I");
    // The progress stays at the finished letter's value until the bounce ends, so it is compared
    // with itself and not with 0.
    const double p = s->progress;
    h->drag({{600, 300}, {600, 400}});
    EXPECT_EQ(s->progress, p);
    h->advance(1100);
    EXPECT_EQ(pic->xScale, 0.25);
    // The strip's letters start at alpha 0.2; a traced one stays at 1, which is how the strip
    // shows what is done.
    EXPECT_EQ(pic->alpha, 1);
    EXPECT_EQ(s->currentChar(), "l");
    EXPECT_EQ(s->progress, 0);
    EXPECT_TRUE(s->playCurves.empty());
    EXPECT_TRUE(s->frame->canPlay);

    traceLetter(*s);
    EXPECT_TRUE(s->frame->endType.empty()) << "the win waits for the bounce";
    h->drag({{600, 300}, {600, 400}});  // more touches during the last bounce
    h->advance(LetterReader::kBounceMs + 100);
    EXPECT_EQ(s->frame->endType, "win");
    h->advance(5000);
    EXPECT_EQ(wins(), 1u);
}

TEST_F(LetterTracing, TheTracedPartShowsWithStarsAlongItAndAFinishedLetterBursts) {
    auto* s = openGame(wordsRecord({"l"}));  // the sample's "L": two strokes
    ASSERT_NE(s, nullptr);
    toPlay(*s);
    h->frames(2);
    // Samples the path every 0.02 of progress between two limits and leaves out values that have
    // no dot.
    auto pathPoints = [&](double from, double to) {
        std::vector<engine::Point> at;
        for (double t = from; t < to; t += 0.02)
            if (auto d = letterCurves::currentDot(s->editor->curves, t)) at.push_back({d->x, d->y});
        return at;
    };
    // Draws the whole screen anew and reads the colour at each point, so the test judges what is
    // seen and not which objects exist.
    auto look = [](const std::vector<engine::Point>& at) {
        engine::Renderer r;
        r.render();
        std::vector<engine::Color> out;
        for (const auto& p : at) out.push_back(r.contentPixel(p.x, p.y));
        return out;
    };
    // The mean difference over the three channels: a change of 0.6 in red alone gives 0.2, which
    // counts as changed against the limit of 0.15 used below.
    auto changed = [](engine::Color a, engine::Color b) {
        return (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) / 3;
    };
    // The arrow sits at the progress: the points about it are left out, and so
    // are the points ahead that the traced part passes near (a stroke's corner).
    const auto traced = pathPoints(0.01, 0.44);
    // A point ahead is dropped if it lies within 25 px of the path up to 0.52, a little beyond the
    // half that is traced, as the line's width or a star could colour it from there.
    std::vector<engine::Point> ahead;
    for (const auto& p : pathPoints(0.58, 0.99)) {
        bool near = false;
        for (const auto& q : pathPoints(0, 0.52)) near |= std::hypot(p.x - q.x, p.y - q.y) < 25;
        if (!near) ahead.push_back(p);
    }
    // Without enough points left, the loop that looks for marks ahead of the finger would pass by
    // checking nothing.
    ASSERT_GT(ahead.size(), 10u);
    // Both sets are read before the first touch, since they are what the later colours are
    // compared with.
    const auto tracedBefore = look(traced), aheadBefore = look(ahead);

    // Half the letter traced in one touch.
    auto& in = engine::runtime().input();
    auto t = target(*s);
    ASSERT_TRUE(t);
    in.touch(TouchPhase::Began, 0, t->x, t->y);
    while (s->progress < 0.5 && (t = target(*s))) in.touch(TouchPhase::Moved, 0, t->x, t->y);
    in.touch(TouchPhase::Ended, 0, t->x, t->y);
    h->frames(10);  // the stars' pop
    const auto tracedAfter = look(traced), aheadAfter = look(ahead);
    for (size_t k = 0; k < traced.size(); ++k)
        EXPECT_GT(changed(tracedBefore[k], tracedAfter[k]), 0.15)
            << "nothing shows at " << traced[k].x << "," << traced[k].y;
    for (size_t k = 0; k < ahead.size(); ++k)
        EXPECT_LT(changed(aheadBefore[k], aheadAfter[k]), 0.01)
            << "a mark ahead of the finger at " << ahead[k].x << "," << ahead[k].y;

    // Stars along the traced part, one every few units of it.
    ASSERT_TRUE(s->stars);
    const auto path = pathPoints(0, 0.5);
    double length = 0;
    for (size_t k = 1; k < path.size(); ++k)
        length += std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y);
    // A fifth fewer stars than the spacing calls for is accepted, because the length is measured
    // on coarse samples: a traced part ten spacings long needs at least 8 stars.
    EXPECT_GE(double(s->stars->numChildren()), length / LetterReader::kStarSpacing * 0.8);
    for (size_t k = 0; k < s->stars->numChildren(); ++k) {
        auto star = s->stars->child(k);
        // The distance to the path is found by trying every 0.001 of progress up to 0.51, just
        // past the half, since the last move may carry the trace slightly beyond 0.5.
        double nearest = 1e9;
        for (double u = 0; u < 0.51; u += 0.001)
            if (auto d = letterCurves::currentDot(s->editor->curves, u))
                nearest = std::min(nearest, std::hypot(d->x - star->x, d->y - star->y));
        EXPECT_LT(nearest, 2) << "a star off the path";
    }

    // The letter finished: a star burst over it, and the path's stars drift away.
    traceLetter(*s);
    ASSERT_GE(s->progress, 1);
    EXPECT_NE(h->find("letterStarBurst"), nullptr);
    h->advance(600);
    // The scene may have dropped the group of stars by this time; if it is still there, each star
    // must have faded out.
    if (s->stars) {
        for (size_t k = 0; k < s->stars->numChildren(); ++k)
            EXPECT_EQ(s->stars->child(k)->alpha, 0);
    }
}

TEST_F(LetterTracing, OnEveryScreenShapeTheLettersPathRunsOverItsPicture) {
    for (auto [w, hgt] : {std::pair{1200, 800}, std::pair{1024, 768}, std::pair{1920, 1080}})
        for (const char* word : {"l", "cat", "moon"}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt) + " " + word);
            testsupport::AppOptions o;
            o.pixelWidth = w;
            o.pixelHeight = hgt;
            // The pixel size is an option of the start, so the app is started again for each shape
            // and word, and the scene is opened in the new one.
            startApp(o);
            auto* s = openGame(wordsRecord({word}));
            ASSERT_NE(s, nullptr);
            toPlay(*s);
            auto& pic = *s->editor->picture;
            // The picture drawn fully against the screen without it, at points
            // along the whole letter: the path lies on the letter's strokes.
            std::vector<engine::Point> path;
            for (double t = 0.01; t < 1; t += 0.02)
                if (auto d = letterCurves::currentDot(s->editor->curves, t))
                    path.push_back({d->x, d->y});
            ASSERT_GT(path.size(), 20u);
            auto look = [&] {
                engine::Renderer r;
                r.render();
                std::vector<engine::Color> out;
                for (const auto& p : path) out.push_back(r.contentPixel(p.x, p.y));
                return out;
            };
            // Without the arrow, which covers the letter where the trace starts.
            ASSERT_TRUE(s->arrow->marker);
            s->arrow->marker->isVisible = false;
            const double alpha = pic.alpha;
            // The picture is usually shown faintly; at full alpha the difference between the two
            // drawings is large enough to pass the limit of 0.15.
            pic.alpha = 1;
            const auto shown = look();
            pic.isVisible = false;
            const auto hidden = look();
            // Visibility and alpha are put back before the checks that follow, which read the same
            // picture.
            pic.isVisible = true;
            pic.alpha = alpha;
            // Counts the points where the picture changes the screen. Here the three channels are
            // summed, not averaged as in the test of the stars. With all 50 samples present, 0.95
            // * 50 = 47.5, so at least 48 must lie on the letter.
            size_t on = 0;
            for (size_t k = 0; k < path.size(); ++k)
                on += std::abs(shown[k].r - hidden[k].r) + std::abs(shown[k].g - hidden[k].g) +
                          std::abs(shown[k].b - hidden[k].b) >
                      0.15;
            EXPECT_GE(double(on), 0.95 * double(path.size())) << "the path runs beside the letter";
            // The letter stays in the middle of the screen, and the area takes its touches.
            EXPECT_NEAR(pic.x, engine::display::contentWidth() / 2.0, 1e-9);
            EXPECT_NEAR(pic.y, engine::display::contentHeight() / 2.0, 1e-9);
            auto areaObj = h->find("tracingArea");
            ASSERT_NE(areaObj, nullptr);
            const auto area = areaObj->contentBounds();
            // The points must be strictly inside the area, because a touch that begins outside it
            // does not trace, and a letter reaching over the edge could not be taken up again
            // there.
            for (const auto& p : path)
                EXPECT_TRUE(p.x > area.xMin && p.x < area.xMax && p.y > area.yMin &&
                            p.y < area.yMax);
        }
}

TEST_F(LetterTracing, TheEditorShowsAndSavesTheTablesPointsOnEveryScreenShape) {
    for (auto [w, hgt] : {std::pair{1200, 800}, std::pair{1024, 768}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
        testsupport::AppOptions o;
        o.pixelWidth = w;
        o.pixelHeight = hgt;
        startApp(o);
        // The two points lie evenly about (600,400), so on each screen their middle must fall on
        // the picture's centre, and any shift made for drawing has to be taken off again when
        // saving.
        strokes(R"({"a": [{"points": [{"x": 550, "y": 350}, {"x": 650, "y": 450}]}]})");
        auto* s = openEditor();
        ASSERT_NE(s, nullptr);
        // Drawn where the picture's middle is, the table's (600, 400).
        ASSERT_EQ(s->editor->curves.size(), 1u);
        // A reference into the current curves, read only before the tap on "next", which replaces
        // them with those of "b".
        const auto& pts = s->editor->curves[0]->ctrlPoints;
        ASSERT_EQ(pts.size(), 2u);
        const double mx = (pts[0]->x() + pts[1]->x()) / 2, my = (pts[0]->y() + pts[1]->y()) / 2;
        EXPECT_NEAR(mx, s->editor->picture->x, 0.5);
        EXPECT_NEAR(my, s->editor->picture->y, 0.5);
        // Saved unchanged, in the table's units.
        ASSERT_TRUE(h->tapNamed("editor_next"));
        auto saved = corelib::Utilities::jsonDecode(
            engine::files::readFile("letters.json", engine::BaseDir::Documents).value_or(""));
        ASSERT_TRUE(saved.isTable());
        // The comparison is with the exact text, so even a rounding rest from shifting the points
        // there and back would fail.
        EXPECT_EQ(pointsOf(saved.get("a").at(1)), "(550,350)(650,450)");
    }
}

TEST_F(LetterTracing, LongWordsAreRedrawnABoundedNumberOfTimes) {
    {
        // Both too long: the one drawn last is taken, no endless draw.
        draws({2, 1});
        auto* s = openGame(wordsRecord({"Balloon", "Papillon"}));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Word, "balloon");
        EXPECT_EQ(s->stripLetters.size(), 7u);
        pressBack();
    }
    {
        // Every draw, scripted or not, lands on "Papillon", so redrawing alone can never reach
        // "Sun"; the game has to find the short word in another way.
        draws({1, 1});
        auto* s = openGame(wordsRecord({"Papillon", "Sun"}));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Word, "sun") << "a long word is never used beside a short one";
        pressBack();
    }
    {
        auto* s = openGame(wordsRecord({"Butterfly"}));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Word, "butterfly") << "a single item's word whatever its length";
        pressBack();
    }
}

TEST_F(LetterTracing, GapsZeroLengthLettersAndEmptyRecordsFinish) {
    struct Case {
        const char* name;
        std::string word;
        std::string table;  // "" : the generated one
        bool traced;        // the child traces the letters
        bool wins;
    };
    // A word needs something to trace for a win by tracing, but not for a win as such: a letter
    // made of one point has length 0 and a lone hyphen has no letter at all, and both must end in
    // a win without a touch.
    const Case cases[] = {
        {"a hyphen and an accent are passed over", "l-é", "", true, true},
        {"zero-length letter", "a", R"({"A": [{"points": [{"x": 600, "y": 400}]}]})", false, true},
        {"no letter left", "-", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.table.empty()) strokes(c.table);
        auto* s = openGame(wordsRecord({c.word}));
        ASSERT_NE(s, nullptr);
        // The same wait as toPlay but without its check on canPlay, which need not hold when the
        // word has nothing to trace.
        h->advance(4100);
        if (c.traced) traceWord(*s);
        h->advance(LetterReader::kBounceMs + 100);
        EXPECT_EQ(s->frame->endType, c.wins ? "win" : "");
        if (c.word == "l-é") {
            // The accented letter takes two bytes in UTF-8 but counts as one, so the word has
            // three entries; the two that cannot be traced keep their places as null pictures.
            ASSERT_EQ(s->letters.size(), 3u);
            EXPECT_TRUE(s->stripLetters[0]);
            EXPECT_FALSE(s->stripLetters[1]) << "a gap in the strip";
            EXPECT_FALSE(s->stripLetters[2]);
        }
        letterCurves::standInForResources(std::nullopt);
        h->advance(8000);
        startApp();
    }

    // No items: no word, no win; back leaves.
    Value rec = wordsRecord({});
    auto* s = openGame(rec);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(h->logged("[LETTERREADER] no items"));
    EXPECT_FALSE(s->strip);
    h->advance(8000);
    EXPECT_EQ(s->frame->endType, "");
    pressBack();
    EXPECT_NE(h->currentScene(), LetterReader::kName);
}

TEST_F(LetterTracing, ABrokenOrMissingStrokeFileGivesEveryLetterTheDefaultCurve) {
    for (bool broken : {true, false}) {
        SCOPED_TRACE(broken);
        h->clearLog();
        // Two ways to have no strokes: a text cut off in the middle, which is logged, and a
        // missing copy, which is not. The bench differs here, as it logs its message when it finds
        // no file.
        if (broken)
            strokes("{\"a\": [");
        else
            letterCurves::standInForResources(letterCurves::ResourceStandIn{false, ""});
        auto* s = openEditor();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(h->logged("[LETTERREADER] INVALID STREAM FOR FILE letters.json"), broken);
        ASSERT_EQ(s->editor->curves.size(), 1u);
        // The default curve is a diagonal of three points. getData gives it in the table's units,
        // so the numbers do not depend on where the curve is drawn.
        EXPECT_EQ(pointsOf(s->editor->curves[0]->getData()), "(110,110)(210,210)(310,310)");
        pressBack();
    }
}

// ---------------------------------------------------------------- the editor

TEST_F(LetterTracing, TheEditorStartsAtAWithItsButtonsAndGoesRoundTheLettersBothWays) {
    auto* s = openEditor();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->gameMode);
    EXPECT_EQ(s->currentChar(), "a");
    // On opening, all curves show their points; after a change of letter only the last one does,
    // as checked further down.
    for (auto& c : s->editor->curves)
        for (auto& p : c->ctrlPoints) EXPECT_TRUE(p->dot->isVisible);
    EXPECT_EQ(s->editor->currentCurveIndex, s->editor->curves.size());
    auto first = h->find("editor_AddPoint"), last = h->find("editor_cleanup");
    ASSERT_TRUE(first && last);
    // The buttons form a column: the middle between the first and the last is the middle of the
    // screen, and the right edge keeps 10 units from the border.
    EXPECT_NEAR((first->y + last->y) / 2, engine::display::contentHeight() / 2.0, 1e-6);
    EXPECT_NEAR(first->contentBounds().xMax, engine::display::contentWidth() - 10, 1);

    struct Step {
        const char* key;
        const char* shows;
    };
    const Step steps[] = {{"previous", "Z"}, {"next", "a"}, {"next", "b"}, {"previous", "a"}};
    for (const auto& st : steps) {
        ASSERT_TRUE(h->tapNamed(std::string("editor_") + st.key));
        EXPECT_EQ(s->currentChar(), st.shows) << st.key;
    }
    // Only the current (last) curve shows its points after a change of letter.
    for (size_t i = 0; i < s->editor->curves.size(); ++i)
        for (auto& p : s->editor->curves[i]->ctrlPoints)
            EXPECT_EQ(p->dot->isVisible, i + 1 == s->editor->curves.size());

    // Lower case runs into upper case and back: "z" is followed by "A" and "Z" by "a", and
    // previousLetter undoes nextLetter at each of these joints.
    for (auto [from, next, previous] :
         {std::tuple{"z", "A", "y"}, {"Z", "a", "Y"}, {"a", "b", "Z"}, {"A", "B", "z"}}) {
        EXPECT_EQ(letterCurves::nextLetter(from), next);
        EXPECT_EQ(letterCurves::previousLetter(from), previous);
    }
}

TEST_F(LetterTracing, CleanupJoinsEndsUnderFortyPixelsAndTheSavedTableHoldsEveryLetter) {
    // c1 ends 39 px before c2 starts; c2 ends 40 px before c3 starts.
    strokes(R"({"a": [{"points": [{"x": 400, "y": 300}, {"x": 500, "y": 300}]},
                      {"points": [{"x": 539, "y": 300}, {"x": 600, "y": 350}]},
                      {"points": [{"x": 640, "y": 350}, {"x": 700, "y": 400}]}],
                "q": [{"points": [{"x": 1, "y": 2}, {"x": 3, "y": 4}]}]})");
    auto* s = openEditor();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h->tapNamed("editor_cleanup"));
    auto saved = corelib::Utilities::jsonDecode(
        engine::files::readFile("letters.json", engine::BaseDir::Documents).value_or(""));
    ASSERT_TRUE(saved.isTable());
    Value a = saved.get("a");
    ASSERT_EQ(a.size(), 3u);
    // The two ends meet halfway: (500 + 539) / 2 = 519.5 becomes the end of the first curve and
    // the start of the second. The gap of 40 is not under the limit, so 600 and 640 stay as they
    // were.
    EXPECT_EQ(pointsOf(a.at(1)), "(400,300)(519.5,300)");
    EXPECT_EQ(pointsOf(a.at(2)), "(519.5,300)(600,350)");
    EXPECT_EQ(pointsOf(a.at(3)), "(640,350)(700,400)");
    const double len = a.at(1).get("length").asNumber();
    // Lengths are saved cut down to two decimals, not rounded: 12.349 would be stored as 12.34.
    EXPECT_EQ(len, std::floor(len * 100) / 100);
    EXPECT_EQ(pointsOf(saved.get("q").at(1)), "(1,2)(3,4)") << "the letters read are kept";
    // Rebuilt, with every curve's handles on (two-point curves have none).
    ASSERT_EQ(s->editor->curves.size(), 3u);
    for (auto& c : s->editor->curves) {
        EXPECT_TRUE(c->editActive);
        for (auto& p : c->ctrlPoints) EXPECT_FALSE(p->dot->isVisible);
    }

    // Editing, then "next": the letter is saved as its curves are now.
    ASSERT_TRUE(h->tapNamed("editor_AddCurve"));
    ASSERT_EQ(s->editor->curves.size(), 4u);
    EXPECT_EQ(s->editor->currentCurveIndex, 4u);
    ASSERT_TRUE(h->tapNamed("editor_AddPoint"));
    EXPECT_EQ(s->editor->curves[3]->ctrlPoints.size(), 4u);
    // Moves the current index from 4 to 3, which is curves[2] as the index counts from 1. That
    // curve has two points, so RemovePoint leaves one.
    ASSERT_TRUE(h->tapNamed("editor_PreviousCurve"));
    EXPECT_EQ(s->editor->currentCurveIndex, 3u);
    ASSERT_TRUE(h->tapNamed("editor_RemovePoint"));
    EXPECT_EQ(s->editor->curves[2]->ctrlPoints.size(), 1u);
    ASSERT_TRUE(h->tapNamed("editor_next"));
    saved = corelib::Utilities::jsonDecode(
        engine::files::readFile("letters.json", engine::BaseDir::Documents).value_or(""));
    ASSERT_EQ(saved.get("a").size(), 4u);
    EXPECT_EQ(saved.get("a").at(3).get("points").size(), 1u);
    EXPECT_EQ(saved.get("a").at(4).get("points").size(), 4u);
    EXPECT_EQ(s->currentChar(), "b");
    // "next" saves the letter being left and only then loads the new one. The file therefore has
    // no "b" yet, while the table in memory already holds its default curve, to be written by a
    // later save.
    EXPECT_TRUE(saved.get("b").isNil()) << "b is not saved yet";
    EXPECT_EQ(s->editor->localData.get("b").size(), 1u)
        << "a letter the table lacked gains its default curve in memory";
}

TEST_F(LetterTracing, AnUnwritableDocumentsCopyLeavesTheTableInMemory) {
    // A directory of the same name stands where the file should go, so the write fails without any
    // change of access rights.
    ASSERT_TRUE(engine::files::makeDir("letters.json", engine::BaseDir::Documents));
    auto* s = openEditor();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h->tapNamed("editor_next"));
    EXPECT_TRUE(h->logged("[LETTERREADER] could not write letters.json"));
    // The failed write is only logged: the edited letter stays in the table in memory and the step
    // to "b" still takes place.
    EXPECT_TRUE(s->editor->localData.get("a").isTable());
    EXPECT_EQ(s->currentChar(), "b");
}

TEST_F(LetterTracing, AnEditorTraceStopsAtTheLettersEndWithoutAWinAndGoesOnWithTheNextLetter) {
    auto* s = openEditor();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h->tapNamed("editor_play"));
    // The editor has no countdown, so play is on directly after the tap. Its curves stop being
    // editable and their lines are hidden, leaving the traced lines to be seen.
    EXPECT_TRUE(s->frame->canPlay);
    for (auto& c : s->editor->curves) {
        EXPECT_FALSE(c->editable);
        EXPECT_FALSE(c->line->isVisible);
    }
    traceLetter(*s);
    EXPECT_GE(s->progress, 1);
    // Long enough for a bounce and a win to have followed if the editor treated the finished
    // letter as the game does.
    h->advance(5000);
    EXPECT_TRUE(s->frame->endType.empty());
    EXPECT_EQ(wins(), 0u);

    ASSERT_TRUE(h->tapNamed("editor_next"));
    EXPECT_EQ(s->currentChar(), "b");
    EXPECT_EQ(s->progress, 0);
    EXPECT_TRUE(s->playCurves.empty());
    for (auto& c : s->editor->curves) {
        EXPECT_TRUE(c->line->isVisible) << "drawn";
        EXPECT_FALSE(c->editable);
        // The points are asked for on purpose: they stay hidden because the curves are not
        // editable after play. On the bench the next letter becomes editable again.
        c->showPoints(true);
        for (auto& p : c->ctrlPoints) EXPECT_FALSE(p->dot->isVisible) << "not editable";
    }
    // No second tap on "play" is needed, as the editor stays in play over the change of letter.
    traceLetter(*s);
    EXPECT_GE(s->progress, 1) << "traced at once";
}

TEST_F(LetterTracing, NothingIsLeftBehindAfterLeaving) {
    for (bool game : {false, true}) {
        SCOPED_TRACE(game);
        auto* s = game ? openGame(wordsRecord({"il"})) : openEditor();
        ASSERT_NE(s, nullptr);
        if (game) {
            toPlay(*s);
            // A touch over the area while play is on, so the scene is left in the middle of a game
            // and not before it has begun.
            h->drag({{600, 240}, {600, 300}});
        } else {
            ASSERT_TRUE(h->tapNamed("editor_play"));
        }
        pressBack();
        h->advance(2000);
        EXPECT_NE(h->currentScene(), LetterReader::kName);
        // The names of both modes are looked for in each pass, whichever of the two was opened.
        for (const char* name : {"editor_play", "tracingArea", "wordStrip", "letter1"})
            EXPECT_FALSE(h->find(name)) << name;
        EXPECT_EQ(engine::physics::gravity().y, 0) << "the world keeps its zero gravity";
    }
}

}  // namespace
