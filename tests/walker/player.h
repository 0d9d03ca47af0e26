// How the walker plays a game through to its end: one small player per game scene,
// making the moves a child would (taps and drags on what the screen shows).
#pragma once

#include <functional>
#include <string>

#include "engine/value.h"
#include "support/appHarness.h"

namespace walker {

// What a player is handed: the app settled on the game's scene, opened from its tile.
struct Play {
    testsupport::AppHarness& app;
    std::string scene;    // "scenes.games.memory"
    engine::Value entry;  // the entry the scene was opened with (its params' `data`)
    // A line for the walker's report ("memory: 8 pairs turned").
    std::function<void(const std::string&)> note;
};

// Plays until the game has ended (its end road started: the celebration, the
// sticker reward or the end screen is on its way) or the player gives up; the
// walker then checks where the road led. Players never call a game's own methods
// to win: they read the display tree and tap, drag or wait as a child does.
using Player = std::function<void(Play&)>;

bool registerPlayer(const std::string& scene, Player player);
// Null when the scene has no player (a game without an end, or not yet written).
const Player* findPlayer(const std::string& scene);

}  // namespace walker

#define WALKER_PLAYER_CAT2(a, b) a##b
#define WALKER_PLAYER_CAT(a, b) WALKER_PLAYER_CAT2(a, b)
// In a player's .cpp: WALKER_PLAYER("scenes.games.memory", [](walker::Play& p) { ... });
#define WALKER_PLAYER(SCENE, FN)                                   \
    static const bool WALKER_PLAYER_CAT(walkerPlayer_, __LINE__) = \
        ::walker::registerPlayer(SCENE, FN)
