/*
 * Drives the running app through its first screens and saves pictures on the way, running the
 * frames itself between simulated taps. runUntil waits for a condition and frames lets a fixed
 * time pass, both on the runtime's clock and both stopping early on a quit request. A home or
 * series screen that does not open ends the tour with 1. A missing arrow or an unwritten picture
 * is only counted, and the tour goes on to return 1 at its end.
 */
#include "app/tour.h"

#include <filesystem>
#include <functional>

#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/slider.h"
#include "corelib/ui/uiMaker.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace app {

namespace {

engine::Logger tlog("TOUR");

void frames(double ms) {
    auto& rt = engine::runtime();
    const double until = rt.now() + ms;
    while (rt.now() < until && !rt.quitRequested()) {
        rt.waitForPending();
        rt.frame();
    }
}

bool runUntil(const std::function<bool()>& done, double maxMs) {
    auto& rt = engine::runtime();
    const double until = rt.now() + maxMs;
    // Tested before the first frame and again after each one, so a condition that already holds
    // costs no time and one met in the last frame still counts.
    while (!done()) {
        if (rt.now() >= until || rt.quitRequested()) return false;
        rt.waitForPending();
        rt.frame();
    }
    return true;
}

bool settledOn(const std::string& scene) {
    auto& sm = engine::composer();
    // The transition must be over too, which keeps taps and pictures out of a fade.
    return sm.currentName() == scene && !sm.inTransition();
}

// A press and a release at the centre of a named object, as a finger would.
bool tapObject(const engine::DisplayObjectRef& obj) {
    if (!obj) return false;
    auto b = obj->contentBounds();
    double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, x, y);
    // Frames run between press and release so that the app meets them at different times; callers
    // run more frames after the release.
    frames(40);
    in.touch(engine::TouchPhase::Ended, 0, x, y);
    return true;
}

bool tapNamed(const std::string& name) {
    return tapObject(engine::display::stage().findByName(name));
}

}  // namespace

int runTour(const std::string& dir, engine::Renderer& renderer) {
    std::error_code ec;
    // ec is not examined: a folder that could not be made shows up as failed pictures, which are
    // counted.
    std::filesystem::create_directories(dir, ec);
    int failures = 0;
    auto shot = [&](const std::string& file) {
        renderer.render();
        std::string path = (std::filesystem::path(dir) / file).string();
        if (renderer.savePng(path)) {
            tlog("wrote " + path);
        } else {
            tlog("cannot write " + path);
            ++failures;
        }
    };
    const std::string home = gameConfLoader().HOMESCREEN();
    const std::string language = "scenes.selectLangScene";
    // A first start with several languages asks for one: take the one offered.
    if (runUntil([&] { return settledOn(language) || settledOn(home); }, 60000) &&
        settledOn(language)) {
        frames(1000);
        if (!tapObject(corelib::uiMaker().findElement("okBtn", "scenes.selectLangScreen")))
            tlog("no confirm button on the language screen");
        frames(1500);
    }
    // Also catches a language screen left unconfirmed, which is only logged above.
    if (!runUntil([&] { return settledOn(home); }, 120000)) {
        tlog("the home did not open; now on " + engine::composer().currentName());
        return 1;
    }
    frames(2500);  // the fade-in and the first swing of the balloons
    shot("home.png");

    if (!tapNamed("home.arrowRight")) {
        tlog("no arrow on the home");
        ++failures;
    }
    frames(4000);
    shot("home_scrolled.png");

    Value licences = contentManager().getLicences();
    // The list counts from 1; an empty one gives an empty id.
    std::string first = licences.size() ? licences.at(1).get("id").asString() : "";
    Value params(engine::Table::make());
    params.set("license", first);
    params.set("activity", "videos");
    const std::string series = "scenes.licences.activities";
    engine::composer().gotoScene(series, "crossFade", 500, params);
    if (!runUntil([&] { return settledOn(series); }, 10000)) {
        tlog("the series screen did not open");
        return 1;
    }
    frames(1500);
    shot("series.png");
    // Its second page: of the videos, else of the games, as a child would switch.
    if (corelib::slider::pageCount() < 2) {
        tapNamed("activity2");
        frames(1000);
    }
    // A series still on one page is logged, counts as no failure and is pictured all the same.
    if (corelib::slider::pageCount() > 1)
        corelib::slider::gotoPage(2);
    else
        tlog("the series " + first + " has one page");
    frames(1500);
    shot("series_page2.png");
    return failures ? 1 : 0;
}

}  // namespace app
