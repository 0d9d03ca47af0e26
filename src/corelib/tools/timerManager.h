// Timers held per scene name, so that a screen cancels all it started in one call.
#pragma once

#include <map>
#include <string>

#include "engine/timer.h"

namespace corelib {

class TimerManager {
  public:
    // Holds the handle under the scene and id; without an id: "id<n>", n one
    // more than the scene holds, raised while taken. Writes the id in the tag.
    void addTimer(const std::string& sceneName, const engine::TimerHandle& timer,
                  const std::string& timerId = "");
    engine::TimerHandle getTimer(const std::string& sceneName, const std::string& timerId) const;
    void cancelTimerWithId(const std::string& sceneName, const std::string& timerId);
    void cancelTimerOfScene(const std::string& sceneName);
    void cancelAllTimer();

    using List = std::map<std::string, std::map<std::string, engine::TimerHandle>>;
    const List& timerList() const { return timerList_; }
    void reset() { timerList_.clear(); }

  private:
    List timerList_;
};

// The shared instance ("tools.timerManager").
TimerManager& timerManager();
// The id a handle was stored under ("" when none).
std::string timerIdOf(const engine::TimerHandle& timer);

}  // namespace corelib
