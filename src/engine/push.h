// Remote push notifications. There is no push service on the desktop: this
// layer records what it is asked and delivers only what tests inject (a
// device token, notifications, the notification that launched the app).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::push {

struct Notification {
    std::string type;   // "remoteRegistration" (token delivered), "remote", "local"
    std::string token;  // with "remoteRegistration"
    std::string alert;
    std::string sound;
    int badge = 0;
    std::string customJson;        // the notification's own data, as JSON text
    std::string applicationState;  // "active" or "inactive"
};
using Listener = std::function<void(const Notification&)>;

// Asks for remote notifications. The token comes, if ever, as a
// "remoteRegistration" event from poll(); without one nothing comes, as when
// the user refuses notifications.
void registerForRemote();
int addListener(Listener listener);
void removeListener(int id);
// The notification that launched the app, if any.
std::optional<Notification> launchNotification();
void setBadge(int n);
int badge();

// Every call so far, e.g. "registerForRemote", "setBadge 0".
const std::vector<std::string>& calls();

// Test hooks.
void injectToken(std::string token);  // delivered after registerForRemote
void injectNotification(Notification n);
void setLaunchNotification(std::optional<Notification> n);
void reset();

void poll();

}  // namespace engine::push
