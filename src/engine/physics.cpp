/*
 * Runs a Box2D world whose bodies carry display objects, and reports contacts to listeners. A
 * frame hook calls step(), which first copies places the app changed into the bodies, then steps
 * the world, copies the results back to the objects and finally runs queued work. Contact
 * callbacks fire while the world is locked, so changes to bodies and joints go through unlocked(),
 * which queues them until the step is over. The shared state sits in one State. start() must come
 * before addBody(); a handle may outlive its world, and its setters then do nothing.
 */
#include "engine/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services.h"

namespace engine::physics {

namespace {

Logger llog("PHYSICS");

// Content units per metre and degrees per radian: divide by them on the way into Box2D, multiply
// on the way out. An angle of 90 becomes about 1.571.
constexpr double kScale = kUnitsPerMetre;
constexpr double kDeg = 180.0 / std::numbers::pi;

b2BodyType toB2(BodyType t) {
    switch (t) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        default:
            return b2_dynamicBody;
    }
}

}  // namespace

struct Body::Impl {
    // Null until the body is made, after it is destroyed and when no shape could be made, so the
    // methods check it first.
    b2Body* body = nullptr;
    std::weak_ptr<DisplayObject> obj;
    const DisplayObject* raw = nullptr;
    std::vector<Element> elements;
    // The place last shared by body and object. An object that differs from it was moved by the
    // app, not by the simulation.
    double lastX = 0, lastY = 0, lastRot = 0;
    // The farthest point of the body's shapes from its origin (content units), and
    // whether its object shows a place the body has crept away from.
    double reach = 0;
    bool held = false;
};

struct Joint::Impl {
    b2DistanceJoint* joint = nullptr;
};

namespace {

struct Listener {
    int id;
    CollisionListener fn;
};

class Contacts;
class Goodbye;

struct State {
    std::unique_ptr<b2World> world;
    std::unique_ptr<Contacts> contacts;
    std::unique_ptr<Goodbye> goodbye;
    bool running = false;
    bool stepping = false;
    bool quiet = false;  // no contact events while bodies are torn down
    b2Vec2 gravity{0, 9.8f};
    std::int64_t steps = 0;
    // worldId is 0 without a world; lastWorldId is never reset, so a new world does not get the id
    // of an earlier one.
    std::uint64_t worldId = 0, lastWorldId = 0;
    std::vector<std::shared_ptr<Body>> bodies;
    std::map<const DisplayObject*, Body*> byObject;
    std::vector<std::shared_ptr<Joint>> joints;
    std::vector<std::function<void()>> deferred;
    std::vector<Listener> collision, preCollision;
    int nextListener = 1;
};

State& st() {
    static auto* s = new State;  // never destroyed: bodies may be released late at exit
    return *s;
}

// Runs fn now, or after the step when the world is locked inside a callback.
void unlocked(std::function<void()> fn) {
    // Code queued here runs from runDeferred() in the order it was queued, so it must look again
    // at whatever may have gone meanwhile: the world, a body, a joint.
    if (st().stepping)
        st().deferred.push_back(std::move(fn));
    else
        fn();
}

Body* bodyFrom(b2Fixture* f) {
    return reinterpret_cast<Body*>(f->GetBody()->GetUserData().pointer);
}
int elementOf(b2Fixture* f) { return int(f->GetUserData().pointer); }

// Body positions are in the coordinates of the object's parent, scaled to metres. This undoes the
// scale and maps through the parent; without one the point is only scaled. worldPoint() goes the
// other way.
Point contentPoint(const Body* b, b2Vec2 p) {
    Point local{p.x * kScale, p.y * kScale};
    DisplayObject* o = b ? b->object() : nullptr;
    if (o && o->parent()) return o->parent()->localToContent(local.x, local.y);
    return local;
}

void guarded(const char* where, const std::function<void()>& fn) { runtime().guard(where, fn); }

class Contacts : public b2ContactListener {
  public:
    void BeginContact(b2Contact* c) override { send(c, "began", false); }
    void EndContact(b2Contact* c) override { send(c, "ended", false); }
    void PreSolve(b2Contact* c, const b2Manifold*) override { send(c, "pre", true); }

  private:
    void send(b2Contact* c, const char* phase, bool pre) {
        // Destroying a body ends its contacts, which would otherwise send "ended" events about a
        // body on its way out.
        if (st().quiet) return;
        Body* a = bodyFrom(c->GetFixtureA());
        Body* b = bodyFrom(c->GetFixtureB());
        if (!a || !b) return;
        CollisionEvent e;
        e.phase = phase;
        e.body1 = a;
        e.body2 = b;
        e.object1 = a->object();
        e.object2 = b->object();
        e.element1 = elementOf(c->GetFixtureA());
        e.element2 = elementOf(c->GetFixtureB());
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        // Without contact points, as with sensors, x and y keep their defaults.
        if (c->GetManifold()->pointCount > 0) {
            Point p = contentPoint(a, wm.points[0]);
            e.x = p.x;
            e.y = p.y;
        }
        // Valid only during this call, since it holds the contact itself. Box2D enables a contact
        // again at each step, so a listener has to switch it off every time.
        if (pre) e.setEnabled = [c](bool on) { c->SetEnabled(on); };
        // Sends the event as one body sees it: self and other swap between the two calls, while
        // body1 and body2 stay in Box2D's order.
        auto local = [&](Body* self, Body* other, int selfEl, int otherEl) {
            // A copy: the listener may replace or clear itself while it runs.
            CollisionListener fn = pre ? self->preListener() : self->collisionListener();
            if (!fn) return;
            CollisionEvent le = e;
            le.self = self->object();
            le.other = other->object();
            le.selfElement = selfEl;
            le.otherElement = otherEl;
            guarded(pre ? "preCollision" : "collision", [&] { fn(le); });
        };
        local(a, b, e.element1, e.element2);
        local(b, a, e.element2, e.element1);
        // Copied, so a listener may add or remove listeners meanwhile; one removed by an earlier
        // listener still gets this event.
        auto copy = pre ? st().preCollision : st().collision;
        for (auto& l : copy) guarded(pre ? "preCollision" : "collision", [&] { l.fn(e); });
    }
};

class Goodbye : public b2DestructionListener {
  public:
    void SayGoodbye(b2Joint* j) override {
        // Destroying a body also destroys its joints. Clearing the handle's pointer here keeps
        // Joint from destroying the same joint a second time.
        auto* impl = reinterpret_cast<Joint::Impl*>(j->GetUserData().pointer);
        if (impl) impl->joint = nullptr;
    }
    void SayGoodbye(b2Fixture*) override {}
};

void destroyB2(Body::Impl& im) {
    if (!im.body || !st().world) {
        im.body = nullptr;
        return;
    }
    st().quiet = true;
    st().world->DestroyBody(im.body);
    st().quiet = false;
    im.body = nullptr;
}

// Drops the State's reference, which may be the last one, so a caller that still needs b holds its
// own shared_ptr.
void forget(Body* b) {
    auto& s = st();
    for (auto it = s.byObject.begin(); it != s.byObject.end(); ++it)
        if (it->second == b) {
            s.byObject.erase(it);
            break;
        }
    std::erase_if(s.bodies, [b](const std::shared_ptr<Body>& p) { return p.get() == b; });
}

void runDeferred() {
    auto& s = st();
    while (!s.deferred.empty()) {
        // The batch is moved out because running it can change the queue: a queued stop() clears
        // it through destroyWorld(). The rest of the batch still runs and finds no world.
        auto batch = std::move(s.deferred);
        s.deferred.clear();
        for (auto& fn : batch) guarded("physics", fn);
    }
}

// Objects moved by the app since the last step carry their bodies; bodies of removed
// objects go.
void syncFromObjects() {
    auto& s = st();
    // forget() erases from s.bodies, so the loop walks a copy, which also keeps each body alive
    // until its turn is over.
    auto copy = s.bodies;
    for (auto& b : copy) {
        auto& im = b->impl();
        auto obj = im.obj.lock();
        if (!obj || !obj->parent()) {
            destroyB2(im);
            forget(b.get());
            continue;
        }
        if (!im.body) continue;
        // The comparison is exact on purpose: syncToObjects() stores the same values in the object
        // and in lastX, lastY and lastRot, so a simulated move does not look like a change by the
        // app.
        if (obj->x != im.lastX || obj->y != im.lastY || obj->rotation != im.lastRot) {
            im.body->SetTransform(b2Vec2(float(obj->x / kScale), float(obj->y / kScale)),
                                  float(obj->rotation / kDeg));
            im.body->SetAwake(true);
            im.held = false;
            im.lastX = obj->x;
            im.lastY = obj->y;
            im.lastRot = obj->rotation;
        }
    }
}

// A body that moved by less than this since its object last took its place (a pile
// creeping before it falls asleep) leaves the object where it is, so the frame does not
// draw it again for a change too small to see; pixels.
constexpr double kHoldPixels = 0.25;
constexpr double kSamePlace = 1e-3;  // content units

double shapesReach(const b2Body& body) {
    double r = 0;
    for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* sh = f->GetShape();
        if (sh->GetType() == b2Shape::e_circle) {
            const auto* c = static_cast<const b2CircleShape*>(sh);
            r = std::max(r, double(c->m_p.Length()) + c->m_radius);
        } else if (sh->GetType() == b2Shape::e_polygon) {
            const auto* pg = static_cast<const b2PolygonShape*>(sh);
            for (int i = 0; i < pg->m_count; ++i)
                r = std::max(r, double(pg->m_vertices[i].Length()));
        }
    }
    return r * kScale;
}

void syncToObjects() {
    // Pixels to content units: at 2 pixels per unit hold is 0.125. The floor of 1e-6 avoids a
    // division by zero.
    const double hold = kHoldPixels / std::max(1e-6, display::pixelsPerUnit());
    for (auto& b : st().bodies) {
        auto& im = b->impl();
        // Bodies that did not move keep their object's exact place; one that fell asleep
        // while its object was held gives it the place it came to rest at.
        if (!im.body || im.body->GetType() == b2_staticBody || !im.body->IsEnabled() ||
            (!im.body->IsAwake() && !im.held))
            continue;
        auto obj = im.obj.lock();
        if (!obj) continue;
        const b2Vec2 p = im.body->GetPosition();
        const double x = p.x * kScale, y = p.y * kScale, rot = im.body->GetAngle() * kDeg;
        // An upper bound on how far a point of the shapes went: the shift plus the arc at the
        // farthest point. A turn of 1 degree with a reach of 100 adds about 1.75 units.
        const double moved =
            std::hypot(x - im.lastX, y - im.lastY) + std::abs(rot - im.lastRot) / kDeg * im.reach;
        if (im.body->IsAwake()) {
            // The last place stays as it was while held, so slow creep adds up and is shown once
            // the total reaches hold.
            im.held = moved < hold;
            if (im.held) continue;
        }
        im.held = false;
        // The body's single-precision copy of a place the app gave is that place.
        if (moved < kSamePlace) continue;
        obj->x = im.lastX = x;
        obj->y = im.lastY = y;
        obj->rotation = im.lastRot = rot;
    }
}

void destroyWorld() {
    auto& s = st();
    s.quiet = true;
    // Pointers are cleared before the world goes, so the destructors run by clear() below do not
    // reach into freed Box2D objects. The world itself goes before the listeners it points to.
    for (auto& b : s.bodies) b->impl().body = nullptr;
    for (auto& j : s.joints) j->impl().joint = nullptr;
    s.world.reset();
    s.quiet = false;
    s.bodies.clear();
    s.byObject.clear();
    s.joints.clear();
    s.contacts.reset();
    s.goodbye.reset();
    s.deferred.clear();
    s.running = false;
    s.steps = 0;
    s.worldId = 0;
    // The gravity belongs to the world: the next one starts at the default, so a
    // scene never inherits the gravity an earlier scene set.
    s.gravity = b2Vec2(0, 9.8f);
    removeFrameHook("physics");
}

void ensureHook() {
    // One fixed step per call, whatever time the frame took. The hook's presence also tells
    // start() and worldId() that the world belongs to the present runtime.
    ensureFrameHook("physics", FramePhase::Physics, [](double) {
        if (st().running) step();
    });
}

// Tries the shapes in order: circle when a radius is given, then polygon, then box. index counts
// from 1 and comes back in events as the element number. False means that the element got no
// fixture.
bool makeFixture(Body::Impl& im, const Element& el, int index, const DisplayObject& obj) {
    b2FixtureDef fd;
    fd.density = float(el.density);
    fd.friction = float(el.friction);
    fd.restitution = float(el.bounce);
    fd.isSensor = el.isSensor;
    fd.filter.categoryBits = el.filter.categoryBits;
    fd.filter.maskBits = el.filter.maskBits;
    fd.filter.groupIndex = el.filter.groupIndex;
    fd.userData.pointer = uintptr_t(index);
    b2CircleShape circle;
    b2PolygonShape poly;
    Bounds lb = obj.localBounds();
    double sx = std::abs(obj.xScale), sy = std::abs(obj.yScale);
    // The centre of the object's bounds after scaling: bounds from 0 to 100 at xScale 0.5 give cx
    // 25. A negative scale counts by its size only.
    double cx = lb.empty() ? 0 : (lb.xMin + lb.xMax) / 2 * sx;
    double cy = lb.empty() ? 0 : (lb.yMin + lb.yMax) / 2 * sy;
    if (el.radius > 0) {
        circle.m_radius = float(el.radius / kScale);
        circle.m_p.Set(float((cx + el.offsetX) / kScale), float((cy + el.offsetY) / kScale));
        fd.shape = &circle;
    } else if (!el.vertices.empty()) {
        if (el.vertices.size() < 3 || el.vertices.size() > b2_maxPolygonVertices) {
            llog("a polygon body takes 3 to " + std::to_string(b2_maxPolygonVertices) +
                 " vertices, not " + std::to_string(el.vertices.size()));
            return false;
        }
        // Vertices are measured from the body's origin as given: neither the object's scale nor
        // cx, cy and the element's offset are applied.
        std::vector<b2Vec2> v;
        for (auto& p : el.vertices) v.emplace_back(float(p.x / kScale), float(p.y / kScale));
        double area = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            const b2Vec2 &p = v[i], &q = v[(i + 1) % v.size()];
            // Shoelace sum: twice the area in square metres, its sign set by the winding. A square
            // of 1 m gives 2; one of 5 mm gives 0.00005 and is refused.
            area += double(p.x) * q.y - double(q.x) * p.y;
        }
        if (std::abs(area) < 1e-4) {  // Box2D asserts on a degenerate hull
            llog("a polygon body's vertices enclose no area");
            return false;
        }
        poly.Set(v.data(), int(v.size()));
        fd.shape = &poly;
    } else {
        // Each side falls back to the scaled bounds on its own, so an element may give only its
        // width. A given size is not scaled.
        double w = el.boxWidth > 0 ? el.boxWidth : lb.width() * sx;
        double h = el.boxHeight > 0 ? el.boxHeight : lb.height() * sy;
        if (w <= 0 || h <= 0) {
            llog("a box body needs a size");
            return false;
        }
        poly.SetAsBox(float(w / 2 / kScale), float(h / 2 / kScale),
                      b2Vec2(float((cx + el.offsetX) / kScale), float((cy + el.offsetY) / kScale)),
                      0);
        fd.shape = &poly;
    }
    // Box2D copies the shape, so the local circle or poly may go out of scope after this.
    im.body->CreateFixture(&fd);
    return true;
}

}  // namespace

// Access to the listeners for the contact dispatcher.
const CollisionListener& Body::collisionListener() const { return onCollision_; }
const CollisionListener& Body::preListener() const { return onPreCollision_; }

const char* bodyTypeName(BodyType t) {
    switch (t) {
        case BodyType::Static:
            return "static";
        case BodyType::Kinematic:
            return "kinematic";
        default:
            return "dynamic";
    }
}

// Any other name, an empty one included, gives Dynamic.
BodyType bodyTypeFromName(const std::string& name) {
    if (name == "static") return BodyType::Static;
    if (name == "kinematic") return BodyType::Kinematic;
    return BodyType::Dynamic;
}

// ---- Body

Body::Body(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Body::~Body() {
    if (impl_) destroyB2(*impl_);
}

// The weak reference is locked only for the moment, so the pointer keeps nothing alive; use it at
// once and do not store it. Null when the object is gone.
DisplayObject* Body::object() const {
    auto o = impl_->obj.lock();
    return o.get();
}

BodyType Body::type() const {
    if (!impl_->body) return BodyType::Static;
    switch (impl_->body->GetType()) {
        case b2_staticBody:
            return BodyType::Static;
        case b2_kinematicBody:
            return BodyType::Kinematic;
        default:
            return BodyType::Dynamic;
    }
}

// Wraps a setter: arguments are copied, and the body is checked when the code runs, not when the
// setter is called. During a step the change therefore waits, and getters still give the old value
// until it is over. The argument must have no comma outside parentheses, or the preprocessor would
// split it.
#define WITH_BODY(code)              \
    unlocked([=, im = impl_.get()] { \
        if (!im->body) return;       \
        b2Body* b = im->body;        \
        code;                        \
    })

void Body::setType(BodyType t) { WITH_BODY(b->SetType(toB2(t)); b->SetAwake(true)); }
void Body::setActive(bool on) { WITH_BODY(b->SetEnabled(on)); }
bool Body::isActive() const { return impl_->body && impl_->body->IsEnabled(); }
void Body::setAwake(bool on) { WITH_BODY(b->SetAwake(on)); }
bool Body::isAwake() const { return impl_->body && impl_->body->IsAwake(); }
void Body::setBullet(bool on) { WITH_BODY(b->SetBullet(on)); }
bool Body::isBullet() const { return impl_->body && impl_->body->IsBullet(); }
void Body::setFixedRotation(bool on) { WITH_BODY(b->SetFixedRotation(on)); }
bool Body::isFixedRotation() const { return impl_->body && impl_->body->IsFixedRotation(); }
void Body::setSensor(bool on) {
    WITH_BODY(for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->SetSensor(on));
}
void Body::setGravityScale(double s) { WITH_BODY(b->SetGravityScale(float(s))); }
void Body::setLinearDamping(double d) { WITH_BODY(b->SetLinearDamping(float(d))); }
void Body::setAngularDamping(double d) { WITH_BODY(b->SetAngularDamping(float(d))); }

double Body::mass() const { return impl_->body ? impl_->body->GetMass() : 0; }

void Body::setLinearVelocity(double vx, double vy) {
    WITH_BODY(b->SetLinearVelocity(b2Vec2(float(vx / kScale), float(vy / kScale))));
}
Point Body::linearVelocity() const {
    if (!impl_->body) return {};
    b2Vec2 v = impl_->body->GetLinearVelocity();
    return {v.x * kScale, v.y * kScale};
}
void Body::setAngularVelocity(double d) { WITH_BODY(b->SetAngularVelocity(float(d / kDeg))); }
double Body::angularVelocity() const {
    return impl_->body ? impl_->body->GetAngularVelocity() * kDeg : 0;
}

namespace {
b2Vec2 worldPoint(const Body::Impl& im, double cx, double cy) {
    auto o = im.obj.lock();
    Point p{cx, cy};
    if (o && o->parent()) p = o->parent()->contentToLocal(cx, cy);
    return b2Vec2(float(p.x / kScale), float(p.y / kScale));
}
}  // namespace

// Only the point is converted; the impulse goes to Box2D in its own units, as forces and torques
// below do. A queued call converts the point when it runs, with the parent's transform of that
// moment. The final true wakes the body.
void Body::applyLinearImpulse(double ix, double iy, double px, double py) {
    WITH_BODY(b->ApplyLinearImpulse(b2Vec2(float(ix), float(iy)), worldPoint(*im, px, py), true));
}
void Body::applyLinearImpulseAtCenter(double ix, double iy) {
    WITH_BODY(b->ApplyLinearImpulseToCenter(b2Vec2(float(ix), float(iy)), true));
}
void Body::applyForce(double fx, double fy, double px, double py) {
    WITH_BODY(b->ApplyForce(b2Vec2(float(fx), float(fy)), worldPoint(*im, px, py), true));
}
void Body::applyForceAtCenter(double fx, double fy) {
    WITH_BODY(b->ApplyForceToCenter(b2Vec2(float(fx), float(fy)), true));
}
void Body::applyTorque(double t) { WITH_BODY(b->ApplyTorque(float(t), true)); }
void Body::applyAngularImpulse(double i) { WITH_BODY(b->ApplyAngularImpulse(float(i), true)); }

#undef WITH_BODY

int Body::elementCount() const { return int(impl_->elements.size()); }

void Body::removeSelf() {
    Body* self = this;
    unlocked([self] {
        // The world may hold the last reference: keep it alive while it goes.
        std::shared_ptr<Body> keep;
        for (auto& b : st().bodies)
            if (b.get() == self) keep = b;
        if (!keep) return;
        destroyB2(self->impl());
        forget(self);
    });
}

// ---- Joint

Joint::Joint(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Joint::~Joint() {
    if (impl_->joint && st().world) st().world->DestroyJoint(impl_->joint);
}
void Joint::setMaxLength(double u) {
    unlocked([im = impl_.get(), u] {
        if (!im->joint) return;
        im->joint->SetMaxLength(float(u / kScale));
        // Box2D does not let the maximum drop below the minimum, so the length takes the value
        // read back instead of u. Waking both bodies makes a resting pair react.
        im->joint->SetLength(im->joint->GetMaxLength());
        im->joint->GetBodyA()->SetAwake(true);
        im->joint->GetBodyB()->SetAwake(true);
    });
}
double Joint::maxLength() const { return impl_->joint ? impl_->joint->GetMaxLength() * kScale : 0; }
void Joint::setMinLength(double u) {
    unlocked([im = impl_.get(), u] {
        if (im->joint) im->joint->SetMinLength(float(u / kScale));
    });
}
double Joint::minLength() const { return impl_->joint ? impl_->joint->GetMinLength() * kScale : 0; }
double Joint::currentLength() const {
    return impl_->joint ? impl_->joint->GetCurrentLength() * kScale : 0;
}
bool Joint::isValid() const { return impl_->joint != nullptr; }
void Joint::removeSelf() {
    Joint* self = this;
    unlocked([self] {
        auto& im = self->impl();
        if (im.joint && st().world) st().world->DestroyJoint(im.joint);
        // Cleared before the handle is dropped, because erasing may run ~Joint, which destroys
        // whatever joint is still set.
        im.joint = nullptr;
        std::erase_if(st().joints, [self](auto& j) { return j.get() == self; });
    });
}

// ---- World

void start() {
    unlocked([] {
        auto& s = st();
        // With a live world and its hook in place, a second start() only resumes.
        if (!s.world || !hasFrameHook("physics")) {
            if (s.world) destroyWorld();  // a world left by an earlier runtime
            s.world = std::make_unique<b2World>(s.gravity);
            s.contacts = std::make_unique<Contacts>();
            s.goodbye = std::make_unique<Goodbye>();
            s.world->SetContactListener(s.contacts.get());
            s.world->SetDestructionListener(s.goodbye.get());
            s.world->SetContinuousPhysics(true);
            s.worldId = ++s.lastWorldId;
            ensureHook();
        }
        s.running = true;
    });
}

void pause() {
    unlocked([] { st().running = false; });
}
void resume() {
    unlocked([] {
        if (st().world) st().running = true;
    });
}
void stop() {
    unlocked([] {
        if (st().world) destroyWorld();
    });
}
bool isStarted() { return st().world != nullptr; }
bool isRunning() { return st().world && st().running; }
std::uint64_t worldId() { return st().world && hasFrameHook("physics") ? st().worldId : 0; }

void setGravity(double gx, double gy) {
    // Metres per second squared, not scaled to content units. Set at once, even in the middle of a
    // step, since it does not go through unlocked().
    st().gravity = b2Vec2(float(gx), float(gy));
    if (st().world) st().world->SetGravity(st().gravity);
}
Point gravity() { return {st().gravity.x, st().gravity.y}; }

void step() {
    auto& s = st();
    if (!s.world || s.stepping) return;
    syncFromObjects();
    s.stepping = true;
    s.world->Step(float(kStepSeconds), 8, 3);
    s.stepping = false;
    ++s.steps;
    // Objects get their new places before queued work runs, so a body made by that work starts
    // from where its object is now.
    syncToObjects();
    runDeferred();
}

std::int64_t stepCount() { return st().steps; }
bool inStep() { return st().stepping; }

// Null without an object or a world. Otherwise a handle comes back even if no shape could be made;
// its setters then do nothing.
std::shared_ptr<Body> addBody(const std::shared_ptr<DisplayObject>& obj, BodyOptions opts) {
    auto& s = st();
    if (!obj) return nullptr;
    if (!s.world) {
        llog("addBody before physics was started");
        return nullptr;
    }
    auto im = std::make_unique<Body::Impl>();
    im->obj = obj;
    im->raw = obj.get();
    im->elements = opts.elements.empty() ? std::vector<Element>{Element{}} : opts.elements;
    auto body = std::make_shared<Body>(std::move(im));
    // Creating bodies is refused by a locked world: inside a callback the body is
    // made after the step, and the handle is live from then on.
    unlocked([body, obj, opts] {
        auto& s = st();
        if (!s.world) return;
        if (Body* old = bodyOf(obj.get())) old->removeSelf();
        auto& im = body->impl();
        b2BodyDef bd;
        bd.type = toB2(opts.type);
        bd.position.Set(float(obj->x / kScale), float(obj->y / kScale));
        bd.angle = float(obj->rotation / kDeg);
        bd.bullet = opts.isBullet;
        bd.fixedRotation = opts.isFixedRotation;
        bd.userData.pointer = reinterpret_cast<uintptr_t>(body.get());
        im.body = s.world->CreateBody(&bd);
        im.lastX = obj->x;
        im.lastY = obj->y;
        im.lastRot = obj->rotation;
        int made = 0;
        // A failed element keeps its number: if the first of two fails, the other is still element
        // 2, and the body lives on with it alone.
        for (size_t i = 0; i < im.elements.size(); ++i)
            made += makeFixture(im, im.elements[i], int(i) + 1, *obj);
        if (!made) {
            llog("no usable shape for a body of \"" + obj->name + "\"");
            destroyB2(im);
            return;
        }
        im.reach = shapesReach(*im.body);
        s.bodies.push_back(body);
        s.byObject[obj.get()] = body.get();
    });
    return body;
}

Body* bodyOf(const DisplayObject* obj) {
    auto& m = st().byObject;
    auto it = m.find(obj);
    if (it == m.end()) return nullptr;
    // A new object at a freed address is not the old one.
    if (it->second->impl().obj.expired()) return nullptr;
    return it->second;
}

bool removeBody(const DisplayObject* obj) {
    Body* b = bodyOf(obj);
    if (!b) return false;
    b->removeSelf();
    return true;
}

size_t bodyCount() { return st().bodies.size(); }

// Anchors are in content coordinates. The handle is returned in any case, but isValid() stays
// false until the joint is made, and for good if a body is missing by then.
std::shared_ptr<Joint> newDistanceJoint(Body& a, Body& b, Point anchorA, Point anchorB) {
    auto j = std::make_shared<Joint>(std::make_unique<Joint::Impl>());
    unlocked([j, pa = &a, pb = &b, anchorA, anchorB] {
        auto& s = st();
        // Made after the step inside a callback: by then a body may be gone, so it is
        // looked up among the live ones rather than trusted.
        auto live = [&s](Body* p) -> Body::Impl* {
            for (auto& b : s.bodies)
                if (b.get() == p) return &b->impl();
            return nullptr;
        };
        Body::Impl* ia = live(pa);
        Body::Impl* ib = live(pb);
        if (!s.world || !ia || !ib || !ia->body || !ib->body) {
            llog("a joint needs two live bodies");
            return;
        }
        b2DistanceJointDef d;
        d.Initialize(ia->body, ib->body, worldPoint(*ia, anchorA.x, anchorA.y),
                     worldPoint(*ib, anchorB.x, anchorB.y));
        // No spring: only the limits act, as a rope does.
        d.minLength = 0;
        // Initialize() sets length to the distance between the anchors, so the rope is just taut
        // at first and can slacken but not stretch.
        d.maxLength = d.length;
        d.stiffness = 0;
        d.damping = 0;
        d.userData.pointer = reinterpret_cast<uintptr_t>(&j->impl());
        j->impl().joint = static_cast<b2DistanceJoint*>(s.world->CreateJoint(&d));
        s.joints.push_back(j);
    });
    return j;
}

int addCollisionListener(CollisionListener fn) {
    // Both lists draw ids from one counter, so removeListener() can search both without hitting a
    // stranger. Listeners stay registered when the world is destroyed.
    int id = st().nextListener++;
    st().collision.push_back({id, std::move(fn)});
    return id;
}
int addPreCollisionListener(CollisionListener fn) {
    int id = st().nextListener++;
    st().preCollision.push_back({id, std::move(fn)});
    return id;
}
void removeListener(int id) {
    std::erase_if(st().collision, [id](auto& l) { return l.id == id; });
    std::erase_if(st().preCollision, [id](auto& l) { return l.id == id; });
}

}  // namespace engine::physics
