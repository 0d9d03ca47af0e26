// The video service `videoPlayer`: plays a video entry full screen from the
// device or as a stream, keeps a video on the device behind the loading screen,
// and names the stored file and the remote addresses of an entry.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/files.h"
#include "engine/value.h"

namespace app {

using engine::Value;

class VideoPlayer {
  public:
    static VideoPlayer& instance();
    // "<videoPath>/<licence>.<video id>.<language>.mp4"; nothing when a part is unsafe.
    std::optional<std::string> getLocalFilepath(const Value& entry) const;
    // Where the entry's video is on the device: the one stored in the video
    // folder, else the copy that the content folder ships at the same path (the
    // offline product's own videos, laid out as downloads are).
    struct LocalVideo {
        std::string path;
        engine::BaseDir base;
    };
    std::optional<LocalVideo> localVideo(const Value& entry) const;
    // Whether it plays from the device (stored or shipped).
    bool localFileExists(const Value& entry) const;
    // The base folder of the stored videos (configuration key `videoDir`, the
    // caches by default): where a download goes and a stored video plays from.
    engine::BaseDir videoDir() const;
    // Stored path when `star`, else the platform address.
    std::string getPath(const Value& entry) const;
    // From the device when it is there, else streamed. A video that cannot be
    // played says so in an alert; then `failed` runs (`completed` when none).
    bool play(const Value& entry, std::function<void()> completed = nullptr,
              std::function<void()> failed = nullptr);
    bool dl(const Value& entry, std::function<void()> completed = nullptr);
    // The loading screen's registration (status protocol): keeps its handler, starts the download.
    void registerLoadingScreenCallback(const Value& event);

    // Remote addresses, relative to the video host; nothing without a usable `video_id`.
    static std::string seriesFolder(const std::string& licence);
    std::optional<std::string> progressivePath(const Value& entry) const;
    std::optional<std::string> streamPath(const Value& entry) const;
    // The video host's base address (configuration key `videoHost`, ending in "/").
    static std::string hostBase();
    Value currentEntry() const { return current_; }
    void resetForTests();

  private:
    VideoPlayer() = default;
    void downloadVideo();
    // Says that the download failed, then shows the video's end screen again.
    void failDownload(const std::string& why);
    Value current_;
    Value progressHandler_;
};

VideoPlayer& videoPlayer();

}  // namespace app
