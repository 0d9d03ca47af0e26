// The colouring screen "scenes.canvas.maincanvas": a line drawing coloured with
// pencils (and an eraser) or paint pots, a brush-size slider, the line art
// multiplied over the paint and a colour mask over both, so paint shows only
// inside the figure. Coverage dots over the figure decide the win; a camera
// button saves the drawing with the logo to the photo library.
//
// Opened by the content manager (`gameEngine` "canvas") and by the word
// planet's colouring button, each with the record as `data`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/scene.h"
#include "engine/value.h"
#include "scenes/canvas/brushStroke.h"

namespace scenes::canvas {

class MainCanvas : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.canvas.maincanvas";
    static constexpr const char* kRefScene = "canvas";  // objects kept under this scene name
    static constexpr double minLineWidth = 5, maxLineWidth = 75;
    static constexpr double sliderWidth = 200, sliderHeight = 100;
    static constexpr const char* kMusic = "Assets/audio/common/music_color.mp3";
    static constexpr const char* kPotSound = "Assets/audio/common/sound_clouds.mp3";

    ~MainCanvas() override;
    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // Empties the paint layer and lays the blank base again.
    void createBlankBase();
    // A touch point in paint-layer coordinates (clamped to the drawing region).
    engine::Point convertXY(double x, double y) const;
    // Makes the tool (index into tools) the chosen one.
    void activatePencilKey(size_t index);
    // The snapshot: shutter sound, then the capture with the logo, 600 ms later.
    void goSave();

    // ---- Read by tests and the tour ----
    struct Tool {
        engine::DisplayObjectRef object;
        engine::Color color;
        bool eraser = false, pot = false;
        engine::Point rest, out;  // pencils and the eraser, in the tool layer
        double restScale = 1;     // pots
    };
    engine::Value record;
    double toolsSize = 0.2;
    double portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    double maskScale = 0;  // m; 0 without a colour mask
    std::vector<engine::Color> colors;
    std::vector<Tool> tools;
    long chosen = -1;  // index in tools, -1: none
    bool pots = false;
    std::shared_ptr<engine::Container> baseLayer, paintLayer, overlayLayer, maskLayer;
    std::shared_ptr<engine::Group> configLayer, groupingLayer, slider;
    engine::DisplayObjectRef cursor, snapshotBtn, backBtn, lineArt, colorMask, sheet;
    std::shared_ptr<engine::Circle> preview;
    std::unique_ptr<BrushStroke> brush;
    int snapshots = 0;  // captures saved

  private:
    void build();
    void buildBackground();
    void buildSlider();
    void buildLayers();
    void loadDrawing();
    void buildTools();
    void buildButtons();
    void choose(size_t index);
    void touchPot(size_t index);
    void setLineWidth(double w);
    void removeAll();

    long pulsing_ = -1;
    std::string music_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<engine::TimerHandle> timers_;
};

}  // namespace scenes::canvas
