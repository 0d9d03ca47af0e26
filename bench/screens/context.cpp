// The screens' registry and what their set-ups can do, shared by the bench
// driver (bench/screens.cpp) and the window check (tests/present/).
#include "app/core/ContentManager.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "screens.h"

namespace benchscreens {

namespace {

// Built on first use, so a registration made while another file's statics are initialised finds a
// list ready, whatever the order of the files.
std::vector<Case>& list() {
    static std::vector<Case> l;
    return l;
}

}  // namespace

const std::vector<Case>& cases() { return list(); }

// The constant true lets a registration be written as a variable's initialiser.
bool registerScreen(Case c) {
    list().push_back(std::move(c));
    return true;
}

// Runs whole frames until the runtime's clock has moved on by ms, so it may overshoot by part of a
// frame; zero or less runs none, and a quit request ends it early.
void Context::frames(double ms) {
    auto& rt = engine::runtime();
    const double until = rt.now() + ms;
    while (rt.now() < until && !rt.quitRequested()) {
        rt.waitForPending();
        rt.frame();
    }
}

bool Context::runUntil(const std::function<bool()>& done, double maxMs) {
    auto& rt = engine::runtime();
    const double until = rt.now() + maxMs;
    // The condition is tested before the time limit, so one already true costs no frame and one
    // met by the last frame still counts.
    while (!done()) {
        if (rt.now() >= until) return false;
        rt.waitForPending();
        rt.frame();
    }
    return true;
}

bool Context::settledOn(const std::string& scene) const {
    auto& sm = engine::composer();
    // The name alone is not enough, since a scene can be current while its transition is still
    // running.
    return sm.currentName() == scene && !sm.inTransition();
}

bool Context::startEntry(const std::string& fullid, const std::string& scene, double maxMs) {
    app::contentManager().startContent(fullid);
    return runUntil([&] { return settledOn(scene); }, maxMs);
}

bool Context::open(const std::string& scene, engine::Value params, double maxMs) {
    if (!params.isTable()) params = engine::Value(engine::Table::make());
    engine::composer().gotoScene(scene, "", 0, params);
    return runUntil([&] { return settledOn(scene); }, maxMs);
}

void Context::touch(int phase, double x, double y, int id) {
    static const engine::TouchPhase phases[] = {
        engine::TouchPhase::Began, engine::TouchPhase::Moved, engine::TouchPhase::Ended};
    // A phase outside 0 to 2 counts as Ended.
    engine::runtime().input().touch(phases[phase < 0 || phase > 2 ? 2 : phase], id, x, y);
}

void Context::tapAt(double x, double y) {
    touch(0, x, y);
    // Lets at least one frame see the finger down before it lifts.
    frames(40);
    touch(2, x, y);
}

bool Context::tapNamed(const std::string& name) {
    auto obj = engine::display::stage().findByName(name);
    if (!obj) return false;
    auto b = obj->contentBounds();
    tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return true;
}

}  // namespace benchscreens
