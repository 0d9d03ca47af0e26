/*
 * Keeps the pictures in use and their running totals, and writes pixels back to files. A load goes
 * from cache key to resolved path to header check, and only then to a decode on the spot or a
 * texture whose pixels come later. The cache holds weak pointers, so callers alone keep a picture
 * alive, and the next load after the last one lets go decodes it again. Byte counts stay right
 * only while each change of held pixels is reported through countBytes, since the destructor
 * subtracts whatever is held at the end.
 */
#include "engine/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/picture.h"
#include "engine/texture_state.h"

namespace engine {

namespace {
Logger llog("TEXTURE");
std::atomic<long long> gMemory{0};
size_t gLive = 0;
// Atomic because worker threads call countDecode as they finish.
std::atomic<size_t> gDecodes{0};
std::atomic<std::uint64_t> gNextId{0};
std::map<std::string, std::weak_ptr<Texture>>& cache() {
    static std::map<std::string, std::weak_ptr<Texture>> c;
    return c;
}
textures::Resolver& resolver() {
    static textures::Resolver r;
    return r;
}
// The base comes first, so the same relative path in two base folders gives two entries, and a
// colon inside the path cannot make two keys collide.
std::string cacheKey(const std::string& path, BaseDir base) {
    return std::to_string(int(base)) + ":" + path;
}

}  // namespace

void countBytes(long long delta) { gMemory += delta; }
void countDecode() { ++gDecodes; }

Texture::Texture(int w, int h)
    : width_(w), height_(h), pixels_(size_t(w) * size_t(h), 0), id_(++gNextId) {
    countBytes((long long)bytes());
    ++gLive;
}
Texture::~Texture() {
    // Must run while state_ still exists; members are destroyed only after this body.
    if (state_) forgetTexture(this);
    countBytes(-(long long)bytes());
    --gLive;
}

size_t Texture::bytes() const { return (pixels_.size() + (state_ ? state_->level.size() : 0)) * 4; }

void Texture::markChanged() {
    ++generation_;
    backendData.reset();
}

void Texture::ensurePixels() const {
    // Only a picture with a file to read again can be refilled; one made in memory stays as it is.
    if (!state_ || state_->file.empty() || !pixels_.empty() || width_ <= 0 || height_ <= 0) return;
    takeFullPixels(*this);
}

namespace textures {

void setResolver(Resolver r) { resolver() = std::move(r); }

std::optional<std::string> resolve(std::string_view path, BaseDir base) {
    if (path.empty()) return std::nullopt;
    // An installed resolver has the last word: its null is not retried through files::path.
    if (resolver()) return resolver()(path, base);
    return files::path(path, base);
}

std::string highResName(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "@2x";
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

std::shared_ptr<Texture> create(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    return std::make_shared<Texture>(w, h);
}

std::shared_ptr<Texture> load(const std::string& path, BaseDir base) {
    std::string key = cacheKey(path, base);
    auto& c = cache();
    if (auto it = c.find(key); it != c.end()) {
        // An expired entry falls through and is overwritten below.
        if (auto t = it->second.lock()) return t;
    }
    // Failures are not cached, so each further call tries the file and logs again.
    auto file = resolve(path, base);
    if (!file) {
        llog("cannot resolve picture " + path);
        return nullptr;
    }
    // The header first: a small file may claim a picture far too big to decode.
    picture::Header header = picture::readFile(*file);
    if (auto why = picture::refusal(header); !why.empty()) {
        llog("refusing picture " + path + ": " + why);
        return nullptr;
    }
    std::shared_ptr<Texture> tex;
    // The size comes from the header, so width and height are known before any pixel is.
    if (backgroundDecoding()) {
        // Decoded on a worker when first drawn.
        tex = TextureAccess::pending(int(header.width), int(header.height), *file);
    } else {
        Decoded d = decodePicture(*file);
        if (!d.error.empty()) {
            llog("cannot load picture " + path + ": " + d.error);
            return nullptr;
        }
        tex = TextureAccess::decoded(std::move(d), *file);
    }
    TextureAccess::setKey(*tex, key);
    c[key] = tex;
    // Drop dead entries now and then so the map does not grow with every path ever seen.
    if (c.size() > 256) {
        // Erasing returns the next entry, which keeps the walk valid. The new entry survives
        // because tex holds it.
        for (auto it = c.begin(); it != c.end();) it = it->second.expired() ? c.erase(it) : ++it;
    }
    return tex;
}

std::vector<HeldPicture> heldPictures() {
    std::vector<HeldPicture> out;
    for (const auto& [key, weak] : cache())
        if (auto t = weak.lock()) out.push_back({key, t->bytes(), size_t(weak.use_count() - 1)});
    return out;
}

Selected loadForDisplay(const std::string& path, BaseDir base) {
    Selected sel;
    if (display::useHighResolution()) {
        std::string hi = highResName(path);
        auto hiFile = resolve(hi, base);
        // Looked for first, so that an ordinary picture without a variant logs nothing.
        if (hiFile && std::ifstream(*hiFile).good()) {
            if (auto t = load(hi, base)) {
                sel.texture = t;
                auto plain = resolve(path, base);
                auto header = plain ? picture::readFile(*plain) : picture::Header();
                if (picture::refusal(header).empty()) {
                    sel.contentWidth = int(header.width);
                    sel.contentHeight = int(header.height);
                } else {
                    // With no usable plain header, half the variant's size, rounded up: 101 pixels
                    // give 51 units.
                    sel.contentWidth = (t->width() + 1) / 2;
                    sel.contentHeight = (t->height() + 1) / 2;
                }
                return sel;
            }
        }
    }
    sel.texture = load(path, base);
    if (sel.texture) {
        sel.contentWidth = sel.texture->width();
        sel.contentHeight = sel.texture->height();
    }
    return sel;
}

// Clamped before the cast, as a negative total would wrap to a huge size.
size_t memoryInUse() { return size_t(std::max(0LL, gMemory.load())); }
size_t liveCount() { return gLive; }
size_t decodeCount() { return gDecodes; }

bool savePixels(const std::uint32_t* px, int w, int h, int strideBytes, const std::string& file) {
    if (!px || w <= 0 || h <= 0) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped in bytes on both sides, since the source stride and the surface pitch
        // may each include padding.
        auto* src = reinterpret_cast<const std::uint32_t*>(
            reinterpret_cast<const std::uint8_t*>(px) + size_t(y) * strideBytes);
        auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                     size_t(y) * s->pitch);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = src[x], a = p >> 24;
            // Alpha 0 would divide by zero below, and 255 needs no change.
            if (a == 0 || a == 255) {
                dst[x] = a ? p : 0;
            } else {
                // Undoes the premultiplication: 64 at alpha 128 gives 127. The cap keeps a channel
                // larger than its alpha from spilling into its neighbour's bits.
                std::uint32_t r = std::min(255u, ((p >> 16) & 255) * 255 / a),
                              g = std::min(255u, ((p >> 8) & 255) * 255 / a),
                              b = std::min(255u, (p & 255) * 255 / a);
                dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
    }
    SDL_UnlockSurface(s);
    bool jpeg = false;
    auto dot = file.find_last_of('.');
    if (dot != std::string::npos) {
        std::string ext = file.substr(dot + 1);
        // The cast matters: tolower is undefined for negative char values, which non-ASCII names
        // can hold.
        for (auto& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        jpeg = ext == "jpg" || ext == "jpeg";
    }
    int rc = jpeg ? IMG_SaveJPG(s, file.c_str(), 100) : IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) llog("cannot save picture " + file + ": " + IMG_GetError());
    return rc == 0;
}

}  // namespace textures
}  // namespace engine
