// The colour-sort train "scenes.games.shapes": a steam train with one wagon
// per colour of the items rolls in on a rail, puffing smoke, while six clouds
// float from its chimney to six places above the rail; when it stops, the
// items pop up on their clouds and the child drags each onto the wagon of its
// colour. A right drop bursts the item's cloud and says the colour; a wrong one
// sends the item back. With every item on board the train leaves and the game
// is won.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class Shapes : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.shapes";
    static constexpr int itemTotal = 6;  // items at most, clouds and slots
    static constexpr double itemWidth = 100;
    static constexpr double trainTravelMs = 8500;
    static constexpr double smokeDelayMs = 2500;
    static constexpr double popTimeMs = 9000;
    static constexpr double cloudFlightMs = 2500;
    static constexpr double overlap = 30;  // between two wagons
    static constexpr const char* winPath = "Assets/game/win.mp3";
    static constexpr const char* losePath = "Assets/audio/common/order_lose.wav";
    static constexpr const char* trainSheet = "Assets.game.anim_train_24fps";
    static constexpr const char* wagonSheet = "Assets.game.sprite_wagons";

    struct Wagon {
        engine::DisplayObjectRef image;
        std::string color;
    };
    struct Item {
        engine::DisplayObjectRef image;
        int slot = 0;  // from 0, in item order
        double startX = 0, startY = 0;
        std::string color, audio;
        std::shared_ptr<Wagon> goodWagons;
        double halfWidth = 0, halfHeight = 0;  // the wagon's hit box
        std::shared_ptr<Drag> drag;
        double grabX = 0, grabY = 0;  // where it was when the touch began
    };

    void onCreate() override;
    void onShow() override;
    void onHide() override;
    void onDestroy() override;

    // The colours of the wagons: the items' distinct colours in item order.
    static std::vector<std::string> pickColors(const std::vector<engine::Value>& items);
    // The slot's place in the item group (0 to 5, three columns of two).
    static engine::Point slotPoint(int slot);
    // The wagon's centre in content units now.
    static engine::Point wagonCentre(const Wagon& w);

    int itemCount = 0;  // still to place (the items laid out, at most itemTotal)
    bool canMove = false;
    bool tutoDone = false, tutoRunning = false;
    std::vector<engine::Value> items;  // the items laid out
    std::vector<std::string> colors;
    std::vector<std::shared_ptr<Wagon>> wagonTable;
    std::vector<std::shared_ptr<Item>> itemTable;
    std::vector<engine::DisplayObjectRef> cloudTable;  // by slot
    std::vector<engine::DisplayObjectRef> puffs;       // smoke on the stage
    engine::DisplayObjectRef background, locomotive, chimney;
    std::shared_ptr<engine::Group> trainGroup, itemGroup, decorGroup;
    double trainWidth = 0, trainHeight = 0;  // on the screen
    bool trainStopped = false;

  private:
    void start();
    void createTrain();
    void pickItems();
    void moveTrain();
    void createCloud(int i);
    void popItems();
    void startTuto(const std::shared_ptr<Item>& item);
    void tutoLeg(int n);
    void stopTuto();
    void destroyCloud(int slot);
    void dropped(const std::shared_ptr<Item>& item, const engine::TouchEvent& e);
    void leave();
    void playColorName(const std::string& color);
    std::string colorPath(const std::string& color) const;
    engine::Point chimneyIn(const engine::Group& g) const;
    ListenerKey smoke = 0;
    long long lastSecond = -1;
    engine::Point tutoTarget;
};

}  // namespace scenes
