// Decoded pictures, shared by path and base folder and counted while in use.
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
    std::uint32_t* data() { return pixels_.data(); }
    const std::uint32_t* data() const { return pixels_.data(); }
    std::uint32_t pixel(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
    size_t bytes() const { return pixels_.size() * 4; }
    const std::string& key() const { return key_; }
    // Unique for the life of the process; the generation moves on whenever the
    // pixels drawn from change, so that what shows the texture is drawn again.
    std::uint64_t id() const { return id_; }
    std::uint64_t generation() const { return generation_; }
    // After writing into data(): derived copies are dropped and users redrawn.
    void markChanged() {
        ++generation_;
        backendData.reset();
    }

    // Backend-owned derived data (a surface, tinted copies, a mask); dropped with the texture.
    mutable std::shared_ptr<void> backendData;

  private:
    friend struct TextureAccess;
    int width_, height_;
    std::vector<std::uint32_t> pixels_;
    std::string key_;
    std::uint64_t id_;
    std::uint64_t generation_ = 0;
};

namespace textures {

// Turns a path in a base folder into a file path; null when it cannot be resolved.
using Resolver = std::function<std::optional<std::string>(std::string_view, BaseDir)>;
void setResolver(Resolver r);
std::optional<std::string> resolve(std::string_view path, BaseDir base);

// The decoded texture of path in base, shared while anyone holds it; null and a
// log line when the file is missing or not a picture.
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

// Bytes of pixels held by live textures, and how many are live.
size_t memoryInUse();
size_t liveCount();
// How many files were decoded (a texture in use is decoded once).
size_t decodeCount();

// Saves premultiplied ARGB32 pixels as PNG or (by extension) JPEG at full quality.
bool savePixels(const std::uint32_t* px, int w, int h, int strideBytes, const std::string& file);

}  // namespace textures
}  // namespace engine
