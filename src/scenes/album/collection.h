// The sticker album "scenes.album.collection" (configured scene
// "album|collection": its `base` under the list, its `ui` above it): a list
// that a finger drags up and down, with the album title and every collection
// group of the content, the stickers the child does not own greyed, and every
// owned sticker that no collection lists in a row of its pack. A flick
// glides on and slows down; the top never goes more than 10 px below the
// screen's top (a flick past it is damped and pulled back) and, for a list
// taller than the screen, the bottom never rises above screenH - 10. The home
// button fades back to the home. The list is built when the scene is created
// and not refreshed while shown.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "app/core/sceneManager.h"
#include "engine/display.h"
#include "engine/events.h"

namespace scenes::album {

class Collection : public app::ConfiguredScene {
  public:
    static constexpr const char* kName = "scenes.album.collection";

    Collection();
    void onCreate(const engine::SceneEvent& e) override;
    void onShow(const engine::SceneEvent& e) override;
    void onHide(const engine::SceneEvent& e) override;
    void onDestroy(const engine::SceneEvent& e) override;

    // Read by tests and the tour.
    std::shared_ptr<engine::Group> slideGroup;
    engine::DisplayObjectRef homeButton;
    double speed = 0;       // px per ms
    double listHeight = 0;  // from the list's top edge
    int groups = 0;

  private:
    void build();
    bool drag(const engine::TouchEvent& e);
    void glide();
    void leave();

    double lastTime_ = 0;   // the last frame or touch event: the glide's clock
    double lastTouch_ = 0;  // the last touch event: the drag's samples
    double lastY_ = 0;
    std::vector<std::pair<double, double>> samples_;  // moved px, ms
    engine::ListenerId frame_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::album
