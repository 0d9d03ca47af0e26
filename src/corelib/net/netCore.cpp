/*
 * Talks to the web service and keeps the user state that its replies bring. A call goes through ws
 * or callWebService, which checks the connection, fills in default parameters and posts JSON; the
 * reply comes back to manageNetResponse, which runs the handlers registered for its top-level keys
 * and sums up success or failure. The "user" handler refreshes the owned items, the saved state,
 * the debug flag and the CoreUser object. netCore() creates the single instance and runs init,
 * which has to come before replies are handled, since it registers those handlers.
 */
#include "corelib/net/netCore.h"

#include <memory>

#include "corelib/net/coreUser.h"
#include "corelib/net/netHooks.h"
#include "corelib/net/netPlatform.h"
#include "corelib/tools/loadSave.h"
#include "engine/log.h"
#include "engine/net.h"

namespace corelib {
namespace {

using engine::Value;

const engine::Logger llog("NETCORE");
const char* const kStateFile = "netCore";
// The root of the maker's production web service, used when the configuration
// names none.
const char* const kBuiltInRoot = "https://ws.kidsapp.invalid/";
// Fixed for every installation the web service is to recognise.
const char* const kDeviceIdPrefix = "kidsappdev";
// One probe may take up to 1500 ms, and its answer is reused for 5000 ms, so a burst of calls
// costs a single probe.
const long kProbeTimeoutMs = 1500;
const double kProbeCacheMs = 5000;

struct HostPort {
    std::string host;
    int port = 80;
};

// Finds where to probe. The scheme sets the port, 443 for https and otherwise 80, and an explicit
// port overrides it: "box:8080/api" gives host "box" and port 8080.
HostPort hostOf(const std::string& url) {
    HostPort hp;
    std::string rest = url;
    auto scheme = rest.find("://");
    if (scheme != std::string::npos) {
        if (rest.compare(0, scheme, "https") == 0) hp.port = 443;
        rest = rest.substr(scheme + 3);
    }
    // The path goes first, so an '@' or ':' inside it or the query cannot be taken for user
    // details or a port.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    // Handled before the search for a colon, because the address itself contains colons:
    // "[::1]:8080" gives "::1" and 8080.
    if (!rest.empty() && rest[0] == '[') {  // [v6]:port
        auto close = rest.find(']');
        hp.host = rest.substr(1, close - 1);
        rest = close == std::string::npos ? "" : rest.substr(close + 1);
        if (!rest.empty() && rest[0] == ':') hp.port = std::atoi(rest.c_str() + 1);
        return hp;
    }
    auto colon = rest.rfind(':');
    if (colon != std::string::npos) {
        hp.port = std::atoi(rest.c_str() + colon + 1);
        rest = rest.substr(0, colon);
    }
    hp.host = rest;
    return hp;
}

std::string text(const Value& v) { return v.isString() ? v.strRef() : v.asString(); }

// Accepts the boolean true or the text "true"; a number 1 does not count.
bool isTrueFlag(const Value& v) {
    return (v.isBool() && v.asBool()) || (v.isString() && v.strRef() == "true");
}

std::unique_ptr<NetCore>& instance() {
    static std::unique_ptr<NetCore> core;
    return core;
}

}  // namespace

// The codes sent to the web service as "mos". They differ from platformCodeOf, for instance "mac"
// for "osx" and "and" for "android", so the two must not be swapped.
std::string osCode(const std::string& name) {
    if (name == "Mac OS X") return "mac";
    if (name == "Win") return "win";
    if (name == "WinPhone") return "wph";
    if (name == "iPhone OS") return "ios";
    if (name == "Android") return "and";
    return "none";
}

// The result depends on both parts, so changing the prefix gives an existing installation a new
// device id.
std::string hashedDeviceId(const std::string& prefix, const std::string& identifier) {
    return platform::sha1Hex(prefix + identifier);
}

NetCore::NetCore() {
    static const std::pair<const char*, const char*> table[] = {
        {"startup", "users/startup"},
        {"registerpush", "users/register"},
        {"log", "log/index"},
        {"resetpassword", "users/resetpassword"},
        {"testsequence", "sessions/test"},
        {"testsequencestart", "sessions/teststart"},
        {"startsession", "sessions/start"},
        {"startsessionanswer", "sessions/startanswer"},
        {"endsession", "sessions/end"},
        {"options", "fake/do/options"},
        {"leaderboard", "users/leaderboards"},
        {"challenges", "challenge/challenges"},
        {"updateuser", "users/updateuser"},
        {"getconfig", "config/retrieve"},
        {"launchchallenge", "challenge/launch"},
        {"activityend", "activity/end"},
        {"challengeanswer", "challenge/answer"},
        {"challengeover", "challenge/over"},
        {"challengeseen", "challenge/seen"},
        {"invitebyemail", "users/invitebyemail"},
        {"getstats", "stats/list"},
        {"accountdataupdate", "users/accountdataupdate"},
        {"updatefbname", "users/updatefbname"},
        {"catalog", "content/available"},
        {"s3file", "s3file/get"},
        {"logevent", "log/event"},
    };
    for (auto& [name, path] : table) services_[name] = path;
    // Names, not paths: a failed connection for one of these is shown to the user in a popup.
    critical_ = {"startup", "resetpassword", "invitebyemail", "s3file"};
    Value configured = platform::conf().get("http_root");
    root_ =
        configured.isString() && !configured.strRef().empty() ? configured.strRef() : kBuiltInRoot;
    state_ = Value(engine::newTable());
}

void NetCore::init() {
    if (initDone_) return;
    initDone_ = true;
    // Handlers run in the order their keys are first added. "user" comes first so that the debug
    // flag is up to date when "debugMessages" and "error_msg" from the same reply are considered.
    addWSDataResponse("user", [this](const Value& user) { userReceived(user); });
    addWSDataResponse("messages", [this](const Value& v) { popupsOf(v, false); });
    addWSDataResponse("error_codes", [this](const Value& v) { popupsOf(v, false); });
    addWSDataResponse("debugMessages", [this](const Value& v) { popupsOf(v, true); });
    addWSDataResponse("error_msg", [this](const Value& v) { popupsOf(v, true); });
    addWSDataResponse("callbacks", [this](const Value& v) { executeCallbacks(v); });
    loadState();
}

void NetCore::loadState() {
    Value saved = loadSave::loadTableAndCheck(kStateFile);
    state_ = saved.isTable() ? saved : Value(engine::newTable());
    // Guarantees a "users" table in the state, even after a first start or an unreadable file.
    if (!state_.get("users").isTable()) state_.set("users", engine::newTable());
}

void NetCore::saveState() { loadSave::saveTableAndEncryptedVersion(state_, kStateFile); }

void NetCore::addService(const std::string& name, const std::string& path) {
    services_[name] = path;
}

void NetCore::setServices(const Value& map) {
    if (auto t = map.asTable())
        for (auto& [k, v] : t->entries()) addService(k, text(v));
}

// An unknown name is used as the path itself, so a service can be called without being listed.
std::string NetCore::servicePath(const std::string& name) const {
    if (name.empty()) return "default";
    auto it = services_.find(name);
    return it == services_.end() ? name : it->second;
}

bool NetCore::isCritical(const std::string& name) const { return critical_.count(name) > 0; }

// Several handlers may share a key and run in the order added; addCallback, by contrast, keeps one
// handler per name and the newest replaces it.
void NetCore::addWSDataResponse(const std::string& key, Handler handler) {
    for (auto& [k, list] : dataHandlers_)
        if (k == key) {
            list.push_back(std::move(handler));
            return;
        }
    dataHandlers_.push_back({key, {std::move(handler)}});
}

void NetCore::addCallback(const std::string& name, Handler handler) {
    callbacks_[name] = std::move(handler);
}

bool NetCore::connexionIsUp() {
    double now = platform::nowMs();
    if (now - lastNetworkCheckTime_ < kProbeCacheMs) return storedNetworkStatus_;
    lastNetworkCheckTime_ = now;
    HostPort hp = hostOf(root_);
    // A host under the reserved ".invalid" domain (the built-in root) names no
    // service: offline at once, without waiting on a resolver that may never answer.
    const std::string invalid = ".invalid";
    // The length test guards the subtraction, which would wrap round for a host shorter than the
    // suffix. For "a.invalid", 9 characters against 8, the comparison starts at position 1 and
    // matches.
    const bool named = !hp.host.empty() && !(hp.host.size() >= invalid.size() &&
                                             hp.host.compare(hp.host.size() - invalid.size(),
                                                             invalid.size(), invalid) == 0);
    // For an unnamed host the && stops before the probe, and the result is stored as offline.
    storedNetworkStatus_ = named && engine::net::probeNow(hp.host, hp.port, kProbeTimeoutMs);
    return storedNetworkStatus_;
}

void NetCore::setDeviceToken(const Value& token) {
    // Nil or false is ignored, so a token received earlier is not wiped.
    if (token.truthy()) pushToken_ = token;
}

bool NetCore::isItemOwned(const std::string& id) const { return items_.count(id) > 0; }
bool NetCore::isCollectionOwned(const std::string& id) const { return collections_.count(id) > 0; }

std::string NetCore::getDeviceid() const {
    // The platform's per-install id; a shared fallback would merge every
    // install into one account, so a missing one gets an id of this run.
    static std::string runId;
    std::string id = platform::deviceIdentifier();
    if (id.empty()) {
        if (runId.empty()) {
            // Made once and kept in a static, so every request of this run carries the same id.
            runId = "run" + platform::sha1Hex(std::to_string(platform::unixTime()) +
                                              std::to_string(reinterpret_cast<uintptr_t>(&runId)));
            llog("no device identifier from the platform; using one for this run");
        }
        id = runId;
    }
    Value prefix = platform::conf().get("deviceIdPrefix");
    return hashedDeviceId(
        prefix.isString() && !prefix.strRef().empty() ? prefix.strRef() : kDeviceIdPrefix, id);
}

// Values the caller has set win; a missing or false one is filled when a default exists. The
// entries go into the caller's own table if it passed one.
Value NetCore::setDefaultParameters(Value params) const {
    if (!params.isTable()) params = Value(engine::newTable());
    auto fill = [&](const char* key, const Value& v) {
        if (!params.get(key).truthy() && !v.isNil()) params.set(key, v);
    };
    fill("user_token", current_.get("user_token"));
    fill("deviceid", Value(getDeviceid()));
    fill("cv", platform::conf().get("appversion"));
    fill("fb_token", state_.get("fbToken"));
    fill("mos", Value(osCode(platform::platformName())));
    return params;
}

// Takes over a user record from a reply. The owned sets are rebuilt from scratch, so an item
// absent from the new record is no longer owned. Anything but a table is ignored and leaves the
// present user in place.
void NetCore::userReceived(const Value& user) {
    if (!user.isTable()) return;
    items_.clear();
    collections_.clear();
    haveOwnedSets_ = true;
    if (auto t = user.get("items").asTable())
        for (auto& v : t->items()) items_.insert(text(v));
    if (auto t = user.get("collections").asTable())
        for (auto& v : t->items()) collections_.insert(text(v));
    Value fbId = user.get("fb_id");
    // Done before the next line, which would otherwise read the text "0" as a linked account.
    if (fbId.isString() && fbId.strRef() == "0") user.set("fb_id", Value());
    state_.set("current_user_is_fb", Value(user.get("fb_id").truthy()));
    user.set("fb_data", engine::newTable());
    state_.set("current_token", user.get("user_token"));
    if (!state_.get("current_fb_data").isTable()) state_.set("current_fb_data", engine::newTable());
    state_.set("current_email", user.get("email"));
    state_.set("current_is_admin", user.get("admin").truthy() ? user.get("admin") : Value(false));
    state_.set("current_user", user);
    // The name stands in when the nickname is missing or false.
    Value nick = user.get("nickname").truthy() ? user.get("nickname") : user.get("name");
    state_.set("current_user_nickname", nick);
    debugUser() = isTrueFlag(user.get("debugUser"));
    saveState();
    if (user.get("mode").truthy()) state_.set("current_mode", user.get("mode"));
    current_ = user;
    // Comes last because setUser strips the ignored fields from this same table; run earlier, it
    // could take away values that the state copies above.
    coreUser().setUser(user);
}

// Logging out clears the user's fields in memory and in the saved state, but leaves the "users"
// table and the push token. CoreUser gets a fresh empty table, so the old record is no longer
// reachable through it.
void NetCore::clearUser() {
    current_ = Value();
    items_.clear();
    collections_.clear();
    for (const char* key :
         {"current_user", "current_token", "current_email", "current_user_nickname", "fbToken"})
        state_.set(key, Value());
    state_.set("current_user_is_fb", Value(false));
    state_.set("current_is_admin", Value(false));
    debugUser() = false;
    saveState();
    coreUser().setUser(Value(engine::newTable()));
}

// When offline nothing is sent, and the listener is called at once, before this method returns, so
// callers must be ready for a reply inside the call.
void NetCore::callWebService(const std::string& name, Listener listener, Value params) {
    if (!connexionIsUp()) {
        llog("Connexion is not up");
        if (listener) {
            // Carries no status, which manageNetResponse reads as 503.
            auto ev = engine::newTable();
            ev->set("isError", true);
            ev->set("url", name);
            listener(Value(ev));
            if (isCritical(name))
                netHooks().addPopup(netHooks().translate("problem_cnx"), nullptr, "", 0, 0);
        }
        return;
    }
    std::string path = servicePath(name);
    // Without a listener the reply is still processed, so its user record and messages take
    // effect. A caller that passes its own listener has to call manageNetResponse itself, as ws
    // does.
    if (!listener) listener = [this](const Value& ev) { manageNetResponse(ev); };
    params = setDefaultParameters(params);
    send(path, params, std::move(listener));
}

// Posts a form with one field, "json", holding the encoded parameters. The callback captures
// copies of the listener and the URL because it runs after this method has returned.
void NetCore::send(const std::string& path, const Value& params, Listener listener) const {
    std::string body = "json=" + platform::urlEncode(engine::toJson(params));
    std::string url = root_ + path;
    auto headers = engine::net::Headers{{"Content-Type", "application/x-www-form-urlencoded"}};
    engine::net::post(url, std::move(body), std::move(headers),
                      [listener, url](const engine::net::Response& r) {
                          auto ev = engine::newTable();
                          ev->set("isError", r.isError);
                          // A failed transfer has no HTTP status, so the field is left out instead
                          // of holding a misleading number.
                          if (!r.isError) ev->set("status", static_cast<double>(r.status));
                          ev->set("url", url);
                          ev->set("response", r.response);
                          if (listener) listener(Value(ev));
                      });
}

// Calls at most one of the two handlers for a reply, chosen by the verdict of manageNetResponse.
void NetCore::ws(const std::string& name, Value params, Handler success, Handler failure) {
    if (name.empty()) llog("invalid ws");
    if (!failure) llog("no callbackFail");
    callWebService(
        name,
        [this, name, success, failure](const Value& ev) {
            Reply r = manageNetResponse(ev);
            // The handlers get an empty table instead of nil, so they can look up fields without a
            // check.
            Value payload = r.payload.isNil() ? Value(engine::newTable()) : r.payload;
            if (r.isError) {
                if (failure)
                    failure(payload);
                else
                    llog("no fail callback defined for " + name);
            } else if (success) {
                success(payload);
            }
        },
        std::move(params));
}

// Brings any event into table form, judges the status, then the body, and returns the verdict with
// the reply's "response" and "user" parts. The key handlers run before it returns, so a ws success
// handler already sees the new user.
NetCore::Reply NetCore::manageNetResponse(const Value& given) {
    Value ev = given;
    if (ev.isNil()) {
        auto t = engine::newTable();
        t->set("status", 503);
        t->set("url", "<no connection>");
        t->set("isError", true);
        ev = Value(t);
    } else if (!ev.isTable()) {
        auto t = engine::newTable();
        t->set("response", ev);
        ev = Value(t);
    }
    Reply reply;
    double status = ev.get("status").isNumber() ? ev.get("status").asNumber() : 503;
    // The cleaned form is used for the log lines and popups below, in place of the raw URL.
    std::string url = engine::net::redactUrl(text(ev.get("url")));
    llog("reply from " + url + " status " + std::to_string(static_cast<int>(status)));
    // A 404 marks the reply as failed but goes on, so the messages in its body still reach their
    // handlers. From 500 upwards the debug popup is raised too.
    if (status >= 400) reply.isError = true;
    if (status >= 500) netHooks().debugPopup("SERVER ERROR calling " + url + ", CHECK LOGS!");
    // The transfer itself failed, so there is no body to read.
    if (ev.get("isError").truthy()) {
        reply.isError = true;
        return reply;
    }
    std::string body = text(ev.get("response"));
    Value decoded = engine::parseJson(body);
    if (!decoded.isTable()) {
        reply.isError = true;
        if (debugUser()) netHooks().addPopup("ERROR :" + body + " from " + url, nullptr, "", 0, 0);
        return reply;
    }
    // Handlers are looked up by the reply's keys; a handler may add others.
    auto handlers = dataHandlers_;
    for (auto& [key, list] : handlers) {
        Value v = decoded.get(key);
        // A key whose value is false is treated like a missing one.
        if (v.isNil() || !v.truthy()) continue;
        // A status of 500 or above is the server's fault: the reasons it gives are
        // logged, never put before the child as a refusal.
        if (status >= 500 && (key == "error_codes" || key == "error_msg")) {
            llog("server fault " + std::to_string(static_cast<int>(status)) + " from " + url +
                 ", " + key + ": " + engine::toJson(v));
            continue;
        }
        llog("calling callback for " + key);
        for (auto& h : list) h(v);
    }
    Value codes = decoded.get("error_codes");
    // Both list items and named entries count, so an empty "error_codes" table does not turn a
    // good reply into a failure. With status 200, one code is enough to make it an error.
    if (codes.isTable() && (codes.size() > 0 || codes.asTable()->keyCount() > 0))
        reply.isError = true;
    if (decoded.get("error_msg").truthy()) reply.isError = true;
    reply.payload = decoded.get("response");
    reply.user = decoded.get("user");
    return reply;
}

// Takes a single key or a list of them and shows one popup for each, translated. Debug messages
// stop at the first line unless the current user is a debug user.
void NetCore::popupsOf(const Value& value, bool debugOnly) {
    if (debugOnly && !debugUser()) return;
    auto& hooks = netHooks();
    if (value.isString()) {
        hooks.addPopup(hooks.translate(value.strRef()), nullptr, "", 0, 0);
    } else if (auto t = value.asTable()) {
        size_t n = 0;
        for (auto& item : t->items()) {
            std::string key = text(item);
            llog("Message: " + std::to_string(++n) + ". " + key);
            hooks.addPopup(hooks.translate(key), nullptr, "", 0, 0);
        }
    }
}

void NetCore::executeCallbacks(const Value& list) {
    auto t = list.asTable();
    if (!t) return;
    for (auto& entry : t->items()) {
        std::string name = text(entry.get("name"));
        auto it = callbacks_.find(name);
        if (it == callbacks_.end()) {
            // An unknown name is logged and skipped; the remaining entries still run.
            llog("undefined callback " + name);
            continue;
        }
        it->second(entry.get("parameters"));
    }
}

// Variant "a" is the answer unless abTests is the boolean true and the user record names another
// variant for the test. An empty test id looks up "none".
std::string NetCore::getAb(const std::string& testId) const {
    Value ab = platform::conf().get("abTests");
    if (!(ab.isBool() && ab.asBool())) return "a";
    Value v = current_.get("ab").get(testId.empty() ? "none" : testId);
    return v.truthy() ? text(v) : "a";
}

// Reads the saved state, so after a restart the answer is there before a user record arrives.
bool NetCore::isAdmin() const { return state_.get("current_is_admin").truthy(); }

NetCore& netCore() {
    auto& core = instance();
    if (!core) {
        // Stored before init runs, so a call to netCore() from within init returns this object
        // instead of building another.
        core = std::make_unique<NetCore>();
        core->init();
    }
    return *core;
}

// Both objects go together because they share the user record.
void resetNetCore() {
    instance().reset();
    resetCoreUser();
}

}  // namespace corelib
