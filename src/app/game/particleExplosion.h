// Two bursts of a picture (`particleExplosion`): pictures that fall as dynamic
// bodies and then fade, and pictures that fly out on a circle while fading.
// Each particle removes itself after its fade.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"

namespace app::particleExplosion {

// Every field may be left as it is.
struct Burst {
    double startx = 0, starty = 0;
    std::string texture = "Assets/game/etoile.png";
    double minScale = 1, maxScale = 1;  // a random scale between, in steps of 0.01
    int nbParticles = 5;
    double particleSpeed = 0;  // no effect
    double duration = 2000;  // explosionGravity: ms before the fade (no effect on circleExplosion)
    engine::Group* group = nullptr;  // receives the particles (the stage when null)
};

// Dynamic bodies (density 1, friction 0.5, bounce 0.5, circle of radius 5);
// after `duration` each fades in 500 ms and is removed.
std::vector<engine::DisplayObjectRef> explosionGravity(const Burst& burst = {});
// Particle i (from 1) flies 150 towards i x 360 / nbParticles degrees in 1200 to
// 2000 ms (out-cubic) after 100 to 300 ms, fading in 1200 ms, then is removed.
std::vector<engine::DisplayObjectRef> circleExplosion(const Burst& burst = {});

}  // namespace app::particleExplosion
