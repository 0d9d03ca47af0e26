// "scenes.articles.basearticle": one picture of four layers that shift
// against each other as the device tilts, the nearer layers more than the
// farther ones, and that the child drags as a whole. It reads no description:
// the four pictures are the app's own magazine art. Its back button and the
// device back key lead to `goBack`.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/scene.h"

namespace scenes::articles {

class BaseArticle : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.articles.basearticle";
    static constexpr const char* kStem = "valley";  // "<stem>_couche<n>.png"

    struct Layer {
        std::shared_ptr<engine::Group> group;
        double startX = 0, startY = 0;
        double depth = 100;
        bool lockY = false;  // vertical movement locked
        // How far the picture reaches past the screen on each side: the most it moves.
        double reachX = 0, reachY = 0;
        // The test filling's bars: standing on the bottom edge, hanging from the top.
        std::vector<engine::DisplayObjectRef> standing, hanging;
    };

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // Opens the home with `activity` "none".
    void goBack();
    // A test filling of a layer (no screen calls it): circles on a free layer,
    // bars from the edges on a locked one.
    void fillLayer(Layer& layer, double depth = 0);
    void onAccelerometer(const engine::AccelerometerEvent& e);

    // Read by tests.
    std::shared_ptr<engine::Group> mainGroup() const { return mainGroup_; }
    Layer& layer(int n) { return layers_[size_t(n - 1)]; }
    std::shared_ptr<engine::Circle> marker() const { return marker_; }
    engine::DisplayObjectRef backBtn;  // leads to goBack, above the layers

  private:
    bool onTouch(const engine::TouchEvent& e);

    std::shared_ptr<engine::Group> mainGroup_;
    std::array<Layer, 4> layers_;
    std::shared_ptr<engine::Circle> marker_;
    bool dragging_ = false;
    double touchX_ = 0, touchY_ = 0, groupX_ = 0, groupY_ = 0;
    engine::ListenerId accel_ = 0;
    std::shared_ptr<bool> alive_;
};

}  // namespace scenes::articles
