// The game-object factory (`gameFactory`): turns a content entry into a ready
// game object, chosen by the entry's `gameEngine` from a fixed table of the
// engines it knows ("connectdots", "differences"). No code is ever chosen by
// a name from content beyond that table.
#pragma once

#include <memory>

#include "app/gameFactory/baseGame.h"
#include "engine/value.h"

namespace app::gameFactory {

// A fresh object of the engine the record names, initialised with the record
// (an empty record when absent). Null, with a log line, when the record names
// no engine or one the table lacks.
std::shared_ptr<BaseGame> newGame(const engine::Value& params = engine::Value());

}  // namespace app::gameFactory
