// Turning light rays (`rayEffect`): triangles from one point with a colour
// gradient from apex to tip (in five solid steps, which cost a fraction of a
// gradient fill over most of the screen), each growing from 0.1 to 3 in 1000 ms, then pulsing
// together (the group to 2.4 and back in 2000 ms), while the whole turns one `angle` x
// `rotationSens` every `raySpeed` seconds. The win celebration and the sticker
// reward use them; they last as long as their group.
#pragma once

#include <memory>

#include "engine/display.h"

namespace app::rayEffect {

// Draws the rays into rayEffectGroup, which moves to (xpos, ypos). Colours are
// red, green, blue, opacity fractions; rotationStartDecal and angle in degrees.
void createRayEffect(const std::shared_ptr<engine::Group>& rayEffectGroup, double xpos, double ypos,
                     double rayWidth, double rayThickness, int rayNb, double raySpeed,
                     double rotationSens, engine::Color startColor, engine::Color endColor,
                     double rotationStartDecal, double angle);
// The pulse each ray starts when it has grown; the group shows one pulse.
void bouncingRay(const std::shared_ptr<engine::Group>& rayEffectGroup);

}  // namespace app::rayEffect
