/*
 * Plays touches through the test harness and checks which listener hears them. A touch goes to the
 * topmost object under it and on downwards until a listener returns true; what nobody takes
 * reaches the runtime listeners, and a touch that hardly moves also makes a tap. Focus overrides
 * this search for the rest of one touch. Each test creates its Harness before any display object,
 * and the scene built after that is the one being hit.
 */
#include "engine/input.h"

#include <gtest/gtest.h>

#include "engine/display.h"
#include "engine/runtime.h"
#include "support/harness.h"

using namespace engine;

namespace {
// A 100 x 100 square centred at (cx, cy) on the stage.
std::shared_ptr<Rect> square(double cx, double cy, const char* name) {
    // A null parent puts the square on the stage itself, above what was created there earlier; the
    // tests rely on that stacking order.
    auto r = display::newRect(nullptr, cx, cy, 100, 100);
    r->name = name;
    return r;
}
}  // namespace

TEST(Input, TopMostObjectTakesTheTouchAndTrueStopsIt) {
    testsupport::Harness h;
    // This square spans x 150..250 and the next one 170..270, so 230 lies in both and 160 only in
    // this one.
    auto below = square(200, 200, "below");
    auto above = square(220, 200, "above");
    std::vector<std::string> got;
    onTouch(below, [&](const TouchEvent& e) {
        got.push_back(std::string("below:") + e.phaseName());
        return true;
    });
    // Captured by reference, so the answer can change between taps without registering the
    // listener again.
    bool aboveTakes = false;
    onTouch(above, [&](const TouchEvent& e) {
        got.push_back(std::string("above:") + e.phaseName());
        // The target is the object whose listener is being called.
        EXPECT_EQ(e.target, above.get());
        return aboveTakes;
    });
    h.tap(230, 200);
    // above returned false: each phase went on to below.
    EXPECT_EQ(got, (std::vector<std::string>{"above:began", "below:began", "above:ended",
                                             "below:ended"}));
    got.clear();
    aboveTakes = true;
    h.tap(230, 200);
    EXPECT_EQ(got, (std::vector<std::string>{"above:began", "above:ended"}));
    got.clear();
    h.tap(160, 200);  // only below is there
    EXPECT_EQ(got, (std::vector<std::string>{"below:began", "below:ended"}));
}

TEST(Input, HitTestHonoursVisibilityAndAlpha) {
    testsupport::Harness h;
    auto base = square(200, 200, "base");
    auto top = square(200, 200, "top");
    auto& in = h.rt().input();
    EXPECT_EQ(in.hitTest(200, 200), top);
    // The cut-off lies between 0.005, which lets touches through, and 0.01, which still takes
    // them.
    top->alpha = 0.01;
    EXPECT_EQ(in.hitTest(200, 200), top);
    top->alpha = 0.005;
    EXPECT_EQ(in.hitTest(200, 200), base);
    top->alpha = 0;
    // This flag overrides the alpha rule: even a fully transparent object is hit.
    top->isHitTestable = true;
    EXPECT_EQ(in.hitTest(200, 200), top);
    // Flag and alpha go back to normal first, so that the next check depends on isVisible alone.
    top->isHitTestable = false;
    top->alpha = 1;
    top->isVisible = false;
    EXPECT_EQ(in.hitTest(200, 200), base);
    // A hidden group hides its children from touches too.
    auto g = display::newGroup(nullptr);
    auto inside = display::newRect(g.get(), 200, 200, 50, 50);
    EXPECT_EQ(in.hitTest(200, 200), inside);
    g->isVisible = false;
    EXPECT_EQ(in.hitTest(200, 200), base);
    EXPECT_EQ(in.hitTest(900, 700), nullptr);
}

TEST(Input, GroupListenerGetsTouchesOfItsChildren) {
    testsupport::Harness h;
    auto g = display::newGroup(nullptr);
    auto child = display::newRect(g.get(), 300, 300, 80, 80);
    int groupTouches = 0;
    onTouch(g, [&](const TouchEvent& e) {
        // Although the child was hit, the group's listener sees the group as target.
        EXPECT_EQ(e.target, g.get());
        ++groupTouches;
        return true;
    });
    h.tap(300, 300);
    // One tap is two touch events, began and ended. The second tap misses the child, and a group
    // has no area of its own, so the count stays.
    EXPECT_EQ(groupTouches, 2);
    h.tap(600, 600);
    EXPECT_EQ(groupTouches, 2);
}

TEST(Input, ListenerAtNamesWhatATapThereReachesFirst) {
    testsupport::Harness h;
    auto& in = h.rt().input();
    // A button: a group that listens, its picture inside; a caption over it that
    // hears nothing; a veil that listens over the right half.
    auto button = display::newGroup(nullptr);
    auto picture = display::newRect(button.get(), 300, 300, 100, 100);
    onTap(button, [](const TapEvent&) { return true; });
    auto caption = display::newRect(nullptr, 300, 300, 60, 20);
    // hitTest names the topmost object whether it listens or not. listenerAt passes over objects
    // without a listener and also looks at their parents, which is how the picture leads to the
    // button.
    EXPECT_EQ(in.listenerAt(300, 300), button);  // through the caption, to the group
    EXPECT_EQ(in.hitTest(300, 300), caption);
    // Spans x 330..350 over the picture's 250..350, so 340 lies in both and 270 misses it.
    auto veil = display::newRect(nullptr, 340, 300, 20, 100);
    onTouch(veil, [](const TouchEvent&) { return true; });
    EXPECT_EQ(in.listenerAt(340, 300), veil);
    EXPECT_EQ(in.listenerAt(270, 300), button);
    EXPECT_EQ(in.listenerAt(600, 600), nullptr);
    button->isVisible = false;
    EXPECT_EQ(in.listenerAt(270, 300), nullptr);
}

TEST(Input, FocusKeepsTheRestOfTheTouchOnOneObject) {
    testsupport::Harness h;
    auto a = square(200, 200, "a");
    auto b = square(600, 200, "b");
    std::vector<std::string> got;
    onTouch(a, [&](const TouchEvent& e) {
        got.push_back(std::string("a:") + e.phaseName());
        // Focus belongs to one touch id and is taken at began, so it holds from the next phase on.
        if (e.phase == TouchPhase::Began) setFocus(a, e.id);
        return true;
    });
    onTouch(b, [&](const TouchEvent& e) {
        got.push_back(std::string("b:") + e.phaseName());
        return true;
    });
    // Three points give one began, two moves and one end. The path leaves a at x 250 and finishes
    // over b, yet b hears nothing.
    h.drag({{200, 200}, {400, 200}, {600, 200}});
    EXPECT_EQ(got, (std::vector<std::string>{"a:began", "a:moved", "a:moved", "a:ended"}));
    EXPECT_EQ(h.rt().input().focusOf(0), nullptr);  // released with the touch
    // Without focus, a moved touch goes to what is under it.
    got.clear();
    // The touch begins on b, so a never hears a began and its listener sets no focus; the move and
    // the end at 200 then reach a by position.
    h.drag({{600, 220}, {200, 220}});
    EXPECT_EQ(got, (std::vector<std::string>{"b:began", "a:moved", "a:ended"}));
}

TEST(Input, TouchEventCarriesStartPointAndIds) {
    testsupport::Harness h;
    // Without this the second touch, id 8, would be ignored while 7 is down.
    h.rt().input().setMultitouch(true);
    std::vector<TouchEvent> events;
    // There are no objects on the stage, so each touch comes here untaken.
    h.rt().input().addRuntimeTouchListener([&](const TouchEvent& e) {
        events.push_back(e);
        return true;
    });
    h.touchBegan(10, 20, 7);
    h.touchBegan(500, 500, 8);
    h.touchMoved(40, 60, 7);
    h.touchEnded(40, 60, 7);
    h.touchEnded(500, 500, 8);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2].id, 7);
    // Event 2 is the move of touch 7. Its start point is still its own (10, 20), although touch 8
    // began in between.
    EXPECT_EQ(events[2].xStart, 10);
    EXPECT_EQ(events[2].yStart, 20);
    EXPECT_EQ(events[2].x, 40);
    EXPECT_EQ(events[1].id, 8);
    // A runtime listener is tied to no object, hence the null target.
    EXPECT_EQ(events[2].target, nullptr);
}

TEST(Input, WithoutMultitouchASecondFingerIsIgnored) {
    testsupport::Harness h;
    int n = 0;
    // The comma operator counts the event and then returns true, which takes the touch.
    h.rt().input().addRuntimeTouchListener([&](const TouchEvent&) { return ++n, true; });
    h.touchBegan(10, 10, 1);
    h.touchBegan(50, 50, 2);  // ignored, and so are its moves and end
    h.touchMoved(60, 60, 2);
    h.touchEnded(60, 60, 2);
    h.touchEnded(10, 10, 1);
    // Only the began and the end of finger 1 have counted.
    EXPECT_EQ(n, 2);
    h.touchBegan(50, 50, 2);  // the first is over: this one counts
    EXPECT_EQ(n, 3);
}

TEST(Input, RuntimeListenersGetOnlyUntakenTouches) {
    testsupport::Harness h;
    auto taker = square(200, 200, "taker");
    auto passer = square(600, 200, "passer");
    onTouch(taker, [](const TouchEvent&) { return true; });
    onTouch(passer, [](const TouchEvent&) { return false; });
    std::vector<double> xs;
    h.rt().input().addRuntimeTouchListener([&](const TouchEvent& e) {
        if (e.phase == TouchPhase::Began) xs.push_back(e.x);
        return false;
    });
    h.tap(200, 200);
    h.tap(600, 200);
    h.tap(900, 600);
    // The tap at 200 was taken, the one at 600 was declined by its object, and the one at 900 hit
    // nothing.
    EXPECT_EQ(xs, (std::vector<double>{600, 900}));
}

TEST(Input, TapsCountInARowAndAMovedTouchIsNoTap) {
    testsupport::Harness h;
    auto r = square(300, 300, "r");
    std::vector<int> taps;
    onTap(r, [&](const TapEvent& e) {
        taps.push_back(e.numTaps);
        return true;
    });
    h.tap(300, 300);
    // Five units away still counts as the same place, so this is tap 2 in a row. The pause after
    // it starts the count again at 1.
    h.tap(305, 300);
    h.advance(1000);
    h.tap(300, 300);
    h.drag({{300, 300}, {340, 300}});  // moved 40: no tap
    EXPECT_EQ(taps, (std::vector<int>{1, 2, 1}));
    int untaken = 0;
    h.rt().input().addRuntimeTapListener([&](const TapEvent&) { return ++untaken, true; });
    h.tap(900, 700);
    EXPECT_EQ(untaken, 1);
}

TEST(Input, RemovedListenersAndGoneObjectsGetNothing) {
    testsupport::Harness h;
    auto r = square(300, 300, "r");
    int n = 0;
    // The returned id is the handle for taking this one listener off again.
    auto id = onTouch(r, [&](const TouchEvent&) { return ++n, true; });
    h.tap(300, 300);
    EXPECT_EQ(n, 2);
    h.rt().input().removeListener(id);
    h.tap(300, 300);
    EXPECT_EQ(n, 2);
    onTouch(r, [&](const TouchEvent&) { return ++n, true; });
    // Takes the object off the stage; the reset then drops the test's own reference. The listener
    // captures only n, so it does not keep the object alive.
    r->removeSelf();
    r.reset();
    h.tap(300, 300);
    EXPECT_EQ(n, 2);
}

TEST(Input, AThrowingListenerIsCaught) {
    testsupport::Harness h;
    auto r = square(300, 300, "r");
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // exception must end in the dispatcher as a log line, or it would come out of h.tap and fail
    // the test.
    onTouch(r, [](const TouchEvent&) -> bool { throw std::runtime_error("bad touch"); });
    h.tap(300, 300);
    EXPECT_TRUE(h.logged("unhandled error in touch: bad touch"));
}

TEST(Input, ObjectsOwnListenersGetRecords) {
    testsupport::Harness h;
    auto r = square(300, 300, "r");
    std::vector<std::string> got;
    // These listeners get a Value record read by field name instead of a typed event. asString
    // gives 310 without decimals, which the expected strings depend on.
    r->addEventListener("touch", [&](const Value& e) {
        got.push_back(e.get("phase").asString() + "@" + e.get("x").asString());
        EXPECT_EQ(e.get("target").handleAs<DisplayObject>(), r);
        return true;
    });
    r->addEventListener("tap", [&](const Value& e) {
        got.push_back("tap" + e.get("numTaps").asString());
        return true;
    });
    h.tap(310, 300);
    // The tap follows the end of the touch it was made from.
    EXPECT_EQ(got, (std::vector<std::string>{"began@310", "ended@310", "tap1"}));
}

TEST(Input, HitsFollowTransformsAndContainerClips) {
    testsupport::Harness h;
    auto& in = h.rt().input();
    auto g = display::newGroup(nullptr);
    g->x = 100;
    // Scale applies before the offset: the child's own 75..125 becomes 150..250, then 250..350. At
    // 180 it would be hit if the scale were left out, since its span would then be 175..225.
    g->xScale = 2;
    auto r = display::newRect(g.get(), 100, 300, 50, 50);  // content x 250..350
    EXPECT_EQ(in.hitTest(340, 300), r);
    EXPECT_EQ(in.hitTest(180, 300), nullptr);
    auto c = display::newContainer(nullptr, 100, 100);
    c->x = 700;
    c->y = 300;
    // The rect alone would reach from 500 to 900, so 800 lies inside it and is missed only because
    // of the container's clip.
    auto big = display::newRect(c.get(), 0, 0, 400, 400);  // clipped to 650..750
    EXPECT_EQ(in.hitTest(700, 300), big);
    EXPECT_EQ(in.hitTest(800, 300), nullptr);
}
