#include "app/game/rayEffect.h"

#include "corelib/ui/objectData.h"
#include "engine/easing.h"
#include "engine/tween.h"

namespace app::rayEffect {

namespace display = engine::display;

void createRayEffect(const std::shared_ptr<engine::Group>& group, double xpos, double ypos,
                     double rayWidth, double rayThickness, int rayNb, double raySpeed,
                     double rotationSens, engine::Color startColor, engine::Color endColor,
                     double rotationStartDecal, double angle) {
    if (!group) return;
    group->x = xpos;
    group->y = ypos;
    auto inner = display::newGroup(group.get());
    inner->name = "rays";
    engine::TweenParams turn;
    turn.props = {{"rotation", angle * rotationSens}};
    turn.time = raySpeed * 1000;
    turn.iterations = 0;
    engine::tweenTo(inner, turn);
    if (rayNb <= 0) return;
    std::weak_ptr<engine::Group> weakGroup = group;
    // The gradient from apex to tip in solid bands: a gradient fill over most of
    // the screen costs several milliseconds a frame, solid spans very little.
    constexpr int kBands = 5;
    for (int i = 1; i <= rayNb; ++i) {
        auto ray = display::newGroup(inner.get());
        ray->name = "ray";
        ray->rotation = i * (angle / rayNb) + rotationStartDecal;
        ray->xScale = ray->yScale = 0.1;
        for (int b = 0; b < kBands; ++b) {
            const double f0 = double(b) / kBands, f1 = double(b + 1) / kBands;
            const double h0 = rayThickness * f0 / 2, h1 = rayThickness * f1 / 2;
            auto band = display::newPolygon(ray.get(), (f0 + f1) / 2 * rayWidth, 0,
                                            {{f0 * rayWidth, -h0},
                                             {f1 * rayWidth, -h1},
                                             {f1 * rayWidth, h1},
                                             {f0 * rayWidth, h0}});
            const double t = (b + 0.5) / kBands;
            band->setFillColor({startColor.r + (endColor.r - startColor.r) * t,
                                startColor.g + (endColor.g - startColor.g) * t,
                                startColor.b + (endColor.b - startColor.b) * t,
                                startColor.a + (endColor.a - startColor.a) * t});
        }
        engine::TweenParams grow;
        grow.props = {{"xScale", 3}, {"yScale", 3}};
        grow.time = 1000;
        grow.easing = engine::easing::outBounce;
        grow.onComplete = [weakGroup] {
            if (auto g = weakGroup.lock()) bouncingRay(g);
        };
        engine::tweenTo(ray, grow);
    }
}

void bouncingRay(const std::shared_ptr<engine::Group>& group) {
    if (!group) return;
    // Every ray asks at the same moment: the group pulses once.
    auto& fields = corelib::objectData(*group).fields;
    if (fields.get("rayPulse").truthy()) return;
    fields.set("rayPulse", true);
    engine::TweenParams pulse;
    pulse.props = {{"xScale", 2.4}, {"yScale", 2.4}};
    pulse.time = 2000;
    pulse.iterations = 0;
    pulse.easing = engine::easing::continuousLoop;
    pulse.tag = "rayPulse";
    engine::tweenTo(group, pulse);
}

}  // namespace app::rayEffect
