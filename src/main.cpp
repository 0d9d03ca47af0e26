// The program: options, the engine set-up, the app's entry point and the frame loop.
#include <malloc.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/constants.h"
#include "app/main/appMain.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/services.h"
#include "engine/texture.h"
#include "engine/window.h"
#include "tour/tour.h"

namespace {

struct Options {
    bool headless = false;
    std::string dataDir;
    std::string resources = KIDSAPP_DEFAULT_RESOURCES;
    int width = 1200, height = 800;
    long frames = -1;  // -1: run until closed
    std::string screenshot;
    std::string tour;
    std::uint64_t seed = 0;
    std::optional<std::vector<std::string>> branches;
};

const char* kUsage =
    "usage: kidsapp [options]\n"
    "  --headless          no window (offscreen video, dummy audio)\n"
    "  --data-dir DIR      documents, caches and temporary folders under DIR\n"
    "  --resources DIR     the read-only resources (default: the build's copy)\n"
    "  --size WxH          window size in pixels (default 1200x800)\n"
    "  --branch NAME       configuration branch in place of conf/local.json (repeatable)\n"
    "  --frames N          stop after N frames (headless: on the virtual clock, back to back)\n"
    "  --screenshot FILE   write the last frame as PNG\n"
    "  --seed N            seed of the random numbers\n"
    "  --tour DIR          visit the main screens headless, a PNG of each into DIR\n"
    "  --help, --version\n";

bool parseSize(const std::string& s, int& w, int& h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    if (std::sscanf(s.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
    w = a;
    h = b;
    return true;
}

bool parseNumber(const std::string& s, long long& out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || end == s.c_str() || *end || v < 0) return false;
    out = v;
    return true;
}

// Gives 0 to go on, or the exit code.
std::optional<int> parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kidsapp: %s needs a value\n%s", a.c_str(), kUsage);
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            std::printf("%s", kUsage);
            return 0;
        } else if (a == "--version") {
            std::printf("kidsapp %s\n", KIDSAPP_VERSION);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return 2;
        } else if (a == "--resources") {
            if (!value(o.resources)) return 2;
        } else if (a == "--tour") {
            if (!value(o.tour)) return 2;
            o.headless = true;
            if (o.frames < 0) o.frames = 0;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return 2;
        } else if (a == "--branch") {
            if (!value(v)) return 2;
            if (!o.branches) o.branches.emplace();
            o.branches->push_back(v);
        } else if (a == "--size") {
            if (!value(v)) return 2;
            if (!parseSize(v, o.width, o.height)) {
                std::fprintf(stderr, "kidsapp: --size wants WxH, for example 1200x800\n");
                return 2;
            }
        } else if (a == "--frames") {
            if (!value(v)) return 2;
            if (!parseNumber(v, n)) {
                std::fprintf(stderr, "kidsapp: --frames wants a whole number\n");
                return 2;
            }
            o.frames = long(n);
        } else if (a == "--seed") {
            if (!value(v)) return 2;
            if (!parseNumber(v, n)) {
                std::fprintf(stderr, "kidsapp: --seed wants a whole number\n");
                return 2;
            }
            o.seed = std::uint64_t(n);
        } else {
            std::fprintf(stderr, "kidsapp: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    // Pictures come and go in large buffers: a fixed threshold keeps them mapped on
    // their own, so that their memory goes back to the system when they are freed
    // (glibc otherwise raises it and keeps freed pictures in its heaps).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // One heap for all threads: the decoding threads' few small blocks (libpng's
    // and zlib's state, a band of rows) kept a heap of their own each, about
    // 2.5 MB resident for good; their pictures are mapped on their own anyway.
    mallopt(M_ARENA_MAX, 1);
    Options opt;
    if (auto code = parse(argc, argv, opt)) return *code;

    if (opt.headless) {
        engine::useHeadlessPlatform();
    }
    engine::Window window;
    if (!opt.headless) {
        std::string why;
        if (!engine::platformHasDisplay(&why) || !window.open("kidsapp", opt.width, opt.height)) {
            if (why.empty()) why = window.error();
            std::fprintf(stderr, "kidsapp: cannot open a window (%s); run with --headless\n",
                         why.c_str());
            return 1;
        }
    }

    // Before anything loads a sound: sounds loaded before the device opens are not mixed.
    // Headless the driver is "dummy", so the run is virtual; one log line says which.
    engine::audio::init(engine::audio::Mode::Auto);

    engine::files::configure(opt.resources, opt.dataDir);
    engine::display::configure(opt.width, opt.height);
    engine::RuntimeOptions ro;
    // Headless runs with a frame count are reproducible: virtual time, frames back to back.
    ro.virtualClock = opt.headless && opt.frames >= 0;
    ro.seed = opt.seed;
    engine::Runtime& rt = engine::resetRuntime(ro);
    engine::installServiceHooks();
    engine::configurePlatform("kidsapp", KIDSAPP_VERSION, opt.width, opt.height);
    // Addresses the app opens go to the desktop's handler, except in headless runs.
    engine::native::setDesktopHandlerEnabled(!opt.headless);

    engine::Renderer renderer(opt.width, opt.height);
    if (!opt.headless) {
        rt.addFrameHook(engine::FramePhase::Input, "platform events", [&](double) {
            engine::pumpPlatformEvents(renderer.contentToPixel(), renderer.pixelWidth(),
                                       renderer.pixelHeight());
        });
    }
    // In a window, pictures are decoded on worker threads: the first screen shows
    // before all of them are in (headless runs decode on the spot, frame for frame).
    engine::textures::setBackgroundDecoding(window.isOpen());
    bool drawEveryFrame = !opt.headless;
    bool firstShown = false;
    rt.addFrameHook(engine::FramePhase::Render, "render", [&](double) {
        if (window.isOpen()) window.prepare(renderer);
        // A frame in which nothing changed draws and presents nothing.
        if (drawEveryFrame || engine::display::colorSamplePending()) renderer.render();
        if (!window.isOpen()) return;
        window.present(renderer);
        if (!firstShown && window.presented() > 0) {
            firstShown = true;
            auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                started)
                          .count();
            engine::log("[WINDOW] first picture " + std::to_string(int(ms)) + " ms after start");
        }
    });

    app::globals().appVersion = KIDSAPP_VERSION;
    app::EntryOptions eo;
    eo.branches = opt.branches;
    app::runEntryPoint(eo);
    rt.dispatchSystem(engine::SystemEventType::Start);

    int code = 0;
    if (!opt.tour.empty()) code = app::runTour(opt.tour, renderer);
    long done = 0;
    if (ro.virtualClock) {
        for (; done < opt.frames && !rt.quitRequested(); ++done) {
            rt.waitForPending();
            rt.frame();
        }
    } else {
        using clock = std::chrono::steady_clock;
        auto next = clock::now();
        const auto interval = std::chrono::microseconds(long(engine::Runtime::kFrameMs * 1000));
        while (!rt.quitRequested() && (opt.frames < 0 || done < opt.frames)) {
            rt.frame();
            ++done;
            next += interval;
            auto now = clock::now();
            if (next < now) next = now;  // fell behind: do not race to catch up
            std::this_thread::sleep_until(next);
        }
    }

    if (!opt.screenshot.empty()) {
        renderer.render();
        if (!renderer.savePng(opt.screenshot)) {
            std::fprintf(stderr, "kidsapp: cannot write %s\n", opt.screenshot.c_str());
            code = 1;
        }
    }
    rt.dispatchSystem(engine::SystemEventType::Exit);
    engine::log("[RUNTIME] stopped after " + std::to_string(done) + " frames");
    engine::resetRuntime();
    engine::camera::reset();  // a capture still running ends before the libraries do
    engine::audio::shutdown();
    engine::shutdownPlatform();
    return code;
}
