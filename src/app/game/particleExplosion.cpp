/*
 * Creates image particles at one point and leaves their motion to physics or tweens, so nothing
 * here runs per frame. Both bursts make a particle with the same helper, start its animations and
 * tie its removal to the end of one tween. The returned list is in order of creation and is
 * shorter than asked when an image cannot be made.
 */
#include "app/game/particleExplosion.h"

#include <cmath>
#include <numbers>

#include "engine/easing.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/tween.h"

namespace app::particleExplosion {

namespace display = engine::display;

namespace {

const engine::Logger plog("PARTICLES");

double randomScale(const Burst& b) {
    // Draws in whole hundredths: 0.5 to 1.2 becomes 50 to 120. Reversed bounds give the minimum.
    const long long lo = std::llround(b.minScale * 100), hi = std::llround(b.maxScale * 100);
    return double(lo <= hi ? engine::runtime().random(lo, hi) : lo) / 100.0;
}

std::shared_ptr<engine::Image> particle(const Burst& b) {
    auto img = display::newImage(b.group, b.texture);
    if (!img) return nullptr;
    img->x = b.startx;
    img->y = b.starty;
    img->xScale = img->yScale = randomScale(b);
    return img;
}

void removeWhenDone(engine::TweenParams& p, const std::weak_ptr<engine::DisplayObject>& weak) {
    // The weak reference keeps the callback from holding the particle alive, and one already gone
    // is skipped.
    p.onComplete = [weak] {
        if (auto o = weak.lock()) o->removeSelf();
    };
}

}  // namespace

std::vector<engine::DisplayObjectRef> explosionGravity(const Burst& b) {
    std::vector<engine::DisplayObjectRef> out;
    if (!engine::physics::isStarted()) plog("no physics world: the particles will not fall");
    for (int i = 0; i < b.nbParticles; ++i) {
        auto img = particle(b);
        if (!img) break;
        engine::physics::Element el;
        el.density = 1;
        el.friction = 0.5;
        el.bounce = 0.5;
        el.radius = 5;
        engine::physics::BodyOptions o;
        o.elements = {el};
        engine::physics::addBody(img, o);
        engine::TweenParams fade;
        fade.props = {{"alpha", 0}};
        fade.delay = b.duration;
        fade.time = 500;
        removeWhenDone(fade, img);
        engine::tweenTo(img, fade);
        out.push_back(img);
    }
    return out;
}

std::vector<engine::DisplayObjectRef> circleExplosion(const Burst& b) {
    std::vector<engine::DisplayObjectRef> out;
    if (b.nbParticles <= 0) return out;
    auto& rt = engine::runtime();
    const double step = 360.0 / b.nbParticles;
    // With 5 particles the step is 72 degrees: 72, 144, 216, 288 and 360, the last flying straight
    // right.
    for (int i = 1; i <= b.nbParticles; ++i) {
        auto img = particle(b);
        if (!img) break;
        img->alpha = 1;
        const double a = i * step * std::numbers::pi / 180;
        // Drawn once per particle so that its flight and its fade start together.
        const double delay = 10.0 * double(rt.random(10, 30));
        engine::TweenParams fly;
        fly.props = {engine::by("x", 150 * std::cos(a)), engine::by("y", 150 * std::sin(a))};
        fly.delay = delay;
        fly.time = double(rt.random(1200, 2000));
        fly.easing = engine::easing::outCubic;
        // Removal hangs on the flight because it lasts at least the fade's 1200 ms; the particle
        // is invisible by then.
        removeWhenDone(fly, img);
        engine::tweenTo(img, fly);
        engine::TweenParams fade;
        fade.props = {{"alpha", 0}};
        fade.delay = delay;
        fade.time = 1200;
        engine::tweenTo(img, fade);
        out.push_back(img);
    }
    return out;
}

}  // namespace app::particleExplosion
