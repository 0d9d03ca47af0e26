/*
 * Keeps the process-wide state in one function-local static and builds the constant tables anew at
 * each call. The state is made on the first globals() call, and resetGlobals() assigns into that
 * same object, so references to it stay valid. The back-button functions store a callable that
 * carries a weak reference to its screen: it does nothing once the screen is gone, and clearing
 * can tell whose callback is in force.
 */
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

engine::Value LICENCES() {
    using engine::Table;
    auto rec = [](const char* id, const char* folder, bool bg) {
        auto t = Table::object({{"id", id}, {"folder", folder}, {"pic", id}});
        if (bg) t->set("bg", true);
        return engine::Value(t);
    };
    return engine::Value(Table::array({rec("orlimo", "Fimbo", true), rec("sindo", "Sindo", true),
                                       rec("tavi", "Tavi", false), rec("kt", "KT", true),
                                       rec("vastrol", "Vastrol", true)}));
}

engine::Value COLORS() {
    using engine::Table;
    return engine::Value(Table::object(
        {{"royalBlue", Table::array({0, 59, 117})}, {"orange", Table::array({225, 79, 0})}}));
}

void resetGlobals() {
    Globals fresh;
    fresh.animationData = engine::Value(engine::Table::make());
    fresh.myData = engine::Value(engine::Table::make());
    // Assignment runs KitFlag's copy assignment, which switches both library flags off; merely
    // constructing a Globals leaves them as they are.
    globals() = std::move(fresh);
}

namespace {
struct OwnedBackCallback {
    std::weak_ptr<void> owner;
    std::function<void()> fn;
    void operator()() const {
        if (!owner.expired() && fn) fn();
    }
};
}  // namespace

void setBackButtonCallback(const std::shared_ptr<void>& owner, std::function<void()> fn) {
    globals().backButtonCallback = OwnedBackCallback{owner, std::move(fn)};
}

void clearBackButtonCallback(const std::shared_ptr<void>& owner) {
    auto* cb = globals().backButtonCallback.target<OwnedBackCallback>();
    // The target is null when the slot is empty or holds another kind of callable, which is then
    // left alone.
    if (cb && cb->owner.lock() == owner) globals().backButtonCallback = nullptr;
}

}  // namespace app
