// The scratch-to-reveal screen "scenes.canvas.grattage": a picture under a
// cover, rubbed free with a finger. Strokes are painted with the picture itself,
// so it shows wherever the finger passed; strips of a background frame it, and
// coverage dots (a dots file, else a 20 px grid) decide the win. A configured
// scene ("canvas|grattage"): its record is merged over the content record.
//
// The picture: the entry's own file (`imageSource` "local"), else a random
// picture of the series' bank "png43" on the device; without one, the entry's
// `textureFile`, else its `imageData`; with none, only the back button shows.
// The cover is sand over a bank picture; over the entry's own picture it is the
// picture itself, always drawn faint (alpha 0.15), so that scratching shows it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/sceneManager.h"
#include "engine/display.h"
#include "engine/files.h"
#include "scenes/canvas/brushStroke.h"

namespace scenes::canvas {

class Grattage : public app::ConfiguredScene {
  public:
    static constexpr const char* kName = "scenes.canvas.grattage";
    static constexpr const char* kRefScene = "grattage";
    static constexpr const char* kSand = "Assets/game/sand.jpg";
    static constexpr const char* kBorder = "Assets/game/background.jpg";
    static constexpr double dotspace = 20;
    static constexpr double brushWidth = 50;

    Grattage();
    void onCreate(const engine::SceneEvent& e) override;
    void onShow(const engine::SceneEvent& e) override;
    void onHide(const engine::SceneEvent& e) override;
    void onDestroy(const engine::SceneEvent& e) override;

    // The border strips and the coverage dots.
    void setupDots();
    // The restart button: cleans and builds again from the same record.
    void restart();
    // Centres of the 20 by 20 cells of a picture area, column by column.
    static std::vector<engine::Point> gridDots(double areaWidth, double areaHeight);

    // ---- Read by tests and the tour ----
    engine::Value record;
    std::string licence;
    bool hasPicture = false;
    std::string texture, cover;
    engine::BaseDir textureDir = engine::BaseDir::Resources, coverDir = engine::BaseDir::Resources;
    double textureWidth = 0, textureHeight = 0;
    double scale = 0;  // s
    double areaWidth = 0, areaHeight = 0;
    std::shared_ptr<engine::Container> baseLayer, paintLayer, overlayLayer, maskLayer;
    std::shared_ptr<engine::Group> configLayer, groupingLayer;
    engine::DisplayObjectRef backBtn, restartBtn;
    std::shared_ptr<engine::Rect> coverRect;
    std::vector<std::shared_ptr<engine::Rect>> strips;
    std::unique_ptr<BrushStroke> brush;
    int builds = 0;

  private:
    void build();
    bool choosePicture();
    bool ownPicture();
    bool bankPicture(const engine::Value& picture);
    void buildButtons();
    void clean();

    std::string music_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::canvas
