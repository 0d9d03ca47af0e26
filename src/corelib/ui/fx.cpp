#include "corelib/ui/fx.h"

#include <array>
#include <cmath>

#include "app/gameConf/gameConf.h"
#include "corelib/coreapp.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/objectData.h"
#include "engine/easing.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace corelib::fx {

namespace {

constexpr std::array<engine::Color, 4> kColors{
    {{1, 1, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}}};
constexpr double kSparkDistance = 160;
constexpr double kSparkFlyMs = 900;

engine::TweenParams params(std::vector<engine::TweenProp> props, double ms,
                           engine::Easing easing = nullptr) {
    engine::TweenParams p;
    p.props = std::move(props);
    p.time = ms;
    if (easing) p.easing = easing;
    return p;
}

void playSound(const char* path) {
    auto& audio = audioManager();
    audio.preloadSound(path);
    Value o(engine::Table::make());
    o.set("force", true);
    audio.play(path, o);
}

// Sparks flying out from x, y and fading; done runs once they have faded.
void burst(engine::Group* g, double x, double y, engine::Color c, std::function<void()> done) {
    for (int i = 0; i < kSparks; ++i) {
        double a = 2 * M_PI * i / kSparks;
        auto s = engine::display::newCircle(g, x, y, 5);
        s->setFillColor(c);
        engine::tweenTo(s, params({{"x", x + std::cos(a) * kSparkDistance},
                                   {"y", y + std::sin(a) * kSparkDistance}},
                                  kSparkFlyMs, engine::easing::outQuad));
        auto fade = params({{"alpha", 0}}, kFadeMs);
        std::weak_ptr<engine::DisplayObject> weak = s;
        bool last = i == kSparks - 1;
        fade.onComplete = [weak, last, done] {
            if (auto spark = weak.lock()) spark->removeSelf();
            if (last && done) done();
        };
        engine::tweenTo(s, fade);
    }
}

}  // namespace

std::shared_ptr<engine::Group> fireworks(const FireworksOptions& opt) {
    const double W = app::gameConfLoader().screenW(), H = app::gameConfLoader().screenH();
    const double cx = opt.centerX.value_or(W / 2), cy = opt.centerY.value_or(H / 2);
    auto g = engine::display::newGroup(opt.parent);
    std::weak_ptr<engine::Group> weakGroup = g;
    auto onComplete = std::make_shared<std::function<void()>>(opt.onComplete);
    auto completeOnce = [onComplete] {
        auto fn = std::move(*onComplete);
        *onComplete = nullptr;
        if (fn) fn();
    };
    auto& rt = engine::runtime();
    for (size_t i = 0; i < kColors.size(); ++i) {
        const bool asText = i == 0 && !opt.text.empty();
        const double delay = asText ? kTextBurstMs : double(rt.random(1000, 3000));
        const double startX = cx + (double(i) - 1.5) * 120;
        const double endX = cx + double(rt.random(-250, 250));
        const double endY = cy + double(rt.random(-200, 50));
        auto rocket = engine::display::newCircle(g.get(), startX, H - 10, 6);
        rocket->setFillColor(kColors[i]);
        playSound(kWhistle);
        // Rising against gravity: fast at first, slowing to the burst point.
        engine::tweenTo(rocket, params({{"x", endX}, {"y", endY}}, delay, engine::easing::outQuad));
        std::weak_ptr<engine::DisplayObject> weakRocket = rocket;
        std::string text = asText ? opt.text : "";
        bool first = i == 0;
        engine::performWithDelay(delay, [=] {
            auto group = weakGroup.lock();
            auto r = weakRocket.lock();
            if (!group || !r || !r->parent()) return;
            const double x = r->x, y = r->y;
            engine::runtime().tweens().cancel(r.get());
            r->removeSelf();
            playSound(kExplosion);
            std::function<void()> done = first ? std::function<void()>(completeOnce) : nullptr;
            if (!text.empty()) {
                engine::TextOptions o;
                o.text = text;
                o.font = app::gameConf().get("font").asString("DejaVu Sans");
                o.fontSize = 120;
                auto t = engine::display::newText(group.get(), o, x, y);
                t->setFillColor(kColors[0]);
                auto fade = params({{"alpha", 0}}, kFadeMs);
                std::weak_ptr<engine::DisplayObject> weakText = t;
                fade.onComplete = [weakText, done] {
                    if (auto tx = weakText.lock()) tx->removeSelf();
                    if (done) done();
                };
                engine::tweenTo(t, fade);
            } else {
                burst(group.get(), x, y, kColors[i], done);
            }
        });
    }
    return g;
}

std::shared_ptr<engine::Group> fireworks(const engine::Value& options) {
    FireworksOptions o;
    if (options.get("centerX").isNumber()) o.centerX = options.get("centerX").asNumber();
    if (options.get("centerY").isNumber()) o.centerY = options.get("centerY").asNumber();
    o.parent = dynamic_cast<engine::Group*>(objectOf(options.get("parent")).get());
    o.text = options.get("text").isString() ? options.get("text").strRef() : "";
    Value cb = options.get("onComplete");
    if (cb.isFunction()) o.onComplete = [cb] { cb.call({}); };
    return fireworks(o);
}

namespace {
const ModuleRegistration reg("ui.fx", [] {
    auto m = engine::Table::make();
    m->set("fireworks", Value(engine::Function([](const engine::Args& a) {
               return objectValue(fireworks(a.empty() ? Value() : a[0]));
           })));
    return Value(m);
});
}  // namespace

}  // namespace corelib::fx
