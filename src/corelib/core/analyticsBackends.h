// The analytics clients behind the fan-out: the engine's Flurry and
// GameAnalytics layers (engine/analytics.h), given records as their
// text-valued parameters.
#pragma once

#include <string>

#include "engine/value.h"

namespace corelib::analytics {

// The options the fan-out starts GameAnalytics with.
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
