// The frames in which screens open, as in a window: pictures decoded on worker
// threads, every frame rendered. The tour walks the main screens; each time the
// current scene changes, the longest frame from the one before the change to
// eight after it is that screen's opening frame. A frame's cost is the main
// thread's CPU from one frame's end to the next (what a tap handler, a scene's
// creation and the render take between two pictures), so the load of other
// programs changes it little; the tour's own writing of its pictures is left
// out. The real time of the same frames is printed beside it (it counts waits
// for worker threads, and the machine's load). Prints one line per opening, the slowest first,
// and the openings over 33 ms (a frame dropped at 30 frames a second).
// Usage: bench_opening [WxH]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "app/main/appMain.h"
#include "benchApp.h"
#include "corelib/ui/commonUi.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "tour/tour.h"

namespace {

double wallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Entries whose screens prepare at the tap on their tile.
const char* const kByTap[] = {"games.Quendor.puzzle3", "games.Plinks.puzzleanimation4"};

struct Opening {
    std::string scene;
    size_t frame = 0;  // the first frame on it
    double longestMs = 0;
    double longestWallMs = 0;  // real time: waits for worker threads too
};

}  // namespace

int main(int argc, char** argv) {
    int w = 1200, h = 800;
    if (argc > 1) std::sscanf(argv[1], "%dx%d", &w, &h);
    const std::string dataDir = benchapp::freshDataDir();
    if (dataDir.empty()) return 1;
    engine::Runtime& rt = benchapp::resetApp(dataDir, w, h);
    std::vector<double> cost, wall;
    std::vector<std::string> scene;
    int code = 0;
    {
        engine::Renderer renderer(w, h);
        engine::textures::setBackgroundDecoding(true);
        double last = threadCpuMs(), lastShots = app::tourShotCpuMs();
        double lastWall = wallMs(), lastShotsWall = app::tourShotWallMs();
        auto hook = rt.addFrameHook(engine::FramePhase::Render, "render", [&](double) {
            renderer.render();
            const double now = threadCpuMs(), shots = app::tourShotCpuMs();
            const double nowWall = wallMs(), shotsWall = app::tourShotWallMs();
            cost.push_back(now - last - (shots - lastShots));
            wall.push_back(nowWall - lastWall - (shotsWall - lastShotsWall));
            scene.push_back(engine::composer().currentName());
            last = threadCpuMs();
            lastShots = shots;
            lastWall = wallMs();
            lastShotsWall = shotsWall;
        });
        app::runEntryPoint();
        rt.dispatchSystem(engine::SystemEventType::Start);
        // First, games whose screens prepare at the tap, opened as a tile does:
        // the tap, the bounce's 400 ms in real time, then the entry started.
        if (benchapp::runToHome(rt))
            for (const char* id : kByTap) {
                const std::string home = app::gameConfLoader().HOMESCREEN();
                corelib::commonUI::prepareContent(id);
                for (int i = 0; i < 12; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(33));
                    rt.frame();
                }
                const size_t from = cost.size();
                app::contentManager().startContent(id);
                for (int i = 0; i < 20; ++i) rt.frame();
                double c = 0, r = 0;
                for (size_t k = from; k < cost.size(); ++k)
                    c = std::max(c, cost[k]), r = std::max(r, wall[k]);
                std::printf("%7.1f ms CPU %7.1f ms real  %s opened by a tap (%s)\n", c, r,
                            engine::composer().currentName().c_str(), id);
                engine::composer().gotoScene(home, "", 0);
                for (int i = 0; i < 60; ++i) rt.frame();
            }
        code = app::runTour(dataDir + "/tour", renderer);
        rt.removeListener(hook);
        engine::textures::setBackgroundDecoding(false);
    }
    std::vector<Opening> openings;
    for (size_t i = 1; i < scene.size(); ++i) {
        if (scene[i] == scene[i - 1]) continue;
        Opening o{scene[i], i, 0};
        for (size_t k = i - 1; k < std::min(scene.size(), i + 9); ++k) {
            o.longestMs = std::max(o.longestMs, cost[k]);
            o.longestWallMs = std::max(o.longestWallMs, wall[k]);
        }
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
        std::printf("%7.1f ms CPU %7.1f ms real  %s (frame %zu)\n", o.longestMs, o.longestWallMs,
                    o.scene.c_str(), o.frame);
        if (o.longestMs > 33) ++over;
    }
    std::printf("opening: %zu screens, %d with a frame over 33 ms, %zu frames\n", list.size(), over,
                cost.size());
    benchapp::tearDown(dataDir);
    return code;
}
