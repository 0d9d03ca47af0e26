// The mini-game frame `mainGame`: every game is drawn inside one frame that lays
// out the play area (margins, four walls, the series character with its speech
// bubble, the play-area frame, an optional checkerboard, the background), the
// heads-up display (score, question caption, clock, countdown, back button) and
// runs the end of the game, once.
//
// A game does not build this itself: its scene derives MiniGameScene
// (app/game/miniGameScene.h), whose buildFrame() makes the one frame of the
// scene with the entry and the game's options. Games never derive from the
// frame; they call its methods and read the fields marked "games" below.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/physics.h"
#include "engine/timer.h"
#include "engine/value.h"

namespace app {

using engine::Value;

// Play-area margins and wall indices, fixed for the run. Games read them to lay
// out their boards; a game that wants other margins passes them as frame
// options (leftWidth, rightWidth, topHeight, groundHeight).
inline constexpr double leftWallWidth = 260;  // room for the character in side mode
inline constexpr double rightWallWidth = 10;
inline constexpr double groundHeight = 10;
inline constexpr double topBarHeight = 90;  // room for the HUD
inline constexpr int leftWallIndex = 1;
inline constexpr int rightWallIndex = 2;
inline constexpr int groundIndex = 3;
inline constexpr int topBarIndex = 4;

class MainGame : public std::enable_shared_from_this<MainGame> {
  public:
    // Modes: only "time" changes anything (with the clock on, it counts down
    // from 60 s and ends the game with "timeout" at 0).
    struct gameMode {
        static constexpr const char* free = "free";
        static constexpr const char* story = "story";
        static constexpr const char* time = "time";
    };

    // Frame options a game writes on its entry before the frame is made; the
    // missing ones are written in with their defaults (the entry is changed in
    // place): character (true), side (true), timer (true), showscore (true; only
    // false hides it), background (true), woodroundedrect (true), woodBackground,
    // leftWidth / rightWidth / topHeight / groundHeight (the margins above),
    // rect_width / rect_height (the play area), corner_radius (12), grid {rows,
    // cols} (6 and 6 when missing; absent: no checkerboard), targetScore,
    // backgroundMusic (a path in the resources, looped from "go" on),
    // managedBySceneManager (no background), dir (the content folder).
    //
    // `timerOwner`: the scene name under which the countdown's and the clock's
    // timers are kept in the timer registry, so that hiding the scene cancels
    // them ("" keeps them to the frame alone).
    static std::shared_ptr<MainGame> create(engine::Group* layer, const std::string& mode,
                                            Value data, const std::string& timerOwner = "");
    // The full form of `new`: restartAction, gamePath, bgColor and drawScene are
    // accepted and have no effect.
    static std::shared_ptr<MainGame> newFrame(engine::Group* layer, const std::string& mode,
                                              const Value& restartAction, const Value& gamePath,
                                              const Value& bgColor, const Value& drawScene,
                                              Value data);

    MainGame(const MainGame&) = delete;
    MainGame& operator=(const MainGame&) = delete;
    ~MainGame();

    // ---- Layers (games) ----
    // Background first, then activityLayer; null once the HUD is removed.
    std::shared_ptr<engine::Group> gameLayer;
    // Where games draw, above the walls, character, bubble, frame and grid.
    std::shared_ptr<engine::Group> activityLayer;
    // Score, caption, clock, countdown, back button, and the celebration.
    std::shared_ptr<engine::Group> HUDLayer;

    // ---- Play area (games) ----
    std::array<std::shared_ptr<engine::Rect>, 5> wall;  // by wall index 1..4; [0] unused
    engine::DisplayObjectRef front;                     // the character (null when off or missing)
    engine::DisplayObjectRef bulle;                     // the speech bubble (only with a character)
    engine::DisplayObjectRef item;                      // the question's picture
    std::shared_ptr<engine::RoundedRect> roundedRect;   // the play-area frame (hidden at first)
    std::shared_ptr<engine::Group> grid;                // the checkerboard, when asked for
    // Input allowed: false when built and during the countdown, true from
    // "go", false once the game ends. Games also set it to pause their input.
    bool canPlay = false;
    std::string mode;

    // ---- Options in force ----
    bool character = true, side = true, timer = true, showscore = true;
    Value targetScore, backgroundMusic;
    double leftWidth = leftWallWidth, rightWidth = rightWallWidth, topHeight = topBarHeight;
    double groundHeight = app::groundHeight;
    double rect_width = 0, rect_height = 0, cornerRadius = 12;
    engine::DisplayObjectRef background;  // the loaded picture (null when none was loaded)
    bool backgroundOption = true;

    // ---- HUD parts ----
    struct Score {
        std::shared_ptr<engine::Group> group;
        std::shared_ptr<engine::Text> scoreText;
        double score = 0;
    };
    struct Clock {
        std::shared_ptr<engine::Group> group;
        std::shared_ptr<engine::Text> timerText;
        engine::DisplayObjectRef clock;  // the icon
        double time = 0;                 // seconds
        bool countDown = false;
        engine::TimerHandle timer;
    };
    struct Starter {
        engine::DisplayObjectRef object;  // the starter text, then the countdown sprite
        double time = 0;
        engine::TimerHandle timer;
    };
    std::shared_ptr<Score> HUDScore;  // null without a score display
    std::shared_ptr<Clock> HUDtimer;  // null without a clock (until startStarter makes one)
    std::shared_ptr<Starter> HUDStarter;
    std::shared_ptr<engine::Text> HUDQuestion;  // the question caption
    std::shared_ptr<engine::Group> txtbg;       // the caption's panel
    bool questionActive = false;
    std::string questionAudio;
    std::shared_ptr<engine::Group> HUDEndPopUpLayer;
    std::string endType;  // set once the game has ended
    // The content record (the entry with the options written in).
    Value data;

    // ---- Methods, in the order of the class ----
    // The back button fully transparent (and so untappable); "go" does not bring it back.
    void hideBackBtn();
    // Forgets the back button, cancels the countdown and the clock, removes both
    // layers with everything in them and clears the HUD fields.
    void removeHUD();
    // Removes the activity layer's objects (last to first) except those marked
    // dontRemove; an unmarked group goes with all it holds.
    void resetActivityLayer();
    // Replaces the wall's body by a static one with that friction and bounce.
    void setWallPhysic(int wallIndex, double friction = 0.5, double bounce = 0,
                       const engine::physics::CollisionFilter* filter = nullptr);
    // Walls 1 to 3 (never the top bar), or the one given: with isPhysic a static
    // body (friction 0.5, bounce 0.3), else none; with a colour filled, shown and
    // brought to the front, else hidden.
    void setWall(bool isPhysic, const engine::Color* color = nullptr, int currentWallIndex = 0);
    void showRoundedRect(bool show);
    void cleanUp() {}
    void updateScoreDisplay();
    void setTarget(double score);
    void addScore(double score);
    // Ends the game with "win" and gives true when the score reached the target
    // (1000 when none was set).
    bool checkTargetWin();
    void setScore(double score);
    // An item question: the item's picture on the bubble (needs a character
    // picture), its sound remembered, its name as caption with showItemName.
    void setItemQuestion(const Value& item);
    void setQuestion(const std::string& question, const Value& item = Value());
    void playBackgroundMusic(const std::string& path);
    void stopBackgroundMusic();
    // Plays the question's sound and shows bubble, picture, panel and caption.
    void showQuestion();
    void addCharacter() {}
    // Ends the game once: "win" reports it, celebrates and moves on; any other
    // end type opens the end screen at once. Default "done".
    void endGame(const std::string& endtype = "done");
    void endGamePopUpDisplay(const std::string& endText = "");
    void getWallWidth() {}
    // The 1-2-3-go countdown: preFunction at "go" (3000 ms), startFunction when
    // play begins (4000 ms). Once per frame.
    void startStarter(std::function<void()> startFunction = nullptr,
                      std::function<void()> preFunction = nullptr);

    // The back button's action: cancels the countdown and the clock, then "back".
    void backAction();
    // Whether the HUD is still there (games test gameLayer for this).
    bool hasHUD() const { return gameLayer != nullptr; }

    // "mm : ss", each part with a leading 0 below 10.
    static std::string formatTime(double seconds);
    // The mark that resetActivityLayer respects (games may mark their own objects).
    static void setDontRemove(const engine::DisplayObject& obj, bool on = true);
    static bool isDontRemove(const engine::DisplayObject& obj);

    // Module-wide: the content record of the last frame built, its back button
    // and the music path last started (never cleared).
    static Value currentData();
    static engine::DisplayObjectRef currentBackButton();
    static const std::string& lastMusicPath();
    // Forgets the module-wide state (tests).
    static void resetForTests();

  private:
    MainGame() = default;
    void build(engine::Group* layer, Value data);
    void drawScore();
    void drawClock();
    void redrawScore();
    void startClock();
    void keepTimer(const engine::TimerHandle& t);
    void cancelStarter();
    void cancelClock();
    void openEnd(const std::string& endtype);
    std::weak_ptr<MainGame> weak() { return weak_from_this(); }

    engine::DisplayObjectRef backBtn_;
    std::shared_ptr<engine::Group> bubbleCaption_;
    std::string timerOwner_;
    bool started_ = false;
};

}  // namespace app
