#include "corelib/core/analyticsBackends.h"

namespace corelib::analytics {
namespace {

std::vector<testing::Call>& store() {
    static std::vector<testing::Call> c;
    return c;
}

void record(const char* backend, const char* kind, std::string name, const engine::Value& params) {
    store().push_back({backend, kind, std::move(name), engine::deepCopy(params)});
}

}  // namespace

void flurryStart(const std::string& key) { record("flurry", "start", key, {}); }
void flurryEvent(const std::string& name, const engine::Value& params) {
    record("flurry", "event", name, params);
}
void gaStart(const GaOptions& o, const std::string& gameKey, const std::string&,
             const std::string& build) {
    auto t = engine::newTable();
    t->set("waitForCustomUserId", o.waitForCustomUserId);
    t->set("build", build);
    record("ga", "start", gameKey, engine::Value(t));
}
void gaSetCustomUserId(const std::string& id) { record("ga", "userid", id, {}); }
void gaDesign(const engine::Value& p) { record("ga", "design", p.get("event_id").asString(), p); }
void gaUser(const engine::Value& p) { record("ga", "user", "", p); }
void gaError(const engine::Value& p) { record("ga", "error", p.get("severity").asString(), p); }

namespace testing {
const std::vector<Call>& calls() { return store(); }
void clear() { store().clear(); }
}  // namespace testing

}  // namespace corelib::analytics
