// The web-service core: the one process-wide client of the maker's web service.
// It names the services, sends every request in one convention with the default
// parameters, reads every reply in one way, keeps the current user record and a
// small saved state ("netCore"), and answers connectivity questions.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/value.h"

namespace corelib {

class NetCore {
  public:
    using Handler = std::function<void(const engine::Value&)>;
    // Receives the response event: `status`, `url`, `isError`, `response` (body).
    using Listener = std::function<void(const engine::Value& event)>;

    struct Reply {
        bool isError = false;
        engine::Value payload;  // the reply's `response`
        engine::Value user;     // the reply's `user`
    };

    NetCore();

    // Once: registers the default reply-key handlers and loads the saved state.
    void init();

    void addService(const std::string& name, const std::string& path);
    void setServices(const engine::Value& map);
    std::string servicePath(const std::string& name) const;
    bool isCritical(const std::string& name) const;
    // The web-service root (ends with "/"): `http_root`, else the built-in one.
    const std::string& root() const { return root_; }

    void addWSDataResponse(const std::string& key, Handler handler);
    void addCallback(const std::string& name, Handler handler);

    // The cached connectivity probe: a TCP connect to the root's host and port,
    // at most once per 5000 ms.
    bool connexionIsUp();

    void setDeviceToken(const engine::Value& token);
    engine::Value getDeviceToken() const { return pushToken_; }

    bool isItemOwned(const std::string& id) const;
    // The ids of the items the current user owns, in id order.
    std::vector<std::string> ownedItems() const {
        return std::vector<std::string>(items_.begin(), items_.end());
    }
    bool isCollectionOwned(const std::string& id) const;
    std::string getDeviceid() const;
    // Fills the five default parameters that the record lacks; gives the record
    // (a new one when nil was given).
    engine::Value setDefaultParameters(engine::Value params) const;
    void userReceived(const engine::Value& user);
    // Forgets the current record and its token (an explicit logout), in memory
    // and in the saved state.
    void clearUser();

    // An empty name goes to "default"; listener nil applies the reply rule only.
    void callWebService(const std::string& name, Listener listener, engine::Value params);
    void ws(const std::string& name, engine::Value params, Handler success, Handler failure);
    // Posts the parameters to root + path as the form field `json`; the listener
    // receives the response event. No probe, no defaults.
    void send(const std::string& path, const engine::Value& params, Listener listener) const;
    // The reply rule, applied to one response event.
    Reply manageNetResponse(const engine::Value& event);

    std::string getAb(const std::string& testId = "none") const;
    bool isAdmin() const;

    engine::Value currentUser() const { return current_; }
    engine::Value savedState() const { return state_; }
    void saveState();

  private:
    void loadState();
    void popupsOf(const engine::Value& value, bool debugOnly);
    void executeCallbacks(const engine::Value& list);

    bool initDone_ = false;
    std::string root_;
    std::map<std::string, std::string> services_;
    std::set<std::string> critical_;
    std::vector<std::pair<std::string, std::vector<Handler>>> dataHandlers_;
    std::map<std::string, Handler> callbacks_;
    engine::Value state_;
    engine::Value current_;
    bool haveOwnedSets_ = false;
    std::set<std::string> items_, collections_;
    engine::Value pushToken_;
    bool storedNetworkStatus_ = false;
    double lastNetworkCheckTime_ = -5000;
};

// The process-wide core (`netCore` of `coreapp`), initialised on first use.
NetCore& netCore();
// Drops the process-wide core and the current-user object (tests).
void resetNetCore();

// The operating-system code by platform name: "mac", "win", "wph", "ios", "and", "none".
std::string osCode(const std::string& platformName);
// The hashed device id for a platform identifier and prefix.
std::string hashedDeviceId(const std::string& prefix, const std::string& identifier);

}  // namespace corelib
