// The analytics clients behind the fan-out, over the platform's layers.
#pragma once

#include <string>
#include <vector>

#include "engine/value.h"

namespace corelib::analytics {

struct GaOptions {
    bool debugMode = true;
    bool simulator = true;
    bool submitSystemInfo = true;
    bool archiveEvents = true;
    int maxArchivedEvents = 256;
    bool useIdentifierForVendor = true;
    bool waitForCustomUserId = false;
    bool sceneManager = true;
};

void flurryStart(const std::string& key);
void flurryEvent(const std::string& name, const engine::Value& params);
void gaStart(const GaOptions& options, const std::string& gameKey, const std::string& secretKey,
             const std::string& build);
void gaSetCustomUserId(const std::string& id);
void gaDesign(const engine::Value& params);
void gaUser(const engine::Value& params);
void gaError(const engine::Value& params);

}  // namespace corelib::analytics

namespace corelib::analytics::testing {
// Each call as the client received it: backend ("flurry", "ga"), kind
// ("start", "event", "design", "user", "error", "userid") and its parameters.
struct Call {
    std::string backend, kind, name;
    engine::Value params;
};
const std::vector<Call>& calls();
void clear();
}  // namespace corelib::analytics::testing
