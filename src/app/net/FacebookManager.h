// The Facebook user reader: reads the logged-in user's id and name from the
// Graph API, and publishes the app's installation once per run.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/value.h"

namespace engine {
class Timer;
}

namespace app {

class FacebookManager {
  public:
    using Callback = std::function<void(const engine::Value&)>;
    FacebookManager();
    ~FacebookManager();
    void initialize();
    // Keeps the id and token and reads the profile; `success` gets it decoded.
    void setup(const engine::Value& fbId, const engine::Value& token, Callback success = nullptr);
    // One Graph GET: root + endpoint + "?access_token=" + token + "&name=value"...,
    // every value URL-encoded. The URL is never logged.
    static void callFBGraphApi(const std::string& endpoint, const std::string& token,
                               const engine::Value& params,
                               std::function<void(const engine::Value& event)> handler);

    const std::string& appId() const { return appId_; }

  private:
    void registerCallback(const std::string& key, Callback success, Callback error);
    void checkInstall();

    std::string appId_;
    engine::Value permissions_;
    std::string faketoken_;
    engine::Value fbToken_, fbId_;
    std::map<std::string, std::pair<Callback, Callback>> callbacks_;
    std::shared_ptr<engine::Timer> installTimer_;
    std::shared_ptr<bool> alive_;
};

FacebookManager& facebookManager();
void resetFacebookManager();

}  // namespace app
