#include "engine/physics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/display.h"
#include "engine/renderer.h"
#include "support/harness.h"

using namespace engine;
namespace ph = engine::physics;

namespace {

class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ph::setGravity(0, 9.8);
        ph::start();
    }
    void TearDown() override {
        for (int id : listeners_) ph::removeListener(id);
        ph::stop();
    }
    std::shared_ptr<Circle> ball(double x, double y, double r = 10, Group* parent = nullptr) {
        auto c = display::newCircle(parent, x, y, r);
        ph::BodyOptions o;
        o.elements = {ph::Element{}};
        o.elements[0].radius = r;
        ph::addBody(c, o);
        return c;
    }
    std::shared_ptr<Rect> box(double x, double y, double w, double h, ph::BodyType t,
                              bool sensor = false) {
        auto r = display::newRect(nullptr, x, y, w, h);
        ph::BodyOptions o;
        o.type = t;
        o.elements = {ph::Element{}};
        o.elements[0].isSensor = sensor;
        ph::addBody(r, o);
        return r;
    }
    testsupport::Harness h;
    std::vector<int> listeners_;
};

TEST_F(PhysicsTest, DroppedBallFallsOnTheFrameStepAndRestsOnTheGround) {
    auto b = ball(600, 100);
    auto ground = box(600, 500, 800, 20, ph::BodyType::Static);
    // Semi-implicit Euler at 1/30 s: after n steps the drop is g dt^2 n(n+1)/2 metres.
    const double dt = 1.0 / 30;
    for (int n : {1, 5, 10}) {
        while (ph::stepCount() < n) h.frames(1);
        double expected = 100 + 30 * 9.8 * dt * dt * n * (n + 1) / 2;
        EXPECT_NEAR(b->y, expected, 1e-3) << "after " << n << " steps";
        EXPECT_DOUBLE_EQ(b->x, 600);
    }
    h.frames(90);
    EXPECT_NEAR(b->y, 490 - 10, 1.0);  // resting on the ground's top
    EXPECT_DOUBLE_EQ(ground->y, 500);  // static bodies stay
    EXPECT_NEAR(ph::bodyOf(b.get())->linearVelocity().y, 0, 1.0);
}

TEST_F(PhysicsTest, PauseResumeStopAndGravity) {
    auto b = ball(100, 100);
    const auto world = ph::worldId();
    EXPECT_NE(world, 0u);
    h.frames(3);
    double y = b->y;
    ph::pause();
    h.frames(5);
    EXPECT_DOUBLE_EQ(b->y, y);
    EXPECT_TRUE(ph::isStarted());
    EXPECT_FALSE(ph::isRunning());
    ph::resume();
    ph::setGravity(-9.8, 0);  // sideways now
    h.frames(5);
    EXPECT_LT(b->x, 100);
    EXPECT_EQ(ph::worldId(), world);  // paused and resumed: the same world
    ph::stop();
    EXPECT_EQ(ph::worldId(), 0u);
    EXPECT_EQ(ph::bodyCount(), 0u);
    EXPECT_EQ(ph::bodyOf(b.get()), nullptr);
    double x = b->x;
    h.frames(3);
    EXPECT_DOUBLE_EQ(b->x, x);
    EXPECT_EQ(ph::addBody(b), nullptr);  // no world
    // The next world does not inherit the sideways gravity.
    EXPECT_DOUBLE_EQ(ph::gravity().x, 0);
    EXPECT_DOUBLE_EQ(ph::gravity().y, 9.8f);
    ph::start();
    EXPECT_NE(ph::worldId(), 0u);
    EXPECT_NE(ph::worldId(), world);  // another world
}

TEST_F(PhysicsTest, SensorReportsBeganThenEndedToObjectAndRuntime) {
    auto b = ball(600, 100, 10);
    auto sensor = box(600, 200, 200, 20, ph::BodyType::Static, true);
    std::vector<std::string> local, global;
    ph::bodyOf(sensor.get())->setCollisionListener([&](const ph::CollisionEvent& e) {
        EXPECT_EQ(e.self, sensor.get());
        EXPECT_EQ(e.other, b.get());
        local.push_back(e.phase);
    });
    listeners_.push_back(ph::addCollisionListener([&](const ph::CollisionEvent& e) {
        EXPECT_TRUE(e.object1 == b.get() || e.object2 == b.get());
        global.push_back(e.phase);
    }));
    h.frames(60);
    EXPECT_EQ(local, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(global, local);
    EXPECT_GT(b->y, 300);  // a sensor stops nothing
}

TEST_F(PhysicsTest, PreContactCanSwitchTheContactOff) {
    auto b = ball(600, 100, 10);
    auto detector = box(600, 200, 200, 10, ph::BodyType::Static);
    auto ground = box(600, 400, 800, 20, ph::BodyType::Static);
    int pre = 0;
    ph::bodyOf(detector.get())->setPreCollisionListener([&](const ph::CollisionEvent& e) {
        EXPECT_EQ(e.phase, "pre");
        ++pre;
        e.setEnabled(false);
    });
    h.frames(90);
    EXPECT_GT(pre, 0);
    EXPECT_NEAR(b->y, 390 - 10, 1.0);  // passed the detector, stopped by the ground
}

TEST_F(PhysicsTest, BodyChangesInsideACallbackApplyAfterTheStep) {
    auto b = ball(600, 100, 10);
    auto ground = box(600, 300, 800, 20, ph::BodyType::Static);
    auto extra = display::newRect(nullptr, 100, 100, 20, 20);
    std::shared_ptr<ph::Body> added;
    bool sawDynamicInside = false;
    ph::bodyOf(ground.get())->setCollisionListener([&](const ph::CollisionEvent& e) {
        if (e.phase != "began") return;
        EXPECT_TRUE(ph::inStep());
        ph::Body* body = ph::bodyOf(e.other);
        body->setType(ph::BodyType::Static);
        body->setLinearVelocity(0, -300);
        sawDynamicInside = body->type() == ph::BodyType::Dynamic;
        added = ph::addBody(extra);
    });
    while (!added) h.frames(1);
    EXPECT_TRUE(sawDynamicInside);
    ph::Body* body = ph::bodyOf(b.get());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->type(), ph::BodyType::Static);
    EXPECT_EQ(ph::bodyOf(extra.get()), added.get());
    EXPECT_EQ(ph::bodyCount(), 3u);
    double y = b->y;
    h.frames(5);
    EXPECT_DOUBLE_EQ(b->y, y);
    body->setType(ph::BodyType::Dynamic);  // and back while it lives
    body->setLinearVelocity(0, -300);
    h.frames(5);
    EXPECT_LT(b->y, y);
}

TEST_F(PhysicsTest, AListenerMayClearItselfAndAJointAfterARemovedBodyIsRefused) {
    auto b = ball(600, 100, 10);
    auto ground = box(600, 300, 800, 20, ph::BodyType::Static);
    auto anchor = box(100, 100, 10, 10, ph::BodyType::Static);
    auto calls = std::make_shared<int>(0);  // held by the listener alone: its copy must outlive it
    std::shared_ptr<ph::Joint> rope;
    ph::Body* groundBody = ph::bodyOf(ground.get());
    groundBody->setCollisionListener(
        [calls, groundBody, &rope, &b, &anchor](const ph::CollisionEvent& e) {
            groundBody->setCollisionListener(nullptr);
            ++*calls;
            EXPECT_EQ(e.phase, "began");
            // Removed, then tied: both wait for the step's end, and the rope finds no body.
            ph::removeBody(b.get());
            rope = ph::newDistanceJoint(*ph::bodyOf(anchor.get()), *ph::bodyOf(b.get()), {100, 100},
                                        {600, 100});
        });
    std::weak_ptr<int> watch = calls;
    calls.reset();
    h.frames(60);
    EXPECT_TRUE(watch.expired());  // the listener went when it cleared itself
    ASSERT_TRUE(rope);
    EXPECT_FALSE(rope->isValid());
    EXPECT_EQ(ph::bodyOf(b.get()), nullptr);
}

TEST_F(PhysicsTest, DistanceJointMaxLengthChangesLikeARope) {
    auto anchor = box(600, 100, 10, 10, ph::BodyType::Static);
    auto b = ball(600, 200, 10);
    auto j = ph::newDistanceJoint(*ph::bodyOf(anchor.get()), *ph::bodyOf(b.get()), {600, 100},
                                  {600, 200});
    ASSERT_TRUE(j->isValid());
    EXPECT_NEAR(j->maxLength(), 100, 1e-3);
    h.frames(30);
    EXPECT_NEAR(b->y, 200, 1.0);  // hangs at the rope's length
    j->setMaxLength(200);
    h.frames(60);
    EXPECT_NEAR(b->y, 300, 1.5);
    j->setMaxLength(50);
    h.frames(60);
    EXPECT_NEAR(b->y, 150, 1.5);
    // Shorter than the rope: the ball moves freely towards the anchor.
    ph::bodyOf(b.get())->setLinearVelocity(0, -150);
    h.frames(2);
    EXPECT_LT(j->currentLength(), 50);
    ph::removeBody(b.get());
    h.frames(1);
    EXPECT_FALSE(j->isValid());
}

TEST_F(PhysicsTest, CategoriesMasksAndElementsOfSeveralCircles) {
    // The ground meets category 2 only; the body's first circle is category 4, the
    // second category 2: it rests on the second circle.
    auto ground = display::newRect(nullptr, 600, 500, 800, 20);
    ph::BodyOptions go;
    go.type = ph::BodyType::Static;
    go.elements = {ph::Element{}};
    go.elements[0].filter = {1, 2, 0};
    ph::addBody(ground, go);
    auto g = display::newGroup();
    g->x = 0;
    auto obj = display::newRect(g.get(), 600, 100, 40, 100);
    ph::BodyOptions o;
    ph::Element top, bottom;
    top.radius = bottom.radius = 10;
    top.offsetY = -40;
    bottom.offsetY = 40;
    top.filter = {4, 0xffff, 0};
    bottom.filter = {2, 0xffff, 0};
    o.elements = {top, bottom};
    o.isFixedRotation = true;
    auto body = ph::addBody(obj, o);
    EXPECT_EQ(body->elementCount(), 2);
    int element = 0;
    body->setCollisionListener([&](const ph::CollisionEvent& e) {
        if (e.phase == "began") element = e.selfElement;
    });
    h.frames(120);
    EXPECT_EQ(element, 2);
    EXPECT_NEAR(obj->y, 490 - 10 - 40, 1.0);
    // A ball whose mask leaves out the ground's category falls through.
    auto c = display::newCircle(nullptr, 300, 100, 10);
    ph::BodyOptions co;
    co.elements = {ph::Element{}};
    co.elements[0].radius = 10;
    co.elements[0].filter = {2, 0xfffe, 0};
    co.isBullet = true;
    auto cb = ph::addBody(c, co);
    EXPECT_TRUE(cb->isBullet());
    h.frames(60);
    EXPECT_GT(c->y, 520);
}

TEST_F(PhysicsTest, KinematicVelocityParentUnitsMovedObjectsAndSwitchingOff) {
    auto g = display::newGroup();
    g->x = 200;
    g->y = 50;
    auto k = display::newRect(g.get(), 100, 100, 20, 20);
    ph::BodyOptions ko;
    ko.type = ph::BodyType::Kinematic;
    auto kb = ph::addBody(k, ko);
    kb->setLinearVelocity(30, 0);  // units per second: one unit per frame
    kb->setAngularVelocity(90);
    h.frames(30);
    EXPECT_NEAR(k->x, 130, 1e-3);  // in the group's units
    EXPECT_NEAR(k->y, 100, 1e-3);
    EXPECT_NEAR(k->rotation, 90, 1e-2);
    EXPECT_NEAR(kb->linearVelocity().x, 30, 1e-3);

    auto b = ball(600, 100);
    ph::Body* bb = ph::bodyOf(b.get());
    EXPECT_GT(bb->mass(), 0);
    bb->setActive(false);
    h.frames(10);
    EXPECT_DOUBLE_EQ(b->y, 100);
    EXPECT_FALSE(bb->isActive());
    bb->setActive(true);
    b->x = 50;  // the app moves the object: the body follows
    b->y = 400;
    h.frames(1);
    EXPECT_NEAR(b->x, 50, 1e-3);
    EXPECT_GT(b->y, 400);
    // An impulse at the centre changes the velocity by impulse / mass (m/s -> units/s).
    bb->setLinearVelocity(0, 0);
    ph::setGravity(0, 0);
    bb->applyLinearImpulseAtCenter(bb->mass() * 1.0, 0);
    EXPECT_NEAR(bb->linearVelocity().x, 30, 1e-3);
    // Removing the object removes its body at the next step.
    b->removeSelf();
    h.frames(1);
    EXPECT_EQ(ph::bodyCount(), 1u);
}

// A body creeping by fractions of a pixel a frame (a pile settling) moves its object, and
// so the screen, only once it is a quarter pixel away; a fast one moves it every step
// (above); once it sleeps, its object has the place it came to rest at.
TEST_F(PhysicsTest, ACreepingBodyMovesItsObjectByQuarterPixelsAndRestsAtItsPlace) {
    struct Case {
        const char* what;
        double vx, spin;  // units and degrees per second
        double shown;     // the body's motion of a frame as drawn, pixels
    };
    ph::setGravity(0, 0);
    for (const Case& c :
         {Case{"sliding", 1.5, 0, 0.05}, Case{"turning", 0, 3, 100.5 * 3 / 30 * M_PI / 180}}) {
        SCOPED_TRACE(c.what);
        auto bar = display::newRect(nullptr, 300, 300, 200, 20);
        bar->rotation = 10;
        ph::BodyOptions o;
        o.type = ph::BodyType::Kinematic;
        auto body = ph::addBody(bar, o);
        body->setLinearVelocity(c.vx, 0);
        body->setAngularVelocity(c.spin);
        Renderer r(1200, 751);
        r.render();
        int drawn = 0;
        const int frames = 60;
        for (int f = 1; f <= frames; ++f) {
            h.frames(1);
            drawn += r.render();
            const double x = 300 + c.vx * f / 30, rot = 10 + c.spin * f / 30;
            // Never more than a quarter pixel from the body.
            EXPECT_LE(std::abs(bar->x - x) + std::abs(bar->rotation - rot) * M_PI / 180 * 100.5,
                      0.25 + 1e-3)
                << "frame " << f;
        }
        // One frame in a few draws, not every one.
        EXPECT_LE(drawn, int(frames * c.shown / 0.25) + 1);
        EXPECT_GE(drawn, int(frames * c.shown / 0.25 / 2));
        // Held still, it falls asleep half a second later at its last place.
        body->setLinearVelocity(0, 0);
        body->setAngularVelocity(0);
        h.frames(30);
        EXPECT_FALSE(body->isAwake());
        EXPECT_NEAR(bar->x, 300 + c.vx * frames / 30, 1e-3);
        EXPECT_NEAR(bar->rotation, 10 + c.spin * frames / 30, 1e-3);
        EXPECT_FALSE(r.render());
        bar->removeSelf();
        h.frames(1);
    }
}

}  // namespace
