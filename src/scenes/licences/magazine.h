// The magazine list "scenes.licences.magazine": every entry of every series as
// one tall row of a scrolling table over a sky with drifting clouds and a
// hot-air balloon, and a column of category buttons that narrows the list to
// one category or widens it back to all.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/value.h"
#include "engine/widgets.h"

namespace scenes::home {

class Magazine : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.magazine";
    static constexpr double rowHeight = 300;

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    void drawScene(const std::string& category);
    void clean();

    // Read by tests and the tour.
    std::string category = "all";
    engine::Value entries;
    std::string language;
    std::vector<engine::DisplayObjectRef> clouds;
    engine::DisplayObjectRef background, balloon;
    std::shared_ptr<engine::Group> column;
    std::shared_ptr<engine::widget::TableView> table;
    engine::DisplayObjectRef halo, header;
    std::map<std::string, engine::DisplayObjectRef> elements;
    // Frames while the screen was up, over every visit of the run.
    static long long frameCount;

  private:
    void renderRow(engine::widget::Row& row);
    void enterFrame();
    engine::ListenerId frameListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::home
