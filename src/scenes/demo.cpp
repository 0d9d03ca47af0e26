// A small scene of pictures, text and a tween, shown until the app has its home.
#include <cmath>

#include "engine/display.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "engine/tween.h"

namespace {

using namespace engine;

// A round badge drawn into a texture, so that the scene needs no files.
std::shared_ptr<Texture> badge(int size, Color inner, Color outer) {
    auto tex = textures::create(size, size);
    double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance of the pixel's centre from the badge's centre, measured in radii. With size
            // 160, r is 80: pixel (0, 80) gives about 0.99 and takes the outer colour, while the
            // corner (0, 0) gives about 1.41 and stays 0, fully transparent.
            double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
            std::uint32_t px = 0;
            if (d <= 1) {
                Color c = d < 0.7 ? inner : outer;
                // Channels run from 0 to 1 here; one above 1 would spill into the neighbouring
                // byte once shifted.
                auto ch = [](double v) { return std::uint32_t(std::lround(v * 255)); };
                px = 0xff000000u | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
            }
            tex->data()[y * size + x] = px;
        }
    return tex;
}

class DemoScene : public Scene {
  public:
    void create(const SceneEvent&) override {
        double W = runtime().contentWidth(), H = runtime().contentHeight();
        auto bg = display::newRect(view.get(), W / 2, H / 2, W, H);
        bg->setFillGradient(rgb255(255, 244, 214), rgb255(170, 220, 255));
        bg->name = "demo.background";

        TextOptions t;
        t.text = "kidsapp";
        t.font = "DejaVu Sans Bold";
        t.fontSize = 96;
        auto title = display::newText(view.get(), t, W / 2, H * 0.2);
        title->setFillColor(rgb255(0, 59, 117));
        title->name = "demo.title";

        const Color colours[][2] = {{rgb255(225, 79, 0), rgb255(255, 200, 0)},
                                    {rgb255(0, 150, 80), rgb255(150, 230, 120)},
                                    {rgb255(0, 59, 117), rgb255(90, 170, 255)}};
        for (int i = 0; i < 3; ++i) {
            auto img = std::make_shared<Image>(badge(160, colours[i][0], colours[i][1]), 160, 160);
            // For i = 0, 1, 2 the offsets are -260, 0 and 260, so the row is centred on the
            // screen.
            img->x = W / 2 + (i - 1) * 260;
            img->y = H * 0.55;
            img->name = "demo.badge" + std::to_string(i + 1);
            view->insert(img);
            onTap(img, [img](const TapEvent&) {
                TweenParams p;
                p.props = {by("rotation", 360)};
                p.time = 600;
                p.easing = easing::outBack;
                tweenTo(img, p);
                return true;
            });
        }
        // The names count from 1, so this is the middle badge. The lookup has to follow the loop
        // that inserts it.
        bouncer_ = view->findByName("demo.badge2");

        TextOptions hint;
        hint.text = "Tap a badge";
        hint.fontSize = 40;
        auto h = display::newText(view.get(), hint, W / 2, H * 0.85);
        h->setFillColor(rgb255(60, 60, 60));
        h->name = "demo.hint";
    }

    void show(const SceneEvent& e) override {
        // Acts in the did phase alone, so one showing does not start the bounce twice.
        if (!e.isDid() || !bouncer_) return;
        TweenParams p;
        p.props = {by("y", -60)};
        p.time = 1200;
        p.iterations = 0;
        p.easing = easing::continuousLoop;
        // hide() cancels by this tag. The spin tweens started by a tap carry none, so that call
        // does not cover them.
        p.tag = "demo";
        tweenTo(bouncer_, p);
    }

    void hide(const SceneEvent& e) override {
        // The bounce stops as the scene starts to leave; show() starts a new one the next time.
        if (e.isWill()) runtime().tweens().cancelTag("demo");
    }

    void destroy(const SceneEvent&) override { bouncer_.reset(); }

  private:
    DisplayObjectRef bouncer_;
};

}  // namespace

KIDSAPP_SCENE("scenes.demo", DemoScene);
