#include "engine/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/runtime.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

struct Sound::Impl {
    Mix_Chunk* chunk = nullptr;
};

struct AudioAccess {
    static SoundHandle make(std::string path, bool stream, double ms, Mix_Chunk* chunk) {
        auto s = std::make_shared<Sound>();
        s->path_ = std::move(path);
        s->stream_ = stream;
        s->durationMs_ = ms;
        s->impl_ = std::make_unique<Sound::Impl>();
        s->impl_->chunk = chunk;
        return s;
    }
    static Mix_Chunk* chunk(const Sound& s) { return s.impl_ ? s.impl_->chunk : nullptr; }
    static void release(Sound& s) {
        if (s.impl_ && s.impl_->chunk) Mix_FreeChunk(s.impl_->chunk);
        if (s.impl_) s.impl_->chunk = nullptr;
        s.disposed_ = true;
    }
};

Sound::~Sound() {
    if (impl_ && impl_->chunk) Mix_FreeChunk(impl_->chunk);
}

namespace audio {
namespace {

const Logger llog("SOUND");

struct Channel {
    SoundHandle sound;
    std::function<void(const Completion&)> onComplete;
    int loops = 0;
    bool active = false;
    bool paused = false;
    double startMs = 0;     // virtual: when the current run began (pauses shift it)
    double pausedAtMs = 0;  // virtual: when pause began
    double volume = 1.0;
    bool fading = false;
    double fadeEndMs = 0;
    unsigned long long serial = 0;  // tells one play on the channel from the next
};

struct State {
    unsigned long long serial = 0;
    bool initialised = false;
    Mode mode = Mode::Virtual;
    bool sdlAudioInit = false;
    double nowMs = 0;
    double master = 1.0;
    std::array<Channel, kChannels + 1> channels;  // index 0 unused
};

State& st() {
    static State s;
    return s;
}

void ensureInit() {
    if (!st().initialised) init(Mode::Virtual);
}

bool valid(int ch) { return ch >= 1 && ch <= kChannels; }

void applyDeviceVolume(int ch) {
    if (st().mode != Mode::Device) return;
    Mix_Volume(ch, static_cast<int>(std::lround(st().channels[ch].volume * MIX_MAX_VOLUME)));
}

// Ends a channel's play and calls its completion after the channel is free again.
void finish(int ch, bool completed) {
    Channel& c = st().channels[ch];
    if (!c.active) return;
    Completion ev{ch, c.sound, completed};
    auto cb = std::move(c.onComplete);
    bool wasFading = c.fading;
    c.sound.reset();
    c.onComplete = nullptr;
    c.active = c.paused = c.fading = false;
    if (st().mode == Mode::Device) {
        Mix_HaltChannel(ch);
        if (wasFading) applyDeviceVolume(ch);
    }
    // Guarded: a throwing completion must not leave the other channels of a stop(0)
    // or of the frame's update playing without theirs.
    if (cb) guardCall("audio completion", [&] { cb(ev); });
}

// Length of the first audio stream in ms, or a negative value when the file does not open
// or holds no decodable audio.
double probeDurationMs(const std::string& path) {
    av_log_set_level(AV_LOG_FATAL);  // our own log line says why a file failed
    AVFormatContext* fmt = nullptr;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    std::string url = "file:" + path;
    int rc = avformat_open_input(&fmt, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) return -1;
    double ms = -1;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    do {
        if (avformat_find_stream_info(fmt, nullptr) < 0) break;
        int si = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (si < 0) break;
        AVStream* s = fmt->streams[si];
        const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
        if (!codec) break;
        dec = avcodec_alloc_context3(codec);
        if (avcodec_parameters_to_context(dec, s->codecpar) < 0) break;
        if (avcodec_open2(dec, codec, nullptr) < 0) break;
        // Decode everything: exact for short sounds and proves the data is sound.
        int64_t samples = 0;
        int rate = dec->sample_rate;
        bool ok = true;
        auto drain = [&] {
            while (avcodec_receive_frame(dec, frame) == 0) {
                samples += frame->nb_samples;
                if (frame->sample_rate > 0) rate = frame->sample_rate;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == si) {
                if (avcodec_send_packet(dec, pkt) < 0) ok = samples > 0;
                drain();
            }
            av_packet_unref(pkt);
            if (!ok) break;
        }
        avcodec_send_packet(dec, nullptr);
        drain();
        if (samples > 0 && rate > 0) ms = 1000.0 * static_cast<double>(samples) / rate;
    } while (false);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return ms;
}

SoundHandle load(const std::string& path, bool stream) {
    ensureInit();
    if (path.empty()) {
        llog("cannot load a sound without a path");
        return nullptr;
    }
    if (st().mode == Mode::Device) {
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) {
            llog("cannot load " + path + ": " + Mix_GetError());
            return nullptr;
        }
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        double bytesPerSec = static_cast<double>(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        double ms = bytesPerSec > 0 ? 1000.0 * chunk->alen / bytesPerSec : 0;
        return AudioAccess::make(path, stream, ms, chunk);
    }
    double ms = probeDurationMs(path);
    if (ms < 0) {
        llog("cannot load " + path + ": missing or not a sound");
        return nullptr;
    }
    return AudioAccess::make(path, stream, ms, nullptr);
}

template <class F>
void forChannels(int channel, F f) {
    if (channel == 0) {
        for (int ch = 1; ch <= kChannels; ++ch) f(ch);
    } else if (valid(channel)) {
        f(channel);
    }
}

}  // namespace

void init(Mode mode) {
    State& s = st();
    if (s.initialised) shutdown();
    s.initialised = true;
    s.mode = Mode::Virtual;
    if (mode != Mode::Virtual) {
        // One line says how the run sounds: on which device, or why nothing is mixed.
        const char* drv = std::getenv("SDL_AUDIODRIVER");
        bool dummy = drv && std::strcmp(drv, "dummy") == 0;
        if (dummy && mode == Mode::Auto) {
            llog("audio driver \"dummy\" (headless): sounds are not mixed");
        } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            llog(std::string("no audio, sounds are not mixed: ") + SDL_GetError());
        } else {
            s.sdlAudioInit = true;
            if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
                Mix_AllocateChannels(kChannels + 1);
                Mix_ReserveChannels(1);  // mixer channel 0 stays unused: ours start at 1
                s.mode = Mode::Device;
                const char* used = SDL_GetCurrentAudioDriver();
                llog(std::string("sounds play on the audio device (driver \"") +
                     (used ? used : "?") + "\")");
            } else {
                llog(std::string("no audio device, sounds are not mixed: ") + Mix_GetError());
            }
        }
    }
    // A subsystem whose device did not open stays up until shutdown: closing it
    // joins the driver's device-watching thread, which sleeps in steps of 100 ms
    // (it held the first picture back by up to a tenth of a second).
    for (auto& c : s.channels) c = Channel{};
    s.master = 1.0;
}

void shutdown() {
    State& s = st();
    for (auto& c : s.channels) c = Channel{};
    if (s.mode == Mode::Device) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
    }
    if (s.sdlAudioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.sdlAudioInit = false;
    s.mode = Mode::Virtual;
    s.initialised = false;
    s.nowMs = 0;
}

Mode mode() {
    ensureInit();
    return st().mode;
}

double now() { return st().nowMs; }

void update(double nowMs) {
    ensureInit();
    State& s = st();
    s.nowMs = nowMs;
    // Collect first, in channel order by end time, so that callbacks that start new plays
    // are not ended in the same pass.
    struct Ended {
        double at;
        int ch;
        bool completed;
    };
    std::vector<Ended> ended;
    for (int ch = 1; ch <= kChannels; ++ch) {
        Channel& c = s.channels[ch];
        if (!c.active) continue;
        if (s.mode == Mode::Device) {
            if (!Mix_Playing(ch)) ended.push_back({nowMs, ch, !c.fading});
            continue;
        }
        if (c.paused) continue;
        double end = -1;
        if (c.loops >= 0) end = c.startMs + c.sound->durationMs() * (c.loops + 1);
        if (c.fading && (end < 0 || c.fadeEndMs < end)) {
            if (nowMs >= c.fadeEndMs) ended.push_back({c.fadeEndMs, ch, false});
        } else if (end >= 0 && nowMs >= end) {
            ended.push_back({end, ch, true});
        }
    }
    std::stable_sort(ended.begin(), ended.end(),
                     [](const Ended& a, const Ended& b) { return a.at < b.at; });
    std::vector<unsigned long long> serials;
    for (auto& e : ended) serials.push_back(s.channels[e.ch].serial);
    for (size_t i = 0; i < ended.size(); ++i) {
        // A callback may have stopped or restarted the channel meanwhile.
        const Channel& c = s.channels[ended[i].ch];
        if (c.active && c.serial == serials[i]) finish(ended[i].ch, ended[i].completed);
    }
}

SoundHandle loadSound(const std::string& absolutePath) { return load(absolutePath, false); }
SoundHandle loadStream(const std::string& absolutePath) { return load(absolutePath, true); }

namespace {
SoundHandle loadIn(std::string_view rel, BaseDir base, bool stream) {
    auto p = files::path(rel, base);
    if (!p) {
        llog("cannot load " + std::string(rel) + ": not a path in " + baseDirName(base));
        return nullptr;
    }
    return load(*p, stream);
}
}  // namespace

SoundHandle loadSound(std::string_view rel, BaseDir base) { return loadIn(rel, base, false); }
SoundHandle loadStream(std::string_view rel, BaseDir base) { return loadIn(rel, base, true); }

void dispose(const SoundHandle& sound) {
    if (!sound || sound->disposed()) return;
    for (int ch = 1; ch <= kChannels; ++ch)
        if (st().channels[ch].active && st().channels[ch].sound == sound) finish(ch, false);
    AudioAccess::release(*sound);
}

int play(const SoundHandle& sound, const PlayOptions& options) {
    ensureInit();
    State& s = st();
    if (!sound || sound->disposed()) {
        llog("cannot play: no sound");
        return 0;
    }
    int ch = options.channel;
    if (ch == 0) {
        ch = findFreeChannel();
        if (ch == 0) {
            llog("cannot play " + sound->path() + ": no free channel");
            return 0;
        }
    } else if (!valid(ch)) {
        llog("cannot play on channel " + std::to_string(ch));
        return 0;
    } else if (s.channels[ch].active) {
        finish(ch, false);
    }
    Channel& c = s.channels[ch];
    if (s.mode == Mode::Device) {
        applyDeviceVolume(ch);
        if (Mix_PlayChannel(ch, AudioAccess::chunk(*sound), options.loops) < 0) {
            llog("cannot play " + sound->path() + ": " + Mix_GetError());
            return 0;
        }
    }
    c.sound = sound;
    c.onComplete = options.onComplete;
    c.loops = options.loops < 0 ? -1 : options.loops;
    c.active = true;
    c.paused = c.fading = false;
    c.startMs = s.nowMs;
    c.serial = ++s.serial;
    // An empty sound in virtual mode still ends at the next update, as a mixer would.
    return ch;
}

void stop(int channel) {
    forChannels(channel, [](int ch) { finish(ch, false); });
}

void pause(int channel) {
    forChannels(channel, [](int ch) {
        Channel& c = st().channels[ch];
        if (!c.active || c.paused) return;
        c.paused = true;
        c.pausedAtMs = st().nowMs;
        if (st().mode == Mode::Device) Mix_Pause(ch);
    });
}

void resume(int channel) {
    forChannels(channel, [](int ch) {
        Channel& c = st().channels[ch];
        if (!c.active || !c.paused) return;
        c.paused = false;
        double held = st().nowMs - c.pausedAtMs;
        c.startMs += held;
        if (c.fading) c.fadeEndMs += held;
        if (st().mode == Mode::Device) Mix_Resume(ch);
    });
}

void fadeOut(int channel, double ms) {
    forChannels(channel, [ms](int ch) {
        Channel& c = st().channels[ch];
        if (!c.active) return;
        if (ms <= 0) {
            finish(ch, false);
            return;
        }
        c.fading = true;
        c.fadeEndMs = st().nowMs + ms;
        if (st().mode == Mode::Device)
            Mix_FadeOutChannel(ch, clampedTo<int>(ms, 0, std::numeric_limits<int>::max(), 0));
    });
}

void setVolume(double volume, int channel) {
    ensureInit();
    volume = std::clamp(volume, 0.0, 1.0);
    if (channel == 0) {
        st().master = volume;
        if (st().mode == Mode::Device)
            Mix_MasterVolume(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
        return;
    }
    if (!valid(channel)) return;
    st().channels[channel].volume = volume;
    if (!st().channels[channel].fading) applyDeviceVolume(channel);
}

double getVolume(int channel) {
    if (channel == 0) return st().master;
    return valid(channel) ? st().channels[channel].volume : 0;
}

bool isChannelPlaying(int ch) {
    return valid(ch) && st().channels[ch].active && !st().channels[ch].paused;
}
bool isChannelPaused(int ch) {
    return valid(ch) && st().channels[ch].active && st().channels[ch].paused;
}
bool isChannelActive(int ch) { return valid(ch) && st().channels[ch].active; }

int findFreeChannel() {
    for (int ch = 1; ch <= kChannels; ++ch)
        if (!st().channels[ch].active) return ch;
    return 0;
}

bool isPlaying(const SoundHandle& sound) {
    if (!sound) return false;
    for (int ch = 1; ch <= kChannels; ++ch)
        if (st().channels[ch].active && st().channels[ch].sound == sound) return true;
    return false;
}

bool isPlaying(std::string_view absolutePath) {
    for (int ch = 1; ch <= kChannels; ++ch) {
        const Channel& c = st().channels[ch];
        if (c.active && c.sound && c.sound->path() == absolutePath) return true;
    }
    return false;
}

SoundHandle channelSound(int channel) {
    return valid(channel) ? st().channels[channel].sound : nullptr;
}

}  // namespace audio
}  // namespace engine
