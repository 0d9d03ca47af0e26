// The photo reader "scenes.photobooth.photoreader": one framed photo at a time;
// arrows or a sideways drag move to the previous or next photo, the photos
// sliding past each other, and the trash button deletes the shown photo after
// a confirmation.
#pragma once

#include <memory>
#include <string>

#include "app/core/sceneManager.h"
#include "engine/display.h"

namespace scenes::photobooth {

class PhotoReader : public app::ConfiguredScene {
  public:
    static constexpr const char* kName = "scenes.photobooth.photoreader";
    static constexpr double kSlideMs = 1000, kSpringMs = 200, kSwipe = 200;

    PhotoReader();
    void onCreate(const engine::SceneEvent& e) override;
    void onHide(const engine::SceneEvent& e) override;
    void onDestroy(const engine::SceneEvent& e) override;

    void goLeft();
    void goRight();
    void deleteCurrent();  // asks first
    void deletePhoto();    // the confirmed deletion

    // Read by tests and the tour.
    long index = 0;      // the photo number shown
    engine::Value conf;  // the album index as last rebuilt
    bool transition = false;
    std::shared_ptr<engine::Group> shown, leaving;
    engine::DisplayObjectRef title, leftArrow, rightArrow, backButton, deleteButton;

  private:
    long minID() const;
    long maxID() const;
    void updateArrows();
    void slide(int direction);
    void showPhoto(const std::shared_ptr<engine::Group>& photo);
    void attachSwipe(const std::shared_ptr<engine::Group>& photo);
    void leave();
    std::string folder_;
    std::shared_ptr<engine::Group> photos_;  // the photo layer, beneath the controls
    double photoY_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::photobooth
