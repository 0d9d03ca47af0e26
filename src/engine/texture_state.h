// Inside the texture module: what a picture from a file keeps besides its
// pixels, and a decode handed to a worker thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/texture.h"

namespace engine {

// Pixels decoded from a file, at full size or at a smaller scale.
struct Decoded {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    std::string error;  // empty on success
};

// Decodes file at full size (premultiplied ARGB32); any thread.
Decoded decodePicture(const std::string& file);

// A copy of src scaled to dw x dh; each frame rectangle is scaled on its own into
// the whole-pixel rectangle levelRect gives it. Any thread.
struct LevelRect {
    PixelRect from, to;
};
std::vector<LevelRect> levelRects(const std::vector<PixelRect>& frames, int sw, int sh, int dw,
                                  int dh);
Decoded scalePixels(const std::uint32_t* src, int sw, int sh, int dw, int dh,
                    const std::vector<LevelRect>& rects);
// Paints rows [oy0, oy1) of out (the copy, at its size) as scalePixels paints
// them, from the picture's rows [sy0, sy1) alone, held in band (sw wide): the
// same pixels when the band reaches beyond the filter around those rows. Any thread.
void scaleRows(const std::uint32_t* band, int sw, int sy0, int sy1, int sh, Decoded& out, int oy0,
               int oy1, const std::vector<LevelRect>& rects);

struct DecodeJob {
    std::string file;
    int width = 0, height = 0;   // the texture's size
    int levelW = 0, levelH = 0;  // > 0: give only a copy at this size
    std::vector<LevelRect> rects;
    std::mutex m;
    std::condition_variable cv;
    enum class Phase { Queued, Running, Done } phase = Phase::Queued;
    Decoded result;
    bool isLevel = false;
};
// Runs the job on a worker (started on first use).
void queueDecode(const std::shared_ptr<DecodeJob>& job);
// Runs or waits for the job on this thread: a picture needed now.
void finishDecode(DecodeJob& job);
// The job body: decode, and scale when a level is asked for.
void runDecode(DecodeJob& job);

struct Texture::State {
    std::string file;  // resolved file to decode again; empty: pixels made in memory
    // The drawn-size copy.
    std::vector<std::uint32_t> level;
    int levelW = 0, levelH = 0;
    std::vector<PixelRect> frames;
    std::unordered_map<std::uint64_t, PixelRect> levelOf;  // frame -> its rectangle in the copy
    // What drawing asked for.
    double need = 0;       // largest scale this frame
    double lastNeed = -1;  // the frame before
    std::uint64_t needSince = 0;
    // Smaller scales asked since lowSince (0: none): the largest of them.
    double lowNeed = 0;
    std::uint64_t lowSince = 0;
    std::uint64_t fullUse = 0;  // last frame the full pixels were drawn from
    bool listed = false;
    // A decode under way, and whether the file failed.
    std::shared_ptr<DecodeJob> job;
    bool failed = false;
    // A draw found nothing to draw yet: whatever brings the pixels in has the
    // texture drawn again.
    bool missed = false;
};

inline std::uint64_t rectKey(const PixelRect& r) {
    auto u = [](int v) { return std::uint64_t(std::uint16_t(v)); };
    return u(r.x0) | (u(r.y0) << 16) | (u(r.x1) << 32) | (u(r.y1) << 48);
}

// Accounting shared by the module's sources.
void countBytes(long long delta);
void countDecode();
// A texture going away leaves the module's lists.
void forgetTexture(const Texture* t);
// Makes t's full-size pixels present now, decoding on this thread if need be.
void takeFullPixels(const Texture& t);

// The module's access to a texture's insides (main thread only).
struct TextureAccess {
    static std::vector<std::uint32_t>& pixels(const Texture& t) { return t.pixels_; }
    static Texture::State* state(const Texture& t) { return t.state_.get(); }
    // The pixels drawn from changed: derived copies go, users draw again.
    static void changed(const Texture& t) {
        ++t.generation_;
        t.backendData.reset();
    }
    // Pixels came in for a draw that had nothing to draw (while drawing: the
    // derived copies stay, none was made without them).
    static void arrived(const Texture& t) { ++t.generation_; }
    static void setKey(Texture& t, std::string k) { t.key_ = std::move(k); }
    // A texture of pixels decoded from file (which it can decode again).
    static std::shared_ptr<Texture> decoded(Decoded&& d, const std::string& file) {
        auto t = std::make_shared<Texture>(0, 0);
        t->width_ = d.width;
        t->height_ = d.height;
        t->pixels_ = std::move(d.pixels);
        countBytes((long long)t->pixels_.size() * 4);
        t->state_ = std::make_unique<Texture::State>();
        t->state_->file = file;
        return t;
    }
    // A texture of file's size whose pixels come when first needed.
    static std::shared_ptr<Texture> pending(int w, int h, const std::string& file) {
        auto t = std::make_shared<Texture>(0, 0);
        t->width_ = w;
        t->height_ = h;
        t->state_ = std::make_unique<Texture::State>();
        t->state_->file = file;
        return t;
    }
};

}  // namespace engine
