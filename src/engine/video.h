// A video player over a local file or a remote address (HTTP, HLS playlists), decoding the
// frame for the engine clock's time into an RGBA buffer that a display object uploads.
//
// Local files are decoded on the main thread when a frame is due (deterministic in tests).
// Remote sources are opened and decoded ahead by a worker thread into a small queue so the
// main loop never waits on the network; events are still delivered from update().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

struct VideoEvent {
    enum class Phase { Ready, Ended, Error };
    Phase phase = Phase::Ready;
    int errorCode = 0;         // non-zero with Phase::Error
    std::string errorMessage;  // with Phase::Error
};

class VideoPlayer {
  public:
    struct Options {
        int width = 0;  // output size; 0 keeps the video's own (both or neither)
        int height = 0;
        // False: a video smaller than width x height both ways keeps its own
        // size (whatever shows it enlarges it as it draws).
        bool enlarge = true;
        bool decodeOnWorker = false;  // forced on for remote sources
        int stallTimeoutMs = 15000;   // a remote read that gets nothing for this long fails
    };

    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // A local path (absolute) or an http(s) address. Failure arrives as an Error event.
    void open(const std::string& pathOrUrl, const Options& options);
    void open(const std::string& pathOrUrl) { open(pathOrUrl, Options{}); }
    // Returns promptly even while the worker waits on a stalled peer (its I/O is interrupted).
    void close();

    void play();
    void pause();
    void seekToStart();
    bool isPlaying() const;

    // The engine clock in ms, once per frame: advances playback, refreshes the frame and
    // delivers events (Ready once opened, Ended at the end, Error on failure).
    void update(double nowMs);
    void setListener(std::function<void(const VideoEvent&)> listener);

    // True until the frame for the last update() time is shown, or the stream has ended or
    // failed: the worker is still opening or decoding it, or it (or an event) is ready and
    // waits for the next update() to pick it up.
    bool busy() const;
    // For the headless runner: blocks until the worker owes nothing more for the last update()
    // time, or the timeout; true when it does not. Call update() again after it.
    bool waitIdle(int timeoutMs) const;

    bool isOpen() const;        // opened without error
    bool failed() const;        // an error happened
    double durationMs() const;  // 0 when unknown (live streams)
    double positionMs() const;  // playback time on the engine clock
    int videoWidth() const;     // the source's size
    int videoHeight() const;
    int width() const;  // the frame buffer's size
    int height() const;

    // width() * height() RGBA pixels, rows top to bottom, no padding; empty before the first
    // frame. frameSerial() rises each time the pixels change.
    const std::uint8_t* frame() const;
    std::uint64_t frameSerial() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
