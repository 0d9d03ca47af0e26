// The runner player ("scripts.game.player"): the one player of the runner game
// with sums (scripts.game.gameScene). A sprite with a physics body that travels
// with the scrolling world and is steered by dragging a finger, and the record of
// its score, coin combo, statistics, speed with its boosts and ramps, blinking
// after a hit, active bonus and, in the endless run, its gauge.
//
// The runner stands on modules and constants that the app does not hold: they are
// written here as the interfaces the player and the scene call, and found at run
// time by their module names in the core registry (a handle of the interface
// type, see requireModule) and, for the constants, in runnerConstants(). Whoever
// brings the runner supplies them; without them the scene logs and stays empty.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/physics.h"
#include "engine/value.h"
#include "engine/widgets.h"

namespace app::runner {

struct Speed {
    double x = 0, y = 0;
};
struct ComboTier {
    double successive = 0;     // a coin run at least this long...
    double multiplicator = 1;  // ...multiplies the coin points by this
};
struct BonusRecord {
    double effect = 1;  // a factor (the slow bonuses' speed of time)
    std::string label;
};

// The process-wide constants of the runner (values are the supplier's choice).
struct Constants {
    struct {
        std::string MATH, ANSWER = "answer", WALL, MOBILE, COLLECTABLE, BOOSTER, ANSWER_GOOD,
                          ANSWER_BAD;
    } TYPE;
    struct {
        std::string VERTICAL;
    } MOBILE_TYPE;
    struct {
        std::string ENDLESS;
    } MODE;
    double MOBILE_SPEED = 0;
    std::map<std::string, double> SCORE_POINTS;        // by type; obstacles may be penalties
    std::vector<std::string> GOOD_ANSWER_CONSECUTIVE;  // praise by run length, from 1
    double PLAYER_SPEED_DEBOOST = 1;                   // factor
    double PLAYER_SPEED_OBSTACLE_TIME = 0, PLAYER_BOOSTER_TIME = 0,
           PLAYER_HIT_INVINCIBLE_TIME = 0;  // seconds
    double TOPBAR_HEIGHT = 0, BOTTOM_BAR_HEIGHT = 0;
    std::string BONUS_SLOW_CHRONO, BONUS_SLOW_ALL, BONUS_FREEZE, BONUS_TURN_COINS, BONUS_OBSTACLE,
        BONUS_OBSTACLE_SCORE;
    std::map<std::string, BonusRecord> BONUS;
    std::vector<double> LINES_Y;  // lane centres, top to bottom (at least three)
    double LINE_HEIGHT = 0;
    double PLAYER_X = 0;
    Speed PLAYER_SPEED_MAX, PLAYER_SPEED_INIT;        // units per second
    double PLAYER_SPEED_BOOST = 1;                    // factor of the tap acceleration
    double PLAYER_ROTATION_MAX = 0;                   // degrees
    double PLAYER_CONTROL_RATIO = 1;                  // finger movement to destination
    std::vector<ComboTier> PLAYER_COLLECTIBLE_COMBO;  // ascending
    double PLAYER_GAUGE_MAX = 0;
    double PLAYER_GAUGE_DEPLETE_EVERY = 0;       // seconds; 0 or less: never by time
    std::map<std::string, double> GAUGE_EFFECT;  // by type, ANSWER_GOOD and ANSWER_BAD too
    engine::physics::CollisionFilter FILTER_PLAYER_BONUS_COLLISION, FILTER_PLAYER_HITBOX_COLLISION;

    double points(const std::string& type) const;
    double gaugeEffect(const std::string& type) const;
};
// Empty in the app: the runner's supplier sets it.
std::shared_ptr<const Constants>& runnerConstants();

// A module of the core registry as a handle of type T (null, with a log line,
// when nothing supplies it or it is of another type).
engine::Value requireValue(const std::string& name);
void logWrongModule(const std::string& name);
template <class T>
std::shared_ptr<T> requireModule(const std::string& name) {
    engine::Value v = requireValue(name);
    auto p = v.handleAs<T>();
    if (!p && !v.isNil()) logWrongModule(name);
    return p;
}

class Player;

// scripts.game.playerUI: the run's interface (score, question, gauge, pause).
struct PauseButton {
    std::function<void()> onRelease;  // set by the scene
};
class PlayerUI {
  public:
    virtual ~PlayerUI() = default;
    // (true, false) for a level; (false, true) for the endless run, which shows the gauge.
    virtual void showUI(bool level, bool endless) = 0;
    virtual void updateChronometer(double seconds) = 0;
    virtual void showPauseUI() = 0;
    virtual void hidePauseUI() = 0;
    virtual void showAntiCheatUI() = 0;

    std::shared_ptr<engine::Text> question, questionLabel, score, multiplicator, gauge;
    std::shared_ptr<engine::widget::Button> buttonMenu;
    std::map<std::string, std::shared_ptr<PauseButton>> pauseMenu;  // by varName
    struct MenuEntry {
        std::string varName;
    };
    std::vector<MenuEntry> PAUSE_MENU;  // first resume, second quit
    std::shared_ptr<engine::Group> group;
    std::function<void()> onPause;  // what the UI's pause button calls
};

// scripts.game.gameFX: big texts in the middle of the screen and floating scores.
class GameFX {
  public:
    virtual ~GameFX() = default;
    // onShow when the text shows, onGone once it has gone (after timeMs when given).
    virtual void showBigText(const std::string& text, std::optional<engine::Color> color,
                             std::function<void()> onShow, std::function<void()> onGone,
                             std::optional<double> timeMs) = 0;
    virtual void showPopScore(Player& player, double points) = 0;
};

// scripts.game.bonusUI: the bar of bonus buttons (each carries its bonus id as
// the field "bonus" of its object data and calls the touch handler).
class BonusUI {
  public:
    virtual ~BonusUI() = default;
    struct Entry {
        std::shared_ptr<engine::DisplayObject> inactiveBonusUI;  // visible: cannot be used
    };
    virtual std::shared_ptr<Entry> get(const std::string& bonusId) = 0;
    virtual void removeOneBonus(const std::string& bonusId) = 0;
    virtual void inactiveBonus() = 0;  // greys the bar out
    virtual void activeBonus() = 0;
    virtual void setCallbackTouch(std::function<bool(const engine::TouchEvent&)> handler) = 0;
};

// scripts.game.bonus: the frame step of an active bonus; it ends the bonus by
// removing its entry from the player's activateBonus.
class Bonus {
  public:
    virtual ~Bonus() = default;
    virtual void genericBonus(Player& player, double deltatime, const std::string& bonusId) = 0;
};

// scripts.game.playerSkin: the player's sprite, one lane high, with a child
// sprite `turbo` shown while accelerating.
struct SkinSprite {
    std::shared_ptr<engine::Group> sprite;
    std::shared_ptr<engine::Sprite> turbo;
};
class PlayerSkin {
  public:
    virtual ~PlayerSkin() = default;
    virtual SkinSprite loadSprite(double lineHeight, const engine::Value& skin,
                                  const engine::Value& hat) = 0;
};

// The physics world as the runner's modules are handed it (the engine's one
// world, by its number).
using PhysicsWorld = std::uint64_t;

class Player {
  public:
    static constexpr const char* kModule = "scripts.game.player";

    // Builds the sprite and its body in the world and sets every field below.
    // A new run starts without the last run's blink, speed ramp or finger.
    void init(PhysicsWorld physics, std::shared_ptr<PlayerUI> ui, const engine::Value& params,
              double speedRatioX, double gaugeMult);
    // Steering: "began", "moved", "ended".
    bool touchListener(const engine::TouchEvent& event);
    // One frame: -1 when the gauge ran out, 0 while frozen, else 1.
    int onEveryFrame(double deltatime, double gameGroupX);
    void updateScore(double points);
    double multiplicatorForCoin(double coins) const;
    // type: a touched object's type; none: the time step. -1 when the gauge is empty.
    int updateGauge(const std::optional<std::string>& type, std::optional<double> deltatime = {});
    void setSpeed(std::optional<Speed> s = {});
    void accelerateUntilAnswer();
    void restoreSpeed();
    void resetSpeed();
    // The bonus buttons' touch handler; always handled.
    bool genericOnBonus(const engine::TouchEvent& event);
    // Writes score into the UI's score text.
    void updateScoreUI();

    bool isBonusActive(const std::string& id) const { return activateBonus.count(id) > 0; }

    std::shared_ptr<engine::Group> sprite;
    std::shared_ptr<engine::Sprite> turbo;
    double xShift = 0;
    engine::Point origin;  // the sprite's position when the current drag began
    std::string name = "player";
    double levelTime = 0;
    double score = 0;
    Speed speed, speedSave;
    bool speedSaveKnown = false;
    struct {
        double coin = 1, math = 1;
    } multiplicator;
    bool hitted = false;
    std::map<std::string, BonusRecord> activateBonus;
    struct {
        int coinSum = 0, coinSumMissed = 0, coinMaxSuccessive = 0, coinCurrentSuccessive = 0,
            mathSum = 0, mathMaxSuccessive = 0, mathCurrentSuccessive = 0;
    } stats;
    bool isAccelerating = false;
    bool isInQuestionZone = false;
    bool nextQuestionVoid = false;
    int blinkCount = -1;
    std::string currentStage;
    double gauge = 0, gaugeTime = 0, gaugeMult = 1;
    std::optional<double> xDest, yDest;
    std::shared_ptr<PlayerUI> ui;
    // Set later in a run.
    double invincibleTimer = 0;
    double timerBooster = 0;
    double speedGoalX = 0, speedGoalXstep = 0;
    std::optional<engine::Point> touchLast, touch;

  private:
    bool endless() const;
    std::shared_ptr<const Constants> c_;
};

// The one player (what "scripts.game.player" gives).
std::shared_ptr<Player> player();

}  // namespace app::runner
