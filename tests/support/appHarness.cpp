/*
 * Sets up the engine and the app as process-wide state for one test, then drives them with touches
 * and frames on a virtual clock. The constructor points files, display and runtime at this run
 * before the app starts, and start() installs services and settings before the entry point runs.
 * Touches go to the runtime's input and the frames after them let the app react. Since this state
 * is global, a second harness alive at the same time would reset the first one's.
 */
#include "support/appHarness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/main/appMain.h"
#include "app/net/Localisation.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/services.h"
#include "support/addresses.h"

namespace testsupport {

AppHarness::AppHarness(AppOptions opts) : opts_(std::move(opts)) {
    if (!opts_.dataDir.empty()) {
        dataDir_ = opts_.dataDir;
        ownDataDir_ = false;
    } else {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kidsapp-app-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so tmpl holds the real path
        // afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a data folder");
        dataDir_ = tmpl;
    }
    engine::files::configure(
        opts_.resources.empty() ? std::string(KIDSAPP_TEST_RESOURCES) : opts_.resources, dataDir_);
    engine::display::configure(opts_.pixelWidth, opts_.pixelHeight);
    engine::RuntimeOptions ro;
    ro.virtualClock = true;
    ro.seed = opts_.seed;
    ro.unixStart = opts_.unixStart;
    engine::display::reset();
    engine::display::configure(opts_.pixelWidth, opts_.pixelHeight);
    engine::resetRuntime(ro);
    engine::installServiceHooks();
    engine::configurePlatform("kidsapp", "1.0", opts_.pixelWidth, opts_.pixelHeight);
    engine::logcapture::clear();
    app::resetAppForTests();
    app::Localisation::setDeviceLanguage(opts_.deviceLanguage);
    // Must come before start() so the entry point finds the file. In a reused data folder this
    // replaces the preferences saved there.
    if (opts_.preferencesJson) {
        std::filesystem::create_directories(dataDir_ + "/documents");
        std::ofstream(dataDir_ + "/documents/preferences.json") << *opts_.preferencesJson;
    }
    if (opts_.start) start();
}

// A folder passed in through dataDir stays for a later start. The error code keeps a failed
// removal from throwing out of the destructor.
AppHarness::~AppHarness() {
    app::resetAppForTests();
    engine::resetRuntime();
    engine::display::reset();
    std::error_code ec;
    if (ownDataDir_) std::filesystem::remove_all(dataDir_, ec);
}

void AppHarness::start() {
    // A second call does nothing, so calling start() after a constructor that already started is
    // harmless.
    if (started_) return;
    started_ = true;
    app::StartupServices s = opts_.services;
    // Copied before the member is replaced, or the wrapper would call itself. The wrapper is never
    // empty, so it must pick the default itself when the test gave no fake.
    auto inner = s.gotoScene;
    s.gotoScene = [this, inner](const std::string& name, const std::string& effect, double time,
                                const engine::Value& params) {
        requests_.push_back({name, effect, time, params});
        if (inner)
            inner(name, effect, time, params);
        else
            app::StartupServices::defaults().gotoScene(name, effect, time, params);
    };
    app::screenManager().setServices(s);
    // Every address of an online run at a port this process owns and refuses, unless
    // the test points them elsewhere (its own server) in beforeStart.
    app::gameConfLoader().setSettings(refusedSettings());
    if (opts_.beforeStart) opts_.beforeStart();
    app::EntryOptions eo;
    eo.branches = opts_.branches;
    app::runEntryPoint(eo);
    engine::runtime().dispatchSystem(engine::SystemEventType::Start);
}

void AppHarness::advance(double ms) { engine::runtime().advance(ms); }

void AppHarness::frames(int n) {
    for (int i = 0; i < n; ++i) engine::runtime().frame();
}

bool AppHarness::settled(const std::string& scene) {
    auto& sm = engine::composer();
    return sm.currentName() == scene && !sm.inTransition();
}

// The limit is virtual time, not real time.
bool AppHarness::waitFor(const std::string& scene, double maxMs) {
    return runUntil([&] { return settled(scene); }, maxMs);
}

// Goes straight to the composer, so this move does not appear in sceneRequests().
bool AppHarness::open(const std::string& scene, engine::Value params, double maxMs) {
    engine::composer().gotoScene(scene, "", 0, params);
    return waitFor(scene, maxMs);
}

bool AppHarness::runUntil(const std::function<bool()>& cond, double maxMs) {
    auto& rt = engine::runtime();
    double end = rt.now() + maxMs;
    while (!cond()) {
        // The condition is tested before the clock, so it gets a last look after the final frame.
        // With maxMs 0 a false condition still gets one frame.
        if (rt.now() > end) return false;
        rt.waitForPending(5000);
        rt.frame();
    }
    return true;
}

// The frame between the two phases lets the app handle the press before the release arrives.
void AppHarness::tap(double x, double y) {
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, x, y);
    frames(1);
    in.touch(engine::TouchPhase::Ended, 0, x, y);
    frames(1);
}

bool AppHarness::tapNamed(std::string_view name) {
    auto obj = find(name);
    if (!obj) return false;
    // Content bounds match the coordinates tap() takes: x from 100 to 300 gives a tap at 200.
    auto b = obj->contentBounds();
    tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return true;
}

// Each point gets a frame of its own and the release repeats the last point, so three points take
// four frames. A single point acts as a tap, and an empty list does nothing.
void AppHarness::drag(const std::vector<engine::Point>& points) {
    if (points.empty()) return;
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, points.front().x, points.front().y);
    frames(1);
    for (size_t i = 1; i < points.size(); ++i) {
        in.touch(engine::TouchPhase::Moved, 0, points[i].x, points[i].y);
        frames(1);
    }
    in.touch(engine::TouchPhase::Ended, 0, points.back().x, points.back().y);
    frames(1);
}

engine::DisplayObjectRef AppHarness::find(std::string_view name) const {
    return engine::display::stage().findByName(name);
}

std::string AppHarness::currentScene() const { return engine::composer().currentName(); }

const std::vector<std::string>& AppHarness::logLines() const { return engine::logcapture::lines(); }

bool AppHarness::logged(std::string_view fragment) const {
    return engine::logcapture::contains(fragment);
}

void AppHarness::clearLog() { engine::logcapture::clear(); }

bool AppHarness::screenshot(const std::string& file) {
    engine::Renderer r;
    r.render();
    return r.savePng(file);
}

}  // namespace testsupport
