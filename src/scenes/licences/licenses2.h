// The default home "scenes.licences.licenses2": a circus ground scrolling
// without end, one plot per series in a ring, a back layer at 0.4 of the pace,
// the ground following the finger from anywhere on it (a fling glides, then
// settles on the plot nearest the centre), arrows stepping a plot per press
// at once, a tap on a plot opening it, extra plots, balloons, the side bar,
// the day and night sky, and the voices and music.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "scenes/licences/homeModel.h"

namespace scenes::home {

using engine::DisplayObjectRef;
using engine::Group;

class Licenses2 : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.licenses2";

    struct Plot {
        std::shared_ptr<Group> group;
        Value data;
        bool first = false;
        std::function<void(double frame)> update;
    };
    struct Extra {
        std::shared_ptr<Group> group;
        DisplayObjectRef obj, shadow;
        Value record;
        int number = 0;  // from 1
        double offset = 0;
        bool bobs = false;
    };
    struct Cloud {
        DisplayObjectRef obj;
        double baseY = 0;
        bool bobbing = true;
    };

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // Scroll model.
    void moveBy(double dx);
    void goRight();
    void goLeft();
    // The plot nearest the centre (index from 1) and its signed distance.
    std::pair<int, double> getCurrentLicence() const;
    double distanceToCentre(const engine::DisplayObject& layer,
                            const engine::DisplayObject& obj) const;
    void switchSky();
    // Cleans the home and draws it again for the event target's `activity`.
    void redraw(const std::string& activity);

    // Read by tests and the tour.
    std::shared_ptr<Group> skyGroup, backLayer, groundLayer, overlay, balloonLayer;
    std::vector<DisplayObjectRef> bgBits;
    std::vector<std::shared_ptr<Group>> backBits;
    std::vector<Plot> licencePlots;
    std::vector<Extra> extraPlots;
    std::vector<DisplayObjectRef> balloons;
    DisplayObjectRef rightArrow, leftArrow, sun, moon, daySky;
    std::shared_ptr<Group> nightGroup, sunMoon;
    DisplayObjectRef stars;
    std::vector<Cloud> clouds;
    std::shared_ptr<Group> sideBar;
    int firstPlot = 0, lastPlot = 0, plotCount = 0;
    double blockWidth = 1024, backWidth = 0;
    double speed = 0, offsetNeeded = 0;
    bool isDay = true, isNight = false;
    // A finger on the ground; its touch moved past the tap threshold; the scene
    // holds its focus.
    bool fingerDown = false, dragging = false, holdsFocus = false;
    static constexpr double kSettleSpeed = 0.2;  // px/ms: slower glides settle on a plot
    static constexpr double kStepShare = 0.2;    // of a step's rest, moved each frame
    std::vector<std::string> sounds;
    int playing = 0;  // index in sounds, 0: none
    static double frame;

  private:
    void drawScene();
    void setupSky();
    void buildGround(int series);
    void buildBack();
    void buildExtraPlots();
    void buildPlots(const Value& licences);
    void buildOverlay();
    void buildSideBar();
    void placeExtraPlots(double firstX);
    void addAnimation(Plot& plot);
    void redrawBG();
    bool onScroll(const engine::TouchEvent& e);
    void enterFrame();
    void step(int direction);  // +1 the next plot to the right, -1 to the left
    // Brings the plot nearest the centre to the centre.
    void settle();
    void startVoices();
    void playMusic();
    void clearSounds();
    void callMethod(const std::string& name);
    void cleanAll();

    double halfW() const;
    double halfH() const;
    engine::ListenerId frameListener_ = 0, scrollListener_ = 0;
    engine::TimerHandle voiceTimer_;
    std::vector<engine::TweenHandle> skyTweens_;
    double lastX_ = 0, lastTime_ = 0;
    std::int64_t touchId_ = 0;
    std::vector<Move> moves_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The process-wide functions the home sets.
// The server configuration, fetched again when due.
void refreshHome();
// Cleans the home (the default one, else the older one) and draws it again
// with the `activity` of the event's target (default "none"), which becomes
// the process-wide activity.
void switchActivity(const Value& event);
// The server's clock from its data's `now`.
void updateConfig(const Value& data);
void moveRight();
struct ServerClock {
    double servernow = 0, localtime = 0, serverdiff = 0;
    double nexttirage = 0, timeremaining = 0;
};
ServerClock& serverClock();
std::string& activity();  // the process-wide activity, "none" at start

}  // namespace scenes::home
