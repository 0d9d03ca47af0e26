// The swipe gate ("scenes.barrier.swipe"): two fingers swiped together in the
// asked direction (up, right, down or left), at least 300 units each. It
// honours `target` and `callback` (which wins).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/scene.h"

namespace scenes::barrier {

// The direction of a displacement (y grows downwards): "short" below 300,
// else one of eight 45-degree sectors ("right", "right-up", "up", ...).
std::string directionOf(double dx, double dy);
// Fingers a pass needs in a device environment: 1 in the development
// simulator, else 2.
int requiredFingers(const std::string& environment);

class SwipeGate : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.barrier.swipe";

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    bool onTouch(const engine::TouchEvent& e);

    const std::string& asked() const { return asked_; }
    bool passed() const { return success_; }
    size_t activeTouches() const { return active_.size(); }

  private:
    struct Track {
        double x = 0, y = 0, xStart = 0, yStart = 0, dx = 0, dy = 0;
    };
    void listen();
    void stopListening();
    void reset();
    void check();

    std::string asked_;
    int fingers_ = 2;
    std::map<std::int64_t, Track> tracks_;
    std::vector<std::int64_t> active_;
    bool success_ = false;
    engine::ListenerId listener_ = 0;
    engine::Value callback_, target_;
    std::vector<engine::DisplayObjectRef> elements_;
};

}  // namespace scenes::barrier
