// The slicing game "scenes.games.ninja": the bubble asks for an item, then the
// pictures of the question are thrown up from the bottom of the play area, one
// after another from the left and the right, and every picture that falls out
// at the bottom is thrown up again. A finger swiped through a picture splits it
// into two halves along the cut; the asked item scores and brings the next
// question, another item only sounds the failure. Ten right slices win.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/game/miniGameScene.h"
#include "engine/vec.h"

namespace scenes {

class Ninja : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.ninja";
    static constexpr double XForce = 120, YForce = 560;
    static constexpr double spawnDelay = 700;
    static constexpr double lineWidth = 10;
    static constexpr double timeBeforeDeleteLine = 400;
    static constexpr int maxQuestions = 10;
    static constexpr double splitPush = 2000;
    static constexpr double nextQuestionDelay = 2000;
    static constexpr double halfFadeMs = 1500;
    static constexpr double maskSide = 128;  // the picture side the cut mask is drawn for
    static constexpr const char* maskPath = "Assets/game/ninja_mask.png";

    // Collision categories and masks: walls and floor meet pictures; pictures
    // meet walls, floor and the finger but never each other; halves meet nothing.
    static constexpr std::uint16_t wallCategory = 4, wallMask = 6;
    static constexpr std::uint16_t pictureCategory = 2, pictureMask = 12;
    static constexpr std::uint16_t fingerCategory = 8, fingerMask = 2;
    static constexpr std::uint16_t halfCategory = 1, halfMask = 0;

    // Where a cut through a picture falls: the mask offset (the cut's midpoint in
    // the picture's own unturned frame), the mask turns of the two halves, and
    // the push that drives them apart (the first half gets -push). Nullopt when
    // entry and exit coincide: a cut without a direction cuts nothing.
    struct Cut {
        engine::vec::Vec2 maskOffset;
        double angle1 = 0, angle2 = 0;
        engine::vec::Vec2 push;  // on the screen, square to the cut, splitPush long
    };
    static std::optional<Cut> cutGeometry(engine::vec::Vec2 centre, double rotationDeg,
                                          engine::vec::Vec2 entry, engine::vec::Vec2 exit);

    struct Target {
        engine::DisplayObjectRef image;  // the picture (a disc when it is missing)
        engine::Value item;
        bool isAnswer = false;
        std::string audio;
        int number = 0;  // in its question, from 1
    };

    void onCreate() override;
    void onShow() override;
    void onDestroy() override;

    void resetGame();
    void nextQuestion();
    void createTarget(int n);

    // Game state.
    double assetSize = 0;
    int questionNumber = 1;
    int thrownCount = 0;
    std::string currentAnswer;
    engine::Value elementList;                     // the current question's items
    std::map<int, std::shared_ptr<Target>> tiles;  // the pictures on display, by number
    std::shared_ptr<engine::Group> trailLayer;
    std::shared_ptr<engine::Rect> floor;
    std::shared_ptr<engine::Rect> touchRect;  // the finger sensor while the finger is down
    bool touchEnd = true;
    engine::vec::Vec2 lastPoint;
    engine::vec::Vec2 xyEntry, xyExit;  // the latest cut's entry and exit
    int halvesMade = 0;

  private:
    bool fruitNinja(const engine::TouchEvent& e);
    void collision(const engine::physics::CollisionEvent& e);
    void relaunch(Target& t);
    void throwForce(Target& t, double s);
    void createSplit(const std::shared_ptr<Target>& t, const Cut& cut);
    void addTrail(engine::vec::Vec2 to);
    std::shared_ptr<Target> targetOf(const engine::DisplayObject* obj) const;
    engine::TimerHandle spawnTimer;
    std::shared_ptr<engine::Mask> cutMask;
};

}  // namespace scenes
