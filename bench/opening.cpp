// The frames in which screens open, as in a window: pictures decoded on worker
// threads, every frame rendered. The tour walks the main screens; each time the
// current scene changes, the longest frame from the one before the change to
// eight after it is that screen's opening frame. A frame's cost is the main
// thread's CPU from one frame's end to the next (what a tap handler, a scene's
// creation and the render take between two pictures), so the load of other
// programs changes it little; the tour's own writing of its pictures is left
// out. Prints one line per opening, the slowest first,
// and the openings over 33 ms (a frame dropped at 30 frames a second).
// Usage: bench_opening [WxH]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/main/appMain.h"
#include "benchApp.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "tour/tour.h"

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

struct Opening {
    std::string scene;
    size_t frame = 0;  // the first frame on it
    double longestMs = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int w = 1200, h = 800;
    if (argc > 1) std::sscanf(argv[1], "%dx%d", &w, &h);
    const std::string dataDir = benchapp::freshDataDir(false);
    if (dataDir.empty()) return 1;
    engine::Runtime& rt = benchapp::resetApp(dataDir, w, h);
    std::vector<double> cost;
    std::vector<std::string> scene;
    int code = 0;
    {
        engine::Renderer renderer(w, h);
        engine::textures::setBackgroundDecoding(true);
        double last = threadCpuMs(), lastShots = app::tourShotCpuMs();
        auto hook = rt.addFrameHook(engine::FramePhase::Render, "render", [&](double) {
            renderer.render();
            const double now = threadCpuMs(), shots = app::tourShotCpuMs();
            cost.push_back(now - last - (shots - lastShots));
            scene.push_back(engine::composer().currentName());
            last = threadCpuMs();
            lastShots = shots;
        });
        app::runEntryPoint();
        rt.dispatchSystem(engine::SystemEventType::Start);
        code = app::runTour(dataDir + "/tour", renderer);
        rt.removeListener(hook);
        engine::textures::setBackgroundDecoding(false);
    }
    std::vector<Opening> openings;
    for (size_t i = 1; i < scene.size(); ++i) {
        if (scene[i] == scene[i - 1]) continue;
        Opening o{scene[i], i, 0};
        for (size_t k = i - 1; k < std::min(scene.size(), i + 9); ++k)
            o.longestMs = std::max(o.longestMs, cost[k]);
        openings.push_back(o);
    }
    // The slowest opening of each scene.
    std::map<std::string, Opening> slowest;
    for (const auto& o : openings)
        if (o.longestMs > slowest[o.scene].longestMs) slowest[o.scene] = o;
    std::vector<Opening> list;
    for (auto& [name, o] : slowest) list.push_back(o);
    std::sort(list.begin(), list.end(),
              [](const Opening& a, const Opening& b) { return a.longestMs > b.longestMs; });
    int over = 0;
    for (const auto& o : list) {
        std::printf("%7.1f ms  %s (frame %zu)\n", o.longestMs, o.scene.c_str(), o.frame);
        if (o.longestMs > 33) ++over;
    }
    std::printf("opening: %zu screens, %d with a frame over 33 ms, %zu frames\n", list.size(), over,
                cost.size());
    benchapp::tearDown(dataDir);
    return code;
}
