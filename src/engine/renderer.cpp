#include "engine/renderer.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace engine {

namespace display {
void answerColorSamples(const Renderer& r);  // display.cpp
}

Matrix letterbox(double cw, double ch, int pw, int ph) {
    double s = std::min(pw / cw, ph / ch);
    return Matrix::translation((pw - cw * s) / 2, (ph - ch * s) / 2) * Matrix::scaling(s, s);
}

void drawTree(RenderBackend& be, const DisplayObject& obj, const Matrix& parent,
              double parentAlpha) {
    if (!obj.isVisible || obj.alpha <= 0) return;
    double a = parentAlpha * std::min(1.0, obj.alpha);
    Matrix m = parent * obj.localMatrix();
    const auto* group = dynamic_cast<const Group*>(&obj);
    // A picture under a colour filter shows a filtered copy of its texture, made
    // once, rather than filtering its pixels on every frame.
    const auto* image = dynamic_cast<const Image*>(&obj);
    const Color tint = obj.tint();
    const bool filteredImage = obj.filter && !obj.mask && image && !image->fill &&
                               obj.blendMode == BlendMode::Normal && tint.r >= 1 && tint.g >= 1 &&
                               tint.b >= 1 && be.setImageFilter(&*obj.filter);
    if (filteredImage) {
        be.setMatrix(m);
        obj.drawContent(be, a);
        be.setImageFilter(nullptr);
        return;
    }
    bool layer = obj.mask || obj.filter || (group && obj.blendMode != BlendMode::Normal);
    if (layer) {
        be.save();
        // Keep the layer no larger than the object on screen.
        Bounds dev = m.map(obj.localBounds());
        be.setMatrix({});
        if (!dev.empty())
            be.clip(rectPath({std::floor(dev.xMin) - 1, std::floor(dev.yMin) - 1,
                              std::ceil(dev.xMax) + 1, std::ceil(dev.yMax) + 1}));
        be.beginLayer();
    }
    if (group) {
        Point off = group->childOffset();
        Matrix cm = m * Matrix::translation(off.x, off.y);
        bool clipped = false;
        if (auto clip = group->clipRect()) {
            be.save();
            be.setMatrix(m);
            be.clip(rectPath(*clip));
            clipped = true;
        }
        for (const auto& child : group->children()) drawTree(be, *child, cm, a);
        if (clipped) be.restore();
    } else {
        be.setMatrix(m);
        if (!layer && obj.blendMode != BlendMode::Normal) {
            be.setBlend(obj.blendMode);
            obj.drawContent(be, a);
            be.setBlend(BlendMode::Normal);
        } else {
            obj.drawContent(be, a);
        }
    }
    if (layer) {
        Matrix mm;
        if (obj.mask && obj.mask->texture) {
            const Mask& k = *obj.mask;
            mm = m * Matrix::translation(k.x, k.y) * Matrix::rotationDeg(k.rotation) *
                 Matrix::scaling(k.xScale, k.yScale) *
                 Matrix::translation(-k.texture->width() / 2.0, -k.texture->height() / 2.0);
        }
        be.endLayer(obj.blendMode, obj.mask.get(), mm, obj.filter ? &*obj.filter : nullptr);
        be.restore();
    }
}

Renderer::Renderer() : Renderer(display::pixelWidth(), display::pixelHeight()) {}

Renderer::Renderer(int pw, int ph)
    : backend_(newCairoBackend(pw, ph)), w_(std::max(1, pw)), h_(std::max(1, ph)) {
    root_ = letterbox(display::contentWidth(), display::contentHeight(), w_, h_);
}

Renderer::~Renderer() = default;

void Renderer::render() {
    auto t0 = std::chrono::steady_clock::now();
    root_ = letterbox(display::contentWidth(), display::contentHeight(), w_, h_);
    // The background fills the content area; outside it is the letterbox's black.
    Bounds area =
        root_.map({0, 0, double(display::contentWidth()), double(display::contentHeight())});
    Color bg = display::defaultBackground();
    if (area.xMin <= 0.5 && area.yMin <= 0.5 && area.xMax >= w_ - 0.5 && area.yMax >= h_ - 0.5 &&
        bg.a >= 1) {
        backend_->clear(bg);  // one pass when the content area covers the surface
    } else {
        backend_->clear({0, 0, 0, 1});
        backend_->setMatrix(root_);
        backend_->fillPath(
            rectPath({0, 0, double(display::contentWidth()), double(display::contentHeight())}),
            Paint::solid(bg), {}, 1);
    }
    drawTree(*backend_, display::stage(), root_, 1);
    backend_->finish();
    lastMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    display::answerColorSamples(*this);
}

Color Renderer::pixel(int px, int py) const {
    if (px < 0 || py < 0 || px >= w_ || py >= h_) return {0, 0, 0, 0};
    std::uint32_t p;
    std::memcpy(&p, backend_->pixels() + size_t(py) * backend_->stride() + size_t(px) * 4, 4);
    double a = (p >> 24) / 255.0;
    if (a == 0) return {0, 0, 0, 0};
    return {((p >> 16) & 255) / 255.0 / a, ((p >> 8) & 255) / 255.0 / a, (p & 255) / 255.0 / a, a};
}

Color Renderer::contentPixel(double cx, double cy) const {
    Point p = root_.apply({cx, cy});
    return pixel(int(std::floor(p.x)), int(std::floor(p.y)));
}

bool Renderer::savePng(const std::string& file) const {
    return textures::savePixels(reinterpret_cast<const std::uint32_t*>(backend_->pixels()), w_, h_,
                                backend_->stride(), file);
}

}  // namespace engine
