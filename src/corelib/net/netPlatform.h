// What the network modules take from the platform layer, gathered in one place:
// device facts, digests, form encoding, the clock, and the engine's push and
// social-login layers in the record form these modules use.
#pragma once

#include <functional>
#include <optional>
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
// The engine's per-install device identifier (kept in the documents folder).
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

// Remote push notifications of the device (engine/push.h).
namespace push {
using Listener = std::function<void(const engine::Value& event)>;
// Asks for remote notifications; events ({type = "remoteRegistration", token} or
// {type = "remote", alert, ...}) reach the listener until removeListener(id).
int registerForRemoteNotifications(Listener listener);
void removeListener(int id);
engine::Value launchNotification();  // the notification that launched the app, or nil
void setBadge(int n);
}  // namespace push

// The device's Facebook interface (engine/facebook.h).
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
// Facts of the device that tests replace (another platform, another language);
// what is not set comes from the engine's device layer.
struct Device {
    std::optional<std::string> platformName, platformVersion, appVersion, name, model, language,
        country, locale;
    std::optional<bool> simulator;
};
Device& device();
void setConf(const engine::Value& conf);
}  // namespace testing

}  // namespace corelib::platform
