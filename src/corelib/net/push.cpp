/*
 * Keeps one persisted record, data_, with the device token, the time of the last registration and
 * a status per backend, and sends the token out when that time lies too far back. pushManager()
 * builds the object on first use, and init() loads the record before listening, so token events
 * update saved data. tryRegisterPush() asks mustRegisterPush() and hands over to registerPush(),
 * whose requests report back through setStatus(). A token event only stores the token; sending
 * takes a separate tryRegisterPush() call. The listener holds a pointer to the object, so
 * resetPushManager() stops it before destruction.
 */
#include "corelib/net/push.h"

#include <cmath>
#include <memory>

#include "corelib/net/netCore.h"
#include "corelib/net/netHooks.h"
#include "corelib/net/netPlatform.h"
#include "corelib/tools/loadSave.h"
#include "engine/log.h"
#include "engine/net.h"
#include "engine/pushwoosh.h"

namespace corelib {
namespace {

using engine::Value;
const engine::Logger llog("PUSH");

std::unique_ptr<PushManager>& instance() {
    static std::unique_ptr<PushManager> p;
    return p;
}

// A missing, non-string or empty setting gives the default. Trailing slashes are dropped, however
// many, because callers append a path that starts with one: a host ending in "//" joined to
// "/1/installations" keeps a single slash.
std::string setting(const char* key, const char* def) {
    Value v = platform::conf().get(key);
    std::string s = v.isString() && !v.strRef().empty() ? v.strRef() : def;
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

std::string text(const Value& v) { return v.isString() ? v.strRef() : v.asString(); }

std::string upper(std::string s) {
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast to unsigned char first.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

PushManager::PushManager() {
    data_ = Value(engine::newTable());
    data_.set("pushEnabled", false);
    data_.set("status",
              engine::Table::object(
                  {{"pw", "none"}, {"quill", "none"}, {"parse", "none"}, {"tama", "none"}}));
}

// The saved record is loaded before the listener is registered; in the other order, a token stored
// by an early event could be overwritten by the older file.
void PushManager::init() {
    if (initDone_) return;
    loadData();
    Value launch = platform::push::launchNotification();
    if (launch.truthy())
        netHooks().nativeAlert("launchArgs", engine::toJson(launch), {"OK"}, nullptr);
    listenerId_ = platform::push::registerForRemoteNotifications(
        [this](const Value& event) { notificationListener(event); });
    initDone_ = true;
}

// Does not stop the listener itself; stopListening() has to run earlier, while the platform still
// exists.
PushManager::~PushManager() = default;

// An id of 0 means no listener, so a second call does nothing. initDone_ stays true, so init()
// will not listen again on this object.
void PushManager::stopListening() {
    if (listenerId_) platform::push::removeListener(listenerId_);
    listenerId_ = 0;
}

// The constructor's defaults survive unless the file yields a table. The status check serves
// setStatus(), which writes into that field without testing it.
void PushManager::loadData() {
    Value saved = loadSave::loadTableAndCheck(fileName);
    if (saved.isTable()) data_ = saved;
    if (!data_.get("status").isTable()) data_.set("status", engine::newTable());
}

void PushManager::saveData() { loadSave::saveTableAndEncryptedVersion(data_, fileName); }

void PushManager::notificationListener(const Value& event) {
    std::string type = text(event.get("type"));
    if (type == "remoteRegistration" && text(event.get("token")).empty()) {
        // Registering an empty token would count as a week's pass for nothing.
        llog("registration event without a token ignored");
    } else if (type == "remoteRegistration") {
        data_.set("pushEnabled", true);
        data_.set("token", event.get("token"));
        saveData();
    }
    // The badge is cleared on every event, including a registration that was ignored for lack of a
    // token.
    platform::push::setBadge(0);
}

// True when a token event has enabled push and there is either no registration on record or one
// older than a week. Only a real boolean true counts as enabled, whatever else the loaded file
// holds.
bool PushManager::mustRegisterPush() {
    if (!(data_.get("pushEnabled").isBool() && data_.get("pushEnabled").asBool())) {
        llog("PUSH NOT ENABLED, RETURNING");
        return false;
    }
    if (data_.get("pushRegistered").truthy()) {
        // Seconds to hours, with 168 hours as the limit: 604800 s gives exactly 168 and is
        // skipped, 608400 s gives 169 and registers again. A missing time reads as 0, which makes
        // the age huge and forces a new registration.
        double hours = (platform::unixTime() - data_.get("pushRegisteredData").asNumber(0)) / 3600;
        std::string h = Value(hours).asString();
        if (hours > 168) {
            llog("PUSH REGISTERED " + h + " HOURS AGO - REREGISTER");
            return true;
        }
        llog("PUSH ALREADY REGISTERED " + h + " HOURS AGO - SKIP");
        return false;
    }
    return true;
}

void PushManager::tryRegisterPush() {
    llog("Try register push called");
    if (mustRegisterPush()) registerPush();
}

// The core gets the token even when the connection is down. That early return leaves the
// registration mark untouched, so the next tryRegisterPush() tries again.
void PushManager::registerPush() {
    Value token = data_.get("token");
    netCore().setDeviceToken(token);
    if (!netCore().connexionIsUp()) {
        llog("Connexion down, deferring push registration");
        return;
    }
    std::string t = text(token);
    registerWithPushWoosh(t);
    registerQuillbrook(t);
    Value useParse = platform::conf().get("useParse");
    // Only an explicit boolean false switches Parse off; a missing or non-boolean setting leaves
    // it on.
    if (!(useParse.isBool() && !useParse.asBool())) registerWithParse(t);
    pushRegistered();
}

// Called once the requests have been started, whatever they later report: the week runs from the
// sending, and the outcomes are kept apart in "status".
void PushManager::pushRegistered() {
    data_.set("pushRegistered", true);
    data_.set("pushRegisteredData", std::floor(platform::unixTime()));
    saveData();
}

// Saves after each backend's answer, so one result is not lost if another never arrives.
void PushManager::setStatus(const char* backend, bool failed) {
    data_.get("status").set(backend, failed ? "fail" : "ok");
    saveData();
}

void PushManager::registerWithPushWoosh(const std::string& token) {
    // The device-registration request of Pushwoosh's JSON API 1.3, through the
    // platform's layer (no Pushwoosh service is reachable from here).
    engine::pushwoosh::Registration r;
    r.application = text(platform::conf().get("pushWooshKey"));
    r.pushToken = token;
    r.language = platform::interfaceLanguage();
    r.hwid = platform::deviceIdentifier();
    r.timezone = 3600;
    // Android is sent as 3 and every other platform as 1.
    r.deviceType = platform::platformCode() == "android" ? 3 : 1;
    engine::pushwoosh::registerDevice(
        r, [this](const engine::pushwoosh::Result& res) { setStatus("pw", res.isError); });
}

void PushManager::registerQuillbrook(const std::string& token) {
    Value conf = platform::conf();
    std::vector<std::pair<std::string, std::string>> entries = {
        {"task", "register"},
        {"appname", text(conf.get("QuillPushAppname"))},
        {"appversion", text(conf.get("appversion"))},
        {"deviceuid", platform::deviceIdentifier()},
        {"devicename", platform::deviceName()},
        {"devicemodel", platform::deviceModel()},
        {"deviceversion", platform::platformVersion()},
        {"devicetoken", token},
        {"pushbadge", "enabled"},
        {"pushalert", "enabled"},
        {"pushsound", "enabled"},
        {"lang", upper(platform::interfaceLanguage())},
    };
    // Every value is encoded, so none can add a parameter of its own.
    std::string query;
    // Empty values are left out entirely, and the first parameter written gets the "?". With an
    // empty appname and an appversion of 12 the query starts "?task=register&appversion=12".
    for (auto& [name, value] : entries) {
        if (value.empty()) continue;
        query += (query.empty() ? "?" : "&") + name + "=" + platform::urlEncode(value);
    }
    std::string url =
        setting("quillPushHost", "https://push.kidsapp.invalid") + "/apns/apns.php" + query;
    engine::net::RequestOptions opts;
    opts.method = "GET";
    opts.headers = {{"Content-Type", "application/html"}, {"Accept-Language", "en-US"}};
    opts.body = query;
    engine::net::request(url, std::move(opts), [this](const engine::net::Response& r) {
        if (r.isError) {
            netHooks().nativeAlert("Notification Registration Failed",
                                   "An Error Contacting the QuillServer has Occurred", {"OK"},
                                   nullptr);
        } else {
            netHooks().nativeAlert("Notification Registration", "QuillServer registration worked",
                                   {"OK"}, nullptr);
        }
        setStatus("quill", r.isError);
    });
}

void PushManager::registerWithParse(const std::string& token) {
    Value conf = platform::conf();
    auto body = engine::newTable();
    body->set("deviceType", platform::platformCode());
    body->set("deviceToken", token);
    // The interface language is the installation's single channel, wrapped in an array of one
    // element.
    body->set("channels", engine::Table::array({Value(platform::interfaceLanguage())}));
    std::string url = setting("parseHost", "https://api.parse.com") + "/1/installations";
    engine::net::post(url, engine::toJson(Value(body)),
                      {{"X-Parse-Application-Id", text(conf.get("parse_app_id"))},
                       {"X-Parse-REST-API-Key", text(conf.get("parse_rest_key"))},
                       {"Content-Type", "application/json"}},
                      [this](const engine::net::Response& r) { setStatus("parse", r.isError); });
}

PushManager& pushManager() {
    auto& p = instance();
    if (!p) {
        // The object is stored before init() runs, so a call to pushManager() from within init()
        // finds this instance instead of building a second one.
        p = std::make_unique<PushManager>();
        p->init();
    }
    return *p;
}

void resetPushManager() {
    // The platform's listener goes first; at exit the platform may be gone already.
    if (instance()) instance()->stopListening();
    instance().reset();
}

}  // namespace corelib
