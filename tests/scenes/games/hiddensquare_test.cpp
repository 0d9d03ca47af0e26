// The hidden-square game with scripted draws: the layout on a wide and on a
// 4:3 screen, wrong squares flying away until only the answer is left, taps
// while the squares fly in, a second tap on a flying square counted once,
// five right taps ending at 5 / 5 with no further picture, and a series
// without a picture bank.
#include "scenes/games/hiddensquare.h"

#include "app/game/gameTools.h"
#include "games_fixture.h"

namespace {

using engine::Value;
using scenes::HiddenSquare;

class HiddenSquareGame : public PhysicsGames {
  protected:
    void TearDown() override {
        app::gameTools::setDraw(nullptr);
        PhysicsGames::TearDown();
    }
    // The answer is square `answer`; everything else draws 1 (squares come
    // from the left edge, x -400, y 1, in 501 ms; fly away in 251 ms).
    void script(int answer) {
        app::gameTools::setDraw(
            [answer](long long n) -> long long { return n == 12 ? answer : 1; });
    }
    HiddenSquare* openGame(Value params = Value()) {
        Value e = entry("games.Morvale.hiddensquare2");
        if (params.isNil()) return open<HiddenSquare>(HiddenSquare::kName, e);
        params.set("data", e);
        engine::composer().gotoScene(HiddenSquare::kName, "", 0, params);
        h->frames(1);
        return dynamic_cast<HiddenSquare*>(engine::composer().current());
    }
    // To the countdown's last frame, and the squares in place.
    void toPicture() { h->advance(3000 + 600); }
    void tap(const engine::DisplayObject& o) {
        auto b = o.contentBounds();
        h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // A quick tap (press and lift in one frame) on where a moving object is now.
    void quickTap(const engine::DisplayObject& o) {
        auto b = o.contentBounds();
        auto& in = engine::runtime().input();
        in.touch(engine::TouchPhase::Began, 0, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        in.touch(engine::TouchPhase::Ended, 0, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        h->frames(1);
    }
    static std::shared_ptr<HiddenSquare::Square> answerOf(const HiddenSquare& g) {
        for (auto& s : g.bits)
            if (s->good) return s;
        return nullptr;
    }
    static int shown(const HiddenSquare& g) {
        int n = 0;
        for (auto& s : g.bits) n += !s->gone;
        return n;
    }
};

TEST_F(HiddenSquareGame, TheLayoutOnAWideAndOnAFourByThreeScreen) {
    struct Case {
        double W, H, areaW, areaH, leftSpace, square;
    };
    for (const Case& c : {Case{1200, 675, 766.67, 575, 423.33, 191.67},
                          Case{1067, 800, 867, 650.25, 190, 216.75}}) {
        SCOPED_TRACE(c.H);
        auto l = HiddenSquare::layoutFor(c.W, c.H, 0.75);
        EXPECT_NEAR(l.areaW, c.areaW, 0.01);
        EXPECT_NEAR(l.areaH, c.areaH, 0.01);
        EXPECT_NEAR(l.leftSpace, c.leftSpace, 0.01);
        EXPECT_NEAR(l.squareW, c.square, 0.01);
        EXPECT_NEAR(l.squareH, c.square, 0.01);
    }
    // On the screens of those shapes (16:9 gives a content area 676 high).
    struct Screen {
        int pixelW, pixelH;
        bool modelScaled;
    };
    for (const Screen& sc : {Screen{1200, 675, false}, Screen{1200, 900, true}}) {
        SCOPED_TRACE(sc.pixelH);
        testsupport::AppOptions o;
        o.pixelWidth = sc.pixelW;
        o.pixelHeight = sc.pixelH;
        startApp(o);
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        script(5);
        auto* g = openGame();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "0 / 5");
        EXPECT_EQ(g->frame->front, nullptr);
        EXPECT_FALSE(g->frame->roundedRect->isVisible);
        h->advance(2900);
        EXPECT_TRUE(g->bits.empty()) << "the picture comes at the countdown's last frame";
        h->advance(700);
        ASSERT_EQ(g->bits.size(), 12u);
        const auto l = HiddenSquare::layoutFor(W, H, 720.0 / 960);
        EXPECT_DOUBLE_EQ(g->layout.squareW, l.squareW);
        for (auto& s : g->bits) {
            const int col = (s->index - 1) / 3 + 1, line = (s->index - 1) % 3 + 1;
            EXPECT_NEAR(s->rect->x, l.leftSpace + (col - 0.5) * l.squareW, 0.01) << s->index;
            EXPECT_NEAR(s->rect->y, 100 + (line - 0.5) * l.squareH, 0.01) << s->index;
            EXPECT_EQ(s->rect->rotation, 0);
            EXPECT_DOUBLE_EQ(s->rect->fill.x, (col - 0.5) / 4 - 0.5);  // its part of the picture
            EXPECT_DOUBLE_EQ(s->rect->fill.y, (line - 0.5) / 3 - 0.5);
            EXPECT_EQ(s->good, s->index == 5);
        }
        ASSERT_TRUE(g->model);
        EXPECT_NEAR(g->model->x, l.leftSpace / 2, 0.01);
        EXPECT_DOUBLE_EQ(g->model->y, H / 2);
        EXPECT_NEAR(g->model->xScale, sc.modelScaled ? (l.leftSpace - 20) / l.squareW : 1, 1e-9);
        EXPECT_DOUBLE_EQ(g->model->fill.x, answerOf(*g)->rect->fill.x);
        EXPECT_DOUBLE_EQ(g->model->fill.y, answerOf(*g)->rect->fill.y);
        EXPECT_EQ(g->model->alpha, 0);  // it fades in after 1000 ms
        h->advance(1000);
        EXPECT_EQ(g->model->alpha, 1);
    }
}

TEST_F(HiddenSquareGame, ElevenWrongTapsLeaveTheAnswerWhichMovesOn) {
    script(7);
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    toPicture();
    auto answer = answerOf(*g);
    ASSERT_TRUE(answer);
    auto squares = g->bits;
    for (auto& s : squares)
        if (s != answer) {
            tap(*s->rect);
            h->advance(300);
            EXPECT_FALSE(s->rect->parent()) << "flown away and removed";
        }
    EXPECT_EQ(shown(*g), 1);
    EXPECT_EQ(g->frame->HUDScore->score, 0);
    tap(*answer->rect);
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "1 / 5");
    ASSERT_EQ(g->bits.size(), 12u) << "the next picture";
    EXPECT_NE(answerOf(*g), answer);
}

TEST_F(HiddenSquareGame, SquaresTakeTapsInFlightAndAFlyingSquareCountsOnce) {
    script(4);
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    h->advance(3000 + 250);  // half-way in
    auto answer = answerOf(*g);
    ASSERT_TRUE(answer);
    ASSERT_LT(answer->rect->x, g->layout.leftSpace);
    tap(*answer->rect);
    EXPECT_EQ(g->winCount, 1);
    EXPECT_EQ(g->frame->HUDScore->score, 1);
    pressBack();

    // In place, the answer (the last square, on top as all fly away) and a
    // wrong square, each tapped again where it has flown to.
    script(12);
    g = openGame();
    ASSERT_NE(g, nullptr);
    toPicture();
    auto wrong = g->bits.front();
    tap(*wrong->rect);
    h->advance(40);
    ASSERT_TRUE(wrong->rect->parent());
    quickTap(*wrong->rect);
    EXPECT_EQ(shown(*g), 11);
    answer = answerOf(*g);
    tap(*answer->rect);
    ASSERT_EQ(g->winCount, 1);
    h->advance(40);
    ASSERT_TRUE(answer->rect->parent());
    quickTap(*answer->rect);
    EXPECT_EQ(g->winCount, 1);
    EXPECT_EQ(g->frame->HUDScore->score, 1);
    EXPECT_EQ(shown(*g), 12) << "one picture dealt";
}

TEST_F(HiddenSquareGame, TheFifthRightTapEndsAtFiveOfFive) {
    script(12);
    auto* g = openGame();
    ASSERT_NE(g, nullptr);
    toPicture();
    for (int i = 1; i <= 5; ++i) {
        auto a = answerOf(*g);
        ASSERT_TRUE(a) << i;
        tap(*a->rect);
        if (i < 5) h->advance(600);
    }
    EXPECT_EQ(g->frame->endType, "win");
    EXPECT_EQ(g->frame->HUDScore->scoreText->text(), "5 / 5");
    EXPECT_TRUE(g->bits.empty());
    // The last picture flies away, the answer on top: tapped again, it counts
    // nothing and deals no picture.
    auto last = g->view->findByName("hiddenSquare12");
    ASSERT_TRUE(last);
    h->advance(40);
    quickTap(*last);
    EXPECT_EQ(g->winCount, 5);
    EXPECT_EQ(g->frame->HUDScore->score, 5);
    h->advance(600);
    EXPECT_TRUE(g->bits.empty());
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 20000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(HiddenSquareGame, ASeriesWithoutAPictureBankLeavesTheFrameAndBack) {
    h->clearLog();
    Value p(engine::Table::make());
    p.set("license", "Nowhere");
    auto* g = openGame(p);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->licence, "Nowhere");
    h->advance(5000);
    EXPECT_TRUE(g->bits.empty());
    EXPECT_FALSE(g->model);
    EXPECT_TRUE(h->logged("[HIDDENSQUARE]"));
    EXPECT_TRUE(g->frame->endType.empty());
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "back");
}

}  // namespace
