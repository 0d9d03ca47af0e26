/*
 * Drives the side bar with raw touches and checks where it comes to rest. A drag moves the bar
 * along with the finger; past the threshold it finishes opening by itself, otherwise the release
 * decides between open and closed. Once open, a countdown of ten seconds closes it again, and a
 * tap on a button restarts that countdown. Slides and countdown run on the advanced time, so the
 * waits in a test add up and leave room for a slide of up to 400 ms at either end.
 */
#include "corelib/ui/sideBar.h"

#include <gtest/gtest.h>

#include "corelib/kit_fixture.h"
#include "corelib/ui/commonUi.h"
#include "engine/tween.h"

namespace sb = corelib::sideBar;
using engine::Table;
using engine::TouchPhase;
using engine::Value;

namespace {

// Bar 400 wide, 60 of it showing when closed (closed x -140, open x 200).
Value barConf(double threshold) {
    auto img = [](double w, double h) {
        return Value(Table::object({{"path", "home/home_sun.png"}, {"width", w}, {"height", h}}));
    };
    Value bar = img(400, 100);
    // The bar's x is its centre: closed it is 60 - 400 / 2 = -140, open it is 400 / 2 = 200.
    bar.set("in", 60);
    Value buttons = Value(Table::array(
        {Value(Table::object({{"id", "parents"}, {"on", img(60, 60)}})),
         Value(Table::object({{"id", "sound"}, {"on", img(60, 60)}, {"off", img(60, 60)}}))}));
    return Value(Table::object({{"bar", bar},
                                {"margin", Value(Table::object({{"y", 100}}))},
                                {"threshold", threshold},
                                {"buttons", buttons}}));
}

class SideBarTest : public kittest::KitFixture {
  protected:
    void SetUp() override {
        KitFixture::SetUp();
        corelib::commonUI::resetForTests();
    }
    void TearDown() override {
        corelib::commonUI::resetForTests();
        KitFixture::TearDown();
    }
    // Leaves the finger down so that a test can look at the bar before the release. The way is
    // split into four moves, so the bar sees the drag grow as it would under a real finger.
    void drag(double fromX, double toX, double y = 150) {
        auto& in = engine::runtime().input();
        in.touch(TouchPhase::Began, 0, fromX, y);
        for (int i = 1; i <= 4; ++i)
            in.touch(TouchPhase::Moved, 0, fromX + (toX - fromX) * i / 4, y);
    }
    void release(double x, double y = 150) {
        engine::runtime().input().touch(TouchPhase::Ended, 0, x, y);
    }
    std::shared_ptr<engine::Group> bar;
};

TEST_F(SideBarTest, ShortDragSlidesBackClosed) {
    bar = sb::create(barConf(150));
    EXPECT_DOUBLE_EQ(bar->x, -140);
    // The margin of 100 is above the bar, so its centre is at 100 + 100 / 2.
    EXPECT_DOUBLE_EQ(bar->y, 150);
    drag(30, 100);
    EXPECT_DOUBLE_EQ(bar->x, -70);
    // The bar is out by 70, less than a quarter of its width (100) and less than the threshold, so
    // it goes back.
    release(100);
    EXPECT_TRUE(sb::isSliding(*bar));
    advance(450);
    EXPECT_DOUBLE_EQ(bar->x, -140);
    EXPECT_FALSE(sb::isSliding(*bar));
    EXPECT_FALSE(sb::countdownRunning(*bar));
}

TEST_F(SideBarTest, ReleaseOutByAQuarterOpensAndClosesTenSecondsLater) {
    bar = sb::create(barConf(200));  // threshold above a quarter of the width
    drag(30, 150);
    EXPECT_DOUBLE_EQ(bar->x, -20);
    // Out by 120: short of the threshold of 200 but beyond the quarter of 100, so the release
    // opens it.
    release(150);
    advance(400);
    EXPECT_DOUBLE_EQ(bar->x, 200);
    EXPECT_TRUE(sb::countdownRunning(*bar));
    // This reaches 10300 ms after the release. The countdown starts when the bar is open, not at
    // the release, so it has not closed yet.
    advance(9900);
    EXPECT_DOUBLE_EQ(bar->x, 200);
    advance(550);
    EXPECT_DOUBLE_EQ(bar->x, -140);
}

TEST_F(SideBarTest, DragPastThresholdFinishesByItselfIgnoringMoves) {
    bar = sb::create(barConf(150));
    // The last move is 200 from the start, past the threshold of 150, so the slide begins while
    // the finger is still down.
    drag(30, 230);
    EXPECT_TRUE(sb::isSliding(*bar));
    advance(100);
    const double mid = bar->x;
    engine::runtime().input().touch(TouchPhase::Moved, 0, 40, 150);
    EXPECT_DOUBLE_EQ(bar->x, mid);
    advance(350);
    EXPECT_DOUBLE_EQ(bar->x, 200);
    // The finger is back near its start, which would mean closed if this release were still judged
    // as the end of a drag.
    release(40);  // released after the slide: stays open
    advance(100);
    EXPECT_DOUBLE_EQ(bar->x, 200);
    advance(9800);
    EXPECT_DOUBLE_EQ(bar->x, 200);
    advance(600);
    EXPECT_DOUBLE_EQ(bar->x, -140);
}

TEST_F(SideBarTest, ButtonTapRestartsTheCountdownAndUpdatesItsImage) {
    bool sound = true;
    int parents = 0;
    Value callbacks = Value(Table::object({
        {"parents", Value([&](const engine::Args&) {
             ++parents;
             return Value();
         })},
        {"sound", Value([&](const engine::Args&) {
             sound = !sound;
             return Value();
         })},
        {"sound_check", Value([&](const engine::Args&) { return Value(sound); })},
    }));
    bar = sb::create(barConf(150), callbacks);
    auto soundBtn = sb::button(*bar, 2);
    auto onImg = corelib::commonUI::element(*soundBtn, "on");
    auto offImg = corelib::commonUI::element(*soundBtn, "off");
    EXPECT_TRUE(onImg->isVisible);
    EXPECT_FALSE(offImg->isVisible);

    drag(30, 230);
    release(230);
    advance(400);  // open
    advance(9000);
    // About 9000 ms of the countdown are gone. Without a restart the bar would close roughly a
    // second after this tap.
    tapOn(*soundBtn);
    advance(450);
    EXPECT_FALSE(sound);
    EXPECT_FALSE(onImg->isVisible);
    EXPECT_TRUE(offImg->isVisible);
    advance(9450);  // 9900 after the tap
    EXPECT_DOUBLE_EQ(bar->x, 200);
    advance(550);
    EXPECT_DOUBLE_EQ(bar->x, -140);
    EXPECT_EQ(parents, 0);
}

TEST_F(SideBarTest, DragStartingOnAButtonDoesNotMoveTheBar) {
    bar = sb::create(barConf(150));
    drag(30, 230);
    release(230);
    advance(400);
    auto b = sb::button(*bar, 1)->contentBounds();
    const double bx = (b.xMin + b.xMax) / 2, by = (b.yMin + b.yMax) / 2;
    // Moving 200 to the left is more than the threshold, so the bar would close if it took this
    // drag.
    drag(bx, bx - 200, by);
    release(bx - 200, by);
    advance(450);
    EXPECT_DOUBLE_EQ(bar->x, 200);
}

// The closed bar's end shows an arrow pointing out; a tap there opens the bar
// (the arrow then points back) and a tap on the open bar's end closes it.
TEST_F(SideBarTest, ATapOnTheBarsEndOpensOrClosesItAndRemovalIsSafe) {
    bar = sb::create(barConf(150));
    auto hint = bar->findByName("sideBar.hint");
    ASSERT_TRUE(hint);
    auto hb = hint->contentBounds();
    // The closed bar shows only content x 0 to 60, and the arrow has to fit in there.
    EXPECT_TRUE(hb.xMin >= 0 && hb.xMax <= 60) << hb.xMin << " .. " << hb.xMax;
    tap(30, 150);
    advance(450);
    EXPECT_DOUBLE_EQ(bar->x, 200);
    EXPECT_EQ(hint->xScale, -1);
    // The open bar's end covers x 340 to 400, and 370 is its middle.
    tap(370, 150);
    advance(450);
    EXPECT_DOUBLE_EQ(bar->x, -140);
    EXPECT_EQ(hint->xScale, 1);
    drag(30, 230);
    release(230);
    advance(400);
    EXPECT_TRUE(sb::countdownRunning(*bar));
    bar->removeSelf();
    bar.reset();
    advance(11000);  // the countdown fires on nothing
    SUCCEED();
}

// Open, every button lies wholly on the bar's picture, left of the end that
// shows when it is closed, evenly spaced.
TEST_F(SideBarTest, TheButtonsStandOnTheBarLeftOfItsEnd) {
    Value conf = barConf(150);
    conf.set("scale", 0.8);
    bar = sb::create(conf);
    tap(20, 140);
    advance(450);
    const auto pic = bar->child(0)->contentBounds();
    EXPECT_NEAR(pic.xMin, 0, 1e-6);
    double lastRight = pic.xMin, lastGap = -1;
    for (int k = 1; k <= 2; ++k) {
        const auto b = sb::button(*bar, k)->contentBounds();
        EXPECT_GE(b.xMin, pic.xMin) << k;
        EXPECT_LE(b.xMax, pic.xMax - 60) << k;  // clear of the end that shows
        // The first pass only measures the gap from the picture's left edge to button 1. The
        // second then requires the same gap between the two buttons.
        if (lastGap >= 0) {
            EXPECT_NEAR(b.xMin - lastRight, lastGap, 1e-6) << k;
        }
        lastGap = b.xMin - lastRight;
        lastRight = b.xMax;
    }
}

TEST_F(SideBarTest, ACancelledSlideLeavesTheBarDraggable) {
    bar = sb::create(barConf(150));
    drag(30, 230);
    EXPECT_TRUE(sb::isSliding(*bar));
    // The slide's end never comes after a cancel, so a bar that waited for it would stay stuck as
    // sliding.
    engine::runtime().tweens().cancel(bar.get());  // as a scene change does
    EXPECT_FALSE(sb::isSliding(*bar));
    release(230);  // the release now finishes the opening itself
    advance(450);
    EXPECT_DOUBLE_EQ(bar->x, 200);
}

}  // namespace
