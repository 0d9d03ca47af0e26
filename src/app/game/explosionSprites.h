// The explosion sprite (`explosionSprites`): frames 19 to 37 of the shared
// effect sheet, played once in 1000 ms; each one is removed 1500 ms after it
// was made, oldest first.
#pragma once

#include <memory>
#include <vector>

#include "engine/display.h"

namespace app::explosionSprites {

// A visible sprite at (x_, y_) in group_ (the stage when null), already playing.
std::shared_ptr<engine::Sprite> createExplosion(double x_, double y_, engine::Group* group_);
// The live explosions, oldest first, and how many were made.
const std::vector<std::shared_ptr<engine::Sprite>>& liveExplosions();
int createdCount();
void resetForTests();

}  // namespace app::explosionSprites
