// The news viewer "scenes.image.image": one news entry as a large picture over
// the upper four fifths, swiped sideways to its neighbours; a strip of every
// news thumbnail along the bottom, dragged and flung; a text panel with the
// entry's title that slides down with its details when the light bulb is
// tapped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/timer.h"

namespace scenes::image {

using engine::DisplayObjectRef;
using engine::Value;

class ImageScene : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.image.image";
    static constexpr double limit = 200;  // px of a swipe that changes the entry

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // Shows another news entry in the open viewer (the success callback of
    // the content manager's start of a news entry).
    void updateScene(const Value& entry);
    void toggleTip();
    void goBack();

    // How far left the strip's left end goes: for a strip wider than the
    // screen, until its right end is the rest offset from the right edge; a
    // narrower one stays at its rest offset while it shows whole there.
    double leftStop() const;
    double stripWidth() const;

    // Read by tests and the tour.
    Value entry;       // shown
    Value otherNews;   // by descending id
    double maxID = 0;  // the largest id of the opened and the listed entries
    DisplayObjectRef picture, outgoing;
    std::shared_ptr<engine::Group> panel;
    std::shared_ptr<engine::Text> title, details;
    bool tipShown = false;
    std::shared_ptr<engine::Group> strip;
    DisplayObjectRef highlight, backBtn, bulb, cloudsFront;
    std::vector<std::pair<std::string, DisplayObjectRef>> thumbs;  // fullid, thumbnail
    double buttonOffset = 0;
    double speed = 0;  // px per ms
    bool touchOn = false;
    std::vector<DisplayObjectRef> objects;  // every object of the screen

  private:
    DisplayObjectRef getBackground(const Value& entry, double w, double h);
    void addSlideControl(const DisplayObjectRef& pic, const Value& entry);
    // The entry a swipe from `from` reaches: the next existing id upwards
    // (up) or downwards; nil when there is none.
    Value neighbour(double from, bool up) const;
    void gotoID(const DisplayObjectRef& pic, const Value& target);
    void panelToRest();
    void buildStrip();
    void onStripTouch(const engine::TouchEvent& e);
    void enterFrame();
    void keep(const DisplayObjectRef& obj);
    void removeAll();
    void startEntry(const std::string& fullid);

    double lastTime_ = 0, prevX_ = 0;
    std::vector<std::pair<double, double>> samples_;  // applied move, time step
    engine::ListenerId frameListener_ = 0;
    engine::TimerHandle bulbTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::image
