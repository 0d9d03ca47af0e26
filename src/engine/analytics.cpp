/*
 * Appends analytics requests to one in-memory list, in the order they arrive, instead of sending
 * them. Both clients share that list and its holder, so their records interleave and are told
 * apart by the client and op strings. No call depends on an earlier init: an event logged before
 * it is recorded just the same. There is no locking, so callers must stay on one thread.
 */
#include "engine/analytics.h"

namespace engine::analytics {
namespace {

struct State {
    std::vector<Call> calls;
    bool flurry = false;
    bool ga = false;
};

// Built on first use, so a caller that runs during static initialization still finds a constructed
// list.
State& state() {
    static State s;
    return s;
}

std::string flag(bool b) { return b ? "true" : "false"; }

}  // namespace

const std::vector<Call>& calls() { return state().calls; }
// Also resets both started flags, not just the list.
void clearCalls() { state() = State(); }

namespace flurry {
void init(const std::string& apiKey) {
    state().calls.push_back({"flurry", "init", apiKey, {}});
    // An empty key is still recorded, but it leaves the client not started, even after an earlier
    // start.
    state().flurry = !apiKey.empty();
}
bool started() { return state().flurry; }
void logEvent(const std::string& name, const Params& params) {
    state().calls.push_back({"flurry", "event", name, params});
}
}  // namespace flurry

namespace gameanalytics {
void configure(const Options& o) {
    state().calls.push_back({"gameanalytics",
                             "configure",
                             "",
                             {{"debugMode", flag(o.debugMode)},
                              {"runInSimulator", flag(o.runInSimulator)},
                              {"submitSystemInfo", flag(o.submitSystemInfo)},
                              {"archiveEvents", flag(o.archiveEvents)},
                              {"archiveEventsLimit", std::to_string(o.archiveEventsLimit)},
                              {"useIdentifierForVendor", flag(o.useIdentifierForVendor)},
                              {"waitForCustomUserId", flag(o.waitForCustomUserId)},
                              {"sceneManager", flag(o.sceneManager)}}});
}
void init(const std::string& gameKey, const std::string& secretKey, const std::string& build) {
    state().calls.push_back({"gameanalytics",
                             "init",
                             gameKey,
                             {{"build", build}, {"secretKey", secretKey.empty() ? "" : "set"}}});
    // Set whatever the keys are, unlike flurry.
    state().ga = true;
}
bool started() { return state().ga; }
void setCustomUserId(const std::string& id) {
    state().calls.push_back({"gameanalytics", "customUserId", id, {}});
}
void newEvent(const std::string& category, const Params& params) {
    state().calls.push_back({"gameanalytics", "event", category, params});
}
}  // namespace gameanalytics

}  // namespace engine::analytics
