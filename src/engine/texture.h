// Decoded pictures, shared by path and base folder and counted while in use.
// A picture drawn smaller than its size keeps only a copy at the size it is drawn
// (texture_levels.cpp); in the app, pictures are decoded on worker threads
// (texture_decode.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/geometry.h"
#include "engine/region.h"

namespace engine {

// Premultiplied ARGB32 pixels, native endian (what the cairo backend draws from).
class Texture {
  public:
    Texture(int w, int h);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 4; }
    // The pixels at full size. A picture that keeps only its drawn-size copy, or is
    // still being decoded, is decoded here first (on this thread).
    std::uint32_t* data() {
        if (pixels_.empty()) ensurePixels();
        return pixels_.data();
    }
    const std::uint32_t* data() const {
        if (pixels_.empty()) ensurePixels();
        return pixels_.data();
    }
    std::uint32_t pixel(int x, int y) const { return data()[size_t(y) * width_ + x]; }
    // Bytes of pixels held now (full size and drawn-size copy).
    size_t bytes() const;
    const std::string& key() const { return key_; }
    // Unique for the life of the process; the generation moves on whenever the
    // pixels drawn from change, so that what shows the texture is drawn again.
    std::uint64_t id() const { return id_; }
    std::uint64_t generation() const { return generation_; }
    // After writing into data(): derived copies are dropped and users redrawn.
    void markChanged();
    // Users draw it again, keeping the derived copies (the backend draws from a
    // new copy at the drawn size, a fraction of a pixel apart from its direct draw).
    void redrawUsers() const { ++generation_; }

    // Backend-owned derived data (a surface, tinted copies, a mask); dropped with the texture.
    mutable std::shared_ptr<void> backendData;

    struct State;  // the texture module's own (texture_state.h)

  private:
    friend struct TextureAccess;
    void ensurePixels() const;
    int width_, height_;
    mutable std::vector<std::uint32_t> pixels_;  // empty while only a smaller copy is kept
    std::string key_;
    std::uint64_t id_;
    mutable std::uint64_t generation_ = 0;
    // Pictures from files: where to decode them again, the drawn-size copy, a decode
    // under way. Null for textures made in memory.
    mutable std::unique_ptr<State> state_;
};

namespace textures {

// Turns a path in a base folder into a file path; null when it cannot be resolved.
using Resolver = std::function<std::optional<std::string>(std::string_view, BaseDir)>;
void setResolver(Resolver r);
std::optional<std::string> resolve(std::string_view path, BaseDir base);

// The decoded texture of path in base, shared while anyone holds it; null and a
// log line when the file is missing or not a picture. With background decoding
// on, only the picture's header is read here (a picture that then fails to decode
// draws nothing and logs).
std::shared_ptr<Texture> load(const std::string& path, BaseDir base);

// "<stem>@2x<ext>" of a path.
std::string highResName(const std::string& path);

// What to draw for path: its "@2x" texture when high resolution is on and the
// variant exists, with the plain picture's size as the content size.
struct Selected {
    std::shared_ptr<Texture> texture;
    int contentWidth = 0, contentHeight = 0;
};
Selected loadForDisplay(const std::string& path, BaseDir base);

// A texture of decoded pixels, not cached (text, captures).
std::shared_ptr<Texture> create(int w, int h);

// Keeps decoded pictures for processes that start the app again and again on the
// same files (a test program's workers): asked before a file is decoded, and
// handed each picture decoded (premultiplied, width x height). Any thread. None
// by default.
struct DecodedKeeper {
    std::function<bool(const std::string& file, std::vector<std::uint32_t>& pixels, int& width,
                       int& height)>
        find;
    std::function<void(const std::string& file, const std::uint32_t* pixels, int width, int height)>
        keep;
};
void setDecodedKeeper(DecodedKeeper keeper);

// Bytes of pixels held by live textures, and how many are live.
size_t memoryInUse();
size_t liveCount();
// The pictures from files alive now: their cache key, bytes and holders.
struct HeldPicture {
    std::string key;
    size_t bytes = 0, holders = 0;
};
std::vector<HeldPicture> heldPictures();
// How many files were decoded (a texture in use is decoded once).
size_t decodeCount();

// Saves premultiplied ARGB32 pixels as PNG or (by extension) JPEG at full quality.
bool savePixels(const std::uint32_t* px, int w, int h, int strideBytes, const std::string& file);

// ---- Drawing at the size shown (for the backend and the renderer) ----

// The pixels to draw t from at `scale` device pixels per texture pixel: its own,
// or its drawn-size copy. Null pixels while the picture is decoded in the
// background (the first request starts the decode).
struct DrawSource {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;  // of those pixels
    bool full = true;           // the texture's own pixels
    const Texture* texture = nullptr;
    // A source rectangle in texture pixels, in these pixels: a frame of a sheet
    // maps to its own whole-pixel rectangle of the copy.
    Bounds map(const Bounds& src) const;
};
DrawSource drawSource(const Texture& t, double scale);
// Something draws t from its full-size pixels (a fill, a mask): it keeps them.
void noteFullUse(const Texture& t);
// Frames of a sheet in texture pixels: a drawn-size copy scales each on its own,
// so that frames never bleed into each other.
void setFrameRects(const Texture& t, const std::vector<PixelRect>& rects);
// A picture about to be drawn from its full-size pixels (a fill): decoded now on a
// worker thread, or where first used when decodes run on the spot.
void decodeAhead(const Texture& t);
// Once a frame: pictures drawn steadily smaller than their size keep only a copy
// at that size; decodes finished in the background are taken in.
void endFrame();
// Pictures decoded on worker threads (the app; tests decode on the spot).
void setBackgroundDecoding(bool on);
bool backgroundDecoding();
// Whether decodes are under way.
bool decoding();
// Runs frame() after short real-time waits until no decode is under way or
// limitMs of real time pass; false then. A virtual clock runs ahead of the
// decoding threads: a test or the tour waits so, as a child sees pictures come in.
bool settleDecodes(const std::function<void()>& frame, double limitMs = 20000);
// Bytes the worker decodes may hold at once (pixels at full size, a loader's own
// surface, the drawn-size copy); a single decode larger than that runs alone.
// 24 MiB by default.
void setDecodeBudget(size_t bytes);
// The most bytes worker decodes held at once since the last call.
size_t takeDecodePeak();
// Pictures whose pixels another user (a fill, a mask, data()) decoded on the
// spot after a draw had found them not in yet: that draw shows them next frame.
std::uint64_t lateArrivals();

}  // namespace textures
}  // namespace engine
