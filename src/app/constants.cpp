#include "app/constants.h"

namespace app {

Globals& globals() {
    static Globals g = [] {
        Globals x;
        x.animationData = engine::Value(engine::Table::make());
        x.myData = engine::Value(engine::Table::make());
        return x;
    }();
    return g;
}

void resetGlobals() {
    Globals fresh;
    fresh.animationData = engine::Value(engine::Table::make());
    fresh.myData = engine::Value(engine::Table::make());
    globals() = std::move(fresh);
}

}  // namespace app
