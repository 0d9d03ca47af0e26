// The photo booth "scenes.games.photobooth": the live camera picture over the
// whole screen with a character on top, which the child moves with one finger
// and moves, turns and resizes with two or more; the camera button takes a
// photo of the screen, with the app's logo in a corner, into the photo album.
// Without a camera the character stands over a plain backdrop, a short line
// says why, and photos are taken the same way.
// No score and no end: the back button leaves (to the photo booth home when
// opened from it, else to the end screen).
#pragma once

#include <memory>
#include <string>

#include "app/game/miniGameScene.h"
#include "app/game/multiTouch.h"
#include "engine/display.h"

namespace scenes {

class PhotoBooth : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.photobooth";
    static constexpr const char* kCameraIcon = "Assets/common/icon_camera.png";

    void onCreate() override;
    void onShow() override;
    void onHide() override;
    void onDestroy() override;

    // The snapshot (the camera button's tap).
    void goSave();
    // Writes the screen as the album's next photo and counts it; false when
    // nothing was written (the index is left as it was).
    static bool savePhoto();

    std::string backScene;
    // The scene's objects, built once it is on screen.
    static constexpr engine::Color kBackdrop{0.62, 0.82, 0.95, 1};
    std::shared_ptr<engine::Rect> backdrop, cameraLayer;
    std::shared_ptr<engine::Group> noCamera;  // the "no camera" line
    std::shared_ptr<engine::Circle> redrawDot;
    engine::DisplayObjectRef character, cameraButton, backButton;
    std::shared_ptr<app::multitouch::Owner> characterGestures;
    int frameCount = 0;

  private:
    void build();
    void placeCharacter();
    void showNoCamera();
    void leave();
    void removeObjects();
};

}  // namespace scenes
