// The video display object: an image whose pixels are a VideoPlayer's frames, in a
// rectangle of the display or over the whole content area.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/video.h"

namespace engine {

struct VideoViewEvent {
    std::string phase;  // "ready", "ended", "failed"
    int errorCode = 0;
    std::string errorMessage;
    class VideoView* target = nullptr;
};

class VideoView : public Image {
  public:
    VideoView(double w, double h);
    ~VideoView() override;
    // Opens a local file (absolute path) or an http(s) address at the view's pixel size.
    void load(const std::string& pathOrUrl);
    void play() { player_.play(); }
    void pause() { player_.pause(); }
    void seekToStart() { player_.seekToStart(); }
    bool isPlaying() const { return player_.isPlaying(); }
    VideoPlayer& player() { return player_; }
    void setListener(std::function<void(const VideoViewEvent&)> fn) { listener_ = std::move(fn); }
    // Advances the player and takes its new frame when there is one (the frame hook).
    void update(double nowMs);
    // Frames taken into the view's texture.
    int uploads() const { return uploads_; }
    const char* typeName() const override { return "video"; }
    void drawContent(RenderBackend& backend, double alpha) const override;

  private:
    VideoPlayer player_;
    std::function<void(const VideoViewEvent&)> listener_;
    std::uint64_t serial_ = 0;
    int uploads_ = 0;
};

namespace video {
// A view of w x h centred at x, y in parent (null: the stage).
std::shared_ptr<VideoView> newVideoView(Group* parent, double x, double y, double w, double h);
// Full-screen playback on the overlay layer: a black backdrop and the video over the
// content area; the view goes when the video ends or fails, then onComplete runs
// (completed false on failure). A tap skips it when skippable.
std::shared_ptr<VideoView> playFullScreen(const std::string& pathOrUrl,
                                          std::function<void(bool completed)> onComplete = {},
                                          bool skippable = false);
}  // namespace video

}  // namespace engine
