// The sticker board "scenes.games.stickers": a strip of the entry's pictures
// along the top over its background; touching a picture puts a sticker copy
// of it on the board, which the child drags out and then moves, turns and
// resizes with one or more fingers. Stickers dropped on the trash disappear,
// "Cancel" clears the board and the camera button saves a picture of the board
// into the photo library. No score and no end: back leads to the end screen.
// Several fingers and a weightless world are on while the board shows only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"
#include "app/game/multiTouch.h"
#include "engine/display.h"
#include "engine/widgets.h"

namespace scenes {

class Stickers : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.stickers";
    static constexpr double kPictureSize = 100, kTrashSize = 128;

    struct Sticker {
        std::shared_ptr<engine::Group> group;
        std::shared_ptr<app::multitouch::Owner> gestures;
        double width = 0, height = 0;  // before any pinch
    };
    struct StripPicture {
        std::shared_ptr<engine::Image> image;
        std::string file;
        engine::BaseDir dir = engine::BaseDir::Resources;
        bool hasFocus = false;
        std::int64_t touchId = -1;
        std::weak_ptr<Sticker> made;  // the sticker this touch made
    };

    void onCreate() override;
    void onHide() override;
    void onDestroy() override;

    // The trash test for an object of this size centred on (x, y): a corner
    // inside the trash box (edges count).
    static bool check_diagonale(double width, double height, double x, double y);
    void goSave();

    std::shared_ptr<engine::Group> stripLayer, stickersLayer;
    std::shared_ptr<engine::widget::ScrollView> strip;
    std::vector<std::shared_ptr<StripPicture>> pictures;
    std::vector<std::shared_ptr<Sticker>> stickers;
    engine::DisplayObjectRef background, trash, cancelButton, cameraButton, backButton;

  private:
    void scroller();
    std::shared_ptr<Sticker> duplicate(const StripPicture& pic, double x, double y);
    bool dragItem(const std::shared_ptr<StripPicture>& pic, const engine::TouchEvent& e);
    void removeSticker(const std::shared_ptr<Sticker>& s);
    void clearBoard();
    void leave();
    void removeObjects();
    bool multitouchBefore_ = false;  // given back when the board hides
};

}  // namespace scenes
