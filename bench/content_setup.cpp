// Content set-up, the real time it takes:
// - offline: the content manager's set-up of the sample product from its saved
//   catalogue, then the series list and every series' sorted activities of
//   every type, as the home and the activity screens ask for them;
// - online: a first start against the local web service on a fresh data
//   folder (login, catalogue, every start-up pack downloaded and unpacked);
//   "setup_ms" is the part from the set-up's start to its end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/core/ContentManager.h"
#include "app/core/screenManager.h"
#include "app/gameConf/gameConf.h"
#include "app/main/appMain.h"
#include "benchApp.h"
#include "devserver/server.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/services.h"
#include "support/localService.h"

namespace {

using benchapp::freshDataDir;
using benchapp::resetApp;
using benchapp::runToHome;
using benchapp::tearDown;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void BM_OfflineSetup(benchmark::State& state) {
    const std::string dir = freshDataDir();
    if (dir.empty()) {
        state.SkipWithError("no data folder");
        return;
    }
    engine::Runtime& rt = resetApp(dir);
    app::runEntryPoint();
    rt.dispatchSystem(engine::SystemEventType::Start);
    if (!runToHome(rt)) {
        state.SkipWithError("the home did not open");
        tearDown(dir);
        return;
    }
    auto& cm = app::contentManager();
    const auto types = cm.availableactivites();
    // The start-up screen's progress is not part of the figure (at 100 % it
    // would open the home again).
    auto& services = app::contentServices();
    auto screenUpdate = services.screenUpdate;
    services.screenUpdate = [](const engine::Value&) {};
    size_t series = 0, activities = 0;
    for (auto _ : state) {
        bool done = false;
        cm.setup([&](const engine::Value&) { done = true; });
        while (!done && rt.now() < 1e9) {
            rt.waitForPending();
            rt.frame();
        }
        engine::Value licences = cm.getLicences();
        series = licences.size();
        activities = 0;
        for (size_t i = 1; i <= licences.size(); ++i) {
            const std::string lic = licences.at(i)["id"].asString();
            for (const auto& t : types) activities += cm.getSortedActivities(t, lic).size();
        }
        benchmark::DoNotOptimize(activities);
        engine::logcapture::clear();
    }
    services.screenUpdate = screenUpdate;
    state.counters["series"] = double(series);
    state.counters["activities"] = double(activities);
    tearDown(dir);
}
BENCHMARK(BM_OfflineSetup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OnlineFirstSetup(benchmark::State& state) {
    devserver::Server* srv = &testsupport::localService();
    if (!srv->running()) {
        state.SkipWithError("the local server did not start");
        return;
    }
    const int port = srv->port();
    double setupTotal = 0, packs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        srv->clearRequests();
        const std::string dir = freshDataDir();
        if (dir.empty()) {
            state.SkipWithError("no data folder");
            return;
        }
        engine::Runtime& rt = resetApp(dir);
        app::gameConfLoader().setSettings(testsupport::localServiceSettings(port));
        state.ResumeTiming();

        // The start-up machine's content set-up, timed from its call to its answer.
        std::optional<Clock::time_point> began, ended;
        app::StartupServices services = app::StartupServices::defaults();
        services.setupContent = [&](std::function<void()> ok, std::function<void()> fail) {
            began = Clock::now();
            app::contentManager().setup(
                [&, ok](const engine::Value&) {
                    ended = Clock::now();
                    ok();
                },
                [fail](const engine::Value&) {
                    if (fail) fail();
                });
        };
        app::screenManager().setServices(services);
        app::EntryOptions eo;
        eo.branches = std::vector<std::string>{"online", "autoskip"};
        app::runEntryPoint(eo);
        rt.dispatchSystem(engine::SystemEventType::Start);
        const bool home = runToHome(rt);

        state.PauseTiming();
        if (!home) state.SkipWithError("the home did not open");
        if (began && ended)
            setupTotal += std::chrono::duration<double, std::milli>(*ended - *began).count();
        packs = double(srv->requestCount("packs"));
        tearDown(dir);
        state.ResumeTiming();
    }
    state.counters["setup_ms"] = setupTotal / double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["packs"] = packs;
}
BENCHMARK(BM_OnlineFirstSetup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
