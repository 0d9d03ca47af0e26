// What the benchmarks share: a fresh install with saved languages, the app
// reset on it with the virtual clock, and frames until the home is shown.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/gameConf/gameConf.h"
#include "app/main/appMain.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/services.h"

namespace benchapp {

namespace fs = std::filesystem;

inline const char* kPrefs = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";

// savedLanguages: the start goes straight to the splash; else a first start
// that asks for the language.
inline std::string freshDataDir(bool savedLanguages = true) {
    std::string tmpl = (fs::temp_directory_path() / "kidsapp-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    fs::create_directories(tmpl + "/documents");
    if (savedLanguages) std::ofstream(tmpl + "/documents/preferences.json") << kPrefs;
    return tmpl;
}

// resources: the build's unless given (a benchmark's own overlay of them).
inline engine::Runtime& resetApp(const std::string& dataDir, int pixelW = 1200, int pixelH = 800,
                                 const std::string& resources = KIDSAPP_TEST_RESOURCES) {
    engine::files::configure(resources, dataDir);
    engine::display::reset();
    engine::display::configure(pixelW, pixelH);
    engine::RuntimeOptions ro;
    ro.virtualClock = true;
    // BENCH_SEED fixes the random draws (where the planet's clouds lie): counts
    // of instructions then compare between two trees; the clock's seed otherwise.
    if (const char* s = getenv("BENCH_SEED")) ro.seed = std::strtoull(s, nullptr, 10);
    engine::Runtime& rt = engine::resetRuntime(ro);
    engine::installServiceHooks();
    engine::configurePlatform("kidsapp", "bench", pixelW, pixelH);
    app::resetAppForTests();
    engine::logcapture::setEcho(false);
    engine::logcapture::clear();
    return rt;
}

inline void tearDown(const std::string& dataDir) {
    app::resetAppForTests();
    engine::resetRuntime();
    engine::display::reset();
    std::error_code ec;
    fs::remove_all(dataDir, ec);
}

// Frames until the home is shown; false when it does not come in time.
inline bool runToHome(engine::Runtime& rt, const std::function<void()>& eachFrame = nullptr) {
    const std::string home = app::gameConfLoader().HOMESCREEN();
    auto& sm = engine::composer();
    const double end = rt.now() + 120000;
    while ((sm.currentName() != home || sm.inTransition()) && rt.now() < end) {
        rt.waitForPending();
        rt.frame();
        if (eachFrame) eachFrame();
    }
    return sm.currentName() == home;
}

}  // namespace benchapp
