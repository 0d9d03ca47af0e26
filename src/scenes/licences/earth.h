// The word planet "scenes.licences.earth": a planet turning at the bottom of
// the screen with the series' words standing on and around it, turned by
// dragging and by inertia; its sky (day and night, clouds, night planets,
// the moon, the flying saucer and the music, earth_sky.cpp); the popup that a
// word's tap drops, with its voices and the launches of the word's games
// (earth_popup.cpp); the logo and the side bar. A game started here that ends
// on this screen comes back with its record, and the word's popup opens again.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/geometry.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/value.h"

namespace engine {
class VideoView;
}

namespace scenes::words {

using engine::DisplayObjectRef;
using engine::Group;
using engine::Value;

// The planet's turn, in degrees (positive clockwise), driven by unclaimed
// touches and one step a frame.
struct PlanetSpin {
    static constexpr double earthBaseRotSpeed = 0.15;
    static constexpr double touchRotSpeedFactor = 0.015;
    static constexpr double decrementSpeed = 0.07;
    enum class Direction { RIGHT, LEFT };

    bool autoRotate = true;    // the flag the auto-rotation step reads
    bool autoStep = false;     // the auto-rotation step is in place
    bool inertiaStep = false;  // the inertia step is in place
    double speed = 0;          // inertia, degrees a frame
    Direction direction = Direction::RIGHT;
    bool touching = false;
    double startX = 0, distance = 0;

    void began(double x);
    // Gives the turn of this move event.
    double moved(double x);
    void ended();
    // The turn of one frame.
    double frame();
    void freeze();
    void unfreeze();
    void addAutoRotate();
};

class Earth : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.earth";
    enum class Sky { DAY, NIGHT };

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // x, y of an object of that unscaled height at an angle (degrees) and a
    // radius (planet units), from the planet's centre.
    engine::Point polarToCartesian(double objectHeight, double angle, double radius) const;
    void freezeEarthRotation();
    void deFreezeRotation();
    // The language screen's return (this screen is gone by then).
    static void comeBack();
    void playHomeMusic(Sky state);
    void tapMoon();

    // A word on the planet.
    struct Item {
        std::shared_ptr<Group> group;
        DisplayObjectRef picture;
        Value word;
    };
    // A cloud or a night planet.
    struct SkyObject {
        DisplayObjectRef obj;
        double registeredX = 0, registeredY = 0, registeredScale = 1;
        bool tappable = false;
    };
    // One button of the popup.
    struct Button {
        std::string id;
        int row = 0;
        std::shared_ptr<Group> group;  // holds the two pictures
        DisplayObjectRef off, on;
        double x = 0, y = 0, w = 0, h = 0;  // hit area, popup units
        double bounceDelay = 0;             // 0: none
        bool shown = false, selected = false;
    };
    // The popup of one opening.
    struct Popup {
        std::shared_ptr<Group> group;
        DisplayObjectRef panel, preview;
        std::shared_ptr<Group> letters;
        std::vector<Button> buttons;
        Item item;
        bool tutorial = true, drawPhase = false, open = true;
        std::string language;
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    };

    // Read by tests and the tour.
    double W = 0;  // the planet unit
    // Of the planet's drawn disc, bushes included, in content units: the
    // outlines of its pictures, traced on worker threads from the screen's
    // creation (the first call waits for them; a hit test comes later).
    double planetRadius() const;
    std::shared_ptr<Group> backgroundGroup, cloudGroup, farCloudLayerGroup, midCloudLayerGroup,
        frontCloudLayerGroup, planetGroup, ovniGroup, earthGroup, moonGroup,
        activityObjectsGroupBack, earthBackGroup, activityObjectsGroupMid, earthFrontGroup,
        activityObjectsGroupFront, interactionMaskGroup;
    std::vector<Item> itemTable;
    std::vector<SkyObject> clouds, planets;
    DisplayObjectRef sky, moon, logo, ovni, interactionMask;
    std::shared_ptr<Group> sideBar;
    std::unique_ptr<Popup> popup;
    PlanetSpin spin;
    Sky skyState = Sky::DAY;
    bool moonLocked = false;
    std::string music, tutorialVoice;
    Value returning;  // the first of the `data` param's items
    std::map<std::string, DisplayObjectRef> elements;
    std::shared_ptr<Group> videoLayer;
    std::shared_ptr<engine::VideoView> videoView;

    // The popup (earth_popup.cpp).
    void showPopUp(const Item& item, bool returning);
    void closePopUp();
    void play(const std::string& id, const Value& word);

  private:
    struct PlanetDisc;
    std::shared_ptr<PlanetDisc> disc_;
    void drawScene();
    void drawBg();
    void drawPlanet();
    // For what lies behind the planet: hit only off the planet's disc.
    std::function<bool(double, double)> offPlanet() const;
    void drawMoon();
    void drawClouds();
    void drawActivities();
    void drawLogo();
    void createOvni();
    void drawSideBar();
    void startItemAnimation(DisplayObjectRef target, Value step, bool first);
    void backItemAnimation(DisplayObjectRef target, Value step);
    void onWordTap(const Item& item);
    void createInteractionMask();
    bool rotatePlanet(const engine::TouchEvent& e);
    void frameListener();
    void turn(double degrees);
    void onSkyObjectTap(SkyObject& o);
    void changeSky(Sky from, Sky to);
    void ovniTravel();
    void scheduleOvni();
    void ovniLeave();
    void replaceOvni();
    void fadeTutorialVoice();
    void cleanScene();
    // Popup pieces.
    void drawLetters(Popup& p, const Value& word);
    void makeButtons(Popup& p);
    bool onPanelTouch(const engine::TouchEvent& e);
    void press(Button& b);
    void flipButtons();
    void sayName();
    void tutorialStep(int step);
    void drawingTutorial(int step);
    void bounce(const std::string& id, double delay, double amount, bool needsMainPhase);
    void playVideo();
    void stopVideo();
    std::function<void()> guard(std::function<void()> fn) const;

    engine::ListenerId touchListener_ = 0, frameListener_ = 0;
    engine::TimerHandle ovniTimer_, moonTimer_;
    engine::TweenHandle ovniTween_;
    DisplayObjectRef moonCopy_, skyCopy_;
    bool videoTouchable_ = false;
    std::string videoTrack_;
    std::vector<engine::TimerHandle> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::words
