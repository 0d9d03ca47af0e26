/*
 * Compares the entry's `gameEngine` with a table of makers by exact, case-sensitive text and
 * returns the matching object.
 */
#include "app/gameFactory/gameFactory.h"

#include <functional>
#include <string>

#include "app/gameFactory/connectdots.h"
#include "app/gameFactory/differences.h"
#include "engine/log.h"

namespace app::gameFactory {

using engine::Value;

namespace {

struct Maker {
    const char* engine;
    std::function<std::shared_ptr<BaseGame>()> make;
};

const Maker kEngines[] = {
    {"connectdots", [] { return std::make_shared<ConnectDots>(); }},
    {"differences", [] { return std::make_shared<Differences>(); }},
};

}  // namespace

std::shared_ptr<BaseGame> newGame(const Value& given) {
    // Anything but a table becomes an empty one and so takes the path of an entry without an
    // engine: log line and null.
    Value params = given.isTable() ? given : Value(engine::Table::make());
    Value name = params.get("gameEngine");
    if (!name.isString() || name.strRef().empty()) {
        engine::log("[GAME FACTORY] no gameEngine given, no game object");
        return nullptr;
    }
    for (const auto& m : kEngines) {
        if (name.strRef() != m.engine) continue;
        auto game = m.make();
        // init comes before the return, so callers can use getView and nothingToPlay at once.
        game->init(params);
        return game;
    }
    engine::log("[GAME FACTORY] no game object for the engine \"" + name.strRef() + "\"");
    return nullptr;
}

}  // namespace app::gameFactory
