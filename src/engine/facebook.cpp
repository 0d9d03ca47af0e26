/*
 * Keeps one process-wide state that stands in for a login session. Calls are recorded at once,
 * while outcomes are queued and reach listeners only when poll() runs, so login() and request()
 * never call a listener themselves. The token of a successful login event becomes current during
 * that delivery, not when the event is queued.
 */
#include "engine/facebook.h"

#include "engine/runtime.h"

namespace engine::facebook {
namespace {

struct Pending {
    Listener listener;
    Event event;
};

struct State {
    std::vector<Call> calls;
    std::optional<Event> scripted;
    std::optional<AccessToken> token;
    std::string userId;
    bool active = false;
    bool loginAvailable = false;
    // Kept after its login is answered, so that injected events, which have no listener of their
    // own, still find one.
    Listener loginListener;
    std::vector<Pending> pending;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void login(const std::string& appId, const std::vector<std::string>& permissions,
           Listener listener) {
    auto& s = state();
    s.calls.push_back({"login", appId, permissions, ""});
    s.loginListener = listener;
    Event answer;
    answer.phase = "loginFailed";
    answer.isError = true;
    if (s.scripted) {
        answer = *s.scripted;
        s.scripted.reset();
    }
    s.pending.push_back({std::move(listener), std::move(answer)});
}

void logout() {
    state().calls.push_back({"logout", "", {}, ""});
    state().token.reset();
}

std::optional<AccessToken> currentAccessToken() { return state().token; }
bool isActive() { return state().active; }
bool loginAvailable() { return state().loginAvailable; }

void publishInstall(const std::string& appId) {
    state().calls.push_back({"publishInstall", appId, {}, ""});
}

void request(const std::string& path, const std::string& method, Listener listener) {
    state().calls.push_back({"request", "", {}, path});
    Event ev;
    ev.type = "request";
    ev.isError = true;
    state().pending.push_back({std::move(listener), std::move(ev)});
}

const std::vector<Call>& calls() { return state().calls; }

void scriptLoginAnswer(Event answer) { state().scripted = std::move(answer); }
void injectSessionEvent(Event event) {
    state().pending.push_back({nullptr, std::move(event)});  // the login listener at delivery
}
void setAccessToken(std::optional<AccessToken> token) { state().token = std::move(token); }
void setUserId(std::string userId) { state().userId = std::move(userId); }
void setActive(bool active) { state().active = active; }
void setLoginAvailable(bool available) { state().loginAvailable = available; }
void reset() { state() = State(); }

void poll() {
    auto& s = state();
    // The queue is emptied before delivery, so a listener that calls login() or request() queues
    // its answer for the next poll() and does not disturb this loop.
    auto pending = std::move(s.pending);
    s.pending.clear();
    for (auto& p : pending) {
        Listener l = p.listener ? p.listener : s.loginListener;
        const Event& ev = p.event;
        // The token is set before the listener runs, so the listener can already read it through
        // currentAccessToken(). A login event with an empty token leaves the current one in place.
        if (ev.type == "session" && ev.phase == "login" && !ev.isError && !ev.token.empty())
            s.token = AccessToken{ev.token, s.userId};
        if (l) guardCall("facebook listener", [&] { l(ev); });
    }
}

}  // namespace engine::facebook
