// The book workshop hub "scenes.workshop.workshop": a large pale title word, the
// back button, the "books" and "games" context buttons and a paged slider of
// the "Create a Book" tile followed by the user's workshop items of the context.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/scene.h"

namespace scenes::workshop {

class Workshop : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.workshop.workshop";
    static constexpr const char* kRefs = "workshop";  // object registry and slider name

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    void drawScene(std::string context);
    void changeContext(const std::string& context);
    // Removes the slider and every stored object.
    void empty();

    // Read by tests and the tour.
    std::string context = "books";
    std::vector<engine::DisplayObjectRef> tiles;  // the create tile first
    bool drawn = false;

  private:
    std::shared_ptr<engine::Group> slide_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The hub's process-wide `changeContext`: the loaded hub drawn again for the context.
void changeContext(const std::string& context);

}  // namespace scenes::workshop
