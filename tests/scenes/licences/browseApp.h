// The whole app on the sample product (headless, virtual clock) brought to its
// home, and the moves of the browsing screens' tests: fingers held, moved and
// lifted, taps on objects, tilt readings, and the scenes opened since a mark.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/tiles.h"
#include "engine/events.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "support/appHarness.h"

namespace browsetest {

inline constexpr const char* kPrefs = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";

inline testsupport::AppOptions offline(std::vector<std::string> branches = {}) {
    testsupport::AppOptions o;
    branches.push_back("autoskip");
    o.branches = branches;
    o.preferencesJson = kPrefs;
    return o;
}

class BrowseApp {
  public:
    explicit BrowseApp(testsupport::AppOptions o = offline())
        : h(std::make_unique<testsupport::AppHarness>(std::move(o))) {
        home = app::gameConfLoader().HOMESCREEN();
        EXPECT_TRUE(waitFor(home, 120000)) << "no home; on " << h->currentScene();
        h->advance(1500);  // the home's fade-in
        corelib::commonUI::resetTilesForTests();
    }
    ~BrowseApp() { corelib::commonUI::resetTilesForTests(); }

    bool settled(const std::string& scene) const { return h->settled(scene); }
    bool waitFor(const std::string& scene, double maxMs = 10000) {
        return h->waitFor(scene, maxMs);
    }
    bool open(const std::string& scene, engine::Value params = {}) {
        return h->open(scene, params);
    }
    template <class S>
    S* scene(const std::string& name) const {
        return dynamic_cast<S*>(engine::composer().find(name));
    }

    engine::Point centre(const engine::DisplayObjectRef& obj) const {
        auto b = obj->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void tapObject(const engine::DisplayObjectRef& obj) {
        auto c = centre(obj);
        h->tap(c.x, c.y);
    }
    // Taps and lets the kit's bounce end.
    void press(const engine::DisplayObjectRef& obj) {
        tapObject(obj);
        h->advance(450);
    }

    // A finger, one phase at a time (each followed by a frame).
    void down(double x, double y) { touch(engine::TouchPhase::Began, x, y); }
    void move(double x, double y) { touch(engine::TouchPhase::Moved, x, y); }
    void up(double x, double y) { touch(engine::TouchPhase::Ended, x, y); }
    void touch(engine::TouchPhase phase, double x, double y) {
        engine::runtime().input().touch(phase, 0, x, y);
        h->frames(1);
    }

    // A reading in screen terms (x sideways, y forward) as the device in
    // landscape-right gives it to the tilt fan-out.
    void tilt(double x, double y) {
        engine::AccelerometerEvent e;
        e.yGravity = -x;
        e.xGravity = -y;
        engine::runtime().dispatchAccelerometer(e);
        h->frames(1);
    }

    std::unique_ptr<testsupport::AppHarness> h;
    std::string home;
};

}  // namespace browsetest
