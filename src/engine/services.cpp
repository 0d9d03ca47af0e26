#include "engine/services.h"

#include <map>
#include <memory>

#include "engine/audio.h"
#include "engine/recording.h"

namespace engine {

namespace {

// One entry per installed hook. The hook's function owns a token; when the runtime
// that holds the hook goes away, the token's destructor forgets the entry.
struct Entry {
    const Runtime* rt = nullptr;
    ListenerId id = 0;
};
std::map<std::string, Entry>& table() {
    // Never destroyed: runtimes may outlive static destruction order.
    static auto* t = new std::map<std::string, Entry>;
    return *t;
}

struct Token {
    std::string key;
    const Runtime* rt;
    ~Token() {
        auto& t = table();
        auto it = t.find(key);
        if (it != t.end() && it->second.rt == rt) t.erase(it);
    }
};

}  // namespace

bool hasFrameHook(const std::string& key) {
    auto& t = table();
    auto it = t.find(key);
    return it != t.end() && hasRuntime() && it->second.rt == &runtime();
}

bool ensureOnRuntime(
    const std::string& key,
    const std::function<ListenerId(Runtime&, std::shared_ptr<void> token)>& install) {
    if (hasFrameHook(key)) return false;
    Runtime& rt = runtime();
    auto token = std::make_shared<Token>(Token{key, &rt});
    ListenerId id = install(rt, token);
    table()[key] = {&rt, id};
    return true;
}

bool ensureFrameHook(const std::string& key, FramePhase phase,
                     std::function<void(double dtMs)> fn) {
    return ensureOnRuntime(key, [&](Runtime& rt, std::shared_ptr<void> token) {
        return rt.addFrameHook(phase, key, [token, fn = std::move(fn)](double dt) { fn(dt); });
    });
}

void removeFrameHook(const std::string& key) {
    if (!hasFrameHook(key)) return;
    ListenerId id = table()[key].id;
    table().erase(key);
    runtime().removeListener(id);  // the token goes with the hook; the entry is already gone
}

void installServiceHooks() {
    ensureFrameHook("audio", FramePhase::Network, [](double) { audio::update(runtime().now()); });
    ensureFrameHook("recording", FramePhase::Network, [](double) { Recording::updateAll(); });
}

}  // namespace engine
