// The dot-to-dot drawing on the sample's three sequences (an open one, a
// closed filled one with implicit corners, an open one without fill): the
// dots and numbers, the reach of a press and of a release, one drag over
// several dots, the shapes and kept lines, the reveal and the win; entries
// without sequences or with sequences no one could draw.
#include "scenes/games/write.h"

#include "games_fixture.h"

namespace {

using engine::Point;
using engine::Table;
using engine::Value;
using scenes::Write;

class DotToDot : public PhysicsGames {
  protected:
    Write* openWrite(const Value& e) { return open<Write>(Write::kName, e); }
    // Past the countdown: the first sequence is shown.
    void toPlay(Write& w) {
        h->advance(4100);
        ASSERT_EQ(w.current, 1u);
    }
    // From the current dot through the next ones, in one drag.
    void drawTo(Write& w, size_t lastDot, Point overshoot = {0, 0}) {
        std::vector<Point> pts;
        for (size_t k = w.currentDot; k <= lastDot; ++k) {
            if (k > w.currentDot) {
                // A point on the way, away from every dot.
                const Point a = w.dots[k - 1], b = w.dots[k];
                pts.push_back({(a.x + b.x) / 2 + 1, (a.y + b.y) / 2 + 1});
            }
            pts.push_back(w.dots[k]);
        }
        pts.back().x += overshoot.x;
        pts.back().y += overshoot.y;
        h->drag(pts);
    }
    static size_t visible(const std::vector<std::shared_ptr<engine::Text>>& v) {
        size_t n = 0;
        for (auto& t : v) n += t != nullptr;
        return n;
    }
};

TEST_F(DotToDot, TheSampleDrawnSequenceBySequenceRevealsThePictureAndWins) {
    auto* w = openWrite(entry("games.Fimbo.write6"));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->sequences.size(), 3u);
    ASSERT_TRUE(w->picture);
    EXPECT_EQ(w->picture->alpha, 0);
    EXPECT_EQ(w->sheet->width(), w->pictureW);
    const double SW = engine::display::contentWidth(), SH = engine::display::contentHeight();
    const double ratio = std::min((SW - 260) / 800, (SH - 210) / 600);
    EXPECT_EQ(w->contentData.get("rect_width").asNumber(), ratio * 800);
    EXPECT_FALSE(w->frame->showscore);
    EXPECT_TRUE(w->dots.empty()) << "no dot before the countdown ends";
    toPlay(*w);
    EXPECT_TRUE(w->frame->roundedRect->isVisible);

    // 1: the open ground line, all five dots numbered, in one drag.
    ASSERT_EQ(w->dots.size(), 5u);
    EXPECT_EQ(visible(w->numbers), 5u);
    EXPECT_EQ(w->dots[0].x, w->convertPosition(w->sequences[0].sequence[0]).x);
    EXPECT_EQ(w->dots[0].y, w->convertPosition(w->sequences[0].sequence[0]).y);
    drawTo(*w, 4);
    EXPECT_EQ(w->current, 2u);
    auto groundLines = w->drawingLayer->numChildren();
    EXPECT_EQ(groundLines, 4u) << "the open sequence keeps its lines";

    // 2: the closed tent roof: the last dot has no number; the first number is on top.
    ASSERT_EQ(w->dots.size(), 4u);
    EXPECT_EQ(visible(w->numbers), 3u);
    EXPECT_FALSE(w->numbers[3]);
    EXPECT_EQ(w->dotsLayer->children().back(), w->numbers[0]);
    drawTo(*w, 3);
    EXPECT_EQ(w->current, 3u);
    ASSERT_EQ(w->shapes.size(), 1u);
    // The four dots then the walls' four implicit corners (the closing dot
    // stays inside the list when implicit corners follow it).
    EXPECT_EQ(w->shapes[0]->vertices().size(), 8u);
    EXPECT_NEAR(w->shapes[0]->fill.color.r, 0.5, 1e-6);
    EXPECT_EQ(w->shapes[0]->strokeWidth, 6);
    EXPECT_EQ(w->drawingLayer->numChildren(), groundLines + 1) << "its lines gave way to the shape";

    // 3: the flag without fill; its lines stay until the end.
    drawTo(*w, 3);
    EXPECT_EQ(w->current, 4u);
    EXPECT_EQ(w->shapes.size(), 1u);
    EXPECT_EQ(w->drawingLayer->numChildren(), groundLines + 1 + 3);
    EXPECT_TRUE(w->frame->endType.empty());
    h->advance(1000);
    EXPECT_GT(w->picture->alpha, 0.3);
    EXPECT_LT(w->drawingLayer->alpha, 0.7);
    h->advance(1100);
    EXPECT_EQ(w->picture->alpha, 1);
    EXPECT_EQ(w->drawingLayer->alpha, 0);
    EXPECT_EQ(w->frame->endType, "win");
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(DotToDot, AClosedShapeHasOneCornerFewerThanItsDots) {
    Value e = entry("games.Fimbo.write6");
    e.get("settings")
        .set("basedots", engine::parseJson(R"([
        {"sequence": [[100, 100], [300, 100], [300, 300], [100, 300], [100, 100]],
         "fill": true, "color": [0, 0.5, 1]}])",
                                           nullptr));
    auto* w = openWrite(e);
    ASSERT_NE(w, nullptr);
    toPlay(*w);
    ASSERT_EQ(w->dots.size(), 5u);
    EXPECT_EQ(visible(w->numbers), 4u);
    drawTo(*w, 4);
    ASSERT_EQ(w->shapes.size(), 1u);
    EXPECT_EQ(w->shapes[0]->vertices().size(), 4u);
    // Placed at the middle of its bounding box.
    EXPECT_EQ(w->shapes[0]->x, w->convertPosition({200, 200}).x);
    EXPECT_EQ(w->shapes[0]->y, w->convertPosition({200, 200}).y);
    EXPECT_TRUE(w->lines.empty());
}

TEST_F(DotToDot, TheReachOfAPressAndOfARelease) {
    auto* w = openWrite(entry("games.Fimbo.write6"));
    ASSERT_NE(w, nullptr);
    toPlay(*w);
    const Point d0 = w->dots[0], d1 = w->dots[1];
    // A press 20 away draws nothing, even passing over every dot afterwards.
    h->drag({{d0.x, d0.y + 20}, d0, {(d0.x + d1.x) / 2, d0.y + 1}, d1, w->dots[2]});
    EXPECT_EQ(w->currentDot, 0u);
    EXPECT_EQ(w->drawingLayer->numChildren(), 0u);
    // A press 19 away draws; the rubber line follows the finger.
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, d0.x + 19, d0.y);
    h->frames(1);
    ASSERT_TRUE(w->rubber);
    in.touch(engine::TouchPhase::Moved, 0, d0.x + 60, d0.y + 5);
    h->frames(1);
    ASSERT_TRUE(w->rubber);
    EXPECT_EQ(w->rubber->x + w->rubber->points().back().x, d0.x + 60);
    // Released 19 from the next dot: the line is committed; the first dot goes.
    in.touch(engine::TouchPhase::Ended, 0, d1.x - 19, d1.y);
    h->frames(1);
    EXPECT_EQ(w->currentDot, 1u);
    EXPECT_EQ(w->lines.size(), 1u);
    EXPECT_FALSE(w->rubber);
    EXPECT_FALSE(w->circles[0]);
    EXPECT_FALSE(w->numbers[0]);
    EXPECT_TRUE(w->circles[1]);
    // Released 20 from the next dot: nothing more is committed.
    h->drag({d1, {w->dots[2].x - 20, w->dots[2].y}});
    EXPECT_EQ(w->currentDot, 1u);
    EXPECT_EQ(w->lines.size(), 1u);
}

TEST_F(DotToDot, EntriesWithoutDrawableSequencesEndAsBackAndAreNeverWon) {
    Value none = entry("games.Fimbo.write6");
    none.get("settings").set("basedots", Value());
    Value empty = entry("games.Fimbo.write6");
    empty.get("settings").set("basedots", Value(Table::make()));
    Value points = entry("games.Fimbo.write6");
    points.get("settings")
        .set("basedots",
             Value(Table::array({Value(Table::make()),  // no sequence at all
                                 Value(Table::make())})));
    points.get("settings").get("basedots").at(1).set("sequence", Value(Table::make()));
    points.get("settings")
        .get("basedots")
        .at(2)
        .set("sequence", Value(Table::array({Value(Table::array({Value(10), Value(10)}))})));
    Value noSettings = entry("games.Fimbo.write6");
    noSettings.set("settings", Value());
    for (auto& [what, e] :
         std::vector<std::pair<std::string, Value>>{{"no basedots", none},
                                                    {"an empty list", empty},
                                                    {"sequences of 0 and 1 point", points},
                                                    {"no settings", noSettings}}) {
        SCOPED_TRACE(what);
        expectNothingToPlay(Write::kName, e, "no sequence of two dots or more");
    }
}

}  // namespace
