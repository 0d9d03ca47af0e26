/*
 * Runs the engine without the app for one test, in a temporary data folder and on a virtual clock.
 * The constructor resets the global display and runtime, touches and frames then move them on, and
 * the destructor resets them again, so harnesses must not overlap in time. Screenshots and pixel
 * reads share one renderer, made on first use.
 */
#include "support/harness.h"

#include <cstdlib>
#include <filesystem>

#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/services.h"

namespace testsupport {

namespace fs = std::filesystem;

// Defined here so that the header needs no renderer include. The destructor must stay below this
// point, because unique_ptr needs the complete type to delete it.
struct Harness::Render {
    engine::Renderer renderer;
};

Harness::Harness(HarnessOptions opts) {
    std::string tmpl = (fs::temp_directory_path() / "kidsapp-test-XXXXXX").string();
    // A throw here skips the destructor, but nothing has been set up yet that would need undoing.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary data folder");
    dataDir_ = tmpl;
    std::string res = opts.resources.empty() ? std::string(KIDSAPP_TEST_RESOURCES) : opts.resources;
    engine::files::configure(res, dataDir_);
    engine::display::reset();
    engine::display::configure(opts.pixelWidth, opts.pixelHeight);
    engine::RuntimeOptions ro;
    ro.virtualClock = true;
    ro.seed = opts.seed;
    ro.unixStart = opts.unixStart;
    engine::resetRuntime(ro);
    engine::installServiceHooks();
    engine::configurePlatform("kidsapp", "test", opts.pixelWidth, opts.pixelHeight);
    engine::logcapture::clear();
}

Harness::~Harness() {
    // The renderer goes first, while the runtime and display it was used with are still in place.
    render_.reset();
    engine::resetRuntime();
    engine::display::reset();
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
}

void Harness::advance(double ms) { rt().advance(ms); }

void Harness::frames(int n) {
    for (int i = 0; i < n; ++i) rt().frame();
}

// These three run no frame themselves, so a test can hold several touches with different ids and
// choose when time moves.
void Harness::touchBegan(double x, double y, std::int64_t id) {
    rt().input().touch(engine::TouchPhase::Began, id, x, y);
}
void Harness::touchMoved(double x, double y, std::int64_t id) {
    rt().input().touch(engine::TouchPhase::Moved, id, x, y);
}
void Harness::touchEnded(double x, double y, std::int64_t id) {
    rt().input().touch(engine::TouchPhase::Ended, id, x, y);
}

void Harness::tap(double x, double y, std::int64_t id) {
    touchBegan(x, y, id);
    frames(1);
    touchEnded(x, y, id);
    frames(1);
}

// The same id runs through all phases, which keeps the moves part of one touch. Points are one
// frame apart, so more points make a slower drag.
void Harness::drag(const std::vector<engine::Point>& points, std::int64_t id) {
    if (points.empty()) return;
    touchBegan(points.front().x, points.front().y, id);
    frames(1);
    for (size_t i = 1; i < points.size(); ++i) {
        touchMoved(points[i].x, points[i].y, id);
        frames(1);
    }
    touchEnded(points.back().x, points.back().y, id);
    frames(1);
}

engine::DisplayObjectRef Harness::find(std::string_view name) const {
    return engine::display::stage().findByName(name);
}

std::string Harness::currentScene() const { return engine::runtime().scenes().currentName(); }

const std::vector<std::string>& Harness::logLines() const { return engine::logcapture::lines(); }
bool Harness::logged(std::string_view fragment) const {
    return engine::logcapture::contains(fragment);
}
void Harness::clearLog() { engine::logcapture::clear(); }

bool Harness::screenshot(const std::string& file) {
    // Kept for later captures, so tests that never draw create no renderer.
    if (!render_) render_ = std::make_unique<Render>();
    render_->renderer.render();
    return render_->renderer.savePng(file);
}

// Every call renders the stage again, so the colour is current, but reading many pixels costs as
// many renders.
engine::Color Harness::pixelAt(double x, double y) {
    if (!render_) render_ = std::make_unique<Render>();
    render_->renderer.render();
    return render_->renderer.contentPixel(x, y);
}

}  // namespace testsupport
