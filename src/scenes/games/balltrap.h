// The ball trap "scenes.games.balltrap": a ball pops up on the left; the child
// pulls back from it and lets go, and it flies the other way under gravity, as
// from a slingshot, along a previewed path of dots. Every ball through the
// basket's mouth on the right scores once; five baskets win.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class BallTrap : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.balltrap";
    static constexpr const char* ballPath = "Assets/game/basketBall.png";
    static constexpr int scoreTarget = 5;
    static constexpr double ballRadius = 30;
    static constexpr double gravityValue = 20;
    static constexpr double launchPowerMult = 2.5;
    static constexpr int nbPredictionPoints = 15;
    static constexpr bool enableHelper = true;
    static constexpr double ballPopDelay = 1000;
    static constexpr size_t maxBallsOnScreen = 10;
    static constexpr double popInMs = 300;

    struct Ball {
        engine::DisplayObjectRef image;
        bool isCounted = false;
        ListenerKey launcher = 0;  // its touch listener while it waits to be thrown
        bool held = false;
        engine::Point from;  // its place when the touch began
    };

    void onCreate() override;
    void onShow() override;

    // A new ball (nothing after the fifth basket; the oldest goes beyond ten).
    void popBall();
    // Dot i of the preview from p at launch velocity v: where the ball is after
    // n = 3 i steps of 1/30 s.
    static engine::Point getTrajectoryPoint(engine::Point p, engine::Point v, int n);
    // The launch velocity that a finger at (x, y) gives a ball pulled from p.
    static engine::Point launchVelocity(engine::Point p, double x, double y);

    std::vector<std::shared_ptr<Ball>> balls;  // on screen, oldest first
    int basketCount = 0;
    engine::DisplayObjectRef backboard, rim, detector;
    std::vector<engine::DisplayObjectRef> dots;  // the preview (hidden when none)

  private:
    void buildDecor();
    void buildBasket();
    bool ballLauncher(const std::shared_ptr<Ball>& ball, const engine::TouchEvent& e);
    void updatePrediction(engine::Point p, engine::Point v);
    void hidePrediction();
    void preCollision(const engine::physics::CollisionEvent& e);
};

}  // namespace scenes
