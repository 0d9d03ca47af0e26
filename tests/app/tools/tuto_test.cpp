// The tutorial hands: the step-by-step hand of `tuto` (its skin, its press and
// its leave) and the one-call hints of `tutoCursor` (presses, swipes, the end
// at a touch and the object put back).
#include "app/tools/tuto.h"

#include <gtest/gtest.h>

#include "app/tools/tutoCursor.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "support/harness.h"

namespace {

using engine::TouchPhase;
namespace display = engine::display;

void touchScreen(double x = 50, double y = 50) {
    auto& in = engine::runtime().input();
    in.touch(TouchPhase::Began, 3, x, y);
    in.touch(TouchPhase::Ended, 3, x, y);
}

class Tuto : public ::testing::Test {
  protected:
    void SetUp() override { h = std::make_unique<testsupport::Harness>(); }
    void TearDown() override { h.reset(); }
    std::unique_ptr<testsupport::Harness> h;
};

TEST_F(Tuto, TheHandTakesItsSeriesSkinElseTheDefaultOne) {
    EXPECT_EQ(app::tuto::skinFor("").path, "content/interface/Fimbo/all/tuto_bras.png");
    EXPECT_EQ(app::tuto::skinFor("Fimbo").path, "content/interface/Fimbo/all/tuto_bras.png");
    EXPECT_EQ(app::tuto::skinFor("Quendor").path, "Assets/game/tuto_bras.png");
    EXPECT_EQ(app::tuto::skinFor("../Fimbo").path, "Assets/game/tuto_bras.png");
    auto medium = app::tuto::createCursor("MEDIUM", "BOT");
    ASSERT_TRUE(medium->cursor);
    EXPECT_EQ(medium->cursor->width(), 180);
    EXPECT_EQ(medium->cursor->height(), 270);
    EXPECT_EQ(medium->rotation, 210);
    EXPECT_EQ(medium->cursorShadow->x, -20);
    auto giant = app::tuto::createCursor("GIANT", "BOT");
    EXPECT_EQ(giant->cursor->height(), 745.5);
    EXPECT_EQ(giant->rotation, 0);
    EXPECT_EQ(giant->cursorShadow->x, 0);
}

TEST_F(Tuto, AHandToldToLeaveMidPressStopsAndNeverCallsOn) {
    auto layer = display::newGroup();
    auto hand = app::tuto::createCursor("MEDIUM", "BOT");
    layer->insert(hand);
    hand->x = 600;
    hand->y = 300;
    hand->leaveOnTouch("TOP");
    int done = 0;
    hand->touchAnim(-20, 0, [&] { ++done; });
    h->advance(200);  // pressing
    EXPECT_LT(hand->cursor->y, 0);
    touchScreen();
    EXPECT_TRUE(hand->isCancelled);
    EXPECT_FALSE(hand->watching());
    const double y = hand->cursor->y;
    h->advance(2000);
    EXPECT_EQ(hand->cursor->y, y);  // did not come back up
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(h->find("tuto.ring"));
    // It went to the middle of the top edge and was destroyed there.
    EXPECT_TRUE(hand->destroyed());
    EXPECT_NEAR(hand->x, display::contentWidth() / 2.0, 1e-6);
    EXPECT_NEAR(hand->y, 0, 1e-6);
}

TEST_F(Tuto, AHandDestroyedAtTheEndOfItsRouteLeavesNoWatcher) {
    auto layer = display::newGroup();
    auto hand = app::tuto::createCursor("MEDIUM", "LEFT");
    layer->insert(hand);
    hand->x = 100;
    hand->y = 100;
    hand->leaveOnTouch("RIGHT");
    int pressed = 0;
    hand->goTo(300, 100, [&] {  // 200 px: 400 ms
        hand->touchAnim(-20, 0, [&] {
            ++pressed;
            hand->destroy();
        });
    });
    h->advance(300);
    EXPECT_GT(hand->x, 100);
    EXPECT_LT(hand->x, 300);
    h->advance(600);                    // arrived at 400 ms, pressed down by 750 ms
    EXPECT_TRUE(h->find("tuto.ring"));  // at the fingertip between down and up
    h->advance(1000);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(h->find("tuto.ring"));
    EXPECT_FALSE(hand->watching());
    touchScreen();
    EXPECT_FALSE(hand->isCancelled);
}

class TutoCursor : public Tuto {
  protected:
    void SetUp() override {
        Tuto::SetUp();
        board = display::newGroup();
        board->x = 100;
        board->y = 50;
        piece = display::newRect(board.get(), 400, 300, 60, 60);
    }
    app::tutoCursor::Options swipes() {
        app::tutoCursor::Options o;
        o.object = piece;
        o.objectGroup = board;
        o.cursorStart = "RIGHT";
        o.action = "SWIP";
        o.objectFollow = true;
        o.animSpeed = 5;  // approach 1000 ms, swipes 1500 ms
        return o;
    }
    std::shared_ptr<engine::Group> board;
    std::shared_ptr<engine::Rect> piece;
};

TEST_F(TutoCursor, SwipesMoveThePieceAndItIsPutBackOnceAtTheEnd) {
    auto o = swipes();
    o.swipDistX = std::vector<double>{200, -50};  // no swipDistY: 100 down each time
    app::tutoCursor::createCursor(o);
    auto hand = app::tutoCursor::currentHand();
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->parent(), board.get());
    EXPECT_NEAR(hand->x, display::contentWidth() - 100, 1e-9);  // the right edge
    EXPECT_EQ(hand->rotation, -120);
    h->advance(1000 + 1500);  // the approach, then the first swipe
    EXPECT_NEAR(piece->x, 600, 0.1);
    EXPECT_NEAR(piece->y, 400, 0.1);
    EXPECT_NEAR(hand->x, 765, 0.1);  // beside the piece, on its right
    EXPECT_FALSE(app::tutoCursor::hintEnded());
    h->advance(1500);
    EXPECT_NEAR(piece->x, 550, 0.1);
    EXPECT_NEAR(piece->y, 500, 0.1);
    EXPECT_TRUE(app::tutoCursor::hintEnded());
    // Let go (800 ms), then the piece goes back and the hand glides home.
    h->advance(700);
    EXPECT_NEAR(piece->x, 550, 1e-6);
    h->advance(200);
    EXPECT_NEAR(piece->x, 400, 1e-6);
    EXPECT_NEAR(piece->y, 300, 1e-6);
    h->advance(1600);
    EXPECT_EQ(app::tutoCursor::currentHand(), nullptr);
    EXPECT_FALSE(h->find("tutoCursor.hand"));
}

TEST_F(TutoCursor, ATouchMidSwipeStopsThePieceThereAndNoSwipeFollows) {
    for (bool putBack : {true, false}) {
        SCOPED_TRACE(putBack);
        piece->x = 400;
        piece->y = 300;
        auto o = swipes();
        o.swipDistX = std::vector<double>{0, 0};
        o.swipDistY = std::vector<double>{200, -200};
        o.replaceObjectOnEnd = putBack;
        app::tutoCursor::createCursor(o);
        h->advance(1000 + 700);  // in the first swipe
        const double y = piece->y;
        EXPECT_GT(y, 300);
        EXPECT_LT(y, 500);
        touchScreen();
        EXPECT_TRUE(app::tutoCursor::hintEnded());
        h->advance(400);
        EXPECT_EQ(piece->y, y);  // stopped where it was
        h->advance(500);
        EXPECT_EQ(piece->y, putBack ? 300 : y);
        // Nothing moves it again: no second swipe, no second put-back.
        piece->y = 123;
        h->advance(3000);
        EXPECT_EQ(piece->y, 123);
        EXPECT_EQ(app::tutoCursor::currentHand(), nullptr);
    }
}

TEST_F(TutoCursor, RepeatZeroPressesUntilTheChildTouchesTheScreen) {
    app::tutoCursor::Options o;
    o.object = piece;
    o.objectGroup = board;
    o.cursorStart = "BOT";
    o.action = "TOUCH";
    o.repeatAnim = 0;
    app::tutoCursor::createCursor(o);  // speed 2: approach 2500, presses 750 down, 750 up
    auto hand = app::tutoCursor::currentHand();
    const double rest = piece->y + 270 / 2.0 + 30;  // beside the piece, below it
    h->advance(2500 + 500 + 750 + 50);
    EXPECT_NEAR(hand->y, rest - 20, 1);  // pressed
    h->advance(20000);
    EXPECT_FALSE(app::tutoCursor::hintEnded());
    touchScreen();
    EXPECT_TRUE(app::tutoCursor::hintEnded());
    h->advance(800 + 1500 + 100);
    EXPECT_EQ(app::tutoCursor::currentHand(), nullptr);
}

TEST_F(TutoCursor, ABadSideShowsNoHintAndNoActionWaitsForATouch) {
    auto o = swipes();
    o.cursorStart = "LFET";
    app::tutoCursor::createCursor(o);
    EXPECT_TRUE(h->logged("Invalid cursorStart Parameter. Type BOT,TOP,LFET or RIGHT"));
    EXPECT_EQ(app::tutoCursor::currentHand(), nullptr);

    o = swipes();
    o.action = "";
    app::tutoCursor::createCursor(o);
    EXPECT_TRUE(h->logged("No action given to the tutorial cursor!"));
    auto hand = app::tutoCursor::currentHand();
    ASSERT_TRUE(hand);
    const double x = hand->x;
    h->advance(5000);
    EXPECT_EQ(hand->x, x);  // at its start point
    EXPECT_FALSE(app::tutoCursor::hintEnded());
    touchScreen();
    EXPECT_TRUE(app::tutoCursor::hintEnded());
}

}  // namespace
