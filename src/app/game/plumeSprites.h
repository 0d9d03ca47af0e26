// The feather sprite (`plumeSprites`): frames 40 to 43 of the shared effect
// sheet, stepped by hand (the runner's coin looks).
#pragma once

#include <memory>

#include "engine/display.h"

namespace app::plumeSprites {

struct Plume {
    std::shared_ptr<engine::Sprite> sprite;
    bool isInit = false;
    // The next frame, never past the last.
    void nextPlume();
    // Shows frame bonusEtat (1 to 4).
    void setPlume(int bonusEtat);
};

// The sprite, not playing, on its first frame (at the top level); null sprite
// when the sheet is missing.
Plume createPlume();

}  // namespace app::plumeSprites
