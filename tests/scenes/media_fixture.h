// The whole app headless on the sample product, started to its home, for the
// photo booth, video player and workshop screens: opening a screen and waiting
// for it to settle, sample files copied into the data folder, stand-in scenes
// registered for the test's length, the texts of the alerts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Languages/translations.h"
#include "app/core/screenManager.h"
#include "app/gameConf/gameConf.h"
#include "corelib/core/fileUtilities.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "support/appHarness.h"

namespace testsupport {

inline AppOptions offlineMedia() {
    AppOptions o;
    o.branches = std::vector<std::string>{"autoskip"};
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    return o;
}

class MediaApp : public ::testing::Test {
  protected:
    void TearDown() override {
        app.reset();
        // Later tests in this process expect the registry as it was.
        for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it) {
            if (it->second)
                engine::registerScene(it->first, it->second);
            else
                engine::unregisterScene(it->first);
        }
        replaced_.clear();
    }

    // Starts the app and waits until the start-up machine asks for the home:
    // content, texts and the user are ready then. With withHome the home opens
    // and settles; without, the screen under test opens straight from the
    // splash (the home's pictures are not decoded for nothing).
    void startApp(AppOptions o = offlineMedia(), bool withHome = false, double maxMs = 60000) {
        const std::string home = app::gameConfLoader().HOMESCREEN();
        if (!withHome)
            o.services.gotoScene = [this, home](const std::string& name, const std::string& effect,
                                                double time, const engine::Value& params) {
                if (name == home) {
                    homeAsked_ = true;
                    return;
                }
                app::StartupServices::defaults().gotoScene(name, effect, time, params);
            };
        homeAsked_ = false;
        app = std::make_unique<AppHarness>(std::move(o));
        if (withHome)
            ASSERT_TRUE(app->runUntil([&] { return settled(home); }, maxMs))
                << "the home did not open; now on " << app->currentScene();
        else
            ASSERT_TRUE(app->runUntil([&] { return homeAsked_; }, maxMs))
                << "the home was not asked for; now on " << app->currentScene();
    }

    static bool settled(const std::string& scene) {
        return testsupport::AppHarness::settled(scene);
    }

    // Goes to the scene (no effect) and waits until it is settled.
    template <class S>
    S* open(const std::string& scene, engine::Value params = {}) {
        if (!params.isTable()) params = engine::Value(engine::Table::make());
        EXPECT_TRUE(engine::composer().gotoScene(scene, "", 0, params));
        EXPECT_TRUE(app->runUntil([&] { return settled(scene); }, 5000)) << scene;
        return dynamic_cast<S*>(engine::composer().find(scene));
    }
    template <class S>
    S* current() const {
        return dynamic_cast<S*>(engine::composer().current());
    }
    // Waits (virtual time) for a scene to be current and settled.
    bool reach(const std::string& scene, double maxMs = 5000) {
        return app->runUntil([&] { return settled(scene); }, maxMs);
    }

    // Copies a shipped file into a base folder, making its folder.
    static void copyIn(const std::string& resource, const std::string& to, engine::BaseDir base) {
        const auto slash = to.rfind('/');
        if (slash != std::string::npos) engine::files::makeDir(to.substr(0, slash), base);
        ASSERT_EQ(
            corelib::fileUtilities().copyFile(resource, engine::BaseDir::Resources, to, base, true),
            corelib::FileUtilities::Copy::Copied)
            << resource;
    }

    // Registers a scene over the name until the end of the test.
    void replaceScene(const std::string& name, engine::SceneFactory f) {
        replaced_.emplace_back(name, engine::sceneFactory(name));
        engine::registerScene(name, std::move(f));
    }

    // Leaves the screen under test for an empty one (cheaper than the home).
    void park() {
        if (!engine::isSceneRegistered(kParked))
            replaceScene(kParked, [] { return std::make_unique<engine::Scene>(); });
        engine::composer().gotoScene(kParked, "", 0, engine::Value());
        app->frames(2);
    }
    static constexpr const char* kParked = "tests.media.parked";

    // The latest alert still open, or null.
    static const engine::native::AlertRecord* openAlert() {
        const auto& all = engine::native::alerts();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->open) return &*it;
        return nullptr;
    }

    std::unique_ptr<AppHarness> app;

  private:
    std::vector<std::pair<std::string, engine::SceneFactory>> replaced_;
    bool homeAsked_ = false;
};

// A scene that keeps the params it was opened with.
struct StandInScene : engine::Scene {
    explicit StandInScene(engine::Value* sink) : sink_(sink) {}
    void create(const engine::SceneEvent& e) override { *sink_ = e.params; }
    engine::Value* sink_;
};

}  // namespace testsupport
