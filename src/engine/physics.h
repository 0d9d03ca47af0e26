// Rigid-body physics on display objects: one world (the current scene's), stepped once
// per frame by 1/30 s at the runtime's physics phase. Positions and sizes are in the
// object's parent units (30 units to the metre); gravity, densities and forces are in
// the physics engine's own units (metres, kilograms, seconds); velocities in units per
// second, angles in degrees. A body follows its object: moving the object moves the
// body before the next step, and the step moves the object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace engine {

class DisplayObject;

namespace physics {

constexpr double kUnitsPerMetre = 30;
constexpr double kStepSeconds = 1.0 / 30.0;

enum class BodyType { Static, Dynamic, Kinematic };
const char* bodyTypeName(BodyType t);                // "static", "dynamic", "kinematic"
BodyType bodyTypeFromName(const std::string& name);  // unknown names: dynamic

// A body meets another only when each one's mask holds the other's category.
struct CollisionFilter {
    std::uint16_t categoryBits = 1;
    std::uint16_t maskBits = 0xffff;
    std::int16_t groupIndex = 0;
};

// One element (fixture) of a body. Shape: a circle when radius > 0, a polygon when
// vertices are given (convex, at most 8, in object units around its position), else a
// box of boxWidth x boxHeight (0: the object's own size) centred at offsetX, offsetY.
struct Element {
    double density = 1, friction = 0.3, bounce = 0;
    double radius = 0;
    std::vector<Point> vertices;
    double boxWidth = 0, boxHeight = 0, offsetX = 0, offsetY = 0;
    bool isSensor = false;
    CollisionFilter filter;
};

struct BodyOptions {
    BodyType type = BodyType::Dynamic;
    std::vector<Element> elements;  // empty: one box of the object's size
    bool isBullet = false;          // continuous collision against moving bodies too
    bool isFixedRotation = false;
};

class Body;
class Joint;

struct CollisionEvent {
    std::string phase;  // "began", "ended" ("pre" for pre-contact events)
    // For an object's own listener: self is its object, other the one it met.
    // For runtime listeners: object1 and object2.
    DisplayObject* self = nullptr;
    DisplayObject* other = nullptr;
    DisplayObject* object1 = nullptr;
    DisplayObject* object2 = nullptr;
    Body* body1 = nullptr;
    Body* body2 = nullptr;
    int selfElement = 1, otherElement = 1;  // 1-based element index
    int element1 = 1, element2 = 1;
    double x = 0, y = 0;  // a contact point in content units (0, 0 when none)
    // Pre-contact only: switches the contact off for this step.
    std::function<void(bool)> setEnabled;
};
using CollisionListener = std::function<void(const CollisionEvent&)>;

class Body {
  public:
    ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    DisplayObject* object() const;  // null once the object is gone
    BodyType type() const;
    // Changes the type while the body lives (applied after the step inside a callback).
    void setType(BodyType t);

    // Off: the body takes no part in the world (no contacts, no motion) until on again.
    void setActive(bool on);
    bool isActive() const;
    void setAwake(bool on);
    bool isAwake() const;
    void setBullet(bool on);
    bool isBullet() const;
    void setFixedRotation(bool on);
    bool isFixedRotation() const;
    void setSensor(bool on);  // every element
    void setGravityScale(double s);
    void setLinearDamping(double d);
    void setAngularDamping(double d);

    double mass() const;                           // kg
    void setLinearVelocity(double vx, double vy);  // units per second
    Point linearVelocity() const;
    void setAngularVelocity(double degPerSecond);
    double angularVelocity() const;
    // Impulse and force in engine units at a content point; the centre variants at the
    // body's centre of mass.
    void applyLinearImpulse(double ix, double iy, double px, double py);
    void applyLinearImpulseAtCenter(double ix, double iy);
    void applyForce(double fx, double fy, double px, double py);
    void applyForceAtCenter(double fx, double fy);
    void applyTorque(double t);
    void applyAngularImpulse(double i);

    int elementCount() const;

    // Listeners of this body's object: collisions (began, ended) and pre-contacts.
    void setCollisionListener(CollisionListener fn) { onCollision_ = std::move(fn); }
    void setPreCollisionListener(CollisionListener fn) { onPreCollision_ = std::move(fn); }
    const CollisionListener& collisionListener() const;
    const CollisionListener& preListener() const;

    // Removes the body from its object (after the step when inside a callback).
    void removeSelf();

    struct Impl;
    explicit Body(std::unique_ptr<Impl> impl);
    Impl& impl() const { return *impl_; }

  private:
    friend class World;
    friend struct WorldAccess;
    std::unique_ptr<Impl> impl_;
    CollisionListener onCollision_, onPreCollision_;
};

// A distance joint between two bodies' anchor points (content units). As a rope: no
// spring, the distance may shrink freely but never exceed maxLength (changeable at any
// time); set minLength == maxLength for a rigid rod.
class Joint {
  public:
    ~Joint();
    void setMaxLength(double units);
    double maxLength() const;
    void setMinLength(double units);
    double minLength() const;
    double currentLength() const;  // distance between the anchors now
    bool isValid() const;          // false once removed or a body is gone
    void removeSelf();

    struct Impl;
    explicit Joint(std::unique_ptr<Impl> impl);
    Impl& impl() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// --- The world
// start: creates the world (or resumes a paused one); pause keeps everything and stops
// stepping; stop destroys the world and every body and joint, and puts the gravity
// back to the default (0, 9.8) for the next world. Asked for inside a physics
// callback, they take effect after the step.
void start();
void pause();
void resume();
void stop();
bool isStarted();  // a world exists
bool isRunning();  // and it steps
// Tells worlds apart: a new number for each world started, 0 while none is live in
// this runtime (what a user of a world it did not start checks before stopping it).
std::uint64_t worldId();
void setGravity(double gx, double gy);  // m/s^2, y down; default 0, 9.8 (again after stop)
Point gravity();
// Runs one step now (what the frame hook does each frame; tests may call it).
void step();
// Steps taken since start.
std::int64_t stepCount();
bool inStep();  // inside a step (and so inside a physics callback)

// Adds a body to obj (replacing one it had). Null when no world was started.
std::shared_ptr<Body> addBody(const std::shared_ptr<DisplayObject>& obj, BodyOptions opts = {});
Body* bodyOf(const DisplayObject* obj);
bool removeBody(const DisplayObject* obj);
size_t bodyCount();

std::shared_ptr<Joint> newDistanceJoint(Body& a, Body& b, Point anchorA, Point anchorB);

// Runtime-wide collision listeners (every contact), in the order added.
int addCollisionListener(CollisionListener fn);
int addPreCollisionListener(CollisionListener fn);
void removeListener(int id);

}  // namespace physics
}  // namespace engine
