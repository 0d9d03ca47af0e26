// The series screen "scenes.licences.activities": the entries of one series in
// one category as tiles six a page, over the series' background, with its
// title, character and music, the category buttons and, when it is the home of
// a single-series build, the music button, language flag, logo and parents'
// entry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "scenes/licences/homeModel.h"

namespace scenes::home {

class Activities : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.activities";

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    void drawScene(std::string category);
    void changeContext(const std::string& category);
    bool isHome() const;

    // Read by tests and the tour.
    std::string category, licence;
    Value entries;  // the kept entries, in tile order
    std::vector<engine::DisplayObjectRef> tiles;
    std::map<std::string, engine::DisplayObjectRef> elements;
    engine::DisplayObjectRef musicBtn, flag;
    std::vector<std::shared_ptr<engine::Sprite>> categoryButtons;
    std::vector<std::string> sounds;
    int playing = 0;

  private:
    void clean();
    void playMusic();
    void clearSounds();
    void startSound();
    engine::TimerHandle timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::home
