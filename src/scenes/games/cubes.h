// The fishing scene "scenes.games.cubes": coloured fish swim across the lower
// half of the screen in five lanes, a wave of five every three seconds; a hook
// hangs on a rope from the top centre, the child drags it, and the first fish
// it touches is caught and hangs from it. No score, no end: the back button
// leaves.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class Cubes : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.cubes";
    static constexpr const char* fishPath = "Assets/game/fish3Right.png";
    static constexpr double fishPopRate = 3000;
    static constexpr int fishPerWave = 5;
    static constexpr double fishMinWidth = 50, fishMaxWidth = 90;
    static constexpr double hookBaseLength = 70;
    static constexpr double catchRope = 10;
    static constexpr double catchDelay = 50;

    struct Kind {
        const char* id;
        double hue;
    };
    // By kind number 1 to 5.
    static constexpr std::array<Kind, 5> kinds{
        {{"RED", 260}, {"BLUE", 60}, {"GREEN", 150}, {"YELLOW", 200}, {"PURPLE", 0}}};
    // Lane i's main, second and rare kind numbers.
    static constexpr std::array<std::array<int, 3>, 5> laneColours{
        {{1, 2, 1}, {2, 1, 3}, {3, 2, 4}, {4, 5, 2}, {5, 4, 3}}};

    struct StartPoint {
        int lane;  // 1 to 5
        bool left;
        double x, y;
    };
    struct Fish {
        engine::DisplayObjectRef image;
        std::string name = "FISH";
        std::string colorName;
        int lane = 0;
        bool traveling = true;
        bool hasBeenCaught = false;
        double width = 0;
        engine::TweenHandle swim;
    };
    struct Hook {
        engine::DisplayObjectRef anchor, body;
        std::shared_ptr<engine::Rect> line;  // from the anchor to the hook
        std::shared_ptr<engine::physics::Joint> rope;
        std::shared_ptr<Drag> drag;
        bool isTouched = false;
        bool isFull = false;
        double movedX = 0, movedY = 0;
        engine::Point start;
        std::shared_ptr<Fish> caught;
        std::shared_ptr<engine::physics::Joint> catchRope;
    };

    void onCreate() override;
    void onShow() override;

    // One wave: five fish from five different start points.
    void createFish();
    // The anchor, the hook on its rope and the line between them.
    void createHook();

    std::vector<StartPoint> startPoints;
    std::shared_ptr<engine::Group> fishGroup;
    std::vector<std::shared_ptr<Fish>> fish;  // swimming or caught
    std::unique_ptr<Hook> hook;
    int waves = 0;
    double lastWave = -1;

  private:
    void PopFish(const engine::FrameEvent& e);
    void hookBegan();
    void hookMoved(const engine::TouchEvent& e);
    void hookEnded();
    void hookFrame();
    void catchFish(const std::shared_ptr<Fish>& f);
    void removeFish(const std::shared_ptr<Fish>& f);
};

}  // namespace scenes
