// Analytics clients. Nothing leaves the machine: each client records what it
// is asked, readable by tests. Amplitude and Parse are switched off here.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine::analytics {

using Params = std::vector<std::pair<std::string, std::string>>;

struct Call {
    std::string client;  // "flurry" or "gameanalytics"
    std::string op;      // "init", "event", "configure", "customUserId", ...
    std::string name;    // event name, key or category as the op says
    Params params;
};
const std::vector<Call>& calls();
void clearCalls();

constexpr bool amplitudeEnabled = false;
constexpr bool parseEnabled = false;

namespace flurry {
void init(const std::string& apiKey);
bool started();
void logEvent(const std::string& name, const Params& params);
}  // namespace flurry

namespace gameanalytics {
struct Options {
    bool debugMode = false;
    bool runInSimulator = false;
    bool submitSystemInfo = false;
    bool archiveEvents = false;
    int archiveEventsLimit = 0;
    bool useIdentifierForVendor = false;
    bool waitForCustomUserId = false;
    bool sceneManager = false;
};
void configure(const Options& options);
// The secret key is not kept, only whether one was given.
void init(const std::string& gameKey, const std::string& secretKey, const std::string& build);
bool started();
void setCustomUserId(const std::string& id);
// category: "design", "user" or "error".
void newEvent(const std::string& category, const Params& params);
}  // namespace gameanalytics

}  // namespace engine::analytics
