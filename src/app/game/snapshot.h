// The snapshot of the camera games and the colouring canvas: the shutter
// sound, the app's logo in the bottom-right corner, the controls out of the
// picture, and 600 ms later the picture written by the screen (into the photo
// album or the photo library), then an alert that says whether it was saved.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/display.h"
#include "engine/geometry.h"

namespace app {
class MiniGameScene;
}

namespace app::snapshot {

constexpr double kDelayMs = 600;
constexpr const char* kLogo = "Assets/loading/logo.png";
constexpr const char* kShutter = "Assets/audio/photo.mp3";

struct Options {
    std::vector<engine::DisplayObjectRef> hide{};   // hidden while the shot is taken
    std::vector<engine::DisplayObjectRef> clear{};  // made fully transparent meanwhile
    // Writes the capture (of the content area, or of `area`); false when nothing
    // was written.
    std::function<bool()> save{};
    // The part of the screen the picture shows, whose bottom-right corner takes
    // the logo; the whole content area when absent.
    std::optional<engine::Bounds> area{};
};

// What the snapshot needs of its screen: the view that takes the logo on top,
// and a delayed call that never runs once the screen has gone.
struct Host {
    engine::Group* view = nullptr;
    std::function<void(double ms, std::function<void()> fn)> after;
};

// Runs the snapshot on the scene's clock (nothing happens once it has gone).
// The logo goes on top of the scene's view; the alert says "success" with
// "picture_saved_to_library" when save wrote the picture, "picture_not_saved"
// otherwise.
void goSave(MiniGameScene& scene, Options options);
// The same for a screen that is no game scene (the colouring canvas).
void goSave(const Host& host, Options options);

}  // namespace app::snapshot
