// "scenes.bookreader.story_main" (`story_main`): a story shown page by page.
// Each page is a stack of six parallax layers above a text band with the
// page's text in chunks and four corner buttons. The child turns pages by
// swiping or with the buttons, moves the layers by dragging or tilting, and
// starts the page's animations by touching, blowing or a tap mini-game. The
// previous and the next page are always laid out beside the current one, so a
// turn only slides groups.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/display.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "engine/value.h"
#include "scenes/bookreader/story_display.h"

namespace scenes::bookreader {

class StoryMain : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.bookreader.story_main";
    static constexpr double kSlideX = 1177;  // the widest layer's nominal width
    // Where the neighbouring pages wait: the widest layer's width, or the
    // screen's when it is wider, so no strip of them shows at the edges.
    static double slideX();

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // The corner buttons' actions.
    void swipeToNextPage();
    void swipeToPreviousPage();
    void goToHome();
    void swipeToPage(int page);

    // Read by tests and the tour.
    int currentPage() const { return currentPage_; }
    int maxPage() const { return maxPage_; }
    bool canPlay() const { return canPlay_; }
    bool playMiniGame() const { return playMiniGame_; }
    // Page groups by position: 1 the previous page, 2 the current, 3 the next.
    std::shared_ptr<PageGroup> group(int position) const;
    const engine::Value& contentData() const { return contentData_; }

    // The tilt belongs to the module and outlives an opening of the scene.
    struct Tilt {
        double speedX = 0, speedY = 0, xOffset = 0, yOffset = 0;
        std::optional<double> lastMove;
    };
    static Tilt& tilt();

  private:
    void setUpEngines();
    void retakeEngines();
    void showCurrentPage();
    void slideEnded();
    void markCurrentPage();
    void startMiniGame(std::shared_ptr<engine::Group> game);
    void stopMiniGame();
    bool onTouch(const engine::TouchEvent& e);
    void onTiltFrame(double now);
    void leave();
    const PageRecord& page(int n) const { return magazineContent_->pagesInfo[size_t(n - 1)]; }

    engine::Value contentData_;
    std::optional<Description> magazineContent_;
    int maxPage_ = 0, currentPage_ = 1;
    std::optional<int> lastPage_;
    std::array<std::shared_ptr<PageGroup>, 3> groups_;
    std::shared_ptr<engine::Group> gameLayer_;
    bool canPlay_ = false, canSwipe_ = false, playMiniGame_ = false, swipeActive_ = false;
    double swipeX_ = 0;
    StoryDisplay storyDisplay_;
    engine::ListenerId touchListener_ = 0, tiltFrame_ = 0, gameCheck_ = 0;
    std::vector<engine::TweenHandle> slides_;
    engine::TimerHandle textStep_;
    std::shared_ptr<bool> alive_;
};

}  // namespace scenes::bookreader
