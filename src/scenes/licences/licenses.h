// The older series home "scenes.licences.licenses": one island per series
// floating in a field without gravity, bouncing off invisible walls, off each
// other and off a column of five shortcut tiles, with a small push now and
// then; an island opens its series screen.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/value.h"

namespace scenes::home {

class Licenses : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.licenses";
    static constexpr int pushEvery = 1000;  // frames
    static constexpr double pushImpulse = 0.7;

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    void drawScene();
    void clean();
    // Cleans the home and draws it again (the activity changes nothing).
    void redraw(const std::string& activity);

    struct Push {
        int frame = 0;
        size_t island = 0;  // from 0
        double ix = 0, iy = 0;
    };

    // Read by tests and the tour.
    std::string activity = "none";
    int frame = 0;
    std::vector<engine::DisplayObjectRef> islands, tiles, walls;
    std::map<std::string, engine::DisplayObjectRef> elements;  // field, logo, walls by name
    std::vector<Push> pushes;                                  // given since the last drawing

  private:
    void enterFrame();
    void startFrames();
    void stopFrames();
    engine::ListenerId frameListener_ = 0;
    int collisionListener_ = 0;
    std::uint64_t world_ = 0;  // the physics world this screen started
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What a flash on an island or a tile lights: its picture (the group's first
// child, which has a fill of its own); any other object itself.
engine::DisplayObjectRef flashTarget(const engine::DisplayObjectRef& obj);

// The older home's process-wide drawing (the category changes nothing).
void drawScene(const std::string& category);

}  // namespace scenes::home
