#include "corelib/ui/fx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "corelib/appHooks.h"
#include "corelib/coreapp.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/objectData.h"
#include "engine/easing.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace corelib::fx {

namespace {

constexpr std::array<engine::Color, 4> kColors{
    {{1, 1, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}}};
constexpr double kSparkDistance = 160;
constexpr double kSparkFlyMs = 900;

engine::TweenParams params(std::vector<engine::TweenProp> props, double ms,
                           engine::Easing easing = nullptr) {
    engine::TweenParams p;
    p.props = std::move(props);
    p.time = ms;
    if (easing) p.easing = easing;
    return p;
}

void playSound(const char* path) {
    auto& audio = audioManager();
    audio.preloadSound(path);
    Value o(engine::Table::make());
    o.set("force", true);
    audio.play(path, o);
}

// Sparks flying out from x, y and fading; done runs once they have faded.
void burst(engine::Group* g, double x, double y, engine::Color c, std::function<void()> done) {
    for (int i = 0; i < kSparks; ++i) {
        double a = 2 * M_PI * i / kSparks;
        auto s = engine::display::newCircle(g, x, y, 5);
        s->setFillColor(c);
        engine::tweenTo(s, params({{"x", x + std::cos(a) * kSparkDistance},
                                   {"y", y + std::sin(a) * kSparkDistance}},
                                  kSparkFlyMs, engine::easing::outQuad));
        auto fade = params({{"alpha", 0}}, kFadeMs);
        std::weak_ptr<engine::DisplayObject> weak = s;
        bool last = i == kSparks - 1;
        fade.onComplete = [weak, last, done] {
            if (auto spark = weak.lock()) spark->removeSelf();
            if (last && done) done();
        };
        engine::tweenTo(s, fade);
    }
}

// The rockets' share of the physics world. They are bodies of the world that runs:
// the current scene's when it has one (its gravity stays; the rockets' own is scaled
// so that they feel 10), else a world the fireworks start with gravity (0, 10) and stop
// once the last rocket of every effect is gone and nothing else put a body in it.
struct WorldLease {
    std::uint64_t id = 0;  // the world the fireworks started; 0: none
    int users = 0;
    engine::Point before{0, 9.8};  // the gravity before it
};
WorldLease& lease() {
    static WorldLease l;
    return l;
}
constexpr double kGravity = 10;

// One effect's rockets in flight.
struct Flight {
    std::weak_ptr<engine::Group> group;
    std::vector<std::weak_ptr<engine::DisplayObject>> rockets;
    int flying = int(kColors.size());
    bool ownWorld = false, seenOnStage = false;
    engine::ListenerId watch = 0;
};

double joinWorld(Flight& f) {
    namespace ph = engine::physics;
    auto& l = lease();
    const std::uint64_t now = ph::worldId();
    if (now != 0 && now == l.id) {
        ++l.users;
        f.ownWorld = true;
        return 1;
    }
    if (now != 0) {  // a scene's world
        const double gy = ph::gravity().y;
        return gy > 0 ? kGravity / gy : 0;
    }
    // A lease left by an earlier runtime still knows the gravity from before it.
    const engine::Point before = l.id ? l.before : ph::gravity();
    ph::setGravity(0, kGravity);
    ph::start();
    l = {ph::worldId(), 1, before};
    f.ownWorld = true;
    return 1;
}

void leaveWorld(Flight& f) {
    namespace ph = engine::physics;
    if (!f.ownWorld) return;
    f.ownWorld = false;
    auto& l = lease();
    if (l.id == 0 || l.id != ph::worldId() || --l.users > 0) return;
    const engine::Point g = ph::gravity();
    const bool ours = g.x == 0 && g.y == kGravity;
    if (ph::bodyCount() == 0) {
        ph::stop();
        ph::setGravity(l.before.x, l.before.y);  // for the next world started
    } else if (ours) {
        ph::setGravity(l.before.x, l.before.y);  // a scene took the world up as it was
    }
    l = {};
}

// The last rocket has burst or the effect was dropped: no more physics for it.
void finish(const std::shared_ptr<Flight>& f) {
    if (f->watch) engine::runtime().removeListener(f->watch);
    f->watch = 0;
    leaveWorld(*f);
}

void landed(const std::shared_ptr<Flight>& f) {
    if (f->flying > 0 && --f->flying == 0) finish(f);
}

void drop(const std::shared_ptr<Flight>& f) {
    for (auto& w : f->rockets)
        if (auto r = w.lock()) {
            engine::physics::removeBody(r.get());
            r->removeSelf();
        }
    f->flying = 0;
    finish(f);
}

// A rocket body thrown so that, under the world's gravity (g units/s^2 as the rocket
// feels it), it reaches dx, dy from where it starts when its fuse of ms burns out:
// the physics steps are semi-implicit Euler, so after n steps it has fallen
// g dt^2 n (n + 1) / 2.
void launch(const std::shared_ptr<engine::Circle>& rocket, double dx, double dy, double ms,
            double g, double gravityScale) {
    namespace ph = engine::physics;
    ph::BodyOptions o;
    ph::Element e;
    e.radius = rocket->radius();
    e.isSensor = true;
    e.filter.maskBits = 0;  // meets nothing: a scene's bodies are not disturbed
    o.elements = {e};
    auto body = ph::addBody(rocket, o);
    if (!body) return;
    const double dt = ph::kStepSeconds;
    const double n = std::max(1.0, std::round(ms / 1000 / dt));
    body->setGravityScale(gravityScale);
    body->setLinearVelocity(dx / (n * dt), (dy - g * dt * dt * n * (n + 1) / 2) / (n * dt));
}

}  // namespace

std::shared_ptr<engine::Group> fireworks(const FireworksOptions& opt) {
    const double W = corelib::appHooks().screenW(), H = corelib::appHooks().screenH();
    const double cx = opt.centerX.value_or(W / 2), cy = opt.centerY.value_or(H / 2);
    auto g = engine::display::newGroup(opt.parent);
    std::weak_ptr<engine::Group> weakGroup = g;
    auto onComplete = std::make_shared<std::function<void()>>(opt.onComplete);
    auto completeOnce = [onComplete] {
        auto fn = std::move(*onComplete);
        *onComplete = nullptr;
        if (fn) fn();
    };
    auto& rt = engine::runtime();
    auto flight = std::make_shared<Flight>();
    flight->group = g;
    const double gravityScale = joinWorld(*flight);
    const double g2 = kGravity * gravityScale * engine::physics::kUnitsPerMetre;  // units/s^2
    for (size_t i = 0; i < kColors.size(); ++i) {
        const bool asText = i == 0 && !opt.text.empty();
        const double delay = asText ? kTextBurstMs : double(rt.random(1000, 3000));
        const double startX = cx + (double(i) - 1.5) * 120;
        const double endX = cx + double(rt.random(-250, 250));
        const double endY = cy + double(rt.random(-200, 50));
        auto rocket = engine::display::newCircle(g.get(), startX, H - 10, 6);
        rocket->setFillColor(kColors[i]);
        playSound(kWhistle);
        launch(rocket, endX - startX, endY - (H - 10), delay, g2, gravityScale);
        flight->rockets.push_back(rocket);
        std::weak_ptr<engine::DisplayObject> weakRocket = rocket;
        std::string text = asText ? opt.text : "";
        bool first = i == 0;
        engine::performWithDelay(delay, [=] {
            auto r = weakRocket.lock();
            if (!r || !r->parent()) return;  // dropped with its effect
            const double x = r->x, y = r->y;
            engine::physics::removeBody(r.get());
            r->removeSelf();
            landed(flight);
            auto group = weakGroup.lock();
            if (!group) return;
            playSound(kExplosion);
            std::function<void()> done = first ? std::function<void()>(completeOnce) : nullptr;
            if (!text.empty()) {
                engine::TextOptions o;
                o.text = text;
                o.font = corelib::appHooks().conf().get("font").asString("DejaVu Sans");
                o.fontSize = 120;
                auto t = engine::display::newText(group.get(), o, x, y);
                t->setFillColor(kColors[0]);
                auto fade = params({{"alpha", 0}}, kFadeMs);
                std::weak_ptr<engine::DisplayObject> weakText = t;
                fade.onComplete = [weakText, done] {
                    if (auto tx = weakText.lock()) tx->removeSelf();
                    if (done) done();
                };
                engine::tweenTo(t, fade);
            } else {
                burst(group.get(), x, y, kColors[i], done);
            }
        });
    }
    // An effect whose group leaves the screen (its scene went) lets go of the world at once.
    std::weak_ptr<Flight> weakFlight = flight;
    flight->watch = rt.addEnterFrameListener([weakFlight](const engine::FrameEvent&) {
        auto f = weakFlight.lock();
        if (!f) return;
        auto group = f->group.lock();
        const bool shown = group && group->isOnStage();
        f->seenOnStage = f->seenOnStage || shown;
        if (!group || (f->seenOnStage && !shown)) drop(f);
    });
    return g;
}

std::shared_ptr<engine::Group> fireworks(const engine::Value& options) {
    FireworksOptions o;
    if (options.get("centerX").isNumber()) o.centerX = options.get("centerX").asNumber();
    if (options.get("centerY").isNumber()) o.centerY = options.get("centerY").asNumber();
    o.parent = dynamic_cast<engine::Group*>(objectOf(options.get("parent")).get());
    o.text = options.get("text").isString() ? options.get("text").strRef() : "";
    Value cb = options.get("onComplete");
    if (cb.isFunction()) o.onComplete = [cb] { cb.call({}); };
    return fireworks(o);
}

namespace {
const ModuleRegistration reg("ui.fx", [] {
    auto m = engine::Table::make();
    m->set("fireworks", Value(engine::Function([](const engine::Args& a) {
               return objectValue(fireworks(a.empty() ? Value() : a[0]));
           })));
    return Value(m);
});
}  // namespace

}  // namespace corelib::fx
