// The runner's object factory ("scripts.game.physicObjectFactory"): builds the
// world objects of the runner game with sums (coins, walls, moving obstacles,
// boosters, the elements of a sum, the answers and the finish line) from their
// descriptions, each with a sensor body that meets only the player's circle
// meant for it, and the answer previews fixed on the screen beside their lanes.
//
// A description: `x`, `type`, `lane` (from 1, top to bottom), `lanes` (lanes a
// wall covers), `number` (an element's text, an answer's value), `questionIndex`,
// `index` (an answer's question), `name` (a coin's), `mobileType`, `speedXRatio`
// and `gaugeMult` (a booster's).
#pragma once

#include "app/game/gameScene.h"

namespace app::runner {

class AppPhysicObjectFactory : public PhysicObjectFactory {
  public:
    static constexpr const char* kModule = "scripts.game.physicObjectFactory";

    void init(std::shared_ptr<engine::Group> world, std::shared_ptr<WorldObjects> live,
              PhysicsWorld physics, CollisionHandler onCollision, engine::Value skeletonObjects,
              const engine::Value& theme) override;
    std::shared_ptr<WorldObject> newPhysicObjectWithSkeleton(const engine::Value& desc) override;
    std::shared_ptr<WorldObject> newPhysicObject(double x, int lane,
                                                 const std::string& type) override;
    std::shared_ptr<engine::DisplayObject> newPopAnswerObject(const engine::Value& desc) override;

    // The descriptions still to be built (what the level manager fills).
    engine::Value pending;

  private:
    std::shared_ptr<engine::Group> world_;
    std::shared_ptr<WorldObjects> live_;
    CollisionHandler onCollision_;
};

// The factory of the current start (null when another module stands in for it).
std::shared_ptr<AppPhysicObjectFactory> appFactory();

}  // namespace app::runner
