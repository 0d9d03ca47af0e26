// The star burst (`starUiEffect`): the 52-frame star sprite, 2166 ms a play,
// played once (then it removes itself) or looping.
#pragma once

#include <memory>

#include "engine/display.h"

namespace app::starUiEffect {

// At the top level of the display; callers put it into their own groups.
// loop false plays once; true (the default, as when absent) loops for ever.
// Null when the sheet is missing.
std::shared_ptr<engine::Sprite> create(double xpos = 0, double ypos = 0, double scale = 0.5,
                                       bool loop = true);

}  // namespace app::starUiEffect
