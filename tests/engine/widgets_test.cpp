/*
 * Exercises buttons, scroll views, table views and spinners by sending touches and frames through
 * a test harness and reading back widget state. Touches use screen coordinates, while scroll
 * positions are content offsets that go negative as the content moves up. Motion such as momentum,
 * spring-back and timed scrolling advances only when a test runs frames or time, so checks made
 * straight after a touch see its direct effect.
 */
#include "engine/widgets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/harness.h"

using namespace engine;
using namespace engine::widget;

namespace {

class WidgetTest : public ::testing::Test {
  protected:
    testsupport::Harness h;
    // A vertical scroll view of 400 x 300 at the screen's centre over 1200 units.
    std::shared_ptr<ScrollView> vertical(bool bounce = true) {
        ScrollViewOptions o;
        o.x = 600;
        o.y = 400;
        o.width = 400;
        o.height = 300;
        // The view covers 400 to 800 by 250 to 550 on screen, and the content can move from 0 to
        // -(1200 - 300) = -900.
        o.scrollHeight = 1200;
        o.horizontalScrollDisabled = true;
        o.isBounceEnabled = bounce;
        // Keeps only the events that report a bound, so that limits.back() is the last one
        // reached.
        o.listener = [this](const ScrollEvent& e) {
            if (!e.limitReached.empty()) limits.push_back(e.limitReached);
        };
        return newScrollView(nullptr, o);
    }
    std::vector<std::string> limits;
};

TEST_F(WidgetTest, ButtonPressAndReleaseOnlyWhenLiftedOnIt) {
    int press = 0, release = 0;
    ButtonOptions o;
    o.id = "play";
    o.label = "Play";
    o.shape = "roundedRect";
    o.x = 300;
    o.y = 300;
    o.width = 200;
    o.height = 80;
    o.onPress = [&](const ButtonEvent&) { ++press; };
    o.onRelease = [&](const ButtonEvent&) { ++release; };
    auto b = newButton(nullptr, o);
    EXPECT_EQ(h.find("play"), b);
    h.tap(300, 300);
    EXPECT_EQ(press, 1);
    EXPECT_EQ(release, 1);
    h.touchBegan(300, 300);
    EXPECT_TRUE(b->isPressed());
    h.touchMoved(700, 700);  // out: shown released, focus kept
    EXPECT_FALSE(b->isPressed());
    h.touchEnded(700, 700);
    EXPECT_EQ(release, 1);
    // A drag is never a tap: past the tap threshold and back, or along the button
    // and lifted on it, it releases nothing; a wobble within the threshold does.
    for (const std::vector<Point>& path :
         {std::vector<Point>{{300, 300}, {340, 300}, {300, 300}},
          std::vector<Point>{{220, 300}, {300, 300}, {380, 300}}}) {
        h.drag(path);
        EXPECT_EQ(release, 1);
        EXPECT_FALSE(b->isPressed());
    }
    h.drag({{300, 300}, {310, 305}, {305, 300}});
    EXPECT_EQ(release, 2);
    b->setEnabled(false);
    h.tap(300, 300);
    // Five presses: the tap, the touch that slid off, two drags and the wobble. The tap on the
    // disabled button adds none.
    EXPECT_EQ(press, 5);
    b->setLabel("Stop");
    EXPECT_EQ(b->getLabel(), "Stop");
}

TEST_F(WidgetTest, ScrollViewDragThrowsWithMomentumAndStopsAtItsBounds) {
    auto sv = vertical();
    // Diagonal drag up by 200: only the vertical part scrolls.
    h.drag({{600, 500}, {610, 460}, {620, 420}, {630, 380}, {640, 340}, {650, 300}});
    double afterDrag = sv->getContentPosition().y;
    EXPECT_NEAR(afterDrag, -200, 45);  // the last frame already carried some momentum
    EXPECT_DOUBLE_EQ(sv->getContentPosition().x, 0);
    EXPECT_TRUE(sv->isMoving());
    h.frames(10);
    EXPECT_LT(sv->getContentPosition().y, afterDrag - 50);  // still gliding
    h.advance(5000);
    EXPECT_FALSE(sv->isMoving());
    double rest = sv->getContentPosition().y;
    EXPECT_LT(rest, afterDrag);
    EXPECT_GE(rest, -900);
    // A hard throw past the bottom comes back to the bound exactly.
    h.drag({{600, 550}, {600, 400}, {600, 250}});
    h.advance(5000);
    EXPECT_DOUBLE_EQ(sv->getContentPosition().y, -900);
    EXPECT_EQ(limits.back(), "bottom");
    // Pulled past the top it gives way by half, and springs back after.
    h.drag({{600, 300}, {600, 500}, {600, 700}});
    h.advance(100);
    // With no duration the position is set at once, which gives the half-rate check below an exact
    // start at 0.
    sv->scrollToPosition(0, 0);
    h.touchBegan(600, 300);
    h.touchMoved(600, 400);
    // The finger moved 100 units beyond the top bound, and the content follows by half.
    EXPECT_DOUBLE_EQ(sv->getContentPosition().y, 50);
    h.frames(3);
    h.touchEnded(600, 400);
    h.advance(3000);
    EXPECT_DOUBLE_EQ(sv->getContentPosition().y, 0);
}

TEST_F(WidgetTest, ScrollViewWithoutBounceClampsAndGlidesOnRequest) {
    auto sv = vertical(false);
    h.drag({{600, 300}, {600, 400}, {600, 500}});
    EXPECT_DOUBLE_EQ(sv->getContentPosition().y, 0);
    // The third argument is a duration, so the 400 that follows is enough for the glide to finish.
    sv->scrollToPosition(0, -2000, 300);  // clamped to the bound
    h.advance(400);
    EXPECT_DOUBLE_EQ(sv->getContentPosition().y, -900);
    // A locked view ignores drags; this one would otherwise pull the content away from the bottom.
    sv->setIsLocked(true);
    h.drag({{600, 500}, {600, 300}});
    EXPECT_DOUBLE_EQ(sv->getContentPosition().y, -900);
}

TEST_F(WidgetTest, ScrollViewTakesOverATouchAButtonReceivedFirst) {
    auto sv = vertical();
    int release = 0;
    // The button lives inside the scroll view's content, so a strong pointer in its handler would
    // form a cycle and keep both alive.
    std::weak_ptr<ScrollView> weak = sv;
    ButtonOptions o;
    o.id = "item";
    o.x = 200;
    o.y = 100;
    o.width = 200;
    o.height = 100;
    o.onRelease = [&](const ButtonEvent&) { ++release; };
    o.onEvent = [weak](const ButtonEvent& e) {
        // Hands the touch over after more than 10 units of vertical travel, so the first move
        // below, of 20, triggers it.
        if (e.phase == "moved" && std::abs(e.touch.y - e.touch.yStart) > 10)
            if (auto s = weak.lock()) s->takeFocus(e.touch);
    };
    auto b = newButton(&sv->content(), o);
    // The button sits at content (200, 100): on screen (600, 350).
    h.touchBegan(600, 350);
    EXPECT_TRUE(b->isPressed());
    h.frames(1);
    h.touchMoved(600, 330);
    EXPECT_FALSE(b->isPressed());
    // The whole travel since the touch began counts, 350 to 330, including the part made before
    // the scroll view took over.
    EXPECT_DOUBLE_EQ(sv->getContentPosition().y, -20);
    h.frames(1);
    h.touchMoved(600, 250);
    EXPECT_DOUBLE_EQ(sv->getContentPosition().y, -100);
    h.touchEnded(600, 250);
    // The button lost the touch, so lifting the finger must not release it.
    EXPECT_EQ(release, 0);
}

TEST_F(WidgetTest, TableViewRendersRowsOnDemandWithCategoriesAndTouches) {
    std::vector<std::string> touches;
    TableViewOptions o;
    o.scroll.x = 600;
    o.scroll.y = 400;
    o.scroll.width = 400;
    o.scroll.height = 300;
    o.onRowRender = [](const RowEvent& e) {
        TextOptions t;
        t.text = "Row " + std::to_string(e.row->index);
        display::newText(e.row->view.get(), t, 100, e.row->height / 2);
    };
    o.onRowTouch = [&](const RowEvent& e) {
        touches.push_back(e.phase + std::to_string(e.row->index));
    };
    auto tv = newTableView(nullptr, o);
    for (int i = 1; i <= 1000; ++i) {
        RowOptions r;
        r.rowHeight = 50;
        // Rows 1, 101, 201 and so on up to 901 are categories.
        r.isCategory = i % 100 == 1;
        tv->insertRow(r);
    }
    EXPECT_EQ(tv->getNumRows(), 1000);
    EXPECT_EQ(tv->renderedCount(), 6);  // 300 / 50
    // Inserting a thousand rows must not render them all; only those in view need it.
    EXPECT_LT(tv->renderCalls(), 10);
    ASSERT_TRUE(tv->row(1)->view);
    EXPECT_FALSE(tv->row(7)->view);

    tv->scrollToIndex(500);
    // Rows that scroll out lose their view, so the rendered count stays at 6 wherever the table
    // stands.
    EXPECT_TRUE(tv->row(500)->view);
    EXPECT_FALSE(tv->row(1)->view);
    EXPECT_EQ(tv->renderedCount(), 6);
    EXPECT_EQ(tv->pinnedCategory(), 401);  // the category above row 500 stays on top
    tv->scrollToIndex(1);
    // Row 1 is a category in its own place at the top, so nothing has to be pinned over it.
    EXPECT_EQ(tv->pinnedCategory(), 0);

    // The table's top edge is at 400 - 300 / 2 = 250, and 75 below it falls in row 2, which spans
    // 50 to 100.
    h.tap(600, 250 + 75);  // row 2
    EXPECT_EQ(touches, (std::vector<std::string>{"press2", "release2", "tap2"}));
    touches.clear();
    // Starts on the same row, but the movement becomes a scroll: the row gets a cancel in place of
    // release and tap.
    h.drag({{600, 325}, {600, 300}, {600, 280}});
    EXPECT_EQ(touches, (std::vector<std::string>{"press2", "cancelled2"}));
    EXPECT_LT(tv->getContentPosition().y, 0);
    EXPECT_FLOAT_EQ(tv->getContentPosition().x, 0);

    tv->deleteRow(2);
    EXPECT_EQ(tv->getNumRows(), 999);
    // The former row 3 takes index 2 and moves up into the gap, to y = 50.
    EXPECT_DOUBLE_EQ(tv->row(2)->y, 50);
    tv->deleteAllRows();
    EXPECT_EQ(tv->renderedCount(), 0);
}

TEST_F(WidgetTest, TableViewRowRenderMayAddRows) {
    // "Load more": the last row, once shown, appends the next page of rows.
    TableViewOptions o;
    o.scroll.x = 600;
    o.scroll.y = 400;
    o.scroll.width = 400;
    o.scroll.height = 300;
    TableView* table = nullptr;
    bool loading = false;
    o.onRowRender = [&](const RowEvent& e) {
        // The flag stops a row rendered during the inserts, which may be the last one at that
        // moment, from loading yet another page.
        if (loading || e.row->index != table->getNumRows()) return;
        loading = true;
        for (int i = 0; i < 20; ++i) table->insertRow(RowOptions{});
        loading = false;
    };
    auto tv = newTableView(nullptr, o);
    // The handler uses this pointer, so it must be set before the first row is inserted.
    table = tv.get();
    RowOptions r;
    r.rowHeight = 50;
    for (int i = 0; i < 3; ++i) tv->insertRow(r);
    // The 3 rows inserted here plus one page of 20. Showing row 23, the new last row, then brings
    // 43.
    EXPECT_EQ(tv->getNumRows(), 23);
    tv->scrollToIndex(23);
    EXPECT_EQ(tv->getNumRows(), 43);
    ASSERT_TRUE(tv->row(23)->view);
    // The view has to end up at its row's position even though rows were added while it was being
    // rendered.
    EXPECT_DOUBLE_EQ(tv->row(23)->view->y, tv->row(23)->y);
}

TEST_F(WidgetTest, SpinnerTurnsByItsIncrementWhileStarted) {
    SpinnerOptions o;
    o.x = 100;
    o.y = 100;
    o.deltaAngle = 30;
    o.incrementEvery = 100;
    auto s = newSpinner(nullptr, o);
    auto face = std::static_pointer_cast<Group>(s->child(0));
    h.advance(500);
    EXPECT_DOUBLE_EQ(face->rotation, 0);
    s->start();
    h.advance(1000);
    // 1000 / 100 = 10 steps of 30 degrees make 300; the tolerance allows one step more or less.
    EXPECT_NEAR(face->rotation, 300, 30.0);
    s->stop();
    double r = face->rotation;
    h.advance(500);
    EXPECT_DOUBLE_EQ(face->rotation, r);
}

}  // namespace
