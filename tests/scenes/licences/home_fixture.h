// Home and series-screen tests: the app headless on a virtual clock over a small
// resources folder of our own (the build's Assets, a handful of series), with
// the home's neighbours answered by recording fakes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "corelib/coreapp.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/timerManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/slider.h"
#include "corelib/ui/uiMaker.h"
#include "engine/files.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "scenes/licences/homeModel.h"
#include "support/files.h"
#include "support/harness.h"

// Builds one app per test in a throwaway resources folder. SetUp fills the folder and starts the
// harness, start() adds the series and swaps the home's hooks for fakes, and open() shows a scene.
// Call start() before open(), and write any further conf file before start(), which loads the
// configuration. The fakes capture this fixture, so TearDown has to put the hooks back before it
// goes away.
class HomeFixture : public ::testing::Test {
  protected:
    // One navigation asked for through the hooks. Latest news is recorded as scene "news" and a
    // fade home as "home:" plus the scene, so neither can be mistaken for a plain gotoScene entry.
    struct Opened {
        std::string scene, effect;
        double time;
        engine::Value params;
    };
    // Filled by position, as in {"nopic", 7, true, false}: the two flags come last so that an
    // ordinary series needs just its id and priority.
    struct Series {
        std::string id;
        double priority;
        bool plot = true;     // a `plot` record
        bool picture = true;  // its plot picture
    };

    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folder.
        res_ = std::filesystem::temp_directory_path() /
               ("kidsapp_home_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder of the same name, and copy_file
        // fails on a file that already exists.
        std::filesystem::remove_all(res_);
        std::filesystem::create_directories(res_ / "conf");
        std::filesystem::create_directories(res_ / "Languages");
        std::filesystem::copy_file(
            std::string(KIDSAPP_SOURCE_DIR) + "/resources/Languages/builtin.json",
            res_ / "Languages" / "builtin.json");
        // A link spares copying the pictures; remove_all later deletes the link itself and not the
        // folder it points to.
        std::filesystem::create_directory_symlink(
            std::filesystem::path(KIDSAPP_TEST_RESOURCES) / "Assets", res_ / "Assets");
        write("conf/core.json", R"({"contentPath": "content", "font": "DejaVu Sans",
            "appversion": 3,
            "languages": {"available": ["en", "fr"], "default": "en"},
            "scenes": {"barrier": "scenes.barrier.test", "parentshome": "scenes.parents.home"}})");
        std::filesystem::copy_file(
            std::string(KIDSAPP_SOURCE_DIR) + "/resources/conf/licences2.json",
            res_ / "conf" / "licences2.json");
        testsupport::HarnessOptions o;
        o.resources = res_.string();
        // Created last, once the folder it is given as resources has its configuration.
        h = std::make_unique<testsupport::Harness>(o);
    }

    void TearDown() override {
        corelib::slider::clean();
        scenes::home::resetHooks();
        app::resetContentServices();
        app::contentManager().resetForTests();
        corelib::audioManager().reset();
        corelib::commonUI::resetForTests();
        corelib::uiMaker().reset();
        corelib::timerManager().reset();
        // The services above are reset while the harness still lives; the folder goes last, after
        // everything that may read from it.
        h.reset();
        app::GameConf::instance().reset();
        corelib::coreapp().resetForTests();
        std::filesystem::remove_all(res_);
    }

    void write(const std::string& rel, const std::string& text) {
        testsupport::writeText(res_ / rel, text);
    }
    void picture(const std::string& rel, int w, int hgt, std::uint32_t argb = 0xff3366cc) {
        // A failed ASSERT returns from this helper alone: the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(testsupport::writePicture(res_ / rel, w, hgt, argb));
    }

    // Writes the series' descriptors and pictures, then starts the app's services.
    void start(const std::vector<Series>& series) {
        engine::Value licences(engine::Table::make());
        for (const auto& s : series) {
            std::string dir = "content/interface/" + s.id + "/all/";
            // Without the record, content.json still holds a valid priority and ts, so the series
            // exists but has no plot to show.
            std::string plot = s.plot ? R"(, "plot": {"default": "plot", "scale": 0.4})" : "";
            write(dir + "content.json",
                  "{\"priority\": " + std::to_string(s.priority) + plot + ", \"ts\": 1}");
            if (s.picture) picture(dir + "plot.png", 250, 280);
            licences.set(s.id, engine::Value(engine::Table::make()));
        }
        app::gameConfLoader().load();
        app::translations().create();
        for (const char* ctx : {"interface", "games", "books", "videos"})
            app::translations().setContextLanguage(ctx, "en");
        app::translations().setPrimaryLanguage("en");
        app::preferences().resetToDefaults();
        app::resetContentServices();
        app::contentManager().resetForTests();
        // Set after the manager's reset, so the reset cannot wipe it. Each series is an empty
        // table here; its priority and plot stand in its content.json.
        app::contentManager().data.set("licences", licences);
        corelib::audioManager().reset();
        corelib::commonUI::resetForTests();
        corelib::uiMaker().reset();
        corelib::timerManager().reset();

        // Restoring the defaults first means that a hook not replaced below cannot keep a fake
        // from an earlier call.
        scenes::home::resetHooks();
        auto& k = scenes::home::hooks();
        k.checkUpdate = [this](std::function<void()> cb) {
            ++checkUpdates;
            // The callback is kept and not run, so that a test decides when the update check
            // answers.
            updateCallback = std::move(cb);
        };
        k.downloadBusy = [this] { return downloadBusy; };
        k.tryRegisterPush = [this] { ++pushes; };
        k.testUpdateConfig = [this] { ++configs; };
        k.logEventScreen = [this](const std::string& s, const engine::Value&) {
            events.push_back(s);
        };
        k.platformName = [this] { return platform; };
        k.serverVersions = [this] { return serverVersions; };
        k.startLatestNews = [this] { opened.push_back({"news", "", 0, {}}); };
        k.fadeToHome = [this](const engine::Value& p, const std::string& scene) {
            opened.push_back({"home:" + scene, "", 0, p});
        };
        k.gotoScene = [this](const std::string& s, const std::string& e, double t,
                             const engine::Value& p) {
            opened.push_back({s, e, t, p});
            // With realScenes off the request is just recorded and reported as successful, so the
            // home stays on screen and can be tapped again.
            if (realScenes) return engine::composer().gotoScene(s, e, t, p);
            return true;
        };
    }

    template <class S>
    S* open(const std::string& name, engine::Value params = {}) {
        // Goes straight to the composer and not through the hook, so a scene opened here leaves no
        // entry in opened. The result is null when the scene is not an S.
        EXPECT_TRUE(engine::composer().gotoScene(name, "", 0, params));
        h->frames(2);
        return dynamic_cast<S*>(engine::composer().find(name));
    }

    std::unique_ptr<testsupport::Harness> h;
    std::filesystem::path res_;
    int checkUpdates = 0, pushes = 0, configs = 0;
    std::function<void()> updateCallback;
    bool downloadBusy = false, realScenes = false;
    std::string platform = "Linux";
    engine::Value serverVersions;
    std::vector<std::string> events;
    std::vector<Opened> opened;
};
