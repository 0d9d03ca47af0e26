/*
 * Plays sounds on numbered channels, either through SDL_mixer on a real device or in a virtual
 * mode that mixes nothing and works out from durations when each play would end. One shared state
 * holds the mode, the clock, the master volume and the channel slots; many of the calls start it
 * in virtual mode if init() has not run. A load yields a handle with a path and a duration, play()
 * ties that handle to a channel, and update() moves the clock and ends the plays that are due.
 * Stopping, replacing, disposing and natural ends go through finish(), which frees the channel
 * before it runs the completion.
 */
#include "engine/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/avlib.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/runtime.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

// The chunk stays null for sounds loaded in virtual mode, where a duration is enough to play them.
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
    // Clearing the pointer after the free keeps ~Sound() from freeing the same chunk again. The
    // handle itself stays usable for its path and duration, but play() refuses it once disposed_
    // is set.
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

// A channel is free when active is false. Its volume belongs to the channel and not to the play,
// so it survives finish() and applies to the next sound there. loops counts the repeats after the
// first pass, with -1 for endless.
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

// serial grows across all channels, so no two plays share a number, not even after shutdown() and
// a new init(), which leave it alone.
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

// Falls back to virtual mode, so a caller that never chose a mode opens no audio device.
void ensureInit() {
    if (!st().initialised) init(Mode::Virtual);
}

// Channel 0 is not valid here: it means all channels, the master volume or a free channel,
// depending on the call. Check this before indexing the array with a caller's number.
bool valid(int ch) { return ch >= 1 && ch <= kChannels; }

// Scales 0..1 to the mixer's integer range; with its maximum of 128, a volume of 0.5 becomes 64.
// The master volume is left to the mixer and not multiplied in here.
void applyDeviceVolume(int ch) {
    if (st().mode != Mode::Device) return;
    Mix_Volume(ch, static_cast<int>(std::lround(st().channels[ch].volume * MIX_MAX_VOLUME)));
}

// Ends a channel's play and calls its completion after the channel is free again.
void finish(int ch, bool completed) {
    Channel& c = st().channels[ch];
    // A second call for the same play returns here, so its completion runs at most once.
    if (!c.active) return;
    // The event takes its own handle, which keeps the sound alive through the callback although
    // the channel lets go of it below.
    Completion ev{ch, c.sound, completed};
    auto cb = std::move(c.onComplete);
    bool wasFading = c.fading;
    c.sound.reset();
    c.onComplete = nullptr;
    c.active = c.paused = c.fading = false;
    if (st().mode == Mode::Device) {
        Mix_HaltChannel(ch);
        // setVolume() only stores a volume while a fade runs, so the stored value reaches the
        // mixer here, after the halt has ended the fade.
        if (wasFading) applyDeviceVolume(ch);
    }
    // Guarded: a throwing completion must not leave the other channels of a stop(0)
    // or of the frame's update playing without theirs.
    if (cb) guardCall("audio completion", [&] { cb(ev); });
}

// Length of a PCM WAV or an MP3 from its headers alone, or a negative value for
// any other file: the sounds of a start without a device are measured without
// loading FFmpeg or decoding them. An MP3 counts its frames' samples, less the
// encoder's delay and padding its info frame gives (as a decoder plays it).
std::uint32_t le(const std::string& b, size_t at, int n) {
    // Reads n bytes, lowest first: 44 AC 00 00 gives 0xAC44, or 44100. The cast to an unsigned
    // byte stops values from 0x80 up from spreading their sign bit over the result. The caller
    // must have checked that at + n lies inside the buffer.
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}
std::uint32_t be(const std::string& b, size_t at, int n) {
    // The same with the highest byte first, as MP3 headers are stored.
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

double wavDurationMs(const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return -1;
    std::uint32_t byteRate = 0;
    bool pcm = false;
    // Walks the chunks after the 12-byte RIFF header. The loop condition also guarantees body <=
    // b.size(), which the subtraction in the data branch relies on to not wrap around.
    for (size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t size = le(b, at + 4, 4);
        size_t body = at + 8;
        if (b.compare(at, 4, "fmt ") == 0 && body + 16 <= b.size()) {
            std::uint32_t format = le(b, body, 2);
            // Any other format code leaves pcm false, so the data chunk answers -1 and load()
            // turns to the decoder.
            pcm = format == 1 || format == 3 || format == 0xfffe;
            byteRate = le(b, body + 8, 4);
        } else if (b.compare(at, 4, "data") == 0) {
            // The format chunk has to come first; without its byte rate there is nothing to divide
            // by.
            if (!pcm || byteRate == 0) return -1;
            // A header may claim more data than the file holds, so only the bytes present count.
            // With a byte rate of 176400, 88200 bytes last 500 ms.
            size_t bytes = std::min<size_t>(size, b.size() - body);
            return bytes ? 1000.0 * double(bytes) / byteRate : -1;
        }
        // Chunks are padded to an even length: a chunk of 5 bytes whose body starts at 20 is
        // followed by the next one at 26.
        at = body + size + (size & 1);
    }
    return -1;
}

double mp3DurationMs(const std::string& b) {
    size_t at = 0;
    if (b.size() >= 10 && b.compare(0, 3, "ID3") == 0) {
        // The tag size has 7 useful bits per byte: 00 00 02 01 means 2 * 128 + 1 = 257. The first
        // frame is then looked for at 10 + 257 = 267, or at 277 when the flag for a 10-byte footer
        // is set.
        std::uint32_t n = (std::uint32_t(b[6] & 0x7f) << 21) | (std::uint32_t(b[7] & 0x7f) << 14) |
                          (std::uint32_t(b[8] & 0x7f) << 7) | std::uint32_t(b[9] & 0x7f);
        at = 10 + n + ((b[5] & 0x10) ? 10 : 0);
    }
    // In kbit/s, indexed by MPEG-1 or later, then 3 - layer, then the header's bitrate index. The
    // loop stops on indexes 0 and 15 before the lookup, so column 0 is never read and the 15
    // columns suffice.
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3] = {44100, 48000, 32000};
    std::int64_t samples = 0, trim = 0;
    int rate = 0;
    bool first = true;
    while (at + 4 <= b.size()) {
        std::uint32_t h = be(b, at, 4);
        int version = (h >> 19) & 3, layer = (h >> 17) & 3, br = (h >> 12) & 15, sr = (h >> 10) & 3,
            pad = (h >> 9) & 1;
        if ((h >> 21) != 0x7ff || version == 1 || layer == 0 || br == 0 || br == 15 || sr == 3)
            break;  // the end, a tag after the frames, or not an MP3
        bool mpeg1 = version == 3;
        // MPEG-2 halves the base rate and MPEG-2.5 quarters it: 44100 becomes 22050 or 11025.
        int frameRate = kRates[sr] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        int kbps = kBitrates[mpeg1 ? 0 : 1][3 - layer][br];
        int spf = layer == 3 ? 384 : (layer == 1 && !mpeg1) ? 576 : 1152;
        size_t len = layer == 3 ? size_t(12 * kbps * 1000 / frameRate + pad) * 4
                                : size_t(spf / 8 * kbps * 1000 / frameRate + pad);
        // One rate serves for the whole sum, so counting ends where the rate changes.
        if (rate && frameRate != rate) break;
        rate = frameRate;
        if (first) {
            first = false;
            // An info frame holds no sound; its encoder tag gives delay and padding.
            int channels = ((h >> 6) & 3) == 3 ? 1 : 2;
            // The info tag lies behind the 4-byte frame header and the side information, whose
            // size depends on version and channel count: 36 bytes into the frame for MPEG-1
            // stereo, 21 for MPEG-1 mono.
            size_t xing = at + 4 + (mpeg1 ? (channels == 2 ? 32 : 17) : (channels == 2 ? 17 : 9));
            if (layer == 1 && xing + 8 <= b.size() &&
                (b.compare(xing, 4, "Xing") == 0 || b.compare(xing, 4, "Info") == 0)) {
                std::uint32_t flags = be(b, xing + 4, 4);
                // Each flag announces an optional field before the encoder tag. With all four set,
                // the tag starts 8 + 4 + 4 + 100 + 4 = 120 bytes after the info mark.
                size_t tag = xing + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) +
                             ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
                if (tag + 24 <= b.size() &&
                    (b.compare(tag, 4, "LAME") == 0 || b.compare(tag, 4, "Lavf") == 0 ||
                     b.compare(tag, 4, "Lavc") == 0)) {
                    // Two 12-bit numbers packed in 3 bytes, delay first: a delay of 576 and a
                    // padding of 1000 give a trim of 1576 samples.
                    std::uint32_t v = be(b, tag + 21, 3);
                    trim = (v >> 12) + (v & 4095);
                }
                // The info frame is skipped even when it has no encoder tag; the trim then stays
                // 0.
                at += len;
                continue;
            }
        }
        if (at + len > b.size()) break;  // a cut-off last frame is not played
        samples += spf;
        at += len;
    }
    samples -= trim;
    // 100 frames of 1152 samples less a trim of 1576 leave 113624 samples, about 2576.5 ms at
    // 44100 Hz. A file without a countable frame ends here with -1.
    return samples > 0 && rate > 0 ? 1000.0 * double(samples) / rate : -1;
}

double headerDurationMs(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1;  // a folder reads as an error
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::string b;
    char chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) b.append(chunk, n);
    std::fclose(f);
    // Anything that is not RIFF is tried as MP3; a wrong guess normally fails at the first header
    // and gives -1.
    if (b.compare(0, 4, "RIFF") == 0) return wavDurationMs(b);
    return mp3DurationMs(b);
}

// Length of the first audio stream in ms, or a negative value when the file does not open
// or holds no decodable audio.
double probeDurationMs(const std::string& path) {
    // Loading comes first because the libav calls below need the library. A failure counts as an
    // unmeasurable file, not as a fatal error.
    if (std::string why; !av::load(&why)) {
        llog("cannot measure " + path + ": " + why);
        return -1;
    }
    AVFormatContext* fmt = nullptr;
    AVDictionary* opts = nullptr;
    // The whitelist and the "file:" prefix keep the open on local files: a path with a colon is
    // not taken for another protocol, and a playlist cannot lead to the network.
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    std::string url = "file:" + path;
    int rc = avformat_open_input(&fmt, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    // Returning directly leaks nothing: a failed open frees the context itself, and the packet and
    // frame are not allocated yet.
    if (rc < 0) return -1;
    double ms = -1;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Runs once; each break jumps to the shared cleanup below, whose free calls accept pointers
    // that are still null.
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
                // The decoded frames have the last word on the rate, as the value in the stream's
                // header can differ.
                if (frame->sample_rate > 0) rate = frame->sample_rate;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == si) {
                // A refused packet ends the measuring only if nothing has been decoded so far;
                // after that, damaged packets are passed over and the remaining ones still count.
                if (avcodec_send_packet(dec, pkt) < 0) ok = samples > 0;
                drain();
            }
            av_packet_unref(pkt);
            if (!ok) break;
        }
        // A null packet tells the decoder that the input is over, so that the frames it still
        // holds come out in the last drain.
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

// Device mode needs the decoded samples, virtual mode just the length. The stream flag is merely
// recorded on the handle: in device mode a stream is loaded whole like any other sound.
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
        // The mixer converts a chunk to the device's format on loading, so its length is measured
        // in that format and not the file's. At 44100 Hz, stereo and 16 bits that is 176400 bytes
        // per second, and a chunk of 88200 bytes lasts 500 ms.
        double bytesPerSec = static_cast<double>(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        double ms = bytesPerSec > 0 ? 1000.0 * chunk->alen / bytesPerSec : 0;
        return AudioAccess::make(path, stream, ms, chunk);
    }
    double ms = headerDurationMs(path);
    // The costly full decode runs only when the headers gave no length.
    if (ms < 0) ms = probeDurationMs(path);
    if (ms < 0) {
        llog("cannot load " + path + ": missing or not a sound");
        return nullptr;
    }
    return AudioAccess::make(path, stream, ms, nullptr);
}

// Applies f to one channel, or to all in ascending order for 0. Other numbers out of range are
// ignored without a log line.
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
    // A second init() starts over: plays still running are dropped without their completions.
    if (s.initialised) shutdown();
    s.initialised = true;
    // Virtual is the state to fall back on; the mode changes to Device only once the mixer has
    // opened.
    s.mode = Mode::Virtual;
    if (mode != Mode::Virtual) {
        // One line says how the run sounds: on which device, or why nothing is mixed.
        const char* drv = std::getenv("SDL_AUDIODRIVER");
        bool dummy = drv && std::strcmp(drv, "dummy") == 0;
        // Auto treats the dummy driver as no device, whereas an explicit request for a device
        // still opens it.
        if (dummy && mode == Mode::Auto) {
            llog("audio driver \"dummy\" (headless): sounds are not mixed");
        } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            llog(std::string("no audio, sounds are not mixed: ") + SDL_GetError());
        } else {
            s.sdlAudioInit = true;
            if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
                // One more than kChannels, because the mixer counts from 0 and our highest channel
                // number is kChannels itself.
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

// Clears the channels directly instead of through finish(), so no completion runs. The clock
// returns to 0, which means times taken from now() before this do not compare with later ones.
void shutdown() {
    State& s = st();
    for (auto& c : s.channels) c = Channel{};
    if (s.mode == Mode::Device) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
    }
    // SDL counts the starts of a subsystem, so it is closed only if init() opened it.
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

// The time given to the last update(), not a running clock; it stands still between frames.
double now() { return st().nowMs; }

void update(double nowMs) {
    ensureInit();
    State& s = st();
    // Set before any completion runs, so a sound started from a callback begins at this frame's
    // time.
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
            // The mixer counts a paused channel as playing, so a pause does not end it here. A
            // channel that falls silent while fading was cut short and reports completed as false.
            if (!Mix_Playing(ch)) ended.push_back({nowMs, ch, !c.fading});
            continue;
        }
        if (c.paused) continue;
        double end = -1;
        // A 500 ms sound started at 1000 with 2 loops ends at 1000 + 500 * 3 = 2500. Endless plays
        // keep -1 and end only by a stop or a fade.
        if (c.loops >= 0) end = c.startMs + c.sound->durationMs() * (c.loops + 1);
        // Whichever comes first decides the outcome: with an end at 2500, a fade until 2000 cuts
        // the sound off, while one until 2600 lets it complete at 2500.
        if (c.fading && (end < 0 || c.fadeEndMs < end)) {
            if (nowMs >= c.fadeEndMs) ended.push_back({c.fadeEndMs, ch, false});
        } else if (end >= 0 && nowMs >= end) {
            ended.push_back({end, ch, true});
        }
    }
    // Completions run in the order the sounds ended, even if one long frame covers several ends.
    // The stable sort keeps channel order for equal times, which is the order in device mode,
    // where all share nowMs.
    std::stable_sort(ended.begin(), ended.end(),
                     [](const Ended& a, const Ended& b) { return a.at < b.at; });
    std::vector<unsigned long long> serials;
    // Noted before the first callback runs, so that a channel restarted by a callback shows a
    // different serial and is left playing.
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
    // The channels must let go first, because the device would otherwise go on reading samples
    // that release() frees.
    for (int ch = 1; ch <= kChannels; ++ch)
        if (st().channels[ch].active && st().channels[ch].sound == sound) finish(ch, false);
    AudioAccess::release(*sound);
}

// Returns the channel used, or 0 when nothing was started.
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
        // The play being replaced gets its completion, with completed false, before the new one is
        // set up.
        finish(ch, false);
    }
    Channel& c = s.channels[ch];
    if (s.mode == Mode::Device) {
        // The volume goes to the mixer before the start, so the first samples already have the
        // right level.
        applyDeviceVolume(ch);
        if (Mix_PlayChannel(ch, AudioAccess::chunk(*sound), options.loops) < 0) {
            llog("cannot play " + sound->path() + ": " + Mix_GetError());
            return 0;
        }
    }
    c.sound = sound;
    c.onComplete = options.onComplete;
    // Any negative count means endless and is stored as -1; update() tests the sign.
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
        // Moving the start by the length of the pause leaves the end calculation in update()
        // unchanged: started at 1000, paused at 1200 and resumed at 1700, the play counts as
        // started at 1500.
        c.startMs += held;
        if (c.fading) c.fadeEndMs += held;
        if (st().mode == Mode::Device) Mix_Resume(ch);
    });
}

// Only marks the fade; the channel stays active until update() sees it end and calls the
// completion. A time of 0 or less stops the sound at once.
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
    // During a fade the mixer is lowering the level itself, so the new volume is just stored and
    // finish() applies it.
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

// A paused sound counts as playing here, unlike in isChannelPlaying().
bool isPlaying(const SoundHandle& sound) {
    if (!sound) return false;
    for (int ch = 1; ch <= kChannels; ++ch)
        if (st().channels[ch].active && st().channels[ch].sound == sound) return true;
    return false;
}

// Compares path text, so it finds a play through any handle loaded with the same path, and a
// different spelling of that path does not match.
bool isPlaying(std::string_view absolutePath) {
    for (int ch = 1; ch <= kChannels; ++ch) {
        const Channel& c = st().channels[ch];
        if (c.active && c.sound && c.sound->path() == absolutePath) return true;
    }
    return false;
}

// Null for a free channel as well, since finish() drops the handle.
SoundHandle channelSound(int channel) {
    return valid(channel) ? st().channels[channel].sound : nullptr;
}

}  // namespace audio
}  // namespace engine
