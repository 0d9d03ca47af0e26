/*
 * Answers the network modules' platform questions by forwarding to the engine, with a layer of
 * replaceable device facts and configuration in front. Device getters go through pick(), which
 * prefers a value set through testing::device(). Push and Facebook events are turned from engine
 * structs into tables before they reach a listener, with empty fields left out so that they read
 * as nil.
 */
#include "corelib/net/netPlatform.h"

#include <cstdio>

#include "corelib/coreapp.h"
#include "engine/device.h"
#include "engine/digest.h"
#include "engine/facebook.h"
#include "engine/net.h"
#include "engine/push.h"
#include "engine/runtime.h"

namespace corelib::platform {
namespace {

struct Overrides {
    engine::Value conf;
};

Overrides& over() {
    static Overrides o;
    return o;
}

testing::Device& dev() {
    static testing::Device d;
    return d;
}

// An override that is set wins even when it is an empty string; only an unset one gives way to the
// fallback. The fallback is an argument, so the engine is queried in both cases.
std::string pick(const std::optional<std::string>& o, std::string fallback) {
    return o ? *o : fallback;
}

}  // namespace

namespace testing {
Device& device() { return dev(); }
// Only a table takes effect as an override, because conf() tests for one; passing nil therefore
// restores the normal lookup.
void setConf(const engine::Value& conf) { over().conf = conf; }
}  // namespace testing

std::string platformName() { return pick(dev().platformName, engine::device::platformName()); }
// Matches the whole name, case included, and works on the overridden name if there is one. "iPhone
// OS" gives "ios", while "Linux" matches nothing and gives "none".
std::string platformCode() {
    const std::string n = platformName();
    if (n == "Mac OS X") return "osx";
    if (n == "Win") return "win";
    if (n == "iPhone OS") return "ios";
    if (n == "Android") return "android";
    return "none";
}
std::string platformVersion() {
    return pick(dev().platformVersion, engine::device::platformVersion());
}
bool isSimulator() { return dev().simulator.value_or(engine::device::isSimulator()); }
std::string appVersionString() { return pick(dev().appVersion, engine::device::appVersion()); }
std::string deviceName() { return pick(dev().name, engine::device::name()); }
std::string deviceModel() { return pick(dev().model, engine::device::model()); }
std::string deviceIdentifier() { return engine::device::deviceId(); }
std::string interfaceLanguage() {
    return pick(dev().language, engine::device::interfaceLanguage());
}
std::string localeCountry() { return pick(dev().country, engine::device::locale().country); }
std::string localeIdentifier() { return pick(dev().locale, engine::device::locale().identifier); }
// Shares the language override with interfaceLanguage(), so setting it changes both; without it
// the two ask the engine separately and may differ.
std::string localeLanguage() { return pick(dev().language, engine::device::locale().language); }

std::string md5Hex(std::string_view bytes) { return engine::digest::md5Hex(bytes); }
std::string sha1Hex(std::string_view bytes) { return engine::digest::sha1Hex(bytes); }

std::string urlEncode(std::string_view text) { return engine::net::formUrlEncode(text); }
std::string urlDecode(std::string_view text) { return engine::net::formUrlDecode(text); }

namespace push {
namespace {
// Only `type` is present in every event. A badge of 0 is left out like an empty string, so a
// listener can't tell it from no badge. `custom` carries the parsed JSON, not its text.
engine::Value toValue(const engine::push::Notification& n) {
    auto t = engine::newTable();
    t->set("type", n.type);
    if (!n.token.empty()) t->set("token", n.token);
    if (!n.alert.empty()) t->set("alert", n.alert);
    if (!n.sound.empty()) t->set("sound", n.sound);
    if (n.badge) t->set("badge", n.badge);
    if (!n.customJson.empty()) t->set("custom", engine::parseJson(n.customJson));
    if (!n.applicationState.empty()) t->set("applicationState", n.applicationState);
    return engine::Value(t);
}
}  // namespace

int registerForRemoteNotifications(Listener listener) {
    // The listener is added before registration is requested, so an event raised during that
    // request still reaches it. The returned id is what removeListener() needs.
    int id =
        engine::push::addListener([l = std::move(listener)](const engine::push::Notification& n) {
            if (l) l(toValue(n));
        });
    engine::push::registerForRemote();
    return id;
}
void removeListener(int id) { engine::push::removeListener(id); }
engine::Value launchNotification() {
    auto n = engine::push::launchNotification();
    return n ? toValue(*n) : engine::Value();
}
void setBadge(int n) { engine::push::setBadge(n); }
}  // namespace push

namespace fb {
// Writes to `out` only when a token exists; on false the caller's struct is unchanged.
bool currentAccessToken(AccessToken& out) {
    auto t = engine::facebook::currentAccessToken();
    if (!t) return false;
    out = {t->token, t->userId};
    return true;
}
void login(const std::string& appId, const engine::Value& permissions,
           std::function<void(const engine::Value& event)> listener) {
    // Accepts a list of permissions or a single string: "email" becomes a list of one. Any other
    // value, nil included, leaves the list empty and the login still goes ahead.
    std::vector<std::string> perms;
    if (auto t = permissions.asTable())
        for (auto& v : t->items()) perms.push_back(v.asString());
    else if (permissions.isString())
        perms.push_back(permissions.strRef());
    engine::facebook::login(appId, perms,
                            [l = std::move(listener)](const engine::facebook::Event& e) {
                                if (!l) return;
                                auto t = engine::newTable();
                                t->set("type", e.type);
                                if (!e.phase.empty()) t->set("phase", e.phase);
                                if (!e.token.empty()) t->set("token", e.token);
                                // Set only on failure, so a listener should test `isError` for
                                // truth rather than compare it with false.
                                if (e.isError) t->set("isError", true);
                                if (!e.response.empty()) t->set("response", e.response);
                                l(engine::Value(t));
                            });
}
bool isActive() { return engine::facebook::isActive(); }
void publishInstall(const std::string& appId) { engine::facebook::publishInstall(appId); }
}  // namespace fb

// The test override comes first, then the app's configuration, then an empty table. Each call
// looks again, so a configuration loaded later is picked up, and callers can index the result
// without a nil check.
engine::Value conf() {
    if (over().conf.isTable()) return over().conf;
    engine::Value c = corelib::coreapp().conf;
    if (c.isTable()) return c;
    static engine::Value empty = engine::Value(engine::newTable());
    return empty;
}

double nowMs() { return engine::runtime().now(); }
double unixTime() { return engine::runtime().unixTime(); }

}  // namespace corelib::platform
