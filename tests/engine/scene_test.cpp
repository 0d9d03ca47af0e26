/*
 * Takes the scene manager through scene changes and checks the order of events, the state of the
 * views and which scenes stay loaded. Small scenes registered under test names build a view,
 * remove themselves, throw or ask for another scene from their handlers. The manager's history
 * records the events as text, and tests clear it to look at one change alone. A change without an
 * effect completes inside gotoScene when no other is running; an effect between two scenes sends
 * the will events at once and the did events as the clock advances.
 */
#include "engine/scene.h"

#include <gtest/gtest.h>

#include "engine/display.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "support/harness.h"

using namespace engine;

namespace {
// Counts Probe objects across all tests in the process and is not reset, so a test compares it
// with a value it saved earlier.
int made = 0;

// Puts a named rectangle in its view at create; records what params it saw.
class Probe : public Scene {
  public:
    Probe() { ++made; }
    void create(const SceneEvent& e) override {
        // The view already exists when create runs. The rectangle lives in it, so looking up
        // test.a.box tells whether that scene's view is still there.
        auto r = display::newRect(view.get(), 600, 400, 100, 100);
        r->name = sceneName() + ".box";
        lastParams = e.params;
    }
    void show(const SceneEvent& e) override {
        // A scene that is already made gets no create, so the parameters of a later visit are
        // picked up here.
        if (e.isDid()) lastParams = e.params;
    }
    Value lastParams;
};

// Removes itself once fully hidden, as most screens do.
class SelfRemoving : public Scene {
  public:
    void hide(const SceneEvent& e) override {
        // By the did phase another scene is current, so the manager does not refuse the removal as
        // it does for the current scene.
        if (e.isDid()) runtime().scenes().removeScene(sceneName());
    }
};

class Throwing : public Scene {
  public:
    void create(const SceneEvent&) override { throw std::runtime_error("broken layout"); }
};

KIDSAPP_SCENE("test.a", Probe);
KIDSAPP_SCENE("test.b", Probe);
KIDSAPP_SCENE("test.self", SelfRemoving);
KIDSAPP_SCENE("test.throwing", Throwing);

using Lines = std::vector<std::string>;
}  // namespace

TEST(Scene, LifecycleOrderWithAnEffect) {
    testsupport::Harness h;
    auto& sm = h.rt().scenes();
    ASSERT_TRUE(sm.gotoScene("test.a"));
    EXPECT_EQ(sm.history, (Lines{"test.a:create", "test.a:show:will", "test.a:show:did"}));
    sm.history.clear();
    ASSERT_TRUE(sm.gotoScene("test.b", "slideLeft", 600));
    // The coming scene is created before the going one hears hide:will. Both did events are
    // missing until the slide has ended.
    EXPECT_EQ(sm.history, (Lines{"test.b:create", "test.a:hide:will", "test.b:show:will"}));
    EXPECT_TRUE(sm.inTransition());
    // The new scene counts as current from the start of the transition, not from its end.
    EXPECT_EQ(h.currentScene(), "test.b");
    EXPECT_EQ(sm.previousName(), "test.a");
    h.advance(300);
    auto bView = sm.find("test.b")->view;
    // 300 of 600 ms is half the slide: b has come from one content width to half of it, and a has
    // gone from 0 to minus half.
    double half = h.rt().contentWidth() / 2;
    EXPECT_NEAR(bView->x, half, 1e-6);  // half-way in from the right
    EXPECT_NEAR(sm.find("test.a")->view->x, -half, 1e-6);
    h.advance(300);
    EXPECT_FALSE(sm.inTransition());
    EXPECT_EQ(sm.history, (Lines{"test.b:create", "test.a:hide:will", "test.b:show:will",
                                 "test.a:hide:did", "test.b:show:did"}));
    EXPECT_EQ(bView->x, 0);
    EXPECT_FALSE(sm.find("test.a")->view->isVisible);
    // Back to a: already made, so no create.
    sm.history.clear();
    sm.gotoScene("test.a", "crossFade", 200);
    h.advance(200);
    EXPECT_EQ(sm.history, (Lines{"test.b:hide:will", "test.a:show:will", "test.b:hide:did",
                                 "test.a:show:did"}));
    EXPECT_NE(h.find("test.a.box"), nullptr);
}

TEST(Scene, TheFirstSceneIsDrawnAtOnceBeforeTheFirstFrame) {
    testsupport::Harness h;
    std::vector<std::string> drawn;  // the scene on screen at each render
    h.rt().addFrameHook(FramePhase::Render, "render", [&](double) {
        // The frame number tells a draw made inside gotoScene, before any frame (0), from one made
        // by a frame.
        drawn.push_back(h.currentScene() + "@" + std::to_string(h.rt().frameCount()));
    });
    auto& sm = h.rt().scenes();
    sm.gotoScene("test.a");  // the rest of start-up would run after this
    EXPECT_EQ(drawn, (Lines{"test.a@0"}));
    // With a scene already on screen the change is not drawn at once; b appears with the next
    // frame.
    sm.gotoScene("test.b");
    h.frames(1);
    EXPECT_EQ(drawn, (Lines{"test.a@0", "test.b@1"}));
}

TEST(Scene, GoingToTheCurrentSceneHidesAndShowsItAgain) {
    testsupport::Harness h;
    auto& sm = h.rt().scenes();
    sm.gotoScene("test.a");
    sm.history.clear();
    auto params = Value(Table::object({{"level", 2}}));
    EXPECT_TRUE(sm.gotoScene("test.a", "fade", 500, params));
    // All four events are in without advancing the clock, so the 500 ms fade does not delay a
    // change to the scene already current. There is no create, because the object and its view are
    // kept.
    EXPECT_EQ(sm.history, (Lines{"test.a:hide:will", "test.a:hide:did", "test.a:show:will",
                                 "test.a:show:did"}));
    EXPECT_EQ(static_cast<Probe*>(sm.current())->lastParams.get("level").asInt(), 2);
    EXPECT_TRUE(sm.find("test.a")->view->isVisible);
}

TEST(Scene, EffectsMoveBothViewsAndLeaveThemReset) {
    // A quarter of the way: the view going, then the view coming, in content widths
    // (x), heights (y) or plain values.
    struct Case {
        const char* effect;
        const char* prop;
        double from, to;
    };
    // Each run lasts 400 ms and is read at 100. A fade has two halves, so a quarter of the whole
    // is half of the fade-out: alpha 0.5 for the view going and still 0 for the one coming. A
    // crossFade runs both together, giving 0.75 and 0.25. A slide moves both views, as slideRight
    // does with 0.25 and 0.25 - 1 = -0.75, while the from effects leave the going view at 0.
    const Case cases[] = {
        {"fade", "alpha", 0.5, 0},           {"crossFade", "alpha", 0.75, 0.25},
        {"slideRight", "x", 0.25, -0.75},    {"slideUp", "y", -0.25, 0.75},
        {"slideDown", "y", 0.25, -0.75},     {"fromLeft", "x", 0, -0.75},
        {"fromTop", "y", 0, -0.75},          {"fromBottom", "y", 0, 0.75},
        {"zoomOutIn", "xScale", 0.75, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        testsupport::Harness h;
        std::string prop = c.prop;
        // Turns the table's fractions into the property's own units: -0.75 for y means three
        // quarters of the content height above the resting place, while alpha and scale are taken
        // as they are.
        double unit = prop == "x"   ? h.rt().contentWidth()
                      : prop == "y" ? h.rt().contentHeight()
                                    : 1;
        auto& sm = h.rt().scenes();
        sm.gotoScene("test.a");
        sm.gotoScene("test.b", c.effect, 400);
        h.advance(100);
        auto a = sm.find("test.a")->view, b = sm.find("test.b")->view;
        EXPECT_NEAR(*a->getProperty(prop), c.from * unit, 1e-3);
        EXPECT_NEAR(*b->getProperty(prop), c.to * unit, 1e-3);
        h.advance(300);
        EXPECT_FALSE(sm.inTransition());
        EXPECT_FALSE(a->isVisible);
        // All four properties are checked whichever effect ran, since a leftover offset or alpha
        // would spoil the scene after the transition.
        for (std::string p : {"x", "y", "alpha", "xScale"})
            EXPECT_NEAR(*b->getProperty(p), p == "alpha" || p == "xScale" ? 1 : 0, 1e-9) << p;
    }
}

TEST(Scene, UnknownSceneLogsAndChangesNothing) {
    testsupport::Harness h;
    auto& sm = h.rt().scenes();
    sm.gotoScene("test.a");
    EXPECT_FALSE(sm.gotoScene("scenes.nowhere"));
    EXPECT_TRUE(h.logged("[COMPOSER] no scene named \"scenes.nowhere\""));
    EXPECT_EQ(sm.currentName(), "test.a");
}

TEST(Scene, RemoveDestroysTheViewAndRecyclingKeepsTheObject) {
    testsupport::Harness h;
    auto& sm = h.rt().scenes();
    sm.gotoScene("test.a");
    sm.gotoScene("test.b");
    EXPECT_FALSE(sm.removeScene("test.b"));  // the current one stays
    Scene* aObj = sm.find("test.a");
    sm.history.clear();
    // The second argument asks for recycling, which destroys the view but keeps the object loaded.
    EXPECT_TRUE(sm.removeScene("test.a", true));
    EXPECT_EQ(sm.history, (Lines{"test.a:destroy"}));
    EXPECT_EQ(h.find("test.a.box"), nullptr);
    EXPECT_EQ(sm.find("test.a"), aObj);  // recycled: the object stays
    EXPECT_FALSE(sm.hasView("test.a"));
    int before = made;
    sm.history.clear();
    sm.gotoScene("test.a");
    EXPECT_EQ(made, before);  // same object, created again
    EXPECT_EQ(sm.history.front(), "test.a:create");
    // Without recycling the next visit makes a new object.
    EXPECT_TRUE(sm.removeScene("test.b"));
    EXPECT_FALSE(sm.isLoaded("test.b"));
    sm.gotoScene("test.b");
    // The value in before was saved ahead of the visit to a, which made nothing, so the one extra
    // object is the new b.
    EXPECT_EQ(made, before + 1);
}

TEST(Scene, RecycleOnSceneChangeAndRemoveHidden) {
    testsupport::Harness h;
    auto& sm = h.rt().scenes();
    sm.recycleOnSceneChange = true;
    sm.gotoScene("test.a");
    sm.gotoScene("test.b", "fade", 100);
    EXPECT_TRUE(sm.hasView("test.a"));  // still on screen during the transition
    h.advance(100);
    EXPECT_FALSE(sm.hasView("test.a"));
    EXPECT_TRUE(sm.isLoaded("test.a"));
    sm.recycleOnSceneChange = false;
    // With the flag off, leaving b keeps its view, which gives removeHidden something to destroy.
    // The current scene has to survive that call.
    sm.gotoScene("test.a");
    sm.history.clear();
    sm.removeHidden();
    EXPECT_EQ(sm.history, (Lines{"test.b:destroy"}));
    EXPECT_TRUE(sm.hasView("test.a"));
}

TEST(Scene, ASceneMayRemoveItselfWhenHidden) {
    testsupport::Harness h;
    auto& sm = h.rt().scenes();
    sm.gotoScene("test.self");
    sm.gotoScene("test.a", "slideUp", 100);
    h.advance(100);
    EXPECT_FALSE(sm.isLoaded("test.self"));
    // In a slide hide:did and show:did come together at the end, and the destroy is still the last
    // entry. The removal asked for inside the handler thus waits until the change is finished, so
    // the object is not deleted while its own hide is running.
    EXPECT_EQ(sm.history.back(), "test.self:destroy");
    EXPECT_EQ(sm.previousName(), "test.self");
}

TEST(Scene, AFadeHidesTheSceneGoingHalfwaySoItsViewGoesBeforeTheNextOneShows) {
    testsupport::Harness h;
    auto& sm = h.rt().scenes();
    sm.gotoScene("test.self");
    // Held weakly so that the test does not keep the view alive itself; expired() can then show
    // that the last owner has let go.
    std::weak_ptr<Group> going = sm.find("test.self")->view;
    sm.gotoScene("test.a", "fade", 400);
    sm.history.clear();
    // Time moves in whole frames: 150 ms runs four of them, about 133 ms, short of the halfway
    // point at 200. The next 100 ms bring the total to seven frames, about 233 ms, which is past
    // it.
    h.advance(150);
    EXPECT_TRUE(sm.history.empty());
    EXPECT_GT(going.lock()->alpha, 0);
    h.advance(100);  // past halfway: hidden, removed by its own handler, view gone
    EXPECT_EQ(sm.history, (Lines{"test.self:hide:did", "test.self:destroy"}));
    EXPECT_TRUE(going.expired());
    EXPECT_TRUE(sm.inTransition());
    auto aView = sm.find("test.a")->view;
    EXPECT_GT(aView->alpha, 0);
    EXPECT_LT(aView->alpha, 1);
    h.advance(200);  // the coming scene fades in to the end; the going one is hidden once
    EXPECT_FALSE(sm.inTransition());
    EXPECT_EQ(sm.history, (Lines{"test.self:hide:did", "test.self:destroy", "test.a:show:did"}));
    EXPECT_EQ(aView->alpha, 1);
    // A kept scene left by a fade is hidden and shown again on its next visit.
    sm.gotoScene("test.b", "fade", 400);
    h.advance(300);
    EXPECT_FALSE(sm.find("test.a")->view->isVisible);
    EXPECT_TRUE(sm.find("test.b")->view->isVisible);
    h.advance(100);
    sm.gotoScene("test.a");
    // The fade left this view hidden, so a change without an effect must restore both its
    // visibility and its alpha.
    EXPECT_TRUE(sm.find("test.a")->view->isVisible);
    EXPECT_EQ(sm.find("test.a")->view->alpha, 1);
}

TEST(Scene, AThrowingHandlerIsCaughtAndTheSceneStillShows) {
    testsupport::Harness h;
    auto& sm = h.rt().scenes();
    // The exception ends create but not the change: both show events still run and gotoScene
    // reports success.
    EXPECT_TRUE(sm.gotoScene("test.throwing"));
    EXPECT_TRUE(h.logged("broken layout"));
    EXPECT_EQ(sm.currentName(), "test.throwing");
    EXPECT_EQ(sm.history.back(), "test.throwing:show:did");
}

TEST(Scene, OverlaySurvivesSceneChangesAboveTheScenes) {
    testsupport::Harness h;
    auto& sm = h.rt().scenes();
    sm.gotoScene("test.a");
    // The popup has the same centre as the box of a Probe scene, so the hit test at 600, 400 finds
    // two candidates and must pick the one in the overlay layer.
    auto popup = display::newRect(sm.overlayLayer().get(), 600, 400, 50, 50);
    popup->name = "popup";
    sm.gotoScene("test.b");
    sm.removeHidden();
    EXPECT_EQ(h.find("popup"), popup);
    EXPECT_EQ(h.rt().input().hitTest(600, 400), popup);
}

TEST(Scene, EffectNames) {
    EXPECT_EQ(sceneEffectByName("fade"), SceneEffect::Fade);
    EXPECT_EQ(sceneEffectByName("slideRight"), SceneEffect::SlideRight);
    EXPECT_EQ(sceneEffectByName("fromBottom"), SceneEffect::FromBottom);
    EXPECT_EQ(sceneEffectByName("zoomOutInFade"), SceneEffect::Zoom);
    // An unknown name falls back to None.
    EXPECT_EQ(sceneEffectByName("sparkle"), SceneEffect::None);
}

namespace {
// A splash that moves on at once from its create, and a screen that moves on when shown.
class Splash : public Scene {
  public:
    void create(const SceneEvent&) override { runtime().scenes().gotoScene("test.a"); }
};
class Bouncer : public Scene {
  public:
    void show(const SceneEvent& e) override {
        // The slide's own change is still being finished when show:did runs, so this request also
        // waits its turn.
        if (e.isDid()) runtime().scenes().gotoScene("test.b", "fade", 100);
    }
};
KIDSAPP_SCENE("test.splash", Splash);
KIDSAPP_SCENE("test.bouncer", Bouncer);
}  // namespace

TEST(Scene, ChangesAskedForDuringAChangeRunAfterIt) {
    testsupport::Harness h;
    auto& sm = h.rt().scenes();
    EXPECT_TRUE(sm.gotoScene("test.splash"));
    EXPECT_EQ(sm.currentName(), "test.a");
    // The splash goes through its whole show before test.a is created. The waiting request then
    // runs before the outer gotoScene returns, which is why test.a is already current here.
    EXPECT_EQ(sm.history, (Lines{"test.splash:create", "test.splash:show:will",
                                 "test.splash:show:did", "test.a:create", "test.splash:hide:will",
                                 "test.a:show:will", "test.splash:hide:did", "test.a:show:did"}));
    sm.gotoScene("test.bouncer", "slideDown", 100);
    h.advance(100);  // bouncer fully shown: asks for b
    EXPECT_EQ(sm.currentName(), "test.b");
    // The fade to b began when the slide ended, so it needs its own 100 ms.
    h.advance(100);
    EXPECT_EQ(sm.history.back(), "test.b:show:did");
    EXPECT_FALSE(sm.inTransition());
}
