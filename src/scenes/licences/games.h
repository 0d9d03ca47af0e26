// The all-games screen "scenes.licences.games": the game entries of every
// series, one category at a time, as tiles six a page, with a column of four
// category buttons, the background, title, character and music of the
// pseudo-series "games". While the child plays a game started here, the
// screen is where the game comes back to.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/value.h"

namespace scenes::home {

using engine::Value;

struct ActivityGroup {
    const char* category;
    std::vector<const char*> gameTypes;  // game engines
};
// The categories in the order of their buttons, top to bottom.
const std::vector<ActivityGroup>& activityGroups();
// The entries of `games`, in order, whose game engine belongs to the category.
Value sortGames(const Value& games, const std::string& category);

class Games : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.games";

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    void drawScene(const std::string& category);
    void changeContext(const std::string& category);
    void goBack();

    // Read by tests and the tour.
    std::string context;
    Value allGames;  // gathered once per visit
    bool gamesFetched = false;
    std::vector<engine::DisplayObjectRef> tiles;
    std::vector<std::shared_ptr<engine::Group>> categoryButtons;  // in table order
    std::map<std::string, engine::DisplayObjectRef> elements;
    std::string musicPath;
    bool musicPlaying = false;

  private:
    void cleanScene();
    void playMusic();
    void stopMusic();
    engine::TimerHandle musicTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The category the all-games screen opens on: the one last chosen in this
// run, "write" when none was (or "none" is held).
std::string gameContext();

}  // namespace scenes::home
