// The photo album "scenes.photobooth.photoalbum": every photo of the photo
// booth as a small framed thumbnail on the paged slider; a tap opens the photo
// reader at that photo.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/sceneManager.h"
#include "engine/display.h"

namespace scenes::photobooth {

class PhotoAlbum : public app::ConfiguredScene {
  public:
    static constexpr const char* kName = "scenes.photobooth.photoalbum";
    static constexpr const char* kSliderName = "photoalbum";

    PhotoAlbum();
    void onCreate(const engine::SceneEvent& e) override;
    void onHide(const engine::SceneEvent& e) override;
    void onDestroy(const engine::SceneEvent& e) override;

    // Read by tests and the tour.
    engine::Value index;  // as last rebuilt; nil when no photo
    std::vector<long> numbers;
    std::vector<engine::DisplayObjectRef> thumbnails;
    engine::DisplayObjectRef title, backButton;

  private:
    void leave();
    std::shared_ptr<engine::Group> slide_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The no-photo alert; its button leaves for the photo booth home, removing the objects.
void showNoPhotoAlert(std::vector<engine::DisplayObjectRef> objects);
// The fade to the named screen with {data = {}, endtype = "back"}.
void leaveTo(const std::string& scene, std::vector<engine::DisplayObjectRef> objects);

}  // namespace scenes::photobooth
