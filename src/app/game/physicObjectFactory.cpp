/*
 * Turns a description into a drawn group, a sensor body and a WorldObject that ties them together.
 * init hands over the world group, the list of live objects and the collision handler, and has to
 * come first, since building returns null without a world or a list. The type picks how the object
 * is drawn and how large its body is; the steps after that are common to all kinds. Contacts
 * travel from the body to the handler together with the object they concern. Answer previews take
 * a separate path, with no body and no place in the live list.
 */
#include "app/game/physicObjectFactory.h"

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "app/game/runnerConstants.h"
#include "corelib/coreapp.h"
#include "engine/log.h"

namespace app::runner {

namespace {

using engine::Color;
using engine::Value;
namespace display = engine::display;
namespace physics = engine::physics;

const engine::Logger llog("RUNNER FACTORY");

// The handle is stored under the base type because appFactory reads it back as that type before
// casting down. The constants are put in place first.
const corelib::ModuleRegistration reg(AppPhysicObjectFactory::kModule, [] {
    useAppRunnerConstants();
    return Value::handle(
        std::static_pointer_cast<PhysicObjectFactory>(std::make_shared<AppPhysicObjectFactory>()));
});

// The pick-ups' filter answers the player's large circle, the obstacles' its small one.
physics::CollisionFilter filterFor(const Constants& c, bool obstacle) {
    const auto& player =
        obstacle ? c.FILTER_PLAYER_HITBOX_COLLISION : c.FILTER_PLAYER_BONUS_COLLISION;
    // The player's two bit sets are swapped: what the player's circle accepts becomes what the
    // object is, and the reverse.
    return {player.maskBits, player.categoryBits, 0};
}

std::shared_ptr<engine::Text> label(engine::Group* g, const std::string& text, double size,
                                    Color colour) {
    engine::TextOptions o;
    o.text = text;
    o.font = globals().fawnFont;
    o.fontSize = size;
    auto t = display::newText(g, o);
    t->setFillColor(colour);
    return t;
}

const Color kCoinLooks[] = {{1, 0.8, 0.1, 1}, {1, 0.55, 0.1, 1}, {0.95, 0.3, 0.45, 1}};

// Repaints the first child of the coin's view, so the face must stay the first thing drawn in a
// coin. States outside 1 to 3 take the nearest look: 0 gives the first, 7 the third.
void coinLook(WorldObject& coin, int state) {
    auto* g = dynamic_cast<engine::Group*>(coin.view.get());
    if (!g || g->numChildren() == 0) return;
    const int i = std::clamp(state, 1, 3) - 1;
    if (auto face = std::dynamic_pointer_cast<engine::Circle>(g->children().front()))
        face->setFillColor(kCoinLooks[i]);
}

}  // namespace

std::shared_ptr<AppPhysicObjectFactory> appFactory() {
    if (!corelib::CoreApp::hasModule(AppPhysicObjectFactory::kModule)) return nullptr;
    auto f = corelib::coreapp().require(AppPhysicObjectFactory::kModule);
    // The cast yields null when the registered module is a factory of another class.
    return std::dynamic_pointer_cast<AppPhysicObjectFactory>(f.handleAs<PhysicObjectFactory>());
}

void AppPhysicObjectFactory::init(std::shared_ptr<engine::Group> world,
                                  std::shared_ptr<WorldObjects> live, PhysicsWorld,
                                  CollisionHandler onCollision, Value skeletonObjects,
                                  const Value&) {
    world_ = std::move(world);
    live_ = std::move(live);
    onCollision_ = std::move(onCollision);
    pending = std::move(skeletonObjects);
    // Coins built from now on start with the first look.
    plumeState = 1;
}

std::shared_ptr<WorldObject> AppPhysicObjectFactory::newPhysicObjectWithSkeleton(const Value& d) {
    auto cp = runnerConstants();
    if (!cp || !world_ || !live_) return nullptr;
    const Constants& c = *cp;
    const double L = c.LINE_HEIGHT;
    auto o = std::make_shared<WorldObject>();
    o->type = d.get("type").asString();
    o->number = d.get("number");
    o->questionIndex = int(d.get("questionIndex").asInt(0));
    o->name = d.get("name").asString();
    // The lane is held within the lanes that exist, which takes at least one entry in LINES_Y.
    o->lign = int(std::clamp<long long>(d.get("lane").asInt(3), 1, (long long)c.LINES_Y.size()));
    // A wall cannot reach below the last lane: with 5 lanes, one starting on lane 4 covers at most
    // 5 - 4 + 1 = 2.
    o->lignHeight = int(std::clamp<long long>(d.get("lanes").asInt(1), 1,
                                              (long long)c.LINES_Y.size() - o->lign + 1));
    o->mobileType = d.get("mobileType").asString();
    o->speedXRatio = d.get("speedXRatio").asNumber(1);
    o->gaugeMult = d.get("gaugeMult").asNumber(1);

    auto g = display::newGroup(world_.get());
    g->x = d.get("x").asNumber();
    g->y = laneY(c, o->lign);
    g->name = "runner." + o->type;
    double w = L * 0.6, h = L * 0.6;
    bool obstacle = false;
    auto bodyType = physics::BodyType::Static;
    // Each branch draws around the group's origin and sets w and h, from which the body's box is
    // made, so picture and body share a centre.
    if (o->type == c.TYPE.COLLECTABLE) {
        const double r = L * 0.2;
        auto face = display::newCircle(g.get(), 0, 0, r);
        face->setStrokeColor({0.6, 0.4, 0.05, 1});
        face->strokeWidth = 3;
        auto inner = display::newCircle(g.get(), 0, 0, r * 0.6);
        inner->setFillColor({1, 1, 1, 0});
        inner->setStrokeColor({0.75, 0.5, 0.05, 0.8});
        inner->strokeWidth = 2;
        w = h = 2 * r;
        // Only coins get a setPlume, which is why it is tested before the call below.
        o->setPlume = coinLook;
    } else if (o->type == c.TYPE.WALL) {
        obstacle = true;
        w = L * 0.55;
        h = L * o->lignHeight - 16;
        // A wall is centred between its first and last lanes: with lanes at 200 and 300 it stands
        // at 250, and a lane height of 100 makes it 184 tall.
        g->y = (laneY(c, o->lign) + laneY(c, o->lign + o->lignHeight - 1)) / 2;
        auto wall = display::newRoundedRect(g.get(), 0, 0, w, h, 8);
        wall->setFillColor({0.62, 0.36, 0.2, 1});
        wall->setStrokeColor({0.38, 0.2, 0.1, 1});
        wall->strokeWidth = 4;
        // Joints lie 0.3 of a lane apart, and none falls within 5 of the bottom edge. A wall 84
        // tall in lanes of 100 gets two, at -12 and 18.
        for (double y = -h / 2 + L * 0.3; y < h / 2 - 5; y += L * 0.3)
            display::newRect(g.get(), 0, y, w - 8, 3)->setFillColor({0.38, 0.2, 0.1, 1});
    } else if (o->type == c.TYPE.MOBILE) {
        obstacle = true;
        bodyType = physics::BodyType::Dynamic;
        const double r = L * 0.28;
        std::vector<engine::Point> spikes;
        // Sixteen points 22.5 degrees apart, alternating between the full radius and 0.72 of it,
        // make eight spikes.
        for (int i = 0; i < 16; ++i) {
            const double a = i * M_PI / 8, rr = i % 2 ? r * 0.72 : r;
            spikes.push_back({rr * std::cos(a), rr * std::sin(a)});
        }
        auto ball = display::newPolygon(g.get(), 0, 0, spikes);
        ball->setFillColor({0.55, 0.2, 0.6, 1});
        ball->setStrokeColor({0.3, 0.1, 0.35, 1});
        ball->strokeWidth = 3;
        // The box is 0.8 of the ball's diameter, so the tips pointing straight up, down and
        // sideways stick out of it and touch nothing.
        w = h = 2 * r * 0.8;
    } else if (o->type == c.TYPE.BOOSTER) {
        // Chevrons pointing the way the speed goes: forward green, back blue.
        const bool faster = o->speedXRatio * c.PLAYER_SPEED_MAX.x >= c.PLAYER_SPEED_INIT.x;
        // dir mirrors the x coordinates below. With a maximum speed of 400 and an initial one of
        // 250, a ratio of 0.5 gives 200 and points back, while 0.7 gives 280 and points forward.
        const double s = L * 0.22, dir = faster ? 1 : -1;
        for (int i = 0; i < 2; ++i) {
            const double x0 = (i - 0.5) * s * 1.1;
            auto chevron = display::newPolygon(g.get(), x0, 0,
                                               {{-s * 0.5 * dir, -s},
                                                {s * 0.5 * dir, 0},
                                                {-s * 0.5 * dir, s},
                                                {-s * 0.1 * dir, s},
                                                {s * 0.9 * dir, 0},
                                                {-s * 0.1 * dir, -s}});
            chevron->setFillColor(faster ? Color{0.2, 0.75, 0.3, 1} : Color{0.2, 0.5, 0.9, 1});
        }
        w = s * 3;
        h = s * 2;
    } else if (o->type == c.TYPE.MATH) {
        const double s = L * 0.7;
        auto bubble = display::newRoundedRect(g.get(), 0, 0, s, s, s * 0.3);
        bubble->setFillColor({1, 1, 1, 0.95});
        bubble->setStrokeColor({0.2, 0.3, 0.7, 1});
        bubble->strokeWidth = 4;
        label(g.get(), o->number.asString(), L * 0.42, {0.15, 0.2, 0.5, 1})->name =
            "runner.mathText";
        w = h = s;
    } else if (o->type == c.TYPE.ANSWER) {
        w = L * 0.95;
        h = L * 0.8;
        auto plate = display::newRoundedRect(g.get(), 0, 0, w, h, 14);
        plate->setFillColor({1, 0.88, 0.45, 1});
        plate->setStrokeColor({0.6, 0.4, 0.1, 1});
        plate->strokeWidth = 4;
        o->background = plate;
        label(g.get(), o->number.asString(), L * 0.45, {0.3, 0.15, 0.05, 1})->name =
            "runner.answerText";
    } else if (o->type == "finish") {
        // A chequered band across every lane.
        const double top = c.LINES_Y.front() - L / 2, bottom = c.LINES_Y.back() + L / 2;
        const double sq = L / 4;
        g->y = (top + bottom) / 2;
        h = bottom - top;
        w = 2 * sq;
        int row = 0;
        // The 0.5 margin keeps a rounding error from adding a sliver of a row, and the last row is
        // cut to the height left.
        for (double y = -h / 2; y < h / 2 - 0.5; y += sq, ++row)
            for (int col = 0; col < 2; ++col) {
                auto cell = display::newRect(g.get(), (col - 0.5) * sq, y + sq / 2, sq,
                                             std::min(sq, h / 2 - y));
                cell->setFillColor((row + col) % 2 ? Color{1, 1, 1, 1} : Color{0.1, 0.1, 0.1, 1});
            }
    } else {
        llog("unknown kind of world object \"" + o->type + "\" at x " + d.get("x").asString());
        // The group is already in the world by now, so it has to be taken out again before giving
        // up.
        g->removeSelf();
        return nullptr;
    }
    // Must come before setPlume, which finds the coin's face through the view.
    o->view = g;
    if (o->setPlume) o->setPlume(*o, plumeState);

    physics::BodyOptions opts;
    opts.type = bodyType;
    physics::Element e;
    // A sensor reports contacts without pushing either body.
    e.isSensor = true;
    e.boxWidth = w;
    e.boxHeight = h;
    e.density = obstacle ? 0.05 : 1;
    e.filter = filterFor(c, obstacle);
    opts.elements = {e};
    // Without physics the object is still drawn and listed; it just never reports a contact.
    if (physics::isStarted()) {
        if (auto body = physics::addBody(g, opts)) {
            // The weak reference keeps the listener from holding the object alive through its own
            // view. The handler is copied, so the listener does not depend on the factory or on a
            // later init.
            std::weak_ptr<WorldObject> weak = o;
            CollisionHandler handler = onCollision_;
            body->setCollisionListener([weak, handler](const physics::CollisionEvent& ev) {
                if (auto obj = weak.lock(); obj && handler) handler(obj, ev);
            });
        }
    }
    live_->push_back(o);
    return o;
}

std::shared_ptr<WorldObject> AppPhysicObjectFactory::newPhysicObject(double x, int lane,
                                                                     const std::string& type) {
    // Fields not given here take the usual defaults, such as one lane and ratios of 1.
    Value d(engine::Table::object({{"x", x},
                                   {"lane", lane},
                                   {"type", type},
                                   {"name", "bonus coin " + std::to_string(lane)}}));
    return newPhysicObjectWithSkeleton(d);
}

std::shared_ptr<engine::DisplayObject> AppPhysicObjectFactory::newPopAnswerObject(const Value& d) {
    auto cp = runnerConstants();
    if (!cp) return nullptr;
    const Constants& c = *cp;
    const double L = c.LINE_HEIGHT;
    // At the right edge, on the lane its answer comes along.
    auto g = display::newGroup(nullptr);
    // A group made without a parent starts on the stage; it is taken off at once so that the
    // caller decides where it goes.
    g->removeSelf();
    g->name = "runner.preview";
    // The plate is 0.9 of a lane height wide, so a gap of 0.25 of one is left at the edge.
    g->x = display::contentWidth() - L * 0.7;
    g->y = laneY(c, int(d.get("lane").asInt(3)));
    auto plate = display::newRoundedRect(g.get(), 0, 0, L * 0.9, L * 0.7, 12);
    plate->setFillColor({1, 0.88, 0.45, 0.85});
    plate->setStrokeColor({1, 1, 1, 1});
    plate->strokeWidth = 3;
    label(g.get(), d.get("value").asString(), L * 0.38, {0.3, 0.15, 0.05, 1})->name =
        "runner.previewText";
    return g;
}

}  // namespace app::runner
