// Sounds and streams on 32 mixing channels, with completion events on the main loop.
//
// Two modes: Device mixes through SDL2_mixer; Virtual (headless, tests) mixes nothing and
// ends every play from its decoded length on the engine clock given to update().
// Channels are numbered 1..kChannels; 0 means "none" as a result and "all" as an argument.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/files.h"

namespace engine {

class Sound;
using SoundHandle = std::shared_ptr<Sound>;

// A loaded sound or stream. Owned through SoundHandle; audio::dispose frees it early.
class Sound {
  public:
    ~Sound();
    const std::string& path() const { return path_; }  // absolute path it was loaded from
    bool isStream() const { return stream_; }
    double durationMs() const { return durationMs_; }
    bool disposed() const { return disposed_; }

    struct Impl;

  private:
    friend struct AudioAccess;
    std::string path_;
    bool stream_ = false;
    double durationMs_ = 0;
    bool disposed_ = false;
    std::unique_ptr<Impl> impl_;
};

namespace audio {

constexpr int kChannels = 32;

enum class Mode { Auto, Device, Virtual };

// Auto opens the audio device unless SDL_AUDIODRIVER is "dummy" or no device opens, and
// falls back to Virtual; Auto and Device log one line, the device's driver or why nothing
// is mixed. Without init the service starts in Virtual mode at first use, silently.
void init(Mode mode = Mode::Auto);
void shutdown();  // stops everything (no completions) and frees the device
Mode mode();      // Device or Virtual

// The engine clock in ms; called once per frame. Delivers the completions of plays that
// ended (and of fade-outs that finished) since the last call, oldest first.
void update(double nowMs);
double now();

// Loading gives nothing, with a log line, for a missing or undecodable file. Streams are
// decoded like sounds so that any channel can play one beside the others.
SoundHandle loadSound(const std::string& absolutePath);
SoundHandle loadStream(const std::string& absolutePath);
SoundHandle loadSound(std::string_view rel, BaseDir base);
SoundHandle loadStream(std::string_view rel, BaseDir base);
// Stops every channel playing it (completed = false) and frees it.
void dispose(const SoundHandle& sound);

struct Completion {
    int channel = 0;
    SoundHandle sound;
    bool completed = false;  // true: played to its end; false: stopped or faded out
};

struct PlayOptions {
    int channel = 0;  // 0: the lowest free channel; a busy channel given here is stopped first
    int loops = 0;    // extra repeats; -1 loops until stopped
    std::function<void(const Completion&)> onComplete;
};

// Gives the channel, or 0 when nothing started (no sound, disposed, no free channel).
int play(const SoundHandle& sound, const PlayOptions& options = {});

// channel 0 means every channel. A stop delivers its completion (completed = false) before
// it returns, so the channel is free again inside the callback.
void stop(int channel = 0);
void pause(int channel = 0);
void resume(int channel = 0);
// Fades to silence over ms, then stops (its completion has completed = false). The
// channel's own volume is restored for later plays.
void fadeOut(int channel, double ms);

// 0..1. channel 0 is the master volume, which scales every channel.
void setVolume(double volume, int channel = 0);
double getVolume(int channel = 0);

bool isChannelPlaying(int channel);  // started and not paused
bool isChannelPaused(int channel);
bool isChannelActive(int channel);  // playing or paused
int findFreeChannel();              // 0 when every channel is busy
bool isPlaying(const SoundHandle& sound);
bool isPlaying(std::string_view absolutePath);  // any sound loaded from that path
SoundHandle channelSound(int channel);

}  // namespace audio
}  // namespace engine
