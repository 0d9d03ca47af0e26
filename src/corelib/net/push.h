// Push registration `pushManager`: keeps the device's push token and registers
// it, at most once a week, with Pushwoosh, the maker's push server and, unless
// switched off, Parse; the token also goes to the web-service core.
#pragma once

#include <string>

#include "engine/value.h"

namespace corelib {

class PushManager {
  public:
    PushManager();
    ~PushManager();
    PushManager(const PushManager&) = delete;
    PushManager& operator=(const PushManager&) = delete;
    // Once per run: loads "notifData", shows the launching notification, asks
    // for remote notifications and listens to their events.
    void init();
    void loadData();
    void saveData();
    void tryRegisterPush();
    bool mustRegisterPush();
    void registerPush();
    void pushRegistered();
    void notificationListener(const engine::Value& event);
    // Stops hearing the platform's notification events.
    void stopListening();

    engine::Value data() const { return data_; }
    const std::string fileName = "notifData";

  private:
    void registerWithPushWoosh(const std::string& token);
    void registerQuillbrook(const std::string& token);
    void registerWithParse(const std::string& token);
    void setStatus(const char* backend, bool failed);

    bool initDone_ = false;
    int listenerId_ = 0;
    engine::Value data_;
};

PushManager& pushManager();
void resetPushManager();

}  // namespace corelib
