// Start-up to a usable home: the entry point on the sample product, the start-up
// machine, splash and content set-up, until the home is shown with its
// transition done and its first frame drawn. Virtual clock, so the figure is
// the work done, not the animations waited for; "virtual_ms" is the app time
// the road takes.
#include <benchmark/benchmark.h>

#include "benchApp.h"
#include "engine/renderer.h"

namespace {

void BM_StartupToHome(benchmark::State& state) {
    double virtualMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string dataDir = benchapp::freshDataDir();
        if (dataDir.empty()) {
            state.SkipWithError("no data folder");
            return;
        }
        engine::Runtime& rt = benchapp::resetApp(dataDir);
        engine::Renderer renderer(1200, 800);
        state.ResumeTiming();

        app::runEntryPoint();
        rt.dispatchSystem(engine::SystemEventType::Start);
        bool home = benchapp::runToHome(rt);
        renderer.render();
        virtualMs = rt.now();

        state.PauseTiming();
        if (!home) state.SkipWithError("the home did not open");
        benchapp::tearDown(dataDir);
        state.ResumeTiming();
    }
    state.counters["virtual_ms"] = virtualMs;
}
BENCHMARK(BM_StartupToHome)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
