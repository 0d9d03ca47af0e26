// Start-up, as the app does it in a window (pictures decoded on worker threads,
// the first screen drawn before the rest of start-up), on the virtual clock:
// - "first_picture_ms": from the entry point to the first drawn frame (the
//   first screen's background);
// - "home_ms": to the home shown, its transition done, every picture it shows
//   decoded and drawn (the frames between are run, not drawn: their cost is
//   bench_screens'); "virtual_ms" is the app time the road takes;
// - "texture_MiB", "heap_MiB", "rss_MiB": decoded pictures, the heap in use and
//   the process's resident size at the drawn home;
// - "home_ms_per_frame": CPU per frame of the home afterwards, rendering every frame.
// The same with the sample product and with a catalogue of ten times its series
// (made in a temporary resources overlay: every series copied nine times).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/ContentManager.h"
#include "benchApp.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "engine/value.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Heap in use now (unlike the resident size, not what earlier runs left behind).
double heapMiB() {
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1048576;
}

double rssMiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// A resources folder that shows the build's resources with every series copied
// `copies` times over ("<id>_<n>"): content folders are links to the originals,
// the catalogue lists the copies. Empty on failure.
std::string overlayWithCopies(int copies) {
    const fs::path from = KIDSAPP_TEST_RESOURCES;
    std::string tmpl = (fs::temp_directory_path() / "kidsapp-bench-res-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    const fs::path to = tmpl;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(from, ec))
        if (e.path().filename() != "content" && e.path().filename() != "catalog.json")
            fs::create_directory_symlink(e.path(), to / e.path().filename(), ec);
    std::ifstream in(from / "catalog.json");
    std::stringstream text;
    text << in.rdbuf();
    engine::Value cat = engine::parseJson(text.str());
    if (!cat.isTable() || !cat.get("tree").isTable()) return {};
    std::vector<std::string> series;
    for (const auto& [id, v] : cat.get("licences").asTable()->entries()) series.push_back(id);
    for (const auto& e : fs::directory_iterator(from / "content", ec)) {
        fs::path type = to / "content" / e.path().filename();
        fs::create_directories(type, ec);
        for (const auto& f : fs::directory_iterator(e.path(), ec)) {
            fs::create_directory_symlink(f.path(), type / f.path().filename(), ec);
            for (int n = 1; n <= copies && fs::is_directory(f.path()); ++n)
                if (std::find(series.begin(), series.end(), f.path().filename()) != series.end())
                    fs::create_directory_symlink(
                        f.path(), type / (f.path().filename().string() + "_" + std::to_string(n)),
                        ec);
        }
    }
    engine::Value licences = cat.get("licences"), tree = cat.get("tree");
    for (const auto& id : series)
        for (int n = 1; n <= copies; ++n) {
            std::string copy = id + "_" + std::to_string(n);
            licences.set(copy, engine::deepCopy(licences.get(id)));
            for (const auto& [type, byLicence] : tree.asTable()->entries()) {
                engine::Value entries = byLicence.get(id);
                if (!entries.isTable()) continue;
                engine::Value made = engine::deepCopy(entries);
                for (const auto& [key, entry] : made.asTable()->entries()) {
                    if (!entry.isTable()) continue;
                    entry.set("licence", copy);
                    entry.set("fullid", type + "." + copy + "." + key);
                    entry.set("path", type + "/" + copy + "/" + key);
                    entry.set("priority", entry.get("priority").asNumber(0) - n * 0.01);
                }
                byLicence.set(copy, made);
            }
        }
    std::ofstream(to / "catalog.json") << engine::toJson(cat);
    return to.string();
}

struct Road {
    double firstPictureMs = -1, homeMs = 0, virtualMs = 0, textureMiB = 0, heapMiB = 0, rssMiB = 0;
    double frameMs = 0;
    int series = 0;
    bool ok = false;
};

// One start, the way the app's window runs it (frames back to back).
Road startOnce(const std::string& resources, bool measureFrames) {
    Road road;
    std::string dataDir = benchapp::freshDataDir();
    if (dataDir.empty()) return road;
    engine::Runtime& rt = benchapp::resetApp(dataDir, 1280, 800, resources);
    engine::textures::setBackgroundDecoding(true);
    engine::Renderer renderer(1280, 800);
    auto t0 = Clock::now();
    // The first picture, then nothing until the home: the screens on the way are
    // measured in bench_screens; here the work of the road itself counts.
    bool drawing = true;
    rt.addFrameHook(engine::FramePhase::Render, "render", [&](double) {
        if (!drawing) return;
        if (renderer.render() && road.firstPictureMs < 0) {
            road.firstPictureMs = msSince(t0);
            drawing = false;
        }
    });
    app::runEntryPoint();
    rt.dispatchSystem(engine::SystemEventType::Start);
    bool home = benchapp::runToHome(rt);
    drawing = true;
    // Drawn: a frame after which nothing the home shows waits for its pixels.
    for (int i = 0; home && i < 600; ++i) {
        rt.frame();
        if (!engine::textures::decoding()) {
            rt.frame();  // draws what the last decodes brought
            if (!engine::textures::decoding()) break;
        }
    }
    road.homeMs = msSince(t0);
    road.virtualMs = rt.now();
    road.textureMiB = engine::textures::memoryInUse() / 1048576.0;
    road.heapMiB = heapMiB();
    road.rssMiB = rssMiB();
    road.series = int(app::contentManager().getLicences().size());
    if (home && measureFrames) {
        const int n = 300;
        double cpu0 = threadCpuMs();
        for (int i = 0; i < n; ++i) rt.frame();  // each renders
        road.frameMs = (threadCpuMs() - cpu0) / n;
    }
    road.ok = home;
    engine::textures::setBackgroundDecoding(false);
    benchapp::tearDown(dataDir);
    return road;
}

void report(benchmark::State& state, const Road& r) {
    state.counters["first_picture_ms"] = r.firstPictureMs;
    state.counters["home_ms"] = r.homeMs;
    state.counters["virtual_ms"] = r.virtualMs;
    state.counters["texture_MiB"] = r.textureMiB;
    state.counters["heap_MiB"] = r.heapMiB;
    state.counters["rss_MiB"] = r.rssMiB;
    state.counters["home_ms_per_frame"] = r.frameMs;
    state.counters["series"] = r.series;
}

void BM_StartupToHome(benchmark::State& state) {
    Road last;
    for (auto _ : state) {
        last = startOnce(KIDSAPP_TEST_RESOURCES, false);
        if (!last.ok) state.SkipWithError("the home did not open");
    }
    last = startOnce(KIDSAPP_TEST_RESOURCES, true);
    report(state, last);
}
BENCHMARK(BM_StartupToHome)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartupTenTimesTheSeries(benchmark::State& state) {
    std::string res = overlayWithCopies(9);
    if (res.empty()) {
        state.SkipWithError("no resources overlay");
        return;
    }
    Road last;
    for (auto _ : state) {
        last = startOnce(res, false);
        if (!last.ok) state.SkipWithError("the home did not open");
    }
    last = startOnce(res, true);
    report(state, last);
    std::error_code ec;
    fs::remove_all(res, ec);
}
BENCHMARK(BM_StartupTenTimesTheSeries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
