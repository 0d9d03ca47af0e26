/*
 * Drives the popup queue as a user would: one popup is on screen, the others wait in popupStack,
 * and a tap on OK runs the callback and then brings up the next. The manager and the common UI
 * keep state between tests, so the fixture resets both before and after each one. OK acts when its
 * bounce ends, which is why time has to be advanced after a tap before the result can be read.
 */
#include "app/tools/popupManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/tools/popup.h"
#include "corelib/kit_fixture.h"
#include "corelib/ui/commonUi.h"
#include "engine/renderer.h"
#include "engine/scene.h"

using app::popupManager;
using engine::Table;
using engine::Value;

namespace {

struct PlainScene : engine::Scene {};
KIDSAPP_SCENE("scenes.kittest.popupA", PlainScene);
KIDSAPP_SCENE("scenes.kittest.popupB", PlainScene);

class PopupTest : public kittest::KitFixture {
  protected:
    void SetUp() override {
        KitFixture::SetUp();
        corelib::commonUI::resetForTests();
        popupManager().reset();
    }
    void TearDown() override {
        popupManager().reset();
        corelib::commonUI::resetForTests();
        KitFixture::TearDown();
    }
    std::string shown() {
        auto m = app::popup::message();
        return app::popup::current() && m ? m->text() : std::string("<none>");
    }
    void pressOk() {
        ASSERT_TRUE(app::popup::okButton());
        tapOn(*app::popup::okButton());
        // 450 outlasts the button's bounce: the first test finds the popup still up after 300 and
        // gone after 450.
        advance(450);
    }
    std::vector<std::string> log;
    // Tags the entry with the manager's state at the moment of the call, so the log shows whether
    // the closing popup still counted as active when its callback ran.
    std::function<void()> note(std::string s) {
        return [this, s] { log.push_back(s + (popupManager().popupActive ? " (active)" : "")); };
    }
};

TEST_F(PopupTest, OneAtATimeInOrderCallbackBeforeTheNext) {
    auto& pm = popupManager();
    pm.addPopup("first", note("cb1"));
    pm.addPopup("second", note("cb2"), "", 600, 400);
    pm.addPopup("third");
    EXPECT_EQ(shown(), "first");
    // The popup on screen is not in the stack, so three additions leave two waiting.
    EXPECT_EQ(pm.popupStack.size(), 2u);
    tapOn(*app::popup::okButton());
    advance(300);
    EXPECT_EQ(shown(), "first");  // closes when the bounce ends
    advance(150);
    EXPECT_EQ(shown(), "second");
    EXPECT_EQ(log, std::vector<std::string>{"cb1 (active)"});
    pressOk();
    EXPECT_EQ(shown(), "third");
    pressOk();
    EXPECT_EQ(shown(), "<none>");
    EXPECT_FALSE(pm.popupActive);
    EXPECT_TRUE(pm.currentPopup.asTable()->empty());
    EXPECT_EQ(log, (std::vector<std::string>{"cb1 (active)", "cb2 (active)"}));
}

TEST_F(PopupTest, RepeatedTextsAreDropped) {
    auto& pm = popupManager();
    pm.addPopup("problem_cnx", note("shown"));
    pm.addPopup("problem_cnx", note("again"));  // equals the one on screen
    pm.addPopup("waiting", note("waiting"));
    pm.addPopup("waiting", note("duplicate"));  // equals a waiting one
    EXPECT_EQ(pm.popupStack.size(), 1u);
    pressOk();
    pressOk();
    // A dropped popup takes its callback with it, so "again" and "duplicate" never reach the log.
    EXPECT_EQ(log, (std::vector<std::string>{"shown (active)", "waiting (active)"}));
    pm.addPopup("problem_cnx");  // closed: shows again
    EXPECT_EQ(shown(), "problem_cnx");
}

TEST_F(PopupTest, RecordsWithoutText) {
    auto& pm = popupManager();
    pm.addPopup(Value(Table::make()));  // equals the empty current record
    EXPECT_FALSE(pm.popupActive);
    // An empty text is no text.
    pm.addPopup("");
    pm.addPopup(Value(Table::object({{"text", ""}})));
    EXPECT_FALSE(pm.popupActive);
    EXPECT_EQ(pm.popupStack.size(), 0u);
    pm.addPopup("something");
    Value bare = Value(Table::make());
    // Here the current record has a text, so the empty one is no duplicate and is queued.
    pm.addPopup(bare);
    EXPECT_TRUE(pm.popupStack.at(1) == bare);  // the record itself, not a copy
    pressOk();
    EXPECT_EQ(shown(), "missing_text");
}

TEST_F(PopupTest, CallbacksThatQueueMore) {
    auto& pm = popupManager();
    // The callback runs while its own popup is still current, so the same text is a duplicate,
    // "follow-up" goes into the queue and tryAddPopup does nothing. Once it returns, "follow-up"
    // is taken off the stack, which leaves it empty.
    pm.addPopup("closing", [&] {
        pm.addPopup("closing");  // the popup being closed: dropped
        pm.addPopup("follow-up");
        pm.tryAddPopup("tried");  // a popup still counts as shown
    });
    pressOk();
    EXPECT_EQ(shown(), "follow-up");
    EXPECT_EQ(pm.popupStack.size(), 0u);
}

TEST_F(PopupTest, AFailingCallbackDoesNotStrandTheQueue) {
    auto& pm = popupManager();
    pm.addPopup("broken", [] { throw std::runtime_error("caller fault"); });
    pm.addPopup("next");
    // Called directly, so that the exception comes out here and not inside a tap. The manager
    // moves on to the next record before the error leaves it, so the checks below find "next"
    // already shown.
    EXPECT_THROW(pm.showNextPopup(), std::runtime_error);
    EXPECT_TRUE(pm.popupActive);
    EXPECT_EQ(pm.currentPopup.get("text"), Value("next"));
    EXPECT_EQ(shown(), "next");
    pressOk();
    EXPECT_FALSE(pm.popupActive);
}

TEST_F(PopupTest, OkClosesOnceAndWaitsForOtherBounces) {
    auto& pm = popupManager();
    int calls = 0;
    pm.addPopup("once", [&] { ++calls; });
    // Kept in a local so that the second tap goes to the same button, in the middle of its bounce;
    // the callback must run once for both.
    auto ok = app::popup::okButton();
    tapOn(*ok);
    advance(100);
    tapOn(*ok);
    advance(400);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shown(), "<none>");

    pm.addPopup("blocked", [&] { ++calls; });
    auto other = engine::display::newGroup();
    // While another object is bouncing, a tap on OK has no effect: after 450 the popup is still
    // up. By then that bounce is over and the next press closes it.
    corelib::commonUI::Bounce(other);
    tapOn(*app::popup::okButton());
    advance(450);
    EXPECT_EQ(shown(), "blocked");
    pressOk();
    EXPECT_EQ(calls, 2);
}

TEST_F(PopupTest, DebugAndTryPopups) {
    auto& pm = popupManager();
    bool debugUser = false;
    // The check is asked at each addition, so changing debugUser between two calls is enough to
    // change the result.
    pm.setDebugUserCheck([&] { return debugUser; });
    pm.addDebugPopup("debug text");
    EXPECT_FALSE(pm.popupActive);
    debugUser = true;
    pm.addDebugPopup("debug text");
    EXPECT_EQ(shown(), "debug text");
    // Unlike addPopup, this drops a new text while a popup is up, instead of queueing it.
    pm.tryAddPopup("tried");
    EXPECT_EQ(pm.popupStack.size(), 0u);
    pressOk();
    pm.tryAddPopup("tried");
    EXPECT_EQ(shown(), "tried");
}

TEST_F(PopupTest, APopupTakesEveryTouchAndTapAndSurvivesSceneChanges) {
    engine::gotoScene("scenes.kittest.popupA");
    auto* scene = engine::composer().current();
    auto below = engine::display::newRect(scene->view.get(), 200, 200, 100, 100);
    int taps = 0, touches = 0;
    auto count = [&](const engine::DisplayObjectRef& obj) {
        engine::runtime().input().addTapListener(obj, [&](const engine::TapEvent&) {
            ++taps;
            return true;
        });
        engine::runtime().input().addTouchListener(obj, [&](const engine::TouchEvent&) {
            ++touches;
            return true;
        });
    };
    count(below);
    popupManager().addPopup("on top");
    // An object put on the stage over the popups' layer (as the home's side bar is).
    auto above = engine::display::newRect(nullptr, 600, 400, 100, 100);
    count(above);
    tap(200, 200);  // outside the panel
    tap(600, 400);  // on the panel, over both
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(touches, 0);
    above->removeSelf();

    // The popup does not belong to a scene's view, so replacing the scene leaves it on the stage
    // with a working button.
    engine::gotoScene("scenes.kittest.popupB");
    advance(100);
    EXPECT_EQ(shown(), "on top");
    EXPECT_TRUE(app::popup::current()->isOnStage());
    pressOk();
    EXPECT_EQ(shown(), "<none>");
}

TEST_F(PopupTest, EveryPopupIs600By400WithTheMessageWrappedAt580) {
    for (bool sized : {false, true}) {
        if (sized)
            popupManager().addPopup("sized", nullptr, "", 600, 400);
        else
            popupManager().addPopup("plain");
        auto g = app::popup::current();
        ASSERT_TRUE(g);
        auto panel = g->child(1);
        EXPECT_DOUBLE_EQ(panel->width(), 600);
        EXPECT_DOUBLE_EQ(panel->height(), 400);
        EXPECT_DOUBLE_EQ(app::popup::message()->options().width, 580);
        auto okB = app::popup::okButton()->contentBounds();
        auto pb = panel->contentBounds();
        EXPECT_NEAR(pb.xMax - okB.xMax, 15, 1.0);  // 15 inside the panel
        pressOk();
    }
}

TEST_F(PopupTest, RendersButtonsUnderAPopup) {
    namespace ui = corelib::commonUI;
    auto& stage = engine::display::stage();
    auto bg = engine::display::newRect(&stage, 600, 400, 1200, 800);
    bg->setFillColor(engine::rgb255(250, 236, 200));
    auto circle = ui::circleButton(
        Value(Table::object({{"label", "Play"}, {"color", Value(Table::array({0.9, 0.4, 0.2}))}})));
    stage.insert(circle);
    circle->x = 150;
    circle->y = 150;
    auto ok = ui::okButton([] {});
    stage.insert(ok);
    ok->x = 1050;
    ok->y = 150;
    auto pair = ui::okCancelPair();
    stage.insert(pair);
    pair->y = 700;
    popupManager().addPopup("You need a connection to download this content");
    engine::Renderer r;
    r.render();
    auto file = (data_ / "kit_screen.png").string();
    ASSERT_TRUE(r.savePng(file));
    // Set KIDSAPP_KEEP_PNG to a path to get a copy of the picture for viewing.
    if (const char* keep = std::getenv("KIDSAPP_KEEP_PNG")) r.savePng(keep);
    // The veil darkens what lies beneath; the panel is near white.
    auto under = r.contentPixel(150, 150);
    auto panel = r.contentPixel(600, 300);
    // The circle at 150, 150 is given a red of 0.9, so a value under 0.6 means the veil was drawn
    // over it.
    EXPECT_LT(under.r, 0.6);
    EXPECT_GT(panel.r, 0.85);
}

}  // namespace
