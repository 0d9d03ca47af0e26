#include "engine/camera.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/texture.h"

namespace engine {

namespace {
Logger llog("CAMERA");
namespace fs = std::filesystem;

std::vector<std::weak_ptr<Shape>>& filled() {
    static auto* v = new std::vector<std::weak_ptr<Shape>>;
    return *v;
}
std::string& chosen() {
    static auto* s = new std::string;
    return *s;
}

std::shared_ptr<Texture> pictureTexture(double t) {
    auto px = camera::testPicture(t);
    auto tex = textures::create(camera::kWidth, camera::kHeight);
    std::copy(px.begin(), px.end(), tex->data());
    return tex;
}

bool validName(const std::string& n) {
    return !n.empty() && n.find('/') == std::string::npos && n.find('\\') == std::string::npos &&
           n != "." && n != ".." && n[0] != '.' &&
           std::none_of(n.begin(), n.end(), [](unsigned char c) { return c < 0x20; });
}

std::optional<std::string> nextName(const std::string& ext) {
    if (!files::makeDir(photos::kFolder, BaseDir::Documents)) {
        llog("cannot make the photo library folder");
        return std::nullopt;
    }
    int top = 0;
    for (auto& n : photos::list()) top = std::max(top, std::atoi(n.c_str() + 6));
    char buf[32];
    std::snprintf(buf, sizeof buf, "photo_%06d", top + 1);
    return std::string(buf) + ext;
}

std::string extensionOf(const std::string& f) {
    std::string e = fs::path(f).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), ::tolower);
    return e == ".jpg" || e == ".jpeg" ? ".jpg" : ".png";
}
}  // namespace

namespace camera {

bool available() { return true; }

std::vector<std::uint32_t> testPicture(double timeMs) {
    static const std::uint32_t bars[] = {0xffc0c0c0, 0xffc0c000, 0xff00c0c0, 0xff00c000,
                                         0xffc000c0, 0xffc00000, 0xff0000c0};
    std::vector<std::uint32_t> px(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) px[size_t(y) * kWidth + x] = bars[x * 7 / kWidth];
    // The square moves with the clock, so a captured picture shows when it was taken.
    double phase = std::fmod(std::max(0.0, timeMs), 2000.0) / 2000.0;
    int sx = int(phase * (kWidth - 40)), sy = kHeight / 2 - 20;
    for (int y = sy; y < sy + 40; ++y)
        for (int x = sx; x < sx + 40; ++x) px[size_t(y) * kWidth + x] = 0xffffffff;
    return px;
}

void attachFill(const std::shared_ptr<Shape>& shape) {
    if (!shape) return;
    if (!hasFrameHook("camera")) {
        filled().clear();
        ensureFrameHook("camera", FramePhase::Network, [](double) {
            auto& v = filled();
            std::erase_if(v, [](auto& w) { return w.expired(); });
            if (v.empty()) return;
            auto tex = pictureTexture(runtime().now());
            for (auto& w : v)
                if (auto s = w.lock()) {
                    s->fill = Paint{};
                    s->fill.kind = Paint::Kind::Image;
                    s->fill.smooth = false;
                    s->fill.texture = tex;
                }
        });
    }
    filled().push_back(shape);
    shape->fill = Paint{};
    shape->fill.kind = Paint::Kind::Image;
    shape->fill.smooth = false;
    shape->fill.texture = pictureTexture(runtime().now());
}

void detachFill(const Shape* shape) {
    std::erase_if(filled(), [shape](auto& w) {
        auto s = w.lock();
        return !s || s.get() == shape;
    });
}

bool capture(const std::string& file, BaseDir base) {
    auto out = files::path(file, base);
    if (!out) {
        llog("cannot save a picture as " + file);
        return false;
    }
    fs::create_directories(fs::path(*out).parent_path());
    auto px = testPicture(runtime().now());
    return textures::savePixels(px.data(), kWidth, kHeight, kWidth * 4, *out);
}

}  // namespace camera

namespace photos {

std::vector<std::string> list() {
    std::vector<std::string> out;
    for (auto& n : files::list(kFolder, BaseDir::Documents))
        if (n.rfind("photo_", 0) == 0 && validName(n)) out.push_back(n);
    return out;  // sorted: the numbers are zero-padded
}

std::optional<std::string> path(const std::string& name) {
    if (!validName(name)) return std::nullopt;
    auto l = list();
    if (std::find(l.begin(), l.end(), name) == l.end()) return std::nullopt;
    return files::path(std::string(kFolder) + "/" + name, BaseDir::Documents);
}

std::optional<std::string> newest() {
    auto l = list();
    if (l.empty()) return std::nullopt;
    return path(l.back());
}

std::optional<std::string> saveFile(const std::string& file, BaseDir base) {
    auto data = files::readFile(file, base);
    if (!data) {
        llog("no picture to save: " + file);
        return std::nullopt;
    }
    auto name = nextName(extensionOf(file));
    if (!name || !files::writeFile(std::string(kFolder) + "/" + *name, *data, BaseDir::Documents))
        return std::nullopt;
    return name;
}

std::optional<std::string> saveCameraPicture() {
    auto name = nextName(".png");
    if (!name || !camera::capture(std::string(kFolder) + "/" + *name, BaseDir::Documents))
        return std::nullopt;
    return name;
}

std::optional<std::string> saveScreenRegion(const Bounds& area) {
    auto name = nextName(".png");
    if (!name ||
        !display::captureBounds(area, std::string(kFolder) + "/" + *name, BaseDir::Documents))
        return std::nullopt;
    return name;
}

void choose(const std::string& name) { chosen() = name; }

void selectPhoto(std::function<void(std::optional<std::string>)> cb,
                 std::optional<Destination> destination) {
    std::string want = std::exchange(chosen(), std::string());
    std::optional<std::string> p = want.empty() ? newest() : path(want);
    if (!want.empty() && !p) llog("no photo \"" + want + "\" in the library");
    if (p && destination) {
        auto out = files::path(destination->filename, destination->baseDir);
        std::error_code ec;
        if (out) {
            fs::create_directories(fs::path(*out).parent_path(), ec);
            fs::copy_file(*p, *out, fs::copy_options::overwrite_existing, ec);
        }
        if (!out || ec) {
            llog("cannot copy the photo to " + destination->filename);
            p.reset();
        } else {
            p = out;
        }
    }
    if (cb) cb(p);
}

}  // namespace photos
}  // namespace engine
