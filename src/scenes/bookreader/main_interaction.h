// `main_interaction`: the interaction engine of the story and the article
// readers. For the page on show it arms the page's interaction records: a
// touch anywhere, a touch near a point, blowing into the microphone and a
// tap-fast mini-game; it decides which interaction answers a touch, runs its
// events (animations in turn or at random, popups, the next text chunk, a
// camera move put off until the camera arrives), detects a blow from the
// microphone level, counts the mini-game's taps and shows the helps. One
// object for the whole app, set up by each reader when its scene is created.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/value.h"
#include "scenes/bookreader/main_display.h"

namespace engine {
class Recording;
}

namespace scenes::bookreader {

// What a reader hands the engine to act on its page.
class DisplayFacade {
  public:
    virtual ~DisplayFacade() = default;
    virtual void launchAnimation(PageGroup& currentGroup, int animIndex) = 0;
    virtual void removeAnimation(PageGroup& currentGroup, int animIndex) = 0;
    // Shows the page's next text chunk.
    virtual void setTextContent(PageGroup& currentGroup) = 0;
};

// A point of a layer (its pixels) that the article's camera moves to.
struct CameraTarget {
    double x = 0, y = 0;
    int layer = 0;
};

class MainInteraction {
  public:
    static constexpr const char* kTag = "[MAIN INTERACTION] ";
    static constexpr double maxBlowTime = 2000;
    static constexpr int touchToWin = 5;
    static constexpr double tapWindow = 500;
    static constexpr size_t windowSize = 51;

    MainInteraction();
    ~MainInteraction();

    void initialize(const MainInfo& mainInfo, const ReaderConstant& constant,
                    DisplayFacade* manager_display, std::string activityFolder,
                    engine::BaseDir dir);
    // Arms the page's interactions; the mini-game group when the page has one.
    std::shared_ptr<engine::Group> createInteractionWithData(
        const PageRecord& data, const std::shared_ptr<PageGroup>& currentGroup);
    std::optional<CameraTarget> checkTouchInteraction(double x, double y);
    std::optional<CameraTarget> checkInteraction(InteractionType interactionName);
    bool findAndLaunchNextPageEvent();
    void launchSavedEvent();
    void playGame(const engine::TouchEvent& event);
    bool isGameFinished() const { return gameIsFinished_; }
    void showHelp();
    void cleanInteraction();

    struct PopUp {
        int interactionIndex = -1;
        std::vector<int> animIndex;
    };
    const PopUp& popUp() const { return popUp_; }
    bool armed() const { return armed_; }
    // The reader that set the engine up last: only it disarms (a reader left
    // behind is destroyed after the next one is created).
    const DisplayFacade* facade() const { return manager_display_; }
    bool blowDetection() const { return needToCheckBlow_; }
    // The page's blow is armed without a microphone: a tap triggers it.
    bool blowByTap() const { return blowByTap_; }
    double blowTime() const { return totalTime_; }
    double threshold() const { return threshold_; }
    int savedInteractionIndex() const { return savedInteractionIndex_; }

    // The tuner's level (RMS, 0..1) and pitch; the microphone by default.
    using LevelSource = std::function<std::pair<double, double>()>;
    void setLevelSource(LevelSource source) { levelSource_ = std::move(source); }
    // Back to the state of a fresh run: windows, tap counter (tests).
    void resetForTests();

  private:
    void playSound(const std::string& name);
    struct EventRun {
        EventRecord rec;
        size_t currentIdIndex = 1;
        int animIndex = 0;  // the position launched last; 0: none yet
    };
    struct InteractionRun {
        InteractionRecord rec;
        bool done = false;
        int index = 0;  // position from 1
        DisplayObjectRef helpObject;
        std::vector<EventRun> events;
    };
    std::optional<CameraTarget> trigger(InteractionRun& it);
    void runEvents(InteractionRun& it);
    void closePopup();
    void resetPopup();
    void removeHelp(InteractionRun& it);
    void startBlowDetection();
    void stopBlowDetection();
    void checkBlow(double frameTime);
    static double average(std::deque<double>& window, double value);

    ReaderConstant constant_;
    DisplayFacade* manager_display_ = nullptr;
    std::string activityFolder_, gameFolder_;
    engine::BaseDir dir_ = engine::BaseDir::Caches;

    bool armed_ = false;
    std::vector<InteractionRun> list_;
    std::weak_ptr<PageGroup> currentGroup_;
    PopUp popUp_;
    int savedInteractionIndex_ = -1;

    // Blow detection.
    std::unique_ptr<engine::Recording> recording_;
    LevelSource levelSource_;
    bool needToCheckBlow_ = false;
    bool blowByTap_ = false;
    engine::ListenerId blowListener_ = 0;
    std::optional<double> previousTime_;
    double totalTime_ = 0;
    std::deque<double> levelWindow_, pitchWindow_, dbWindow_;  // kept for the whole run
    double threshold_ = -39;
    std::vector<std::shared_ptr<engine::Text>> debugTexts_;

    // Mini-game.
    bool gameIsFinished_ = false;
    int tapCount_ = 0;
    std::optional<double> lastTap_;  // kept for the whole run
};

// The process-wide interaction engine.
MainInteraction& mainInteraction();

}  // namespace scenes::bookreader
