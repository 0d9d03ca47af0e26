// The contents page "scenes.licences.magtoc" of the magazine mode: a title
// over a panel holding a drawn contents page, and the back button (and back
// key) to the home.
#pragma once

#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/scene.h"

namespace scenes::home {

class MagToc : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.magtoc";
    static constexpr const char* kTitle = "PICOZIN";

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    std::string license, activity;
    std::shared_ptr<engine::Text> title;
    engine::DisplayObjectRef panel;
    engine::DisplayObjectRef page;  // the drawing on the panel; null without the picture
    engine::DisplayObjectRef backBtn;

    // Fades to the home.
    void goBack();

  private:
    void clean();
    std::shared_ptr<bool> alive_;
};

}  // namespace scenes::home
