// The camera games' snapshot: the shutter sound, the app's logo in the
// bottom-right corner, the controls out of the picture, and 600 ms later the
// whole content area written by the game (into the photo album or the photo
// library), then an alert that says whether the picture was saved.
#pragma once

#include <functional>
#include <vector>

#include "engine/display.h"

namespace app {
class MiniGameScene;
}

namespace app::snapshot {

constexpr double kDelayMs = 600;
constexpr const char* kLogo = "Assets/loading/logo.png";
constexpr const char* kShutter = "Assets/audio/photo.mp3";

struct Options {
    std::vector<engine::DisplayObjectRef> hide;   // hidden while the shot is taken
    std::vector<engine::DisplayObjectRef> clear;  // made fully transparent meanwhile
    // Writes the capture of the content area; false when nothing was written.
    std::function<bool()> save;
};

// Runs the snapshot on the scene's clock (nothing happens once it has gone).
// The logo goes on top of the scene's view; the alert says "success" with
// "picture_saved_to_library" when save wrote the picture, "picture_not_saved"
// otherwise.
void goSave(MiniGameScene& scene, Options options);

}  // namespace app::snapshot
