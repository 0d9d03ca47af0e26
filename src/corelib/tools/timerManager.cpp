/*
 * Keeps timer handles in a map of scenes, each a map of ids, so that one timer, one scene or
 * everything can be cancelled by name. The wider cancels work down to cancelTimerWithId, the one
 * place that stops a timer and drops its entry. The registered module offers the three cancels to
 * callers that pass Values; adding is left to C++ code.
 */
#include "corelib/tools/timerManager.h"

#include <vector>

#include "corelib/coreapp.h"
#include "engine/log.h"

namespace corelib {

namespace {
const engine::Logger tlog("TIMERS");
}

TimerManager& timerManager() {
    static TimerManager m;
    return m;
}

void TimerManager::addTimer(const std::string& sceneName, const engine::TimerHandle& timer,
                            const std::string& timerId) {
    auto& list = timerList_[sceneName];
    std::string id = timerId;
    if (id.empty()) {
        // With id1 and id3 held, n starts at 3, finds it taken and settles on id4.
        size_t n = list.size() + 1;
        while (list.count("id" + std::to_string(n))) ++n;
        id = "id" + std::to_string(n);
    }
    // An id already in use gets the new handle; the old timer is not cancelled here.
    list[id] = timer;
}

engine::TimerHandle TimerManager::getTimer(const std::string& sceneName,
                                           const std::string& timerId) const {
    auto s = timerList_.find(sceneName);
    if (s == timerList_.end()) return nullptr;
    auto t = s->second.find(timerId);
    return t == s->second.end() ? nullptr : t->second;
}

void TimerManager::cancelTimerWithId(const std::string& sceneName, const std::string& timerId) {
    tlog("try to cancel timer : " + timerId);
    auto s = timerList_.find(sceneName);
    if (s == timerList_.end()) return;
    auto t = s->second.find(timerId);
    if (t == s->second.end()) return;
    // A timer in another state is not cancelled, but its entry goes all the same.
    if (t->second) {
        auto st = t->second->state();
        if (st == engine::TimerState::Running || st == engine::TimerState::Paused)
            t->second->cancel();
    }
    s->second.erase(t);
}

void TimerManager::cancelTimerOfScene(const std::string& sceneName) {
    auto s = timerList_.find(sceneName);
    if (s == timerList_.end()) return;
    std::vector<std::string> ids;
    // Ids are copied first because cancelTimerWithId erases from this very map. The scene's own
    // entry stays, empty.
    for (const auto& [id, _] : s->second) ids.push_back(id);
    for (const auto& id : ids) cancelTimerWithId(sceneName, id);
}

void TimerManager::cancelAllTimer() {
    std::vector<std::string> scenes;
    for (const auto& [name, _] : timerList_) scenes.push_back(name);
    for (const auto& s : scenes) cancelTimerOfScene(s);
}

// Searches every scene in map order; a handle stored twice gives the first id found.
std::string timerIdOf(const engine::TimerHandle& timer) {
    for (const auto& [scene, list] : timerManager().timerList())
        for (const auto& [id, t] : list)
            if (t == timer) return id;
    return "";
}

namespace {
std::string textArg(const engine::Args& a, size_t i) {
    // A missing or non-text argument becomes "", an id that addTimer never stores.
    return a.size() > i && a[i].isString() ? a[i].strRef() : "";
}

const ModuleRegistration reg("tools.timerManager", [] {
    using engine::Args;
    using engine::Value;
    auto m = engine::Table::make();
    m->set("cancelTimerOfScene", Value(engine::Function([](const Args& a) {
               timerManager().cancelTimerOfScene(textArg(a, 0));
               return Value();
           })));
    m->set("cancelTimerWithId", Value(engine::Function([](const Args& a) {
               timerManager().cancelTimerWithId(textArg(a, 0), textArg(a, 1));
               return Value();
           })));
    m->set("cancelAllTimer", Value(engine::Function([](const Args&) {
               timerManager().cancelAllTimer();
               return Value();
           })));
    return Value(m);
});
}  // namespace

}  // namespace corelib
