// The start-up machine `screenManager`: language decision, splash, login,
// content set-up, home; and for the whole run the relay of progress events to
// the progress screen that registered last (splash or loading screen).
#pragma once

#include <functional>
#include <string>

#include "engine/value.h"

namespace app {

using engine::Value;

// What the machine asks of the account client, the content manager, analytics
// and the popup queue. Each member has a working default; tests put fakes in.
struct StartupServices {
    using Callback = std::function<void(const Value&)>;
    std::function<bool()> connexionIsUp;
    std::function<void(Callback ok, Callback ko)> forceAutoLogin;
    std::function<Value()> getUserId;
    // getAnalyticsManager of coreapp with the user id (once), then its launch.
    std::function<void(const Value& userId)> launchAnalytics;
    std::function<void(std::function<void()> ok, std::function<void()> fail)> setupContent;
    std::function<void(const std::string& language)> fillLoc;
    // popupManager.addPopup(text, callback, no title image, width, height)
    std::function<void(const std::string& text, std::function<void()> onClose, double w, double h)>
        addPopup;
    // The scene change (sceneManager.gotoScene).
    std::function<void(const std::string& scene, const std::string& effect, double time,
                       const Value& params)>
        gotoScene;
    std::function<std::string()> currentScene;

    static StartupServices defaults();
};

class ScreenManager {
  public:
    enum State { INIT = 0, LANG = 1, CNX = 2, LOAD = 3, HOME = 4 };
    static constexpr double kRetryMs = 5000;

    static ScreenManager& instance();

    void setServices(StartupServices s);
    StartupServices& services() { return services_; }

    // Module load: recycling of hidden scenes from the configuration, then init.
    void load();
    void init();
    // Dispatch by `name`, else `type`: "progress", "LOAD_START", "LOAD_PROGRESS".
    void update(const Value& event);
    void updateProgress(double pct);

    void go();
    void setupContent();
    void initDone();
    void gotoGame();
    void failInit();
    void selectLangScene();
    // The status handler given to the progress screens.
    void setProgressCallback(const Value& event);
    Value progressCallback();  // the same as a function value for scene params
    Value goCallback();        // `go` as a function value for the language screen

    State state() const { return state_; }
    bool animDone() const { return anim_; }
    bool contentDone() const { return content_; }
    bool initialised() const { return initialised_; }
    bool hasProgressHandler() const { return progressHandler_.isFunction(); }

    void reset();  // tests: back to before load, defaults services

  private:
    ScreenManager();
    void updateStatus(const Value& event);
    void startLoadingScreen();
    void forward(Value event);

    StartupServices services_;
    State state_ = INIT;
    bool initialised_ = false;
    bool anim_ = false, content_ = false;
    Value progressHandler_;  // LOAD_PROGRESS
};

ScreenManager& screenManager();

}  // namespace app
