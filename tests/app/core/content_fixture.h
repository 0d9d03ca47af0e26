// Content tests: a fresh data folder, the content services replaced by fakes
// that record what they are asked, and a virtual clock with timers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/core/imageManager.h"
#include "app/game/videoPlayer.h"
#include "app/gameConf/gameConf.h"
#include "corelib/coreapp.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/texture.h"

// The bytes of a small whole PNG file (a picture that decodes).
inline std::string pngBytes(int w = 2, int h = 2) {
    // savePixels() writes to a file, so the bytes take a detour through a temporary one. The
    // process id in its name keeps test processes that run side by side apart.
    std::vector<std::uint32_t> px(size_t(w) * size_t(h), 0xff336699u);
    auto p = std::filesystem::temp_directory_path() /
             ("kidsapp_png_" + std::to_string(::getpid()) + ".png");
    // The fourth argument is the length of a row in bytes: four per pixel, so 8 for the default
    // width of 2.
    engine::textures::savePixels(px.data(), w, h, w * 4, p.string());
    std::ifstream in(p, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(p);
    return bytes;
}

// A derived test calls start() before using the app's services. start() points the engine at the
// test's folders, loads the configuration and installs fakes that read and fill the members below.
// Tests steer the app by changing members such as online_ or knownScene_ and check what the fakes
// recorded. The fakes hold a pointer to this object, so TearDown() must take them out again.
class ContentFixture : public ::testing::Test {
  protected:
    // One accepted gotoScene() call; refused ones are not recorded.
    struct Opened {
        std::string scene;
        engine::Value params;
    };

    // resources: the shipped ones (sample product) or a fresh folder.
    void start(bool sampleResources, bool online, const std::string& coreJson = "") {
        // The process id and the test's name keep parallel runs and neighbouring tests out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("kidsapp_content_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        // The sample resources are read straight from the source tree, so what writeRes() puts
        // under dir_ is not seen in that mode.
        std::string res = sampleResources ? std::string(KIDSAPP_SOURCE_DIR) + "/resources"
                                          : (dir_ / "res").string();
        if (!sampleResources) {
            // copy_file() does not create folders, so these must exist first.
            std::filesystem::create_directories(dir_ / "res" / "conf");
            std::filesystem::create_directories(dir_ / "res" / "Languages");
            std::filesystem::copy_file(
                std::string(KIDSAPP_SOURCE_DIR) + "/resources/Languages/builtin.json",
                dir_ / "res" / "Languages" / "builtin.json");
            writeRes("conf/core.json",
                     coreJson.empty() ? R"({"contentPath":"content"})" : coreJson);
        }
        // The folders are set before the loaders below run, so that these do not work on those of
        // an earlier test.
        engine::files::configure(res, (dir_ / "data").string());
        app::GameConf::instance().reset();
        corelib::coreapp().resetForTests();
        app::gameConfLoader().load();
        app::translations().create();
        for (const char* ctx : {"interface", "games", "books", "videos"})
            app::translations().setContextLanguage(ctx, "en");
        app::translations().setPrimaryLanguage("en");
        // Drops what loading has logged, so logged() finds only lines written after this point.
        engine::logcapture::clear();

        app::resetContentServices();
        auto& s = app::contentServices();
        s.online = [this] { return online_; };
        s.connexionIsUp = [this] { return connected_; };
        s.getUserId = [this] { return userId_; };
        s.nowSeconds = [this] { return nowMs_ / 1000.0; };
        // Stores the absolute due time. Nothing runs until a test calls advance().
        s.after = [this](double ms, std::function<void()> fn) {
            timers_.push_back({nowMs_ + ms, std::move(fn)});
        };
        s.screenUpdate = [this](const engine::Value& e) { status_.push_back(e); };
        s.gotoScene = [this](const std::string& name, const engine::Value& params) {
            // A refused scene leaves opened_ and current_ as they were.
            if (!knownScene_(name)) return false;
            opened_.push_back({name, params});
            current_ = name;
            return true;
        };
        s.currentScene = [this] { return current_; };
        s.addPopup = [this](const std::string& text, std::function<void()> ok, int w, int h) {
            popups_.push_back(text);
            // Only the latest popup's callback is kept; a test calls popupOk_ to act as the user
            // who accepts it.
            popupOk_ = std::move(ok);
        };
        s.alert = [this](const std::string&, const std::string& m, const std::string&) {
            alerts_.push_back(m);
        };
        s.fadeToHome = [this](const engine::Value&) { ++homes_; };
        s.logEvent = [this](const std::string& e, const std::string& l) {
            events_.push_back(e + " " + l);
        };
        // Only the source is recorded. The completion callback is not called, so code that waits
        // for the end of the video hears nothing.
        s.playVideo = [this](const std::string& src, std::optional<engine::BaseDir>,
                             std::function<void(bool)>) { played_.push_back(src); };
        s.platformName = [this] { return platform_; };
        online_ = online;
        app::contentManager().resetForTests();
        app::imageManager().resetForTests();
        app::videoPlayer().resetForTests();
    }

    void TearDown() override {
        // The services go first, because their fakes point to this object, which is about to be
        // destroyed.
        app::resetContentServices();
        app::contentManager().resetForTests();
        app::GameConf::instance().reset();
        corelib::coreapp().resetForTests();
        // dir_ is empty when the test never called start(), and then there is nothing to delete.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Runs the timers due within ms of virtual time, in time order.
    void advance(double ms) {
        // The end is fixed before any timer runs, and timers added by a callback count too. With
        // advance(250), a timer due at +100 that adds another 100 ms later sees both run, and the
        // clock ends at +250.
        const double until = nowMs_ + ms;
        while (true) {
            size_t best = timers_.size();
            // Looks for the earliest due timer. The strict comparison lets the one added first win
            // when two are due at the same time.
            for (size_t i = 0; i < timers_.size(); ++i)
                if (timers_[i].first <= until &&
                    (best == timers_.size() || timers_[i].first < timers_[best].first))
                    best = i;
            if (best == timers_.size()) break;
            // Taken out of the list before it is called, because the callback may add timers and
            // so move the vector's storage.
            auto t = std::move(timers_[best]);
            timers_.erase(timers_.begin() + long(best));
            // A timer that was already overdue must not turn the clock back.
            nowMs_ = std::max(nowMs_, t.first);
            t.second();
        }
        nowMs_ = until;
    }

    void writeRes(const std::string& rel, const std::string& text) {
        auto p = dir_ / "res" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    bool logged(const std::string& fragment) { return engine::logcapture::contains(fragment); }

    std::filesystem::path dir_;
    // start() sets only online_; connected_ stays false until a test changes it.
    bool online_ = false, connected_ = false;
    engine::Value userId_;
    // In milliseconds, while the nowSeconds fake divides by 1000 and so starts at 1,700,000,000.
    double nowMs_ = 1700000000000.0;
    // Due time in virtual milliseconds, with the function to run.
    std::vector<std::pair<double, std::function<void()>>> timers_;
    std::vector<engine::Value> status_;
    std::vector<Opened> opened_;
    std::string current_ = "scenes.licences.activities";
    std::vector<std::string> popups_, alerts_, events_, played_;
    std::function<void()> popupOk_;
    int homes_ = 0;
    std::string platform_ = "Linux";
    // Accepts each name by default; a test replaces it to have gotoScene() refuse some.
    std::function<bool(const std::string&)> knownScene_ = [](const std::string&) { return true; };
};
