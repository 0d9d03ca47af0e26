// The analytics fan-out `analyticsManager`: usage events to Flurry,
// GameAnalytics and the maker's log service, error reports, the daily user
// report, and the app's unhandled errors and memory warnings.
#pragma once

#include <string>

#include "engine/value.h"

namespace corelib {

class AnalyticsManager {
  public:
    // Reads the back-end switches and adds the error and memory listeners.
    AnalyticsManager();
    ~AnalyticsManager();

    void init(const engine::Value& conf, const engine::Value& userId = {});
    void launch();
    // params may be nil; subtype is a text, a number or nil. The caller's
    // record receives `event_id`, `type` and `subtype` as they are set.
    void logEvent(const std::string& event, engine::Value params = {},
                  const engine::Value& subtype = {});
    void logError(const std::string& message, engine::Value params,
                  const std::string& severity = "");
    void logUserInfo(const engine::Value& params);

    static std::string toRange(double number, int order = 2);
    static int scale(double number);
    static bool isRegisteredEvent(const std::string& name);
    static bool isLevel(const std::string& severity);

    // The app's unhandled-error hook: reports it and gives true (handled)
    // unless the user is a debug user.
    bool unhandledError(const std::string& message, const std::string& stack);

    bool flurryOn() const { return flurry_; }
    bool gameAnalyticsOn() const { return gameAnalytics_; }

  private:
    bool flurry_ = false;
    bool gameAnalytics_ = false;
    bool initDone_ = false;
    unsigned long long memoryListener_ = 0;
};

bool hasAnalyticsManager();
// On the first call creates the service and calls init with the configuration
// and the user id; later calls give the same service.
AnalyticsManager& getAnalyticsManager(const engine::Value& userId = {});
AnalyticsManager& analyticsManager();  // getAnalyticsManager()
void resetAnalyticsManager();

}  // namespace corelib
