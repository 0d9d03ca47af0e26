// The audio puzzle on its sample entry: the picture, tray and pieces laid out
// (at a picture scale of 0.5), the drop judged by the summed offsets from the
// marker, only the current piece moving from the countdown's "go" on, growing
// over the picture and shrinking back, one advance per piece however often it
// is dropped, the win after the last fade, and entries without pieces or with
// a piece id that cannot be a file name.
#include "scenes/games/audiopuzzle.h"

#include <set>

#include "app/Languages/translations.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "games_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using scenes::AudioPuzzle;

const char* kSample = "games.Morvale.audiopuzzle4";

class AudioPuzzleGame : public PhysicsGames {
  protected:
    AudioPuzzle* openGame(const Value& e) { return open<AudioPuzzle>(AudioPuzzle::kName, e); }
    // The sample with its pieces replaced: {id, x, y, scale}.
    static Value withPieces(
        const std::vector<std::tuple<std::string, double, double, double>>& ps) {
        Value e = entry(kSample);
        Value list(Table::make());
        for (const auto& [id, x, y, s] : ps)
            list.push(Value(Table::object({{"id", id}, {"x", x}, {"y", y}, {"scale", s}})));
        e.get("settings").set("pieces", list);
        return e;
    }
    // To the countdown's "go" frame (200 ms, then 3000), the first piece announced.
    void toGo() { h->advance(200 + 3000 + 40); }
    // Drags the piece from its tray place by (dx, dy), in a few steps.
    void dragBy(const AudioPuzzle::Piece& p, double dx, double dy) {
        const double x = p.piece->x, y = p.piece->y;
        h->drag(
            {{x, y}, {x + dx / 3, y + dy / 3}, {x + 2 * dx / 3, y + 2 * dy / 3}, {x + dx, y + dy}});
    }
    void dragTo(const AudioPuzzle::Piece& p, double x, double y) {
        dragBy(p, x - p.piece->x, y - p.piece->y);
    }
    bool playing(const std::string& rel, engine::BaseDir base = engine::BaseDir::Resources) {
        auto f = engine::files::path(rel, base);
        return f && engine::audio::isPlaying(*f);
    }
};

TEST_F(AudioPuzzleGame, TheLayoutAtAPictureScaleOfOneHalf) {
    testsupport::AppOptions o;
    o.pixelWidth = 1200;
    o.pixelHeight = 900;  // a content area of 1067 by 800: the picture is twice as high
    startApp(o);
    Value e = withPieces({{"piece_duck", 400, 300, 1.5},
                          {"piece_kite", 1350, 380, 1},
                          {"piece_drum", 1400, 1250, 1},
                          {"piece_hat", 650, 700, 1},
                          {"piece_duck", 300, 1400, 1}});
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    const double SW = engine::display::contentWidth(), SH = engine::display::contentHeight();
    ASSERT_EQ(SH, 800);
    EXPECT_EQ(g->imgscale, 0.5);  // a picture 1600 high
    EXPECT_EQ(g->W, 900);
    EXPECT_EQ(e.get("character"), Value(false));
    EXPECT_EQ(e.get("corner_radius").asNumber(), 0);
    const double r = std::min((SW - 260) / 800, (SH - 210) / 600);
    EXPECT_DOUBLE_EQ(e.get("rect_width").asNumber(), 800 * r);
    EXPECT_DOUBLE_EQ(e.get("rect_height").asNumber(), 600 * r);
    EXPECT_FALSE(g->frame->roundedRect->isVisible);
    EXPECT_EQ(g->frame->HUDScore, nullptr);
    ASSERT_TRUE(g->picture && g->trayFrame);
    EXPECT_EQ(g->picture->contentBounds().xMin, 0);
    EXPECT_EQ(g->trayFrame->contentBounds().xMin, 900);
    EXPECT_EQ(g->trayFrame->contentBounds().yMax - g->trayFrame->contentBounds().yMin, SH);
    ASSERT_EQ(g->pieces.size(), 5u);
    // Five pieces in a tray this narrow: one column of rows of a fifth, each
    // piece shrunk to its row above its name.
    const double trayX = 900 + (SW - 900) / 2, step = SH / 5;
    for (auto& p : g->pieces) {
        SCOPED_TRACE(p->id);
        const std::string k = std::to_string(p->id);
        EXPECT_EQ(h->find("piece" + k), p->piece);
        EXPECT_EQ(h->find("piece" + k + "_bg"), p->background);
        EXPECT_EQ(h->find("piece" + k + "_nb"), p->marker);
        EXPECT_DOUBLE_EQ(p->startx, trayX);
        EXPECT_DOUBLE_EQ(p->starty, step * (p->id - 0.5) - 20);
        EXPECT_DOUBLE_EQ(p->piece->y, p->starty);
        EXPECT_TRUE(p->away);
        EXPECT_FALSE(p->active);
        EXPECT_LT(p->trayScale, 1);
        auto lb = p->label->contentBounds(), pb = p->piece->contentBounds();
        EXPECT_NEAR(lb.yMax, step * p->id - 10, 1);
        EXPECT_GE(pb.yMin, step * (p->id - 1) - 20);
        EXPECT_LE(pb.yMax, lb.yMin + 1);
        EXPECT_GE(pb.xMin, 900);
        EXPECT_LE(pb.xMax, SW);
    }
    // The place: (400, 300) of the picture is (200, 150) on screen; the marker at 1.5 times.
    auto& first = *g->pieces[0];
    EXPECT_EQ(first.targetx, 200);
    EXPECT_EQ(first.targety, 150);
    EXPECT_EQ(first.marker->x, 200);
    EXPECT_NEAR(first.marker->contentBounds().xMax - first.marker->contentBounds().xMin,
                1.5 * (first.piece->contentBounds().xMax - first.piece->contentBounds().xMin) /
                    first.trayScale,
                1);
    // The pieces are on top of every marker, tray copy and label.
    const auto& kids = g->frame->activityLayer->children();
    auto at = [&](const engine::DisplayObjectRef& o) {
        return std::find(kids.begin(), kids.end(), o) - kids.begin();
    };
    for (auto& p : g->pieces)
        for (auto& q : g->pieces) {
            EXPECT_GT(at(p->piece), at(q->marker));
            EXPECT_GT(at(p->piece), at(q->background));
            EXPECT_GT(at(p->piece), at(q->label));
        }
    // Dropped near (200, 150): right.
    h->advance(200 + 3000 + 40);
    dragTo(first, 200 + 59, 150 + 40);
    EXPECT_FALSE(first.active);
}

TEST_F(AudioPuzzleGame, ADropIsRightBelowASummedOffsetOfAHundred) {
    auto* g = openGame(withPieces({{"piece_duck", 400, 300, 1}, {"piece_kite", 1350, 380, 1}}));
    ASSERT_NE(g, nullptr);
    toGo();
    auto& p = *g->pieces[0];
    ASSERT_TRUE(p.active);
    EXPECT_FALSE(g->frame->canPlay) << "the piece moves before the frame's own play";
    // 60 + 40: a miss, back to the tray at size 1.
    dragTo(p, p.targetx + 60, p.targety - 40);
    EXPECT_TRUE(p.active);
    EXPECT_TRUE(p.away);
    h->advance(1100);
    EXPECT_DOUBLE_EQ(p.piece->x, p.startx);
    EXPECT_DOUBLE_EQ(p.piece->y, p.starty);
    EXPECT_DOUBLE_EQ(p.piece->xScale, 1);
    EXPECT_EQ(g->currentPiece, 1);
    // 59.9 + 40: right.
    dragTo(p, p.targetx - 59.9, p.targety + 40);
    EXPECT_FALSE(p.active);
    ASSERT_TRUE(p.piece->filter);
    EXPECT_EQ(p.piece->filter->name, "brightness");
}

TEST_F(AudioPuzzleGame, OnlyTheCurrentPieceMovesAndGrowsOverThePicture) {
    auto* g = openGame(withPieces({{"piece_duck", 400, 300, 1.5}, {"piece_kite", 1350, 380, 1}}));
    ASSERT_NE(g, nullptr);
    auto& first = *g->pieces[0];
    auto& second = *g->pieces[1];
    // Before "go" nothing moves.
    h->advance(2000);
    dragBy(first, -300, 0);
    EXPECT_DOUBLE_EQ(first.piece->x, first.startx);
    toGo();
    // A waiting piece and the tray copies stay.
    dragBy(second, -300, 0);
    EXPECT_DOUBLE_EQ(second.piece->x, second.startx);
    EXPECT_DOUBLE_EQ(second.piece->y, second.starty);
    // Over the picture it grows to its scale, back over the tray it shrinks.
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, first.startx, first.starty);
    h->frames(1);
    in.touch(engine::TouchPhase::Moved, 0, 600, 400);
    h->advance(1100);
    EXPECT_FALSE(first.away);
    EXPECT_NEAR(first.piece->xScale, 1.5, 1e-6);
    EXPECT_DOUBLE_EQ(first.background->x, first.startx);
    EXPECT_EQ(first.background->alpha, 1);
    in.touch(engine::TouchPhase::Moved, 0, 1000, 400);
    h->advance(1100);
    EXPECT_TRUE(first.away);
    EXPECT_NEAR(first.piece->xScale, 1, 1e-6);
    in.touch(engine::TouchPhase::Ended, 0, 700, 700);
    h->advance(1100);
    EXPECT_DOUBLE_EQ(first.piece->x, first.startx);
    EXPECT_EQ(g->currentPiece, 1);
}

TEST_F(AudioPuzzleGame, EachPieceAdvancesOnceAndTheLastFadeWins) {
    auto* g = openGame(entry(kSample));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->pieces.size(), 4u);
    toGo();
    EXPECT_TRUE(playing(g->pieces[0]->announcement));
    auto& first = *g->pieces[0];
    dragTo(first, first.targetx, first.targety);
    EXPECT_FALSE(first.active);
    // Dropped right again during its voice and fade: nothing more.
    dragTo(first, first.targetx, first.targety);
    EXPECT_TRUE(playing(first.voice));
    ASSERT_TRUE(h->runUntil([&] { return g->currentPiece == 2; }, 8000));
    EXPECT_FALSE(first.piece->parent());
    EXPECT_FALSE(first.marker->parent());
    EXPECT_EQ(first.background->alpha, 0.5);
    h->advance(3000);
    EXPECT_EQ(g->currentPiece, 2) << "the first piece advanced the game twice";
    EXPECT_TRUE(g->pieces[1]->active);
    for (size_t i = 1; i < g->pieces.size(); ++i) {
        auto& p = *g->pieces[i];
        dragTo(p, p.targetx, p.targety);
        ASSERT_TRUE(h->runUntil([&] { return g->currentPiece == int(i) + 2; }, 8000)) << i;
    }
    EXPECT_EQ(g->frame->endType, "win");
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 20000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(AudioPuzzleGame, EightPiecesOnTheSampleShareTwoColumnsAllOnScreen) {
    Value e = withPieces({{"piece_duck", 420, 1300, 1},
                          {"piece_kite", 1350, 380, 1},
                          {"piece_drum", 1400, 1250, 1},
                          {"piece_hat", 650, 700, 1},
                          {"piece_duck", 300, 300, 1},
                          {"piece_kite", 900, 380, 1},
                          {"piece_drum", 1000, 1000, 1},
                          {"piece_hat", 200, 900, 1}});
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    const double SW = engine::display::contentWidth(), SH = engine::display::contentHeight();
    ASSERT_EQ(g->pieces.size(), 8u);
    std::set<double> columns;
    for (auto& p : g->pieces) {
        SCOPED_TRACE(p->id);
        columns.insert(p->startx);
        for (auto& o : {engine::DisplayObjectRef(p->piece), engine::DisplayObjectRef(p->label)}) {
            auto b = o->contentBounds();
            EXPECT_GE(b.xMin, g->W);
            EXPECT_LE(b.xMax, SW);
            EXPECT_GE(b.yMin, 0);
            EXPECT_LE(b.yMax, SH);
        }
    }
    EXPECT_EQ(columns.size(), 2u);
    // No piece in the tray overlaps another.
    for (auto& p : g->pieces)
        for (auto& q : g->pieces) {
            if (p == q) continue;
            auto a = p->piece->contentBounds(), b = q->piece->contentBounds();
            EXPECT_TRUE(a.xMax <= b.xMin || b.xMax <= a.xMin || a.yMax <= b.yMin ||
                        b.yMax <= a.yMin)
                << p->id << " over " << q->id;
        }
    // The eighth, at the bottom right, is played in its turn like the others.
    toGo();
    for (auto& p : g->pieces) {
        SCOPED_TRACE(p->id);
        ASSERT_TRUE(p->active);
        dragTo(*p, p->targetx, p->targety);
        ASSERT_TRUE(h->runUntil([&] { return !p->active && g->currentPiece > p->id; }, 8000));
    }
    EXPECT_EQ(g->frame->endType, "win");
}

TEST_F(AudioPuzzleGame, EntriesWithoutPiecesOrWithAnUnsafeIdOrFiles) {
    expectNothingToPlay(AudioPuzzle::kName, withPieces({}), "no piece to lay");
    {
        h->clearLog();
        auto* g = openGame(withPieces({{"../piece_duck", 400, 300, 1},
                                       {"audio/piece_duck", 400, 300, 1},
                                       {"piece_kite", 1350, 380, 1},
                                       {"no_such_piece", 100, 100, 1}}));
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(h->logged("[AUDIOPUZZLE] piece refused: id \"../piece_duck\""));
        EXPECT_TRUE(h->logged("[AUDIOPUZZLE] piece refused: id \"audio/piece_duck\""));
        ASSERT_EQ(g->pieces.size(), 2u);
        EXPECT_EQ(g->pieces[0]->name, "piece_kite");
        EXPECT_EQ(g->pieces[0]->id, 1);
        // Without its pictures and voices the second still plays, silently.
        EXPECT_TRUE(h->logged("no piece picture"));
        toGo();
        auto& kite = *g->pieces[0];
        dragTo(kite, kite.targetx, kite.targety);
        ASSERT_TRUE(h->runUntil([&] { return g->currentPiece == 2; }, 8000));
        auto& missing = *g->pieces[1];
        EXPECT_TRUE(missing.active);
        dragTo(missing, missing.targetx, missing.targety);
        ASSERT_TRUE(h->runUntil([&] { return !g->frame->endType.empty(); }, 3000));
        EXPECT_EQ(g->frame->endType, "win");
    }
}

}  // namespace

namespace {

// The voices speak the chosen language: English with English chosen, French
// with French; each file one of the sample's own.
class AudioPuzzleVoices : public AudioPuzzleGame,
                          public ::testing::WithParamInterface<std::string> {};

TEST_P(AudioPuzzleVoices, ThePiecesSpeakTheChosenLanguage) {
    const std::string lang = GetParam();
    app::translations().setPrimaryLanguage(lang);
    app::translations().setSecondaryLanguage(lang);
    auto* g = openGame(entry(kSample));
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->pieces.empty());
    for (const auto& p : g->pieces) {
        for (const std::string& f : {p->voice, p->announcement}) {
            EXPECT_TRUE(f.ends_with("_" + lang + ".wav")) << f;
            EXPECT_TRUE(engine::files::exists(f, engine::BaseDir::Resources)) << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, AudioPuzzleVoices, ::testing::Values("en", "fr"));

}  // namespace
