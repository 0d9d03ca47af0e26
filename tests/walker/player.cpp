/*
 * Maps scene names to players: static initializers fill the table through registerPlayer, and
 * findPlayer looks a scene up in it.
 */
#include "walker/player.h"

#include <map>

namespace walker {

namespace {

// Built on the first call, so static initializers in other files can register in whatever order
// they run.
std::map<std::string, Player>& players() {
    static std::map<std::string, Player> table;
    return table;
}

}  // namespace

bool registerPlayer(const std::string& scene, Player player) {
    players()[scene] = std::move(player);
    return true;
}

const Player* findPlayer(const std::string& scene) {
    auto it = players().find(scene);
    return it == players().end() ? nullptr : &it->second;
}

}  // namespace walker
