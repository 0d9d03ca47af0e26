// The magazine cover "scenes.licences.magcover": one series as a cover of
// layered art that shifts with the device's tilt, the series' entries as
// thumbnails falling under the tilt's gravity, a front character and, when
// the cover is the home, the language flag, the music toggle and the
// parents' corner.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/scene.h"
#include "engine/value.h"

namespace scenes::home {

class MagCover : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.magcover";
    static constexpr const char* kTiltListener = "cover";
    static constexpr double frameMs = 42;  // of the front character

    struct Layer {
        engine::DisplayObjectRef img;
        double fx = 0, fy = 0;  // share of the base's size it moves at full tilt
    };

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    bool isHome() const;
    // One accelerometer reading in screen terms.
    void onTilt(double x, double y);
    void playMusic();
    void releaseSounds();

    // The tilt offsets, each within -1 and 1, kept from one visit to the next.
    static double ox, oy;

    // Read by tests and the tour.
    std::string license, activity;
    engine::Value entries;
    std::shared_ptr<engine::Container> stack;  // hidden: drawn as flatLayers
    std::vector<Layer> layers;
    // The stack drawn as one picture, made again when a layer moves by a pixel.
    engine::DisplayObjectRef flatLayers;
    double w1 = 0, h1 = 0;
    std::vector<engine::DisplayObjectRef> thumbnails;  // in entry order
    std::shared_ptr<engine::Sprite> front;
    engine::DisplayObjectRef title, backBtn, flag, musicBtn, parents;
    std::vector<engine::DisplayObjectRef> walls;
    std::map<std::string, engine::DisplayObjectRef> elements;
    std::vector<std::string> sounds;
    std::string playing;

  private:
    void buildLayers(const std::string& folder);
    void flattenLayers();
    void buildHomeExtras();
    engine::DisplayObjectRef thumbnail(const engine::Value& entry, double w, double h);
    void buildFront(const std::string& folder);
    void buildWalls();
    void clean();
    bool ownsWorld() const;
    std::string flatKey_;
    std::uint64_t world_ = 0;  // the physics world this screen started
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::home
