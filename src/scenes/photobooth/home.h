// The photo booth home "scenes.photobooth.home": two picture buttons, one that
// turns the screen into a paged chooser of characters to pose with (each opens
// the photo booth game), one that opens the photo album once a photo exists,
// and the home button.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/sceneManager.h"
#include "engine/display.h"

namespace scenes::photobooth {

class Home : public app::ConfiguredScene {
  public:
    static constexpr const char* kName = "scenes.photobooth.home";
    static constexpr const char* kGame = "scenes.games.photobooth";
    static constexpr const char* kSliderName = "photobooth";

    Home();
    void onCreate(const engine::SceneEvent& e) override;
    void onHide(const engine::SceneEvent& e) override;
    void onDestroy(const engine::SceneEvent& e) override;

    void drawMainMenu();
    void drawCharSlider();
    // The character record of tile i (from 1), as the game gets it.
    static engine::Value characterRecord(int i);

    // Read by tests and the tour.
    std::shared_ptr<engine::Group> mainMenu, chooser;
    engine::DisplayObjectRef title, photoButton, albumButton, homeButton, chooserBack;
    std::vector<engine::DisplayObjectRef> tiles;
    bool albumOpen = false;  // the index counts a photo

  private:
    void buildMainMenu();
    void choose(int i);
    void leave();
    std::shared_ptr<engine::Group> slide_;  // the slider's group while it is ours
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::photobooth
