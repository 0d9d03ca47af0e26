// What the network modules take from the platform layer, gathered in one place:
// device facts, digests, form encoding, the clock and the session switches.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"

namespace corelib::platform {

// Platform name as the device reports it ("Linux" here) and its short code
// ("osx", "win", "ios", "android", else "none").
std::string platformName();
std::string platformCode();
std::string platformVersion();
bool isSimulator();
std::string appVersionString();  // the version the platform reports for the app
std::string deviceName();
std::string deviceModel();
// The platform's per-install device identifier; empty when it gives none.
std::string deviceIdentifier();
std::string interfaceLanguage();  // the device's preferred language ("en")
std::string localeCountry();
std::string localeIdentifier();
std::string localeLanguage();

std::string md5Hex(std::string_view bytes);
std::string sha1Hex(std::string_view bytes);

// Form encoding as the web-service bodies use it: a line feed becomes CR LF,
// a blank "+", every byte that is not an ASCII letter or digit "%XX".
std::string urlEncode(std::string_view text);
std::string urlDecode(std::string_view text);

// The merged configuration (`gameConf`); an empty record before it is loaded.
engine::Value conf();

double nowMs();     // ms since the app started (the runtime's clock)
double unixTime();  // seconds since the epoch (the runtime's clock)

// Remote push notifications of the device.
namespace push {
using Listener = std::function<void(const engine::Value& event)>;
// Asks for remote notifications; events ("remoteRegistration" with `token`,
// "remote") reach the listener.
void registerForRemoteNotifications(Listener listener);
engine::Value launchNotification();  // the notification that launched the app, or nil
void setBadge(int n);
}  // namespace push

// The device's Facebook interface.
namespace fb {
struct AccessToken {
    std::string token;
    std::string userId;
};
bool currentAccessToken(AccessToken& out);  // false when there is none
// Session events: {type = "session", phase = "login"|"loginFailed"|"loginCancelled", token}.
void login(const std::string& appId, const engine::Value& permissions,
           std::function<void(const engine::Value& event)> listener);
bool isActive();
void publishInstall(const std::string& appId);
}  // namespace fb

namespace testing {
// The device as these modules see it; tests change it.
struct Device {
    std::string platformName = "Linux";
    std::string platformVersion = "1";
    bool simulator = false;
    std::string appVersion = "1.0";
    std::string name = "desktop";
    std::string model = "desktop";
    std::string identifier = "";
    std::string language = "en";
    std::string country = "US";
    std::string locale = "en_US";
};
Device& device();
// What the push and Facebook layers were asked, and how they answer.
struct Services {
    push::Listener pushListener;
    int pushRequests = 0;
    engine::Value launchNotification;
    int badge = -1;
    bool fbHasToken = false;
    fb::AccessToken fbToken;
    bool fbActive = false;
    std::vector<std::string> fbInstalls;
    int fbLogins = 0;
    std::function<void(const engine::Value&)> fbLoginListener;
};
Services& services();
void resetServices();
void setConf(const engine::Value& conf);
}  // namespace testing

}  // namespace corelib::platform
