// The runner game with sums, scene "scripts.game.gameScene": the world scrolls
// left under the player (scripts.game.player), whom the child steers across the
// lanes by dragging. Along the lanes come coins, walls, moving obstacles,
// boosters, the elements of a sum (one object each) and then objects carrying
// the possible answers; each element met or let pass joins the question line,
// previews of the answers pop up after the last one, and the child steers into
// the right answer. Coins build a combo, obstacles cost points and speed, bonuses
// freeze or slow the game, turn obstacles into coins or shield the player. A
// level ends at its finish line, the endless run when its gauge is empty; then
// the scene pauses, hands the player and the level manager to the end screen's
// show handler and shows its end itself (a panel with the score), with the way
// back to the screen the run was opened from.
//
// Scene params: `level` (the level record: `mode`, `theme`, `custom` with `skin`
// and `hat`, and what the level manager reads). The collaborators below (and
// those of player.h) are not part of the app: the scene finds them by module
// name in the core registry and logs what is missing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game/player.h"
#include "engine/display.h"
#include "engine/scene.h"
#include "engine/value.h"

namespace app::runner {

// A world object as the object factory builds it (with a physics body in the
// world group); the fields the scene reads and sets.
struct WorldObject {
    std::shared_ptr<engine::DisplayObject>
        view;               // position, size, alpha, visibility; the body's object
    std::string type;       // TYPE.MATH, "answer", "finish", WALL, MOBILE, COLLECTABLE, BOOSTER
    engine::Value number;   // an element's text, an answer's value
    int questionIndex = 0;  // an element's position in its sum, from 1
    std::string name;       // a coin's, for the log
    bool hadTouchedPlayer = false;
    bool touched = false;  // a coin collected
    bool markForRemove = false;
    int lign = 0, lignHeight = 1;  // walls and mobiles: first lane, lanes covered
    std::string mobileType;
    bool isForceApplied = false;
    std::shared_ptr<engine::DisplayObject> background;  // an answer's plate
    double speedXRatio = 0, gaugeMult = 1;              // a booster's
    std::string bonusCoinIndex;                         // a coin the turn-coins bonus made
    // A coin's look for a combo state (1 to the number of combo tiers).
    std::function<void(WorldObject&, int state)> setPlume;

    bool isBodyActive() const;
    void setBodyActive(bool on);
};
using WorldObjects = std::vector<std::shared_ptr<WorldObject>>;
using CollisionHandler = std::function<void(const std::shared_ptr<WorldObject>&,
                                            const engine::physics::CollisionEvent&)>;

// scripts.game.levelManager
class LevelManager {
  public:
    virtual ~LevelManager() = default;
    // Each builds the level from the level record: questions, answers and the
    // pending descriptions (into the factory's list, ascending x, each with its
    // `x`, an answer's with its question number as `index`).
    virtual void generateLevel(const engine::Value& level) = 0;
    virtual void initInfinite(const engine::Value& level) = 0;
    // Appends further questions and objects (the endless run).
    virtual void generateInfiniteLevel() = 0;

    // questions: {numbers = {...}, answer = n, playerAnswer once answered}, ...
    engine::Value questions = engine::Value(engine::Table::make());
    int currentQuestion = 1;
    engine::Value skeletonAnswers = engine::Value(engine::Table::make());  // per question
    engine::Value themeFile;
    double startingSpeedXRatio = 1, startingGaugeMult = 1;
};

// scripts.game.physicObjectFactory
class PhysicObjectFactory {
  public:
    virtual ~PhysicObjectFactory() = default;
    virtual void init(std::shared_ptr<engine::Group> world, std::shared_ptr<WorldObjects> live,
                      PhysicsWorld physics, CollisionHandler onCollision,
                      engine::Value skeletonObjects, const engine::Value& theme) = 0;
    // Builds the object of a description into the world group and the live list.
    virtual std::shared_ptr<WorldObject> newPhysicObjectWithSkeleton(const engine::Value& desc) = 0;
    // A coin (type TYPE.COLLECTABLE) at x on a lane, the same way.
    virtual std::shared_ptr<WorldObject> newPhysicObject(double x, int lane,
                                                         const std::string& type) = 0;
    // A preview of an answer description (not in the world).
    virtual std::shared_ptr<engine::DisplayObject> newPopAnswerObject(
        const engine::Value& desc) = 0;
    int plumeState = 1;  // the look of coins built later
};

// scripts.game.loadGameScene
class LoadGameScene {
  public:
    virtual ~LoadGameScene() = default;
    virtual void showLoader() = 0;
    virtual void hideLoader() = 0;
};

// scripts.game.themeLoader: builds the background layers as children of the view
// (groups whose object data carry `distanceRatio`, `totalX` and `consecutiveBg`;
// their children are the pieces), fills `grounds` with tiles laid end to end and
// puts the world group into the view.
class ThemeLoader {
  public:
    virtual ~ThemeLoader() = default;
    virtual void loadTheme(engine::Group& view, const engine::Value& themeFile,
                           std::vector<std::shared_ptr<engine::DisplayObject>>& grounds,
                           std::shared_ptr<engine::Group> world, std::optional<double> delay) = 0;
};

class GameScene : public engine::Scene {
  public:
    static constexpr const char* kName = "scripts.game.gameScene";

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // Process-wide in the text: the coins' look, the answer previews.
    void updatePlume(int state);
    void showPopAnswers();
    // The pause-menu handler (the UI's pause button, the menu's first entry, a suspend).
    void pauseMenu();

    // State, read by tests.
    struct {
        bool onPause = false;
        bool waitingFirstTouch = true;
        bool ended = false;
        engine::Value levelParams;
    } game;
    std::shared_ptr<engine::Group> worldGroup;
    std::vector<std::shared_ptr<engine::DisplayObject>> backgroundLayers, grounds;
    std::shared_ptr<WorldObjects> physicObjects = std::make_shared<WorldObjects>();
    engine::Value skeletonObjects;
    std::map<int, std::shared_ptr<WorldObject>> physicAnswers;
    std::optional<std::vector<std::shared_ptr<engine::DisplayObject>>> physicPopAnswers;
    std::map<std::string, std::shared_ptr<WorldObject>> coinBonus;
    struct {
        std::string text;
        int index = 0;
        engine::Value answer;
        int elementCount = 0;
    } question;
    double lastTime = 0;
    std::shared_ptr<engine::DisplayObject> endGameGroup;  // the end panel, once ended
    engine::Value endRecord;  // what the end screen's show handler was given
    std::vector<std::shared_ptr<engine::Text>> title;  // the touch-to-start title

    bool loaded() const { return loaded_; }

  private:
    struct Modules;
    bool findModules();
    void loadGame();
    bool onTouch(const engine::TouchEvent& e);
    void countdown(int n);
    void startRun();
    void frameStep();
    void onCollision(const std::shared_ptr<WorldObject>& obj,
                     const engine::physics::CollisionEvent& e);
    void addToQuestion(const WorldObject& element);
    void answerQuestion(const engine::Value& value);
    void updateQuestionLabel(int number);
    void flyAway(const std::shared_ptr<WorldObject>& obj, double screenY);
    void endGame();
    void showEndPanel();
    void leaveRun();
    void pause();
    void resume();
    void quit();
    void addListeners();
    void removeListeners();
    void removeTouchListener();
    bool active(const std::string& bonusId) const;
    double effect(const std::string& bonusId) const;
    bool endless() const;
    engine::Value currentQuestionRecord() const;
    std::function<void()> guarded(std::function<void()> fn);

    std::shared_ptr<Modules> m_;
    std::shared_ptr<Player> player_;
    std::shared_ptr<const Constants> c_;
    bool loaded_ = false;
    bool shown_ = false;
    std::string from_;  // the scene the run was opened from, and its params
    engine::Value fromParams_;
    engine::ListenerId frameListener_ = 0, touchListener_ = 0, systemListener_ = 0,
                       sumTapListener_ = 0;
    std::uint64_t world_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app::runner
