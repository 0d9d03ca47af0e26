// The connect-the-dots object in the test game, played with drags: where a
// stroke may start, what a lift erases, several dots in one drag, the shape of
// a closed sequence, and the reveal with its one win.
#include "app/gameFactory/connectdots.h"

#include <algorithm>
#include <string>

#include "app/gameFactory/factory_fixture.h"
#include "engine/input.h"
#include "engine/runtime.h"

namespace {

using app::gameFactory::ConnectDots;
using engine::Point;
using engine::Value;

// A 400 x 300 picture centred on the screen: the screen point of its pixel (x, y).
Point screen(double x, double y) {
    return {engine::display::contentWidth() / 2.0 - 200 + x,
            engine::display::contentHeight() / 2.0 - 150 + y};
}

class ConnectDotsTest : public FactoryFixture {
  protected:
    void SetUp() override {
        FactoryFixture::SetUp();
        writePicture("fixtures/dots", 400, 300, 100, [](int x, int y) {
            return engine::Color{0.2 + x / 1000.0, 0.5, y / 600.0};
        });
    }
    // An open sequence of four dots along y = 50, then a closed triangle filled blue.
    static Value twoSequences() {
        std::string err;
        return engine::parseJson(R"({"basedots": [
            {"sequence": [[50, 50], [150, 50], [250, 50], [350, 50]]},
            {"sequence": [[100, 150], [300, 150], [200, 250], [100, 150]], "fill": true,
             "color": [0, 0, 1], "implicitPoints": [[0, 0]]}
        ]})",
                                 &err);
    }
    ConnectDots* open(Value settings) {
        Value e = objectEntry("connectdots", "fixtures/dots");
        e.set("settings", settings);
        countWins(e);
        if (!host(e)) return nullptr;
        h->advance(4100);  // the countdown starts the object
        return dynamic_cast<ConnectDots*>(game.get());
    }
    // Touches the runtime saw because no object took them.
    int untaken = 0;
    void watchUntaken() {
        engine::runtime().input().addRuntimeTouchListener([this](const engine::TouchEvent& e) {
            if (e.phase == engine::TouchPhase::Began) ++untaken;
            return false;
        });
    }
};

TEST_F(ConnectDotsTest, InitLaysThePaperAndHidesThePictureUntilStart) {
    Value e = objectEntry("connectdots", "fixtures/dots");
    e.set("settings", twoSequences());
    ASSERT_TRUE(host(e));
    auto* cd = dynamic_cast<ConnectDots*>(game.get());
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(e.get("showPaper"), Value(false));  // written back
    EXPECT_DOUBLE_EQ(cd->paper->alpha, 0.01);
    EXPECT_EQ(cd->paper->width(), 400);
    EXPECT_EQ(cd->image->alpha, 0);
    EXPECT_EQ(cd->basedots.size(), 2u);
    EXPECT_TRUE(cd->dots.empty());  // no dot before the countdown ends
    h->advance(4100);
    ASSERT_EQ(cd->dots.size(), 4u);
    EXPECT_EQ(cd->currentSequence, 1);
    EXPECT_EQ(cd->currentDot, 1);
    auto b = cd->dots[0].circle->contentBounds();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, screen(50, 50).x, 3);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, screen(50, 50).y, 3);
    // The current dot pulses green and grows; the others wait in black.
    EXPECT_GT(cd->dots[0].circle->fill.color.g, 0.8);
    EXPECT_EQ(cd->dots[1].circle->fill.color.g, 0);
    double biggest = 1;
    for (int i = 0; i < 10; ++i) {
        h->frames(1);
        biggest = std::max(biggest, cd->dots[0].circle->xScale);
    }
    EXPECT_GT(biggest, 1.5);

    Value shown = objectEntry("connectdots", "fixtures/dots");
    shown.set("showPaper", true);
    auto other = app::gameFactory::newGame(shown);
    EXPECT_EQ(dynamic_cast<ConnectDots*>(other.get())->paper->alpha, 1);
    other->destroy();
}

TEST_F(ConnectDotsTest, APressAwayFromTheCurrentDotDrawsNothingAndIsNotTaken) {
    auto* cd = open(twoSequences());
    ASSERT_NE(cd, nullptr);
    watchUntaken();
    // 20 away counts as away, even when the drag then runs over every dot.
    const Point from = screen(70, 50);
    h->drag({from, screen(150, 50), screen(250, 50), screen(350, 50)});
    EXPECT_EQ(untaken, 1);
    EXPECT_TRUE(cd->strokes.empty());
    EXPECT_EQ(cd->currentDot, 1);
    EXPECT_EQ(cd->currentSequence, 1);
    // 19 away is near: the stroke starts (and a short lift erases it again).
    h->drag({screen(69, 50), screen(100, 50)});
    EXPECT_EQ(untaken, 1);
    EXPECT_TRUE(cd->strokes.empty());
    EXPECT_FALSE(cd->drawing);
}

TEST_F(ConnectDotsTest, AShortLiftErasesOnlyTheStrokeSinceTheLastDotReached) {
    auto* cd = open(twoSequences());
    ASSERT_NE(cd, nullptr);
    // From dot 1 over dot 2 and lifted short of dot 3.
    h->drag({screen(50, 50), screen(100, 50), screen(150, 50), screen(200, 50)});
    ASSERT_EQ(cd->strokes.size(), 1u);  // the stroke from dot 1 to dot 2 stays
    EXPECT_GT(cd->strokes[0]->numChildren(), 1u);
    EXPECT_EQ(cd->currentDot, 2);
    EXPECT_FALSE(cd->dots[0].circle);  // the dot left behind is gone
    // The current dot pulses again, the next one rests.
    EXPECT_GT(cd->dots[1].circle->fill.color.g, 0.8);
    EXPECT_EQ(cd->dots[2].circle->fill.color.g, 0);
    EXPECT_EQ(cd->dots[2].circle->xScale, 1);
    // The lift ended the drawing: a later move over dot 3 without a press near
    // dot 2 draws nothing.
    h->drag({screen(240, 80), screen(250, 50), screen(350, 50)});
    EXPECT_EQ(cd->strokes.size(), 1u);
    EXPECT_EQ(cd->currentDot, 2);

    // A lift right on the next dot reaches it (its stroke and the dab there stay)
    // and ends the drawing as every lift does.
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, screen(150, 50).x, screen(150, 50).y);
    h->frames(1);
    in.touch(engine::TouchPhase::Moved, 0, screen(200, 50).x, screen(200, 50).y);
    h->frames(1);
    in.touch(engine::TouchPhase::Ended, 0, screen(250, 50).x, screen(250, 50).y);
    h->frames(1);
    EXPECT_EQ(cd->currentDot, 3);
    EXPECT_FALSE(cd->drawing);
    EXPECT_EQ(cd->strokes.size(), 3u);
    h->drag({screen(300, 80), screen(350, 50)});
    EXPECT_EQ(cd->currentDot, 3);
}

TEST_F(ConnectDotsTest, OneDragReachesDotsInOrderAndAClosedSequenceBecomesItsShape) {
    auto* cd = open(twoSequences());
    ASSERT_NE(cd, nullptr);
    h->drag({screen(50, 50), screen(120, 52), screen(150, 50), screen(200, 48), screen(250, 50),
             screen(300, 50), screen(350, 50)});
    EXPECT_FALSE(cd->drawing);  // the touch ended with its sequence
    EXPECT_EQ(cd->currentSequence, 2);
    EXPECT_TRUE(cd->shapes.empty());  // the open sequence had no fill
    const size_t inkSoFar = cd->strokes.size();
    EXPECT_GE(inkSoFar, 3u);

    // The closed sequence shows its closing dot, numbered, under its first dot.
    ASSERT_EQ(cd->dots.size(), 4u);
    EXPECT_EQ(cd->dots[3].number->text(), "4");
    const auto& kids = cd->view->children();
    auto at = [&](const engine::DisplayObjectRef& o) {
        return std::find(kids.begin(), kids.end(), o) - kids.begin();
    };
    EXPECT_GT(at(cd->dots[0].circle), at(cd->dots[3].circle));
    EXPECT_GT(at(cd->dots[0].number), at(cd->dots[3].number));

    h->drag({screen(100, 150), screen(200, 150), screen(300, 150), screen(250, 200),
             screen(200, 250), screen(150, 200), screen(100, 150)});
    ASSERT_EQ(cd->shapes.size(), 1u);
    // Four dots and one implicit corner; the closing dot is dropped only when
    // it ends the list, so here five corners remain.
    EXPECT_EQ(cd->shapes[0]->vertices().size(), 5u);
    EXPECT_DOUBLE_EQ(cd->shapes[0]->fill.color.b, 1);
    EXPECT_EQ(cd->shapes[0]->strokeWidth, 0);
    // Every ink stroke lies in front of the shape.
    const auto& layer = cd->drawingLayer->children();
    EXPECT_EQ(layer.front(), cd->shapes[0]);
    EXPECT_EQ(wins, 0);
}

TEST_F(ConnectDotsTest, ClosedShapeWithoutImplicitCornersHasOneCornerFewer) {
    std::string err;
    auto* cd = open(engine::parseJson(R"({"basedots": [
        {"sequence": [[100, 100], [300, 100], [300, 200], [100, 100]], "fill": true}]})",
                                      &err));
    ASSERT_NE(cd, nullptr);
    h->drag({screen(100, 100), screen(200, 100), screen(300, 100), screen(300, 150),
             screen(300, 200), screen(200, 150), screen(100, 100)});
    ASSERT_EQ(cd->shapes.size(), 1u);
    EXPECT_EQ(cd->shapes[0]->vertices().size(), 3u);
    auto b = cd->shapes[0]->contentBounds();
    EXPECT_NEAR(b.xMin, screen(100, 0).x, 1);
    EXPECT_NEAR(b.yMax, screen(0, 200).y, 1);
}

TEST_F(ConnectDotsTest, TheLastSequenceRevealsThePictureAndWinsOnce) {
    auto* cd = open(twoSequences());
    ASSERT_NE(cd, nullptr);
    h->drag({screen(50, 50), screen(150, 50), screen(250, 50), screen(350, 50)});
    h->drag({screen(100, 150), screen(300, 150), screen(200, 250), screen(100, 150)});
    EXPECT_EQ(cd->currentSequence, 3);
    EXPECT_TRUE(cd->dots.empty());
    h->advance(1000);
    EXPECT_NEAR(cd->image->alpha, 0.5, 0.1);
    EXPECT_NEAR(cd->drawingLayer->alpha, 0.5, 0.1);
    EXPECT_EQ(wins, 0);
    h->advance(1100);
    EXPECT_EQ(cd->image->alpha, 1);
    EXPECT_EQ(wins, 1);
    // Nothing more to draw, and nothing more to win.
    watchUntaken();
    h->drag({screen(100, 150), screen(300, 150)});
    EXPECT_EQ(untaken, 1);
    h->advance(3000);
    EXPECT_EQ(wins, 1);
}

TEST_F(ConnectDotsTest, WithoutDotsThePictureIsRevealedAndTheGameWonAfter2000ms) {
    for (Value settings : {Value(engine::Table::make()), engine::parseJson(R"({"basedots": []})"),
                           engine::parseJson(R"({"basedots": 20})")}) {
        wins = 0;
        auto* cd = open(settings);
        ASSERT_NE(cd, nullptr);
        EXPECT_TRUE(cd->dots.empty());
        h->advance(1800);
        EXPECT_EQ(wins, 0);
        h->advance(300);
        EXPECT_EQ(wins, 1);
        EXPECT_EQ(cd->image->alpha, 1);
        h->advance(2000);
        EXPECT_EQ(wins, 1);
        leave();
    }
}

TEST_F(ConnectDotsTest, StopDetachesTheTouchesAndAStoppedRevealNeverWins) {
    auto* cd = open(twoSequences());
    ASSERT_NE(cd, nullptr);
    cd->stopFn()();
    watchUntaken();
    h->drag({screen(50, 50), screen(150, 50)});
    EXPECT_EQ(untaken, 1);
    EXPECT_TRUE(cd->strokes.empty());

    leave();
    wins = 0;
    auto* empty = open(Value(engine::Table::make()));
    ASSERT_NE(empty, nullptr);
    h->advance(500);
    empty->stop();
    h->advance(3000);
    EXPECT_EQ(wins, 0);
    // Once destroyed, a bound start does nothing.
    auto start = game->startFn();
    game->destroy();
    EXPECT_FALSE(game->getView());
    game.reset();
    start();
}

TEST_F(ConnectDotsTest, TheSampleEntryPlaysToItsWin) {
    Value e = entry("games.Rix.connectdots4");
    e.set("testNoCountdown", true);
    countWins(e);
    ASSERT_TRUE(host(e));
    auto* cd = dynamic_cast<ConnectDots*>(game.get());
    ASSERT_NE(cd, nullptr);
    ASSERT_TRUE(cd->image);
    EXPECT_EQ(cd->image->width(), 800);
    h->advance(4100);
    for (const auto& seq : cd->basedots) {
        std::vector<Point> path;
        for (auto p : seq.sequence)
            path.push_back(cd->view->localToContent(cd->convert(p).x, cd->convert(p).y));
        h->drag(path);
    }
    EXPECT_EQ(cd->shapes.size(), 1u);
    h->advance(2100);
    EXPECT_EQ(wins, 1);
}

}  // namespace
