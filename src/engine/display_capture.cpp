/*
 * Draws an object, an area or the whole stage into an offscreen Cairo backend, then saves the
 * picture to a file or copies it into a texture. The capture routes measure bounds in content
 * units, turn them into a pixel size, clear the backend, shift the corner of the bounds to the
 * origin with a matrix and let drawTree do the drawing. Colour samples go another way: requests
 * wait in the shared state until answerColorSamples is handed a renderer to read from.
 */
#include <cmath>
#include <cstring>

#include "engine/backend.h"
#include "engine/display.h"
#include "engine/display_state.h"
#include "engine/numbers.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/texture.h"

namespace engine {

using namespace displaystate;

namespace display {

namespace {
bool saveBackend(RenderBackend& be, const std::string& path, BaseDir base) {
    auto file = textures::resolve(path, base);
    if (!file) {
        llog("cannot save to " + path);
        return false;
    }
    // Drawing has to be finished before the pixel buffer is read.
    be.finish();
    return textures::savePixels(reinterpret_cast<const std::uint32_t*>(be.pixels()),
                                be.pixelWidth(), be.pixelHeight(), be.stride(), *file);
}

// Pixels covering a length, ignoring the last bits of a product such as 801 * (800 / 801);
// 0 for none or for more than a picture may hold (a scale of 1e300 from data).
int pixelsFor(double units, double scale) {
    // At a scale of 1, a length of 100.2 gives 101 pixels, while 100.0000001 gives 100 instead of
    // an extra, almost empty column.
    return truncatedIn<int>(std::ceil(units * scale - 1e-6), 0, 8192).value_or(0);
}

// Pixels per content unit at which a picture is drawn with its own pixels: a photo
// keeps its resolution whatever the window. Nothing for other objects.
std::optional<Point> ownDensity(const DisplayObject& obj) {
    auto* img = dynamic_cast<const Image*>(&obj);
    if (!img || img->fill || !img->texture() || img->width() <= 0 || img->height() <= 0)
        return std::nullopt;
    double pw = img->texture()->width(), ph = img->texture()->height();
    if (const ImageSheet* sh = img->sheet().get()) {
        // The untrimmed frame size counts here, because the image's width and height span the
        // whole frame.
        const SheetFrame* f = sh->frame(img->frame());
        if (!f) return std::nullopt;
        pw = f->fullWidth() * sh->pixelRatioX();
        ph = f->fullHeight() * sh->pixelRatioY();
    }
    Matrix m = obj.contentMatrix();
    // These lengths tell how many content units one local unit covers along each axis, whatever
    // the rotation. A 200-pixel texture shown 50 wide at xScale 2 covers 100 units and so gets 2
    // pixels per unit.
    double lx = std::hypot(m.a, m.b), ly = std::hypot(m.c, m.d);
    if (lx <= 0 || ly <= 0) return std::nullopt;
    return Point{pw / (img->width() * lx), ph / (img->height() * ly)};
}
}  // namespace

bool capture(const DisplayObject& obj, const std::string& path, BaseDir base) {
    // This route also paints the default background, where other objects are drawn over
    // transparency.
    if (&obj == st().stage.get())  // the screen: the window's pixels
        return captureBounds({0, 0, double(contentWidth()), double(contentHeight())}, path, base);
    Bounds b = obj.contentBounds();
    Point s{pixelsPerUnit(), pixelsPerUnit()};
    if (auto own = ownDensity(obj)) s = *own;
    int w = pixelsFor(b.width(), s.x), h = pixelsFor(b.height(), s.y);
    if (w <= 0 || h <= 0) {
        llog("nothing to capture for " + path + " (" + std::to_string(b.width()) + " x " +
             std::to_string(b.height()) + ")");
        return false;
    }
    auto be = newCairoBackend(w, h);
    be->clear({0, 0, 0, 0});
    // Applied right to left: the corner of the bounds moves to 0,0 first, then units become
    // pixels.
    Matrix parent = Matrix::scaling(s.x, s.y) * Matrix::translation(-b.xMin, -b.yMin);
    // The same factors as in contentMatrix(), minus the object's own localMatrix: drawTree gets
    // the space the object sits in.
    if (obj.parent()) {
        Point off = obj.parent()->childOffset();
        parent = parent * obj.parent()->contentMatrix() * Matrix::translation(off.x, off.y);
    }
    drawTree(*be, obj, parent, 1);
    return saveBackend(*be, path, base);
}

// Keeps the window's density even for a photo, unlike capture(). The bounds go to covered before
// the size check, so the caller has them even when the result is null.
std::shared_ptr<Texture> renderToTexture(const DisplayObject& obj, Bounds* covered) {
    Bounds b = obj.contentBounds();
    double s = pixelsPerUnit();
    int w = pixelsFor(b.width(), s), h = pixelsFor(b.height(), s);
    if (covered) *covered = b;
    if (w <= 0 || h <= 0) return nullptr;
    auto be = newCairoBackend(w, h);
    be->clear({0, 0, 0, 0});
    Matrix parent = Matrix::scaling(s, s) * Matrix::translation(-b.xMin, -b.yMin);
    if (obj.parent()) {
        Point off = obj.parent()->childOffset();
        parent = parent * obj.parent()->contentMatrix() * Matrix::translation(off.x, off.y);
    }
    drawTree(*be, obj, parent, 1);
    be->finish();
    auto tex = textures::create(w, h);
    const auto* src = be->pixels();
    // Copied row by row, since the backend's stride can be wider than the picture while texture
    // rows lie exactly w pixels apart.
    for (int y = 0; y < h; ++y)
        std::memcpy(tex->data() + size_t(y) * w, src + size_t(y) * be->stride(), size_t(w) * 4);
    return tex;
}

bool captureBounds(const Bounds& area, const std::string& path, BaseDir base) {
    double s = pixelsPerUnit();
    int w = pixelsFor(area.width(), s), h = pixelsFor(area.height(), s);
    if (w <= 0 || h <= 0) {
        llog("nothing to capture for " + path + " (" + std::to_string(area.width()) + " x " +
             std::to_string(area.height()) + ")");
        return false;
    }
    auto be = newCairoBackend(w, h);
    be->clear(defaultBackground());
    drawTree(*be, stage(), Matrix::scaling(s, s) * Matrix::translation(-area.xMin, -area.yMin), 1);
    return saveBackend(*be, path, base);
}

void colorSample(double x, double y, std::function<void(Color)> cb) {
    st().samples.push_back({{x, y}, std::move(cb)});
}

bool colorSamplePending() { return !st().samples.empty(); }

void answerColorSamples(const Renderer& r) {
    // Taking the list out first lets a callback ask for another sample: it lands in the emptied
    // shared list and waits for the next call, instead of growing the vector being looped over.
    auto pending = std::move(st().samples);
    st().samples.clear();
    for (auto& sample : pending)
        if (auto& cb = sample.second) {
            Color c = r.contentPixel(sample.first.x, sample.first.y);
            guardCall("colorSample", [&] { cb(c); });
        }
}

}  // namespace display
}  // namespace engine
