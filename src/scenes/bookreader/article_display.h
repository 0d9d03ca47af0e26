// `article_display`: the article's layers on the display core, cut into tiles
// of 512 px that are loaded only near the screen, and the facade the
// interaction engine acts through. The tile loader works only while the
// layers move (a drag, a tilt, a camera move).
#pragma once

#include <deque>
#include <memory>

#include "engine/events.h"
#include "scenes/bookreader/article_constant.h"
#include "scenes/bookreader/main_interaction.h"

namespace scenes::bookreader {

class ArticleDisplay : public DisplayFacade {
  public:
    static constexpr const char* kTag = "[ART DISPLAY] ";

    void initialize(const MainInfo& mainInfo);
    // Builds the article from page record `data`.
    void displayArticle(const PageRecord& data, const std::shared_ptr<PageGroup>& currentGroup);
    void setIsMoving(bool isMoving) { isMoving_ = isMoving; }
    bool isMoving() const { return isMoving_; }
    // Cleans the group, forgets it and stops the tile loader.
    void cleanGroup(PageGroup* currentGroup);
    void setTextContent(PageGroup& currentGroup) override;
    void launchAnimation(PageGroup& g, int animIndex) override;
    void removeAnimation(PageGroup& g, int animIndex) override;
    void parallaxMove(const engine::TouchEvent& e, PageGroup& g) {
        mainDisplay().parallaxMove(e, g);
    }
    void parallaxMoveCore(double x, double y, PageGroup& g) {
        mainDisplay().parallaxMoveCore(x, y, g);
    }
    void parallaxMoveCorePct(double x, double y, PageGroup& g) {
        mainDisplay().parallaxMoveCorePct(x, y, g);
    }
    void parallaxReset(PageGroup& g) { mainDisplay().parallaxReset(g); }

    // One pass of the tile loader (it does nothing while off).
    void loadTiles();

    // Tiles that left the screen lately keep their pixels (not shown), the oldest
    // let go first: a drag to and fro brings them back without decoding them again,
    // and without a frame in which they are missing.
    static constexpr size_t kKeptTiles = 12;
    size_t keptTiles() const { return left_.size(); }

  private:
    void stopLoader();

    std::weak_ptr<PageGroup> currentGroup_;
    bool isMoving_ = false;
    std::string magazineNum_;
    engine::BaseDir dir_ = engine::BaseDir::Caches;
    engine::ListenerId loader_ = 0;
    std::deque<std::shared_ptr<engine::Texture>> left_;
};

}  // namespace scenes::bookreader
