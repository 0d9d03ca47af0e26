// bench/screens: every screen of the app, opened headless on the sample
// product at 1200x751 and measured frame by frame (CPU per frame, rendering
// every frame). Each area adds its screens from its own file in bench/screens/
// with KIDSAPP_BENCH_SCREEN; the driver (bench/screens.cpp) runs them all, and
// the window check (tests/present/) runs them on the window's path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/value.h"

namespace benchscreens {

// What a case's set-up can do before the frames are measured.
class Context {
  public:
    // Frames of app time, waiting for transfers under way.
    void frames(double ms);
    bool runUntil(const std::function<bool()>& done, double maxMs);
    bool settledOn(const std::string& scene) const;
    // Goes to the scene (no effect) and waits until it is settled.
    bool open(const std::string& scene, engine::Value params = {}, double maxMs = 10000);
    // Starts a content entry as its tile does and waits until `scene` is settled.
    bool startEntry(const std::string& fullid, const std::string& scene, double maxMs = 10000);
    void tapAt(double x, double y);
    bool tapNamed(const std::string& name);
    // Touch phases by hand, for drags and held fingers during the frames.
    void touch(int phase /* 0 began, 1 moved, 2 ended */, double x, double y, int id = 0);
};

struct Case {
    std::string scene;    // "scenes.games.memory"
    std::string variant;  // "settled", "16 cards falling", ...
    // Runs on a started app at the home (or at the first screen when
    // fromHome is false); false: the case is skipped with an error.
    std::function<bool(Context&)> setup;
    // Called before each measured frame (a drag, a scripted touch); may be empty.
    std::function<void(Context&, int frame)> eachFrame{};
    bool fromHome = true;
    // Saved languages (the start goes to the splash); false: a first start.
    bool savedLanguages = true;
    int frames = 300;
};

bool registerScreen(Case c);
// Every registered case, in the order of registration.
const std::vector<Case>& cases();

}  // namespace benchscreens

#define KIDSAPP_BENCH_CAT2(a, b) a##b
#define KIDSAPP_BENCH_CAT(a, b) KIDSAPP_BENCH_CAT2(a, b)
#define KIDSAPP_BENCH_SCREEN(...)                                        \
    static const bool KIDSAPP_BENCH_CAT(kidsappBenchScreen_, __LINE__) = \
        ::benchscreens::registerScreen(::benchscreens::Case{__VA_ARGS__})
