/*
 * Ties the platform services to the runtime's frame loop. A process-wide table records under each
 * key which runtime holds the hook and its listener id, so installing twice on one runtime does
 * nothing while a new runtime gets its own. A token kept inside the hook's function clears the
 * record when that function is destroyed.
 */
#include "engine/services.h"

#include <map>
#include <memory>

#include "engine/analytics.h"
#include "engine/archive.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/facebook.h"
#include "engine/files.h"
#include "engine/texture.h"
#include "engine/net.h"
#include "engine/push.h"
#include "engine/pushwoosh.h"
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
        // The runtime is compared because a newer one may have taken over the key, and its entry
        // must outlast the older hook.
        if (it != t.end() && it->second.rt == rt) t.erase(it);
    }
};

}  // namespace

bool hasFrameHook(const std::string& key) {
    auto& t = table();
    auto it = t.find(key);
    // An entry left by another runtime counts as absent, so the hook is installed afresh.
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
    // Read before the erase, which destroys the entry holding it.
    ListenerId id = table()[key].id;
    table().erase(key);
    runtime().removeListener(id);  // the token goes with the hook; the entry is already gone
}

void installServiceHooks() {
    // The pending check is added just when the hook is new, so repeated calls do not pile up
    // checks.
    if (ensureFrameHook("services", FramePhase::Network, [](double) { services::poll(); }))
        runtime().addPendingCheck("services", [] { return services::busy(); });
    ensureFrameHook("audio", FramePhase::Network, [](double) { audio::update(runtime().now()); });
    ensureFrameHook("recording", FramePhase::Network, [](double) { Recording::updateAll(); });
}

void configurePlatform(const std::string& appName, const std::string& appVersion, int pixelWidth,
                       int pixelHeight) {
    device::setDocumentsDir(files::root(BaseDir::Documents));
    device::setAppInfo(appName, appVersion);
    device::setPixelSize(pixelWidth, pixelHeight);
    // Passed as a function, so the figure is computed when it is asked for, not now.
    device::setTextureMemoryProvider([] { return static_cast<long long>(textures::memoryInUse()); });
}

namespace services {
void poll(int waitMs) {
    net::poll(waitMs);
    archive::poll();
    device::poll();
    push::poll();
    facebook::poll();
    pushwoosh::poll();
}

// Narrower than poll: device, push and social events are delivered there but do not count as
// pending work.
bool busy() { return net::busy() || archive::busy(); }

void resetRecorders() {
    push::reset();
    facebook::reset();
    pushwoosh::reset();
    analytics::clearCalls();
}
}  // namespace services

}  // namespace engine
