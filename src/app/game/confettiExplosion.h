// A burst of coloured dots (`confettiExplosion`): dynamic physics circles
// pushed from one point. They stay until their scene goes.
#pragma once

#include <memory>
#include <vector>

#include "engine/display.h"

namespace app::confettiExplosion {

// Starts the physics world and throws nbParticles circles (radius 5 to 10) from
// (startx, starty), each with an impulse of components from -particleSpeed to
// particleSpeed. The circles go into the view of the scene current now (the
// stage when there is none). `duration` has no effect. Gives the circles.
std::vector<std::shared_ptr<engine::Circle>> createExplosion(double startx, double starty,
                                                             int nbParticles, double particleSpeed,
                                                             double duration = 0);

}  // namespace app::confettiExplosion
