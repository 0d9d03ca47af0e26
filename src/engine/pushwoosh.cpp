/*
 * Pairs each listener with the answer in force when its device registers, then delivers from
 * poll(). A later setAnswer() leaves waiting pairs as they are.
 */
#include "engine/pushwoosh.h"

#include "engine/runtime.h"

namespace engine::pushwoosh {
namespace {

struct State {
    std::vector<Registration> registrations;
    Result answer;
    std::vector<std::pair<Listener, Result>> pending;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void registerDevice(const Registration& registration, Listener listener) {
    state().registrations.push_back(registration);
    state().pending.emplace_back(std::move(listener), state().answer);
}

const std::vector<Registration>& registrations() { return state().registrations; }
void setAnswer(Result answer) { state().answer = std::move(answer); }
void reset() { state() = State(); }

void poll() {
    // Taken out first: a listener that registers again is answered by the next poll(), without
    // growing the list being walked.
    auto pending = std::move(state().pending);
    state().pending.clear();
    for (auto& item : pending)
        if (item.first) guardCall("pushwoosh listener", [&] { item.first(item.second); });
}

}  // namespace engine::pushwoosh
