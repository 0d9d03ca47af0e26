// Work a game screen can do before it opens: a tile that starts an entry is
// tapped a bounce (400 ms) before the change of screen, and the tap asks the
// entry's game to prepare then (outlines traced, pictures decoded on worker
// threads), so that the frame that opens the game does not do it.
#pragma once

#include <functional>
#include <string>

#include "engine/value.h"

namespace app::gamePrepare {

using Preparer = std::function<void(const engine::Value& entry)>;

// From a static initialiser in the game's file: the scene's preparer.
bool registerPreparer(const std::string& scene, Preparer fn);
// Starts the preparation of the scene for this entry, when it has one; returns at once.
void prepare(const std::string& scene, const engine::Value& entry);

}  // namespace app::gamePrepare
