// A one-line text whose font shrinks until it is narrower than a width
// ("scripts.tools.AutofitText").
#pragma once

#include <memory>

#include "engine/display.h"
#include "engine/value.h"

namespace app::AutofitText {

// params: text, x, y, width (0.9 x content width), font (the app font),
// fontSize (content height / 30), fontSizeMin (6), incrementSize (1),
// color (0..255, white), refPoint ({0, 0.5}). The text belongs to no group.
std::shared_ptr<engine::Text> newText(const engine::Value& params);

}  // namespace app::AutofitText
