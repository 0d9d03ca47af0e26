/*
 * Sends usage events to Flurry, GameAnalytics and a log service, and error reports to the first
 * two, according to switches read once at construction. One shared manager is built on first use
 * by getAnalyticsManager, which stores it and then runs init to start the back ends that are
 * switched on. logEvent and logError complete a parameter table and hand it to one service after
 * another, so the order of the writes decides what each one receives. Unhandled errors and memory
 * warnings come in through runtime hooks and end in logError.
 */
#include "corelib/core/analyticsManager.h"

#include <cmath>
#include <memory>

#include "corelib/core/analyticsBackends.h"
#include "corelib/core/playerBehaviorLog.h"
#include "corelib/net/netCore.h"
#include "corelib/net/netHooks.h"
#include "corelib/net/netPlatform.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace corelib {
namespace {

using engine::Value;
const engine::Logger llog("ANALYTICS");

std::unique_ptr<AnalyticsManager>& instance() {
    static std::unique_ptr<AnalyticsManager> a;
    return a;
}

std::string text(const Value& v) { return v.isString() ? v.strRef() : v.asString(); }

// Copies one level only: the result is a new table, but a nested table inside it is still shared
// with the source. A value that is not a table gives an empty table.
Value shallowCopy(const Value& v) {
    auto t = engine::newTable();
    if (auto src = v.asTable()) {
        for (auto& item : src->items()) t->push(item);
        for (auto& [k, val] : src->entries()) t->set(k, val);
    }
    return Value(t);
}

}  // namespace

AnalyticsManager::AnalyticsManager() {
    Value external = platform::conf().get("external");
    flurry_ = external.get("Flurry").get("active").truthy();
    gameAnalytics_ = external.get("gameAnalytics").get("active").truthy();
    // Both hooks look the manager up when they run and capture nothing. While the first manager is
    // still being built the lookup finds none, so an error raised then is returned as not handled
    // instead of starting a second construction.
    engine::runtime().setUnhandledErrorHandler(
        [](const std::string& message, const std::string& where) {
            if (!hasAnalyticsManager()) return false;
            return analyticsManager().unhandledError(message, where);
        });
    memoryListener_ = engine::runtime().addMemoryWarningListener([] {
        if (!hasAnalyticsManager()) return;
        auto params = engine::newTable();
        params->set("severity", "warning");
        analyticsManager().logError("low_memory_warning", Value(params));
    });
}

AnalyticsManager::~AnalyticsManager() {
    // The shared manager is a static, so at exit it may be destroyed after the runtime. The hooks
    // are taken back only while there is still a runtime to ask.
    if (engine::hasRuntime()) {
        engine::runtime().removeListener(memoryListener_);
        engine::runtime().setUnhandledErrorHandler(nullptr);
    }
}

void AnalyticsManager::init(const Value& conf, const Value& userId) {
    // Later calls do nothing, so the configuration and user id of the first call are the ones that
    // count.
    if (initDone_) return;
    initDone_ = true;
    Value external = conf.get("external");
    if (flurry_) {
        std::string code = platform::platformCode();
        engine::log("ANALYSTICS PLATFORM CODE = " + code);
        Value key;
        if (code == "ios") key = external.get("Flurry").get("ios");
        if (code == "android") key = external.get("Flurry").get("android");
        if (key.truthy()) analytics::flurryStart(text(key));
    }
    if (gameAnalytics_) {
        analytics::GaOptions o;
        // GameAnalytics waits for a custom id only if there is a user id and the configuration
        // asks for one. The same flag decides below whether the id is sent, so a start that waits
        // is followed by the id.
        o.waitForCustomUserId =
            userId.truthy() && external.get("gameAnalytics").get("custom_id").truthy();
        analytics::gaStart(o, text(conf.get("GA_game_key")), text(conf.get("GA_secret_key")),
                           text(conf.get("appversion")));
        if (o.waitForCustomUserId) analytics::gaSetCustomUserId(text(userId));
    }
}

void AnalyticsManager::launch() {
    auto params = engine::newTable();
    params->set("lang", netHooks().language());
    logEvent("launched", Value(params));
    if (pbl().ShouldSend()) {
        // This is the log's own record and not a copy, so the values set below also become part of
        // what pbl saves.
        Value rec = pbl().GetPlayData();
        rec.set("gamelang", netHooks().language());
        rec.set("country", platform::localeCountry());
        rec.set("locale", platform::localeIdentifier());
        rec.set("locale_lang", platform::localeLanguage());
        rec.set("ui_lang", platform::interfaceLanguage());
        logUserInfo(rec);
        // GetPlayData wrote the file before this point, so the new send time is in memory only
        // until the next write.
        pbl().Sent();
    }
}

void AnalyticsManager::logEvent(const std::string& event, Value params, const Value& given) {
    engine::log(" analytics event  = " + event);
    // Registration affects only this log line; an unknown event is still sent.
    if (!isRegisteredEvent(event)) engine::log(" unregistered event  = " + event);
    Value subtype = given;
    // Reads subtype at the time of the call, so an id built after the fallback to "type" below
    // includes that value.
    auto eventId = [&] { return subtype.truthy() ? event + ":" + text(subtype) : event; };
    if (gameAnalytics_) {
        Value gaParams = params.isTable() ? params : Value(engine::newTable());
        if (subtype.isNil()) subtype = gaParams.get("type");
        gaParams.set("event_id", eventId());
        analytics::gaDesign(gaParams);
    }
    if (!params.isTable()) params = Value(engine::newTable());
    // A subtype that differs from "type" is kept beside it, or becomes the type if there is none.
    // For "end_game" with type "win" and subtype "hard", the record keeps "win", gains subtype
    // "hard" and gets the id "end_game:hard".
    if (subtype.truthy() && text(subtype) != text(params.get("type"))) {
        if (params.get("type").truthy())
            params.set("subtype", subtype);
        else
            params.set("type", subtype);
    }
    std::string logId = eventId();
    // With eventtype "x" the id above becomes "end_game:hard/x". GameAnalytics was already called
    // with the id without this suffix.
    if (params.get("eventtype").truthy()) logId += "/" + text(params.get("eventtype"));
    params.set("event_id", logId);
    engine::log(" logging event  = " + logId);
    // The service's default parameters stay out of the caller's record.
    netCore().ws("logevent", shallowCopy(params), nullptr,
                 [](const Value&) { llog("logevent failed"); });
    if (flurry_) analytics::flurryEvent(event, params);
}

void AnalyticsManager::logError(const std::string& message, Value params,
                                const std::string& given) {
    if (!params.isTable()) params = Value(engine::newTable());
    // The argument wins over the record's own severity, and "info" is used if neither is given.
    std::string severity = !given.empty()                    ? given
                           : params.get("severity").truthy() ? text(params.get("severity"))
                                                             : "info";
    if (!isLevel(severity)) {
        auto p = engine::newTable();
        p->set("message", message);
        // "error" is a known level, so this nested call cannot come back here. The report with the
        // unknown level is replaced by this one.
        logError("Trying to log with unknown severity level " + severity, Value(p), "error");
        return;
    }
    if (flurry_) {
        params.set("severity", severity);
        analytics::flurryEvent(message, params);
    }
    if (gameAnalytics_) {
        params.set("severity", severity);
        std::string msg = params.get("message").truthy() ? text(params.get("message")) : message;
        std::string stack = params.get("stack").truthy() ? text(params.get("stack")) : "(NO STACK)";
        // The stack is joined to the message after the Flurry call, which was therefore made with
        // the message as the caller gave it.
        params.set("message", msg + "\n" + stack);
        analytics::gaError(params);
    }
}

void AnalyticsManager::logUserInfo(const Value& params) {
    if (gameAnalytics_) analytics::gaUser(params);
}

// Names the band a number falls in, with bands 10^order wide that start at 1 and include their
// upper end. With order 2, 250 lies in 201 to 300 and 200 in 101 to 200. Numbers from 0 to 10 are
// given as they are.
std::string AnalyticsManager::toRange(double n, int order) {
    if (n < 0) return "(-)" + toRange(-n, 2);
    if (n <= 10) return Value(n).asString();
    double step = std::pow(10.0, order);
    double lower = std::floor((n - 1) / step) * step + 1;
    double upper = std::ceil(n / step) * step;
    return Value(lower).asString() + "-" + Value(upper).asString();
}

int AnalyticsManager::scale(double n) {
    // log10 of 0, a negative number or an infinity is no whole number.
    if (!(n > 0) || !std::isfinite(n)) return 0;
    // Rounds down, so 250 gives 2 and 0.05 gives -2.
    return static_cast<int>(std::floor(std::log10(n)));
}

bool AnalyticsManager::isRegisteredEvent(const std::string& name) {
    static const char* const names[] = {
        "launched",       "read_news",  "login_fb", "login_email", "start_activity",
        "end_activity",   "start_game", "end_game", "end_gamezen", "end_gametime",
        "homepage",       "barrier",    "scene",    "corner",      "HandledError",
        "UnhandledError", "Warning",    "Error"};
    for (auto* n : names)
        if (name == n) return true;
    return false;
}

bool AnalyticsManager::isLevel(const std::string& s) {
    return s == "critical" || s == "error" || s == "warning" || s == "info" || s == "debug";
}

bool AnalyticsManager::unhandledError(const std::string& message, const std::string& stack) {
    std::string scene = netHooks().currentScene();
    std::string report = "Message: " + message + "\nScene: " + scene + "\nStack:\n" + stack;
    llog(report);
    netHooks().debugPopup(report);
    auto params = engine::newTable();
    params->set("type", "UnhandledError");
    params->set("message", message);
    params->set("stack", stack);
    params->set("severity", "critical");
    // No severity argument is passed, so logError takes "critical" from the record.
    logError("unhandled_error", Value(params));
    return !debugUser();
}

bool hasAnalyticsManager() { return instance() != nullptr; }

AnalyticsManager& getAnalyticsManager(const Value& userId) {
    auto& a = instance();
    if (!a) {
        // The manager is stored before init runs, so a lookup during init finds it. Only the call
        // that creates it passes on a user id: a caller that has one must come before the first
        // analyticsManager(), which gives none.
        a = std::make_unique<AnalyticsManager>();
        a->init(platform::conf(), userId);
    }
    return *a;
}

AnalyticsManager& analyticsManager() { return getAnalyticsManager(); }

void resetAnalyticsManager() { instance().reset(); }

}  // namespace corelib
