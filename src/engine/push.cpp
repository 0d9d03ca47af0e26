/*
 * Holds what tests inject and what the app asks for in one static State. Injected tokens and
 * notifications reach listeners only through poll(), while the launch notification and the badge
 * are read straight from the state.
 */
#include "engine/push.h"

#include <map>

#include "engine/runtime.h"

namespace engine::push {
namespace {

struct State {
    std::vector<std::string> calls;
    std::map<int, Listener> listeners;
    int nextId = 1;
    bool registered = false;
    std::optional<std::string> token;  // injected, not yet delivered
    std::vector<Notification> pending;
    std::optional<Notification> launch;
    int badge = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void registerForRemote() {
    state().calls.push_back("registerForRemote");
    state().registered = true;
}

int addListener(Listener listener) {
    int id = state().nextId++;
    state().listeners[id] = std::move(listener);
    return id;
}
void removeListener(int id) { state().listeners.erase(id); }

std::optional<Notification> launchNotification() { return state().launch; }

void setBadge(int n) {
    state().calls.push_back("setBadge " + std::to_string(n));
    state().badge = n;
}
int badge() { return state().badge; }

const std::vector<std::string>& calls() { return state().calls; }

void injectToken(std::string token) { state().token = std::move(token); }
void injectNotification(Notification n) { state().pending.push_back(std::move(n)); }
void setLaunchNotification(std::optional<Notification> n) { state().launch = std::move(n); }
void reset() { state() = State(); }

void poll() {
    auto& s = state();
    std::vector<Notification> events;
    // A token injected early stays here until registerForRemote() has run; it is then delivered
    // once, ahead of the waiting notifications.
    if (s.registered && s.token) {
        Notification n;
        n.type = "remoteRegistration";
        n.token = *s.token;
        s.token.reset();
        events.push_back(std::move(n));
    }
    for (auto& n : s.pending) events.push_back(std::move(n));
    // Emptied before any listener runs, so a notification injected by a listener waits for the
    // next poll().
    s.pending.clear();
    for (const auto& ev : events) {
        std::vector<Listener> ls;
        // Copied for each event, so a listener may add or remove listeners while it runs: a
        // removed one still gets this event, an added one starts with the next.
        for (const auto& [id, l] : s.listeners) ls.push_back(l);
        for (const auto& l : ls) guardCall("push listener", [&] { l(ev); });
    }
}

}  // namespace engine::push
