// Start-up to a usable home: the entry point on the sample product, the start-up
// machine, splash and content set-up, until the home is shown with its
// transition done and its first frame drawn. Virtual clock, so the figure is
// the work done, not the animations waited for; "virtual_ms" is the app time
// the road takes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/gameConf/gameConf.h"
#include "app/main/appMain.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/services.h"

namespace {

void BM_StartupToHome(benchmark::State& state) {
    double virtualMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "kidsapp-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            state.SkipWithError("no data folder");
            return;
        }
        // Saved languages: the start goes straight to the splash, as on every later start.
        std::filesystem::create_directories(tmpl + "/documents");
        std::ofstream(tmpl + "/documents/preferences.json")
            << R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        engine::files::configure(KIDSAPP_TEST_RESOURCES, tmpl);
        engine::display::reset();
        engine::display::configure(1200, 800);
        engine::RuntimeOptions ro;
        ro.virtualClock = true;
        engine::Runtime& rt = engine::resetRuntime(ro);
        engine::installServiceHooks();
        engine::configurePlatform("kidsapp", "bench", 1200, 800);
        app::resetAppForTests();
        engine::Renderer renderer(1200, 800);
        state.ResumeTiming();

        app::runEntryPoint();
        rt.dispatchSystem(engine::SystemEventType::Start);
        const std::string home = app::gameConfLoader().HOMESCREEN();
        auto& sm = engine::composer();
        while ((sm.currentName() != home || sm.inTransition()) && rt.now() < 120000) {
            rt.waitForPending();
            rt.frame();
        }
        renderer.render();
        virtualMs = rt.now();

        state.PauseTiming();
        if (sm.currentName() != home) state.SkipWithError("the home did not open");
        app::resetAppForTests();
        engine::resetRuntime();
        engine::display::reset();
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
        state.ResumeTiming();
    }
    state.counters["virtual_ms"] = virtualMs;
}
BENCHMARK(BM_StartupToHome)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
