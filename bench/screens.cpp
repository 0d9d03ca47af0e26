// Every registered screen (bench/screens/*.cpp), each on a fresh headless app
// at 1200x751: CPU time per frame, a frame being the engine's frame and a
// render (which draws only what changed, as in the window). "ms_per_frame" is
// the figure to read; aim at most 3 ms a frame, and about 0 for a screen at rest.
// "drawn_frames" is the share of frames that drew something, "px_per_frame"
// the pixels drawn per frame.
#include "screens/screens.h"

#include <benchmark/benchmark.h>
#include <time.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/ContentManager.h"
#include "benchApp.h"
#include "engine/input.h"
#include "engine/renderer.h"

namespace benchscreens {

namespace {

constexpr int kW = 1200, kH = 751;

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void runCase(benchmark::State& state, const Case& c) {
    std::string dataDir =
        c.savedLanguages ? benchapp::freshDataDir() : benchapp::freshDataDir(false);
    if (dataDir.empty()) {
        state.SkipWithError("no data folder");
        return;
    }
    engine::Runtime& rt = benchapp::resetApp(dataDir, kW, kH);
    engine::Renderer renderer(kW, kH);
    app::runEntryPoint();
    rt.dispatchSystem(engine::SystemEventType::Start);
    Context ctx;
    if (c.fromHome && !benchapp::runToHome(rt)) {
        state.SkipWithError("the home did not open");
        benchapp::tearDown(dataDir);
        return;
    }
    if (c.setup && !c.setup(ctx)) {
        state.SkipWithError(("set-up failed; now on " + engine::composer().currentName()).c_str());
        benchapp::tearDown(dataDir);
        return;
    }
    // A second of drawn frames first: text rasters, tinted copies and the pictures'
    // drawn-size copies are made once, as on screen, before the figures start.
    for (int i = 0; i < 30; ++i) {
        rt.frame();
        renderer.render();
    }
    const auto before = renderer.stats();
    int frame = 0;
    const double cpu0 = threadCpuMs();
    // Under `valgrind --tool=callgrind --collect-atstart=no` only the measured
    // frames are counted: instructions a frame, steady on a loaded machine.
    // To look at what a row draws: BENCH_SCREENS_SHOTS=folder saves every 30th
    // measured frame as a picture (and the time taken to save counts).
    const char* shots = std::getenv("BENCH_SCREENS_SHOTS");
    CALLGRIND_TOGGLE_COLLECT;
    for (auto _ : state) {
        if (c.eachFrame) c.eachFrame(ctx, frame);
        rt.frame();
        renderer.render();  // every frame; it draws what changed
        if (shots && frame % 30 == 0) {
            std::string file = c.scene + "_" + c.variant + "_" + std::to_string(frame) + ".png";
            std::replace(file.begin(), file.end(), ' ', '_');
            std::replace(file.begin(), file.end(), '/', '_');
            renderer.savePng(std::string(shots) + "/" + file);
        }
        ++frame;
    }
    CALLGRIND_TOGGLE_COLLECT;

    const double n = std::max(1, frame);
    state.counters["ms_per_frame"] = (threadCpuMs() - cpu0) / n;
    // How much was drawn: frames that changed something, and pixels per frame.
    const auto& after = renderer.stats();
    state.counters["drawn_frames"] = double(after.drawn - before.drawn) / n;
    state.counters["px_per_frame"] = double(after.pixelsDrawn - before.pixelsDrawn) / n;
    benchapp::tearDown(dataDir);
}

}  // namespace

}  // namespace benchscreens

int main(int argc, char** argv) {
    for (const auto& c : benchscreens::cases()) {
        std::string name = c.scene + (c.variant.empty() ? "" : "/" + c.variant);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [&c](benchmark::State& s) { benchscreens::runCase(s, c); })
            ->Iterations(c.frames)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
