/*
 * Moves samples from SDL's capture thread, or from the test feed, into a 16-bit WAV file and a
 * pitch detector. Producers only append to an Impl's pending list under its lock; drain(), on the
 * caller's thread, takes the list and does the file writing and analysis. Recording and tuner
 * share one input, opened by whichever starts first and closed when both are off. A global
 * registry lists the open inputs for feed() and updateAll().
 */
#include "engine/recording.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include "engine/audio.h"
#include "engine/log.h"

namespace engine {
namespace {

const Logger llog("RECORDER");

constexpr size_t kWindow = 2048;  // about 93 ms of samples for level and pitch
constexpr double kMinHz = 60, kMaxHz = 2000;

// Where both locks are needed, mu is taken before an Impl's own mu, as feed() does; the opposite
// order could deadlock.
struct Registry {
    std::mutex mu;
    std::set<Recording::Impl*> open;  // recordings that take samples now
    bool fed = false;
};

Registry& reg() {
    static Registry r;
    return r;
}

// Writes the low byte first whatever the host's byte order, as WAV requires.
void put16(unsigned char* p, uint16_t v) {
    p[0] = v & 0xff;
    p[1] = v >> 8;
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xff;
}

void wavHeader(unsigned char* h, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: one second of sound is 44100 data bytes, so
    // 44136 is stored.
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 1);  // mono
    put32(h + 24, Recording::kSampleRate);
    put32(h + 28, Recording::kSampleRate * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

}  // namespace

// mu guards pending alone. The other fields have no lock, so the public methods must be called
// from one thread.
struct Recording::Impl {
    std::string path;
    std::mutex mu;
    std::vector<float> pending;  // handed over by the capture thread or the test feed

    SDL_AudioDeviceID device = 0;
    bool recording = false, tuner = false;
    std::FILE* file = nullptr;
    std::string partPath;
    // Sample bytes written, without the header; kept after a stop, so recordedMs() still answers
    // until the next start.
    uint32_t dataBytes = 0;
    std::deque<float> window;
    double level = 0, pitch = 0;

    static void capture(void* self, Uint8* stream, int len) {
        auto* m = static_cast<Impl*>(self);
        auto* s = reinterpret_cast<const int16_t*>(stream);
        std::lock_guard lock(m->mu);
        for (int i = 0; i < len / 2; ++i) m->pending.push_back(s[i] / 32768.0f);
    }

    bool openInput() {
        std::lock_guard lock(reg().mu);
        if (reg().open.count(this)) return true;
        if (!reg().fed) {
            SDL_AudioSpec want{}, have{};
            want.freq = kSampleRate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 1024;
            want.callback = &Impl::capture;
            want.userdata = this;
            // With no changes allowed (the last 0), SDL converts to the wanted format, so
            // capture() can rely on mono 16-bit samples at kSampleRate.
            device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
            if (!device) {
                llog(std::string("cannot open the microphone: ") + SDL_GetError());
                return false;
            }
            SDL_PauseAudioDevice(device, 0);
        }
        reg().open.insert(this);
        return true;
    }

    // Callers clear their own flag first; the input stays open while the other user still needs
    // it.
    void closeInputIfIdle() {
        if (recording || tuner) return;
        {
            std::lock_guard lock(reg().mu);
            reg().open.erase(this);
        }
        // Closed with mu free: SDL waits for a running callback, and capture() needs mu to finish.
        // Clearing pending afterwards also removes the last samples it added.
        if (device) SDL_CloseAudioDevice(device);
        device = 0;
        std::lock_guard lock(mu);
        pending.clear();
    }

    void analyse() {
        if (window.empty()) {
            level = pitch = 0;
            return;
        }
        std::vector<double> x(window.begin(), window.end());
        double sum = 0;
        for (double v : x) sum += v * v;
        level = std::sqrt(sum / x.size());
        pitch = 0;
        if (level < 1e-3) return;
        size_t n = x.size();
        // With a full window the lags run from 22050 / 2000 = 11 to 22050 / 60 = 367 samples.
        // Under 28 samples the range is too short and pitch stays 0.
        size_t minLag = static_cast<size_t>(kSampleRate / kMaxHz);
        size_t maxLag = std::min(n / 2, static_cast<size_t>(kSampleRate / kMinHz));
        if (maxLag <= minLag + 2) return;
        std::vector<double> r(maxLag + 2, 0);
        // Goes one lag past maxLag because the peak test below reads both neighbours.
        for (size_t lag = minLag; lag <= maxLag + 1 && lag < n; ++lag) {
            double c = 0, e0 = 0, e1 = 0;
            for (size_t i = 0; i + lag < n; ++i) {
                c += x[i] * x[i + lag];
                e0 += x[i] * x[i];
                e1 += x[i + lag] * x[i + lag];
            }
            // Dividing by the energy of both stretches keeps long lags, which overlap in fewer
            // samples, comparable with short ones.
            r[lag] = e0 > 0 && e1 > 0 ? c / std::sqrt(e0 * e1) : 0;
        }
        // The first lag that comes close to the best peak is the period (not a multiple).
        double best = 0;
        for (size_t lag = minLag + 1; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
        if (best < 0.5) return;
        for (size_t lag = minLag + 1; lag <= maxLag; ++lag) {
            if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
                // A parabola through the three points places the peak between whole lags. For 440
                // Hz the best lag is 50, which alone gives 441 Hz; a shift of about 0.11 brings it
                // to 440.
                double a = r[lag - 1], b = r[lag], c = r[lag + 1];
                double den = a - 2 * b + c;
                double shift = den != 0 ? 0.5 * (a - c) / den : 0;
                pitch = kSampleRate / (lag + shift);
                return;
            }
        }
    }

    void drain() {
        std::vector<float> got;
        {
            std::lock_guard lock(mu);
            // Swapping keeps the lock short, so the capture thread never waits for the disk or the
            // analysis.
            got.swap(pending);
        }
        if (got.empty()) return;
        if (recording && file) {
            std::vector<unsigned char> bytes(got.size() * 2);
            for (size_t i = 0; i < got.size(); ++i) {
                float v = std::clamp(got[i], -1.0f, 1.0f);
                // Scaling by 32767 keeps 1.0 within int16_t; 0.5 becomes 16383, the fraction being
                // cut off.
                put16(&bytes[i * 2], static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
            }
            if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
                llog("cannot write " + path + ", recording stopped");
                std::fclose(file);
                file = nullptr;
                // Only the partial file goes; a finished recording already at path is untouched. A
                // running tuner keeps its input.
                std::remove(partPath.c_str());
                recording = false;
                closeInputIfIdle();
            } else {
                dataBytes += static_cast<uint32_t>(bytes.size());
            }
        }
        if (tuner) {
            for (float v : got) window.push_back(v);
            while (window.size() > kWindow) window.pop_front();
            analyse();
        }
    }
};

Recording::Recording(std::string path) : path_(std::move(path)), impl_(std::make_unique<Impl>()) {
    impl_->path = path_;
}

// Both stops take the Impl out of the registry, which holds plain pointers, before it is freed. A
// running recording is completed.
Recording::~Recording() {
    stopRecording();
    stopTuner();
}

bool Recording::available() {
    {
        std::lock_guard lock(reg().mu);
        if (reg().fed) return true;
    }
    if (audio::mode() != audio::Mode::Device) return false;  // headless: no microphone
    return SDL_GetNumAudioDevices(1) > 0;
}

bool Recording::startRecording() {
    Impl& m = *impl_;
    if (path_.empty()) {
        llog("cannot record: this recording has no file");
        return false;
    }
    if (!available()) {
        llog("recording unavailable: no microphone");
        return false;
    }
    if (m.recording) stopRecording();  // a new recording replaces the file
    // Samples go to a side file, renamed to path only once its header is complete.
    m.partPath = path_ + ".part";
    m.file = std::fopen(m.partPath.c_str(), "wb");
    if (!m.file) {
        llog("cannot record to " + path_);
        return false;
    }
    unsigned char h[44];
    // Reserves the 44 header bytes; stopRecording() rewrites them when the data size is known.
    wavHeader(h, 0);
    std::fwrite(h, 1, sizeof h, m.file);
    m.dataBytes = 0;
    if (!m.openInput()) {
        std::fclose(m.file);
        m.file = nullptr;
        std::remove(m.partPath.c_str());
        return false;
    }
    {
        std::lock_guard lock(m.mu);
        if (!m.tuner) m.pending.clear();  // samples before the start are not recorded
    }
    m.recording = true;
    return true;
}

void Recording::stopRecording() {
    Impl& m = *impl_;
    if (!m.recording) return;
    // Must come before the flag is cleared, as drain() writes only while recording. It may fail
    // and close the file itself, hence the test of m.file below.
    m.drain();
    m.recording = false;
    if (m.file) {
        unsigned char h[44];
        wavHeader(h, m.dataBytes);
        bool ok = std::fseek(m.file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, m.file) == 44;
        // fclose stands first so that the file is closed even after an earlier failure; it can
        // also report a failed flush.
        ok = std::fclose(m.file) == 0 && ok;
        m.file = nullptr;
        if (!ok || std::rename(m.partPath.c_str(), path_.c_str()) != 0) {
            llog("cannot complete " + path_);
            std::remove(m.partPath.c_str());
        }
    }
    m.closeInputIfIdle();
}

bool Recording::isRecording() const { return impl_->recording; }

bool Recording::startTuner() {
    Impl& m = *impl_;
    if (m.tuner) return true;
    if (!available()) {
        llog("tuner unavailable: no microphone");
        return false;
    }
    if (!m.openInput()) return false;
    m.tuner = true;
    m.window.clear();
    m.level = m.pitch = 0;
    return true;
}

void Recording::stopTuner() {
    Impl& m = *impl_;
    if (!m.tuner) return;
    m.drain();
    m.tuner = false;
    m.window.clear();
    m.level = m.pitch = 0;
    m.closeInputIfIdle();
}

bool Recording::isTunerOn() const { return impl_->tuner; }
double Recording::tunerLevel() const { return impl_->level; }
double Recording::tunerFrequency() const { return impl_->pitch; }
void Recording::update() { impl_->drain(); }

void Recording::updateAll() {
    std::vector<Impl*> open;
    {
        std::lock_guard lock(reg().mu);
        // drain() may close an input, which locks the registry and erases from this set, so the
        // walk uses a copy with the lock released.
        open.assign(reg().open.begin(), reg().open.end());
    }
    for (Impl* m : open) m->drain();
}
// Two bytes a sample: 44100 bytes are 22050 samples, or 1000 ms. It advances only when drain()
// writes.
double Recording::recordedMs() const { return impl_->dataBytes / 2 * 1000.0 / kSampleRate; }

namespace recording::test {

// Read when an input opens, so set it before starting; a device already open keeps running.
void useFedInput(bool on) {
    std::lock_guard lock(reg().mu);
    reg().fed = on;
}

void feed(const float* samples, std::size_t count) {
    std::lock_guard lock(reg().mu);
    for (Recording::Impl* m : reg().open) {
        std::lock_guard l(m->mu);
        m->pending.insert(m->pending.end(), samples, samples + count);
    }
}

}  // namespace recording::test
}  // namespace engine
