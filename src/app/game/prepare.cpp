/*
 * Looks up a scene's preparer by name and runs it; a scene without one is ignored.
 */
#include "app/game/prepare.h"

#include <map>

namespace app::gamePrepare {

namespace {
// Created on first call, so static initialisers in other files can register in whatever order they
// run.
std::map<std::string, Preparer>& preparers() {
    static std::map<std::string, Preparer> m;
    return m;
}
}  // namespace

bool registerPreparer(const std::string& scene, Preparer fn) {
    preparers()[scene] = std::move(fn);
    return true;
}

void prepare(const std::string& scene, const engine::Value& entry) {
    auto it = preparers().find(scene);
    if (it != preparers().end() && it->second) it->second(entry);
}

}  // namespace app::gamePrepare
