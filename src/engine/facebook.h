// The social-login interface. No such service exists on the desktop: this
// layer records every call and answers as an absent service does (a login
// fails, Graph requests fail, the interface is not active), all from poll().
// Tests script the session events, the access token and the user id.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::facebook {

struct Event {
    std::string type = "session";  // "session" or "request"
    std::string phase;             // "login", "loginFailed", "loginCancelled", "logout"
    std::string token;
    bool isError = false;
    std::string response;  // for "request"
};
using Listener = std::function<void(const Event&)>;

struct AccessToken {
    std::string token;
    std::string userId;
};

// Starts a login; the listener hears the outcome from poll(): the scripted
// answer when one is set, else a "loginFailed" session event. A successful
// scripted login makes its token the current access token.
void login(const std::string& appId, const std::vector<std::string>& permissions,
           Listener listener);
void logout();
std::optional<AccessToken> currentAccessToken();
// Whether the interface is up (false unless a test says so).
bool isActive();
// Whether this platform offers the login at all: never on the desktop, where a
// login can only fail; a test standing in for a platform that has one says so.
bool loginAvailable();
void publishInstall(const std::string& appId);
// A Graph request; answers with an error "request" event from poll().
void request(const std::string& path, const std::string& method, Listener listener);

struct Call {
    std::string op;  // "login", "logout", "publishInstall", "request"
    std::string appId;
    std::vector<std::string> permissions;
    std::string path;
};
const std::vector<Call>& calls();

// Test hooks.
void scriptLoginAnswer(Event answer);  // used by the next login
void injectSessionEvent(Event event);  // to the last login's listener, from poll()
void setAccessToken(std::optional<AccessToken> token);
void setUserId(std::string userId);  // user id of tokens from scripted logins
void setActive(bool active);
void setLoginAvailable(bool available);
void reset();

void poll();

}  // namespace engine::facebook
