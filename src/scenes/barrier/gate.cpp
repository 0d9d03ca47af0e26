/*
 * Decides where a passed gate leads and supplies the random numbers for the questions, seeded from
 * the clock.
 */
#include "scenes/barrier/gate.h"

#include <cmath>

#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "engine/runtime.h"

namespace scenes::barrier {

std::string parentsHome() {
    engine::Value v = app::gameConf().get("scenes").get("parentshome");
    // A missing or non-text entry gives an empty name.
    return v.isString() ? v.strRef() : std::string();
}

void pass(const engine::Value& callback, const engine::Value& target) {
    if (callback.isFunction()) {
        callback.call();
        return;
    }
    std::string scene =
        target.isString() && !target.strRef().empty() ? target.strRef() : parentsHome();
    app::sceneManager().gotoScene(scene, "", 0, engine::Value());
}

std::mt19937 questionRandom() {
    // Generators made within the same second yield the same numbers, so a caller drawing several
    // questions has to keep one.
    return std::mt19937(
        static_cast<std::mt19937::result_type>(std::floor(engine::runtime().unixTime())));
}

int randomIn(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

}  // namespace scenes::barrier
