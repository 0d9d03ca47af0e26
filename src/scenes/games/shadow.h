// The shadow theatre "scenes.games.shadow": on a dark stage the light comes up,
// a half moon and stars drop in on their wires and three picture cards rise;
// a puppet shown only as a black silhouette walks across the stage and the
// child taps the card whose picture it shows. A right tap reveals the puppet
// in colour and scores; a wrong one crosses the card out; either way, and when
// the puppet walks off unanswered, a new set is dealt. Six right answers win.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class Shadow : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.shadow";
    static constexpr int scoreTarget = 6;
    static constexpr double puppetTravelTime = 8000;
    static constexpr int cardsPerSet = 3;
    static constexpr double cardWidth = 150, pictureWidth = 120, cardSpacing = 170;
    static constexpr double puppetWidth = 200;
    static constexpr const char* winPath = "Assets/game/win.mp3";
    static constexpr const char* wrongPath = "Assets/game/wrong.mp3";
    static constexpr const char* crossPath = "Assets/letters/images/x.png";

    struct Card {
        std::shared_ptr<engine::Group> group;
        std::string img;  // its item's picture
        engine::Value item;
    };
    struct Puppet {
        std::shared_ptr<engine::Group> group;
        engine::DisplayObjectRef stick, picture, silhouette;
    };

    void onCreate() override;
    void onShow() override;
    void onDestroy() override;

    int score = 0;
    std::vector<engine::Value> items;
    std::vector<engine::Value> chosenAssets;
    engine::Value goodItem;
    std::vector<std::shared_ptr<Card>> itemCardTable;
    std::shared_ptr<engine::Group> itemSetGroup;
    std::shared_ptr<Puppet> puppet;
    bool playerCanTouch = false;
    int setsDealt = 0;
    bool switching = false;  // a set is sliding away; taps wait for the next

    std::shared_ptr<engine::Group> backgroundGroup, puppetGroup, decorGroup;
    engine::DisplayObjectRef light;  // the stage light, dark at first
    engine::DisplayObjectRef ground;
    std::vector<engine::DisplayObjectRef> ornaments;
    double groundHeight = 0;  // on the screen

  private:
    void startStage();
    void createItemSet();
    void showPossibilities();
    void newPuppet();
    void walk();
    void itemSetSwitch();
    void bounceEffect(const std::shared_ptr<Card>& card);
    bool tapCard(const std::shared_ptr<Card>& card);
    void sink(double y, double delay, std::function<void()> then);
    void stopPuppet();
    std::shared_ptr<std::function<void(bool)>> bobStep;  // the walking bob, while it runs
    engine::DisplayObjectRef blackImage(engine::Group* parent, const std::string& path,
                                        double scale);
};

}  // namespace scenes
