// One rendered frame of a busy screen: 200 sprites, 50 texts and a masked group
// on a 1200 x 751 content area (a 16:10 screen at one pixel per unit).
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/display.h"
#include "engine/renderer.h"
#include "engine/texture.h"

using namespace engine;

namespace {

std::shared_ptr<Texture> disc(int w, int h, std::uint32_t colour) {
    auto t = textures::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            t->data()[size_t(y) * w + x] = dx * dx + dy * dy < 0.25 ? colour : 0;
        }
    return t;
}

void BM_Frame(benchmark::State& state) {
    display::reset();
    display::configure(1200, 751);
    Renderer renderer(1200, 751);
    display::setDefaultBackground({0.2, 0.4, 0.8, 1});

    // A background the size of the screen.
    auto bgTex = disc(1200, 751, 0xff336633);
    auto bg = std::make_shared<Image>(bgTex, 1200, 751);
    bg->x = 600;
    bg->y = 375.5;
    display::stage().insert(bg);

    // 200 sprites from a sheet of 8 frames of 77 pixels.
    auto sheetTex = disc(77 * 8, 77, 0xffcc8800);
    SheetOptions so;
    so.width = 77;
    so.height = 77;
    so.numFrames = 8;
    auto sheet = std::make_shared<ImageSheet>(sheetTex, so);
    SequenceData run{"run", 1, 8, {}, 800, 0};
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (int i = 0; i < 200; ++i) {
        auto s = display::newSprite(nullptr, sheet, {run});
        s->x = 40 + (i % 20) * 58;
        s->y = 40 + (i / 20) * 70;
        s->play();
        sprites.push_back(s);
    }
    // 50 texts.
    for (int i = 0; i < 50; ++i) {
        TextOptions o;
        o.text = "Label number " + std::to_string(i);
        o.fontSize = 24;
        auto t = display::newText(nullptr, o, 120 + (i % 5) * 240, 30 + (i / 5) * 72);
        t->setFillColor({1, 1, 1, 1});
    }
    // A masked group of a few shapes.
    auto g = display::newGroup();
    g->x = 600;
    g->y = 375;
    for (int i = 0; i < 5; ++i) {
        auto r = display::newRoundedRect(g.get(), -100 + i * 50, 0, 45, 200, 10);
        r->setFillColor({1, 0.2 * i, 0, 1});
    }
    auto m = std::make_shared<Mask>();
    m->texture = disc(256, 256, 0xffffffff);
    g->mask = m;

    renderer.render();  // warm the caches (text rasters, surfaces)
    double total = 0;
    for (auto _ : state) {
        display::animateSprites(1000.0 / 30);
        renderer.render();
        total += renderer.lastRenderMs();
    }
    state.counters["ms_per_frame"] = total / double(std::max<std::int64_t>(1, state.iterations()));
    display::reset();
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
