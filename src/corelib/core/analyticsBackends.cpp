/*
 * Flattens each event record into text pairs and passes it straight to the engine's clients,
 * keeping nothing itself. The GameAnalytics event functions differ only in the category they name.
 * Options are copied field by field, so a new one needs its own line in gaStart.
 */
#include "corelib/core/analyticsBackends.h"

#include "engine/analytics.h"

namespace corelib::analytics {
namespace {

namespace ea = engine::analytics;

// Texts stay as they are, other values as their JSON text; list positions
// become keys "1", "2", ...
ea::Params toParams(const engine::Value& v) {
    ea::Params out;
    auto t = v.asTable();
    // A value that is not a table gives no parameters, but the event still goes out.
    if (!t) return out;
    auto add = [&](const std::string& key, const engine::Value& x) {
        // A nil is dropped without renumbering: a list 5, nil, 7 gives "1" and "3".
        if (x.isNil()) return;
        out.emplace_back(key, x.isString() ? x.strRef() : engine::toJson(x));
    };
    for (size_t i = 0; i < t->items().size(); ++i) add(std::to_string(i + 1), t->items()[i]);
    // Named entries follow the list items and are appended unchecked, so a text key "1" would
    // stand beside list position 1.
    for (auto& [k, x] : t->entries()) add(k, x);
    return out;
}

}  // namespace

void flurryStart(const std::string& key) { ea::flurry::init(key); }
void flurryEvent(const std::string& name, const engine::Value& params) {
    ea::flurry::logEvent(name, toParams(params));
}

void gaStart(const GaOptions& o, const std::string& gameKey, const std::string& secretKey,
             const std::string& build) {
    ea::gameanalytics::Options e;
    e.debugMode = o.debugMode;
    e.runInSimulator = o.simulator;
    e.submitSystemInfo = o.submitSystemInfo;
    e.archiveEvents = o.archiveEvents;
    e.archiveEventsLimit = o.maxArchivedEvents;
    e.useIdentifierForVendor = o.useIdentifierForVendor;
    e.waitForCustomUserId = o.waitForCustomUserId;
    e.sceneManager = o.sceneManager;
    // Configured before init so that the client starts with these options.
    ea::gameanalytics::configure(e);
    ea::gameanalytics::init(gameKey, secretKey, build);
}
void gaSetCustomUserId(const std::string& id) { ea::gameanalytics::setCustomUserId(id); }
void gaDesign(const engine::Value& p) { ea::gameanalytics::newEvent("design", toParams(p)); }
void gaUser(const engine::Value& p) { ea::gameanalytics::newEvent("user", toParams(p)); }
void gaError(const engine::Value& p) { ea::gameanalytics::newEvent("error", toParams(p)); }

}  // namespace corelib::analytics
