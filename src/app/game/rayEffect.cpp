#include "app/game/rayEffect.h"

#include <cmath>

#include "corelib/ui/objectData.h"
#include "engine/backend.h"
#include "engine/compose.h"
#include "engine/easing.h"
#include "engine/tween.h"

namespace app::rayEffect {

namespace display = engine::display;

namespace {

// One ray, its bands from apex to tip, as one object: the bands are blended
// straight into the frame's pixels under one look at its clip, where a shape
// for each band cost the renderer its bookkeeping and the backend its set-up
// every frame (100 shapes for a sticker's rays, over most of the screen).
// The same pixels: each band is the convex fill a shape of it gets.
class Ray : public engine::DisplayObject {
  public:
    Ray(double length, double width, std::vector<engine::Color> colours)
        : colours_(std::move(colours)) {
        width_ = length;
        height_ = width;
        anchorX = 0;
        anchorY = 0.5;
    }
    const char* typeName() const override { return "ray"; }
    void drawContent(engine::RenderBackend& be, double a) const override {
        const int n = int(colours_.size());
        std::vector<std::vector<engine::Point>> bands;
        for (int b = 0; b < n; ++b) {
            const double f0 = double(b) / n, f1 = double(b + 1) / n;
            const double h0 = height_ * f0 / 2, h1 = height_ * f1 / 2;
            bands.push_back(
                {{f0 * width_, -h0}, {f1 * width_, -h1}, {f1 * width_, h1}, {f0 * width_, h0}});
        }
        // Far off the pixels (a ray grown huge) it is left to the shapes' fill.
        const engine::Matrix m = be.matrix();
        bool near = true;
        for (const auto& band : bands)
            for (const engine::Point& p : band) {
                const engine::Point q = m.apply(p);
                near = near && std::abs(q.x) < 1e5 && std::abs(q.y) < 1e5;
            }
        if (near && be.drawPixels([&](std::uint32_t* px, int stride, const engine::Matrix& to,
                                      const std::vector<engine::PixelRect>& clip) {
                std::vector<engine::Point> pts;
                for (int b = 0; b < n; ++b) {
                    pts.clear();
                    for (const engine::Point& p : bands[size_t(b)]) pts.push_back(to.apply(p));
                    engine::fillConvex(px, stride, pts,
                                       engine::premultipliedSolid(colours_[size_t(b)], a), clip);
                }
            }))
            return;
        const engine::Bounds box = localBounds();
        for (int b = 0; b < n; ++b)
            be.fillPath(engine::polyPath(bands[size_t(b)], true),
                        engine::Paint::solid(colours_[size_t(b)]), box, a);
    }
    void digestLook(engine::LookDigest& d) const override {
        DisplayObject::digestLook(d);
        for (const engine::Color& c : colours_) d.add(c);
    }

  private:
    std::vector<engine::Color> colours_;
};

}  // namespace

void createRayEffect(const std::shared_ptr<engine::Group>& group, double xpos, double ypos,
                     double rayWidth, double rayThickness, int rayNb, double raySpeed,
                     double rotationSens, engine::Color startColor, engine::Color endColor,
                     double rotationStartDecal, double angle) {
    if (!group) return;
    group->x = xpos;
    group->y = ypos;
    auto inner = display::newGroup(group.get());
    inner->name = "rays";
    engine::TweenParams turn;
    turn.props = {{"rotation", angle * rotationSens}};
    turn.time = raySpeed * 1000;
    turn.iterations = 0;
    engine::tweenTo(inner, turn);
    if (rayNb <= 0) return;
    std::weak_ptr<engine::Group> weakGroup = group;
    // The gradient from apex to tip in solid bands: a gradient fill over most of
    // the screen costs several milliseconds a frame, solid spans very little.
    constexpr int kBands = 5;
    std::vector<engine::Color> colours;
    for (int b = 0; b < kBands; ++b) {
        const double t = (b + 0.5) / kBands;
        colours.push_back({startColor.r + (endColor.r - startColor.r) * t,
                           startColor.g + (endColor.g - startColor.g) * t,
                           startColor.b + (endColor.b - startColor.b) * t,
                           startColor.a + (endColor.a - startColor.a) * t});
    }
    for (int i = 1; i <= rayNb; ++i) {
        auto ray = display::newGroup(inner.get());
        ray->name = "ray";
        ray->rotation = i * (angle / rayNb) + rotationStartDecal;
        ray->xScale = ray->yScale = 0.1;
        ray->insert(std::make_shared<Ray>(rayWidth, rayThickness, colours));
        engine::TweenParams grow;
        grow.props = {{"xScale", 3}, {"yScale", 3}};
        grow.time = 1000;
        grow.easing = engine::easing::outBounce;
        grow.onComplete = [weakGroup] {
            if (auto g = weakGroup.lock()) bouncingRay(g);
        };
        engine::tweenTo(ray, grow);
    }
}

void bouncingRay(const std::shared_ptr<engine::Group>& group) {
    if (!group) return;
    // Every ray asks at the same moment: the group pulses once.
    auto& fields = corelib::objectData(*group).fields;
    if (fields.get("rayPulse").truthy()) return;
    fields.set("rayPulse", true);
    engine::TweenParams pulse;
    pulse.props = {{"xScale", 2.4}, {"yScale", 2.4}};
    pulse.time = 2000;
    pulse.iterations = 0;
    pulse.easing = engine::easing::continuousLoop;
    pulse.tag = "rayPulse";
    engine::tweenTo(group, pulse);
}

}  // namespace app::rayEffect
