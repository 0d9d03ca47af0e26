// The video player screen "scenes.video.videoplayer": an embedded video view
// above a bar with the stop button, the next button and the tile of the video
// playing. Opened with a video entry as `data` it plays that video; without,
// a random playlist over every available video in which none of the last four
// played comes again while others are left.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/sceneManager.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/timer.h"
#include "engine/videoview.h"

namespace scenes::video {

class VideoPlayerScreen : public app::ConfiguredScene {
  public:
    static constexpr const char* kName = "scenes.video.videoplayer";
    static constexpr size_t memoryLimit = 4;

    VideoPlayerScreen();
    void onShow(const engine::SceneEvent& e) override;
    void onHide(const engine::SceneEvent& e) override;
    void onDestroy(const engine::SceneEvent& e) override;

    void drawScene(const engine::Value& params);
    void drawSceneNative();
    void playVideo(const engine::Value& entry);
    void playNextVideo();
    void playRandomVideoPlaylist();

    // Read by tests and the tour.
    engine::Value current;        // the entry playing (nil before the first)
    engine::Value videoDataList;  // full id -> entry
    std::vector<std::string> videoIdList, lastVideoIds;
    std::shared_ptr<engine::Group> bar;
    engine::DisplayObjectRef stopButton, nextButton, tile, loadingText;
    std::shared_ptr<engine::VideoView> videoView;
    double buttonHeight = 0;
    // What the view was last given: a path in `sourceBase`, or a remote address.
    std::string source;
    std::optional<engine::BaseDir> sourceBase;
    bool leaving = false;

  private:
    void onVideoEvent(const engine::VideoViewEvent& ev);
    void placeBar();
    bool fillPool();  // over every available video; false when there is none
    void leave();
    engine::TimerHandle eventTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::video
