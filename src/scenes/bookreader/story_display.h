// `story_display`: the story reader's page layout on the display core: the
// scale of a page for the content area, the side margins, the text band with
// its chunks fitted to the band and the four corner buttons. It is also the
// facade the interaction engine acts through.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "scenes/bookreader/main_interaction.h"
#include "scenes/bookreader/story_constant.h"

namespace scenes::bookreader {

class StoryDisplay : public DisplayFacade {
  public:
    static constexpr const char* kTag = "[STORY DISPLAY] ";
    // The bounds of the text fit: an empty chunk never makes it loop for ever.
    static constexpr double kMinTextSize = 8, kMaxTextSize = 200;

    // What the corner buttons call.
    struct Actions {
        std::function<void()> goToHome, swipeToNextPage, swipeToPreviousPage;
    };

    void initialize(const MainInfo& mainInfo, Actions actions);
    // Lays out page record `data` as page number `page`.
    void displayPage(const PageRecord& data, int page, const std::shared_ptr<PageGroup>& group);

    // The page's scale and text band on the current content area.
    static double pageRatio(double screenW, double screenH);
    static double bandHeight(double screenW, double screenH) {
        return screenH - 501 * pageRatio(screenW, screenH);
    }
    // Where the page's left edge stands: a page narrower than the screen (16:9)
    // is centred, with a margin on either side.
    static double pageLeft(double screenW, double screenH) {
        return std::max(0.0, (screenW - 1024 * pageRatio(screenW, screenH)) / 2);
    }

    // The corner buttons stand on the page being read only: a neighbour waiting
    // off the screen shows none.
    static void showButtons(PageGroup& g, bool shown);

    void cleanGroup(PageGroup* g) { mainDisplay().cleanGroup(g); }
    void launchAnimation(PageGroup& g, int animIndex) override;
    void removeAnimation(PageGroup& g, int animIndex) override;
    void setTextContent(PageGroup& g) override;
    static void fitText(engine::Text& t, double bandHeight);
    void parallaxMove(const engine::TouchEvent& e, PageGroup& g) {
        mainDisplay().parallaxMove(e, g);
    }
    void parallaxMoveCorePct(double x, double y, PageGroup& g) {
        mainDisplay().parallaxMoveCorePct(x, y, g);
    }
    void parallaxReset(PageGroup& g) { mainDisplay().parallaxReset(g); }

  private:
    // The kit's picture of a button whose own is missing or refused (mirrored: the
    // back arrow pointing forward); none for a button that does nothing.
    struct KitPicture {
        std::string file;
        bool mirrored = false;
    };
    void addButton(PageGroup& g, const std::optional<std::string>& icon, const std::string& id,
                   double x, double y, std::function<void()> onRelease,
                   std::optional<KitPicture> kit = std::nullopt);

    std::string iconFolder_;
    Rgba backgroundColor_{1, 1, 1, 1}, textFrameColor_{0.6, 0.6, 0.6, 1}, textColor_{0, 0, 0, 1};
    std::optional<std::string> topLeftIcon_, topRightIcon_, downLeftIcon_, downRightIcon_;
    engine::BaseDir dir_ = engine::BaseDir::Caches;
    Actions actions_;
};

}  // namespace scenes::bookreader
