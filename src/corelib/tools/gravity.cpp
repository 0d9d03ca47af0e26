/*
 * Shares one engine accelerometer listener among named callbacks. addListener installs it with the
 * first name and removeListener drops it with the last, while onReading converts each reading to
 * screen axes and passes it on in name order. They meet in one State object, where a platform id
 * of 0 means that nothing is installed.
 */
#include "corelib/tools/gravity.h"

#include <cmath>
#include <map>
#include <vector>

#include "corelib/coreapp.h"
#include "engine/device.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace corelib::gravity {

namespace {

const engine::Logger llog("GRAV");

struct State {
    std::map<std::string, Listener> listeners;
    engine::ListenerId platform = 0;
    std::function<std::string()> orientation;
};
// Built on first use, so it is ready even for a call made during static initialisation.
State& state() {
    static State s;
    return s;
}

// Floor goes toward minus infinity: 0.12345 gives 0.1234, but -0.12345 gives -0.1235.
double floor4(double v) { return std::floor(v * 10000) / 10000; }

void onReading(const engine::AccelerometerEvent& e) {
    auto& s = state();
    const std::string o = orientation();
    const double sign = o == "landscapeRight" ? -1 : 1;
    // The axes are swapped, and the sign is applied after rounding: a yGravity of 0.12345 gives an
    // x of 0.1234, or -0.1234 in landscapeRight.
    const double x = sign * floor4(e.yGravity), y = sign * floor4(e.xGravity);
    // A listener may remove itself or others while being called.
    std::vector<std::string> names;
    for (const auto& [name, fn] : s.listeners) names.push_back(name);
    for (const auto& name : names) {
        // Looked up again by name, so a callback removed earlier in this round is skipped; a name
        // outside the snapshot waits for the next reading.
        auto it = s.listeners.find(name);
        if (it == s.listeners.end()) continue;
        // The copy keeps the function alive if the callback removes its own name while running.
        Listener fn = it->second;
        fn(x, y);
    }
}

}  // namespace

void addListener(const std::string& name, Listener fn) {
    auto& s = state();
    if (s.listeners.count(name)) {
        llog(" A listener for " + name + " already exists");
        return;
    }
    s.listeners[name] = std::move(fn);
    if (!s.platform) s.platform = engine::runtime().addAccelerometerListener(onReading);
}

void removeListener(const std::string& name) {
    auto& s = state();
    if (!s.listeners.erase(name)) {
        llog(" Trying to remove inexistant listener for " + name);
        return;
    }
    if (s.listeners.empty() && s.platform) {
        engine::runtime().removeListener(s.platform);
        // Zero again, so that the next addListener installs a new engine listener.
        s.platform = 0;
    }
}

bool hasListener(const std::string& name) { return state().listeners.count(name) > 0; }
size_t listenerCount() { return state().listeners.size(); }
bool listening() { return state().platform != 0; }

void setOrientationSource(std::function<std::string()> source) {
    state().orientation = std::move(source);
}

std::string orientation() {
    auto& s = state();
    return s.orientation ? s.orientation() : engine::device::orientation();
}

void resetForTests() {
    auto& s = state();
    s.listeners.clear();
    s.platform = 0;
    s.orientation = nullptr;
}

namespace {
const ModuleRegistration reg("tools.gravity", [] {
    auto m = engine::Table::make();
    m->set("addListener", engine::Value(engine::Function([](const engine::Args& a) {
               if (a.size() < 2 || !a[0].isString() || !a[1].isFunction()) return engine::Value();
               engine::Value fn = a[1];
               addListener(a[0].strRef(), [fn](double x, double y) { fn.call({x, y}); });
               return engine::Value();
           })));
    m->set("removeListener", engine::Value(engine::Function([](const engine::Args& a) {
               if (!a.empty()) removeListener(a[0].asString());
               return engine::Value();
           })));
    return engine::Value(m);
});
}  // namespace

}  // namespace corelib::gravity
