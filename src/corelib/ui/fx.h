// The fireworks effect (`fx`): four rockets rise from the bottom of the screen
// and burst into sparks (the first one into a text when one is given).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display.h"
#include "engine/value.h"

namespace corelib::fx {

struct FireworksOptions {
    std::optional<double> centerX, centerY;  // default the screen centre
    engine::Group* parent = nullptr;         // default the stage
    std::string text;                        // empty: the first rocket bursts into sparks too
    std::function<void()> onComplete;        // once the first burst has faded
};

// Rockets (white, yellow, magenta, cyan) whistle up as bodies of the physics
// world, under gravity (0, 10), and burst after 1000 to 3000 ms (a text after
// 1200 ms) with an explosion; each burst is 16 sparks of its colour flying out,
// fading over 5000 ms. Gives the effect's group. Without a running world the
// effect starts one and stops it after its last rocket, or as soon as its group
// leaves the screen; a scene's world is joined and left as it was.
std::shared_ptr<engine::Group> fireworks(const FireworksOptions& options = {});
// options record: centerX, centerY, parent (objectValue of a group), text, onComplete.
std::shared_ptr<engine::Group> fireworks(const engine::Value& options);

constexpr int kSparks = 16;
constexpr double kFadeMs = 5000;
constexpr double kTextBurstMs = 1200;
inline constexpr const char* kWhistle = "Assets/audio/sifflement.mp3";
inline constexpr const char* kExplosion = "Assets/audio/explosion.mp3";

}  // namespace corelib::fx
