/*
 * Builds the default set of hooks and keeps the one process-wide copy that callers use or
 * overwrite. A default logs the request, returns a simple value or forwards to another hook.
 * Forwarding looks its target up through netHooks() at call time, so a replacement installed later
 * takes effect there too.
 */
#include "corelib/net/netHooks.h"

#include "engine/log.h"

namespace corelib {
namespace {

const engine::Logger llog("NETHOOKS");

NetHooks defaults() {
    NetHooks h;
    h.addPopup = [](const std::string& text, std::function<void()>, const std::string&, double,
                    double) { llog("popup: " + text); };
    h.addDebugPopup = [](const std::string& text) {
        if (debugUser()) netHooks().addPopup(text, nullptr, "", 0, 0);
    };
    h.nativeAlert = [](const std::string& title, const std::string& message,
                       const std::vector<std::string>&,
                       std::function<void(int)>) { llog("alert: " + title + ": " + message); };
    h.debugPopup = [](const std::string& text) {
        if (debugUser()) netHooks().nativeAlert("Error", text, {"OK"}, nullptr);
    };
    h.upgradePopup = [](const std::string& message) {
        // Button numbers start at 1, so 1 is the upgrade button and goes to the store hook, while
        // 2 (later) does nothing. With the default translate, an empty message shows the key
        // itself.
        netHooks().nativeAlert(
            netHooks().translate("upgrade"),
            message.empty() ? netHooks().translate("version_out_of_date_you_require_a_new_version")
                            : message,
            {netHooks().translate("upgrade"), netHooks().translate("later")}, [](int button) {
                if (button == 1) netHooks().appStore();
            });
    };
    h.openGate = [] { llog("open the gate scene"); };
    h.setConfig = [](const engine::Value&) { llog("server configuration received"); };
    h.appStore = [] {
        llog("open the store page");
        return false;
    };
    h.translate = [](const std::string& key) { return key; };
    h.language = [] { return std::string("en"); };
    h.preference = [](const std::string&) { return engine::Value(); };
    h.currentScene = [] { return std::string(); };
    h.showLoading = [] { return std::function<void()>([] {}); };
    return h;
}

}  // namespace

NetHooks& netHooks() {
    static NetHooks hooks = defaults();
    return hooks;
}

// Assigns into the existing object, so references already taken from netHooks() stay valid. The
// debugUser() flag keeps its value.
void resetNetHooks() { netHooks() = defaults(); }

bool& debugUser() {
    static bool flag = false;
    return flag;
}

}  // namespace corelib
