// The downloaded-video manager ("scenes.parents.manageVideos", the
// "manage_videos" tab): one row per video stored on the device (its tile, its
// title in the interface language, a remove button), a confirmation alert, and
// the removal of the file where the video service stores it. The list is read
// once per visit (the scene removes itself when hidden) and drags and coasts
// when it is at least as tall as the screen.
#pragma once

#include <memory>
#include <string>

#include "app/core/sceneManager.h"
#include "app/tools/kineticList.h"
#include "engine/display.h"

namespace scenes::parents {

class ManageVideos : public app::ConfiguredScene {
  public:
    static constexpr const char* kName = "scenes.parents.manageVideos";
    ManageVideos();
    ~ManageVideos() override;

    void onCreate(const engine::SceneEvent& e) override;
    void onShow(const engine::SceneEvent& e) override;
    void onHide(const engine::SceneEvent& e) override;
    void onDestroy(const engine::SceneEvent& e) override;

    // The list group ("videoList"): the title ("videoListTitle") on a faint
    // panel, then the rows ("videoRow_<fullid>", with "videoRemove_<fullid>").
    void buildList();
    // The alert asking whether to remove the entry's video.
    void confirmDelete(const engine::Value& entry);
    // Removes the entry's stored file, takes the entry out of the list and
    // builds the list again, whether the file went or not.
    void deleteVideo(const engine::Value& entry);

    engine::Value videos() const { return videos_; }
    std::shared_ptr<engine::Group> listGroup() const { return list_; }
    app::KineticList& kinetic() { return kinetic_; }

  private:
    engine::DisplayObjectRef makeRow(const engine::Value& entry) const;

    engine::Value videos_;
    std::shared_ptr<engine::Group> list_;
    app::KineticList kinetic_;
    std::shared_ptr<bool> alive_;
};

}  // namespace scenes::parents
