// "scenes.bookreader.article_main" (`article_main`): an article, one large
// scene of five parallax layers, each three to four screens wide, that the
// child explores by dragging and tilting; its touch, blow and mini-game
// interactions may move a camera to a point of the scene before their
// animations run. Its back button and the device back key leave by the end
// screen.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/value.h"
#include "scenes/bookreader/article_display.h"

namespace scenes::bookreader {

class ArticleMain : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.bookreader.article_main";

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // Does nothing: the back button and the back key leave by the end screen.
    void goToHome() {}
    void moveCameraToPos(CameraTarget target);

    // Read by tests and the tour.
    bool canPlay() const { return canPlay_; }
    bool playMiniGame() const { return playMiniGame_; }
    std::shared_ptr<PageGroup> articleGroup() const { return articleGroup_; }
    const ArticleDisplay& articleDisplay() const { return articleDisplay_; }
    double xOffset() const { return xOffset_; }
    double yOffset() const { return yOffset_; }
    const engine::Value& contentData() const { return contentData_; }
    engine::DisplayObjectRef backBtn;  // leaves by the end screen, as the back key does

  private:
    bool onTouch(const engine::TouchEvent& e);
    void onTilt(double x, double y);
    void startMiniGame(std::shared_ptr<engine::Group> game);
    void stopMiniGame();
    void cameraArrived();
    void leave();

    engine::Value contentData_;
    std::optional<Description> description_;
    std::shared_ptr<PageGroup> articleGroup_;
    std::shared_ptr<engine::Group> miniGame_;
    bool canPlay_ = false, playMiniGame_ = false, swipeActive_ = false;
    double xOffset_ = 0, yOffset_ = 0;
    ArticleDisplay articleDisplay_;
    engine::ListenerId touchListener_ = 0, gameCheck_ = 0;
    bool listening_ = false;
    std::vector<engine::TweenHandle> camera_;
    std::shared_ptr<bool> alive_;
};

}  // namespace scenes::bookreader
