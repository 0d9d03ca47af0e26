// `main_display`: the display core under the story and the article readers.
// It builds a page group of stacked parallax layers for one page record, runs
// the page's animations with their loop, reverse, stay, show and remove rules,
// moves the layers within each layer's own range, and shows the help of
// interactions. One object for the whole app; each reader sets it up with its
// own constants when its scene is created.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/timer.h"
#include "engine/tween.h"
#include "scenes/bookreader/pageDescription.h"

namespace scenes::bookreader {

using engine::DisplayObjectRef;

// The fields both modes' constants tables share.
struct ReaderConstant {
    int maxLayer = 0;
    std::vector<double> maxWidthArray, maxHeightArray;  // nominal extent of layer n at [n - 1]
    double maxXMove = 0, maxYMove = 0;                  // finger travel that crosses a whole range
    double maxDistToTouch = 0;                          // reach of a "touchPos" interaction
    double width(int layer) const { return maxWidthArray.at(size_t(layer - 1)); }
    double height(int layer) const { return maxHeightArray.at(size_t(layer - 1)); }
};

enum class DisplayMode { Story, Article };

class PageGroup;

// One animation record of a displayed page and its run.
struct AnimationRun {
    AnimationRecord rec;
    std::weak_ptr<PageGroup> currentGroup;
    bool forward = true;  // flipped by every run of a `reverse` animation
    bool isPlaying = false;
    bool isSpriteSheet = false;
    DisplayObjectRef displayObject;
    std::shared_ptr<engine::Sprite> sprite;  // the object, when it is a sprite
    bool spriteListening = false;
    engine::TweenHandle fade, move;
    engine::TimerHandle endTimer;
};

// An article tile slot: a loaded picture, or the mark of a tile that did not
// load ("emptyElement"), which is never tried again while the article shows.
struct TileElement {
    DisplayObjectRef object;
    bool emptyElement = false;
};

struct LayerGroup {
    std::shared_ptr<engine::Group> group;        // its x, y are the layer's offset
    std::vector<DisplayObjectRef> elementArray;  // story: the layer's picture first
    std::map<int, TileElement> tiles;            // article: by tile index
    double width = 0, height = 0;                // the layer's extent
    double maxXMove = 0, maxYMove = 0;           // the offset stays within +- these
    double startXPos = 0, startYPos = 0;         // where the current drag or tilt started
    int maxLine = 0, maxColumn = 0;              // article tiles
    // The helps pointing into this layer: above every layer (a help is never
    // hidden behind a nearer layer's trees), moved with this one.
    std::shared_ptr<engine::Group> helps;
};

// One page (story) or the article: a display group with its layers, a UI
// layer above them and the page's animations.
class PageGroup {
  public:
    PageGroup();  // an empty group on nothing; the caller inserts `group`
    std::shared_ptr<engine::Group> group;
    double zoneWidth = 0, zoneHeight = 0;  // 0: not set yet
    std::vector<LayerGroup> layerArray;    // layer n at [n - 1]
    int maxLayer = 0;
    std::shared_ptr<engine::Group> uiLayer;
    bool hasAnimationList = false;
    std::vector<std::shared_ptr<AnimationRun>> animationArray;  // position n at [n - 1]

    // The story's page layout.
    int page = 0;
    double ratio = 1, textHeight = 0;
    std::shared_ptr<engine::Text> text;
    std::optional<std::vector<std::string>> chunks;
    size_t nextChunk = 1;

    LayerGroup* layer(int n);
    const LayerGroup* layer(int n) const;
};

struct StoryPageInfo {
    int page = 1;
    double ratio = 1;
};

class MainDisplay {
  public:
    static constexpr const char* kTag = "[MAIN DISPLAY] ";

    void initialize(const ReaderConstant& constant, std::string activityFolder,
                    std::string magazineNum, engine::BaseDir dir);
    const ReaderConstant& constant() const { return constant_; }
    const std::string& activityFolder() const { return activityFolder_; }
    const std::string& animFolder() const { return animFolder_; }
    const std::string& magazineNum() const { return magazineNum_; }
    engine::BaseDir dir() const { return dir_; }

    // Builds the page group for a page record; `otherInfo` in story mode only.
    void displayGroup(const PageRecord& data, const std::shared_ptr<PageGroup>& currentGroup,
                      DisplayMode displayMode, std::optional<StoryPageInfo> otherInfo);
    // Removes what displayGroup built; a missing group is ignored.
    void cleanGroup(PageGroup* currentGroup);

    void launchAnimation(PageGroup& currentGroup, int animIndex);
    void removeAnimation(PageGroup& currentGroup, int animIndex);

    // The help of one interaction (a looping sprite, or the blow picture; the
    // tapping sprite in its place when a tap stands in for the blow); null when
    // it cannot be shown.
    DisplayObjectRef showHelp(const InteractionRecord& interaction, PageGroup& currentGroup,
                              bool blowByTap = false);

    void parallaxMove(const engine::TouchEvent& event, PageGroup& currentGroup);
    void parallaxMoveCore(double xMove, double yMove, PageGroup& currentGroup);
    void parallaxMoveCorePct(double xPercentMove, double yPercentMove, PageGroup& currentGroup);
    void parallaxReset(PageGroup& currentGroup);

    // A position of layer n in that layer's own coordinates: the nominal
    // picture is centred on the group's zone.
    engine::Point placed(const PageGroup& g, int layer, engine::Point p) const;

  private:
    void setUpAnimations(const PageRecord& data, const std::shared_ptr<PageGroup>& g);
    bool createObject(AnimationRun& a, PageGroup& g);
    void play(const std::shared_ptr<AnimationRun>& a);
    void endRun(const std::shared_ptr<AnimationRun>& a);
    void resetToStart(AnimationRun& a);
    void remove(AnimationRun& a);
    void cancelTweens(AnimationRun& a);
    std::shared_ptr<engine::ImageSheet> helpSheet();

    ReaderConstant constant_;
    std::string activityFolder_, animFolder_, magazineNum_;
    engine::BaseDir dir_ = engine::BaseDir::Caches;
    std::shared_ptr<engine::ImageSheet> helpSheet_;
};

// The process-wide display core.
MainDisplay& mainDisplay();

}  // namespace scenes::bookreader
