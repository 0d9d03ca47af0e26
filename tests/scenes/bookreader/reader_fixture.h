// Reader tests: the headless harness on the virtual clock with the build's
// resources (the help sheet, the magazine art), a story or an article of our
// own written into the caches folder, and a stand-in end scene that records
// how it was opened.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/gravity.h"
#include "engine/files.h"
#include "engine/recording.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "scenes/bookreader/article_main.h"
#include "scenes/bookreader/main_interaction.h"
#include "scenes/bookreader/story_main.h"
#include "support/files.h"
#include "support/harness.h"

namespace readertest {

using engine::Table;
using engine::Value;

// The static inside an inline function is one list for the whole program, so the params outlive
// the scene that recorded them and a test can read them after it is gone. restart() empties the
// list.
inline std::vector<Value>& endScenes() {
    static std::vector<Value> opened;
    return opened;
}

// Records the params it is opened with; stands in for the end screen.
class EndStandIn : public engine::Scene {
    void show(const engine::SceneEvent& e) override {
        // Only the will phase is recorded, so one opening adds one entry even if show is called
        // again for a later phase.
        if (e.isWill()) endScenes().push_back(e.params);
    }
};

// A test starts with a running app on the default screen, writes its pictures, then opens a story
// or an article from a description text. Pictures have to be written before the opening if the
// first pages are to find them.
class ReaderFixture : public ::testing::Test {
  protected:
    static constexpr const char* kStoryFolder = "content/books/T/s1";
    static constexpr const char* kArticleFolder = "content/articles/T/a1";

    void SetUp() override { restart(1200, 800); }

    // A fresh app on a screen of the given pixels (the content area follows).
    void restart(int pixelW, int pixelH) {
        teardownApp();
        testsupport::HarnessOptions o;
        o.pixelWidth = pixelW;
        o.pixelHeight = pixelH;
        h = std::make_unique<testsupport::Harness>(o);
        app::GameConf::instance().reset();
        app::gameConfLoader().load();
        app::resetGlobals();
        corelib::gravity::resetForTests();
        // The orientation is held at one value, so the same tilt reading means the same thing in
        // each test.
        corelib::gravity::setOrientationSource([] { return std::string("landscapeLeft"); });
        scenes::bookreader::mainInteraction().resetForTests();
        // This tilt state is static and outlives the scene, so it is set back by hand.
        scenes::bookreader::StoryMain::tilt() = {};
        endScenes().clear();
        savedEnd_ = engine::sceneFactory("scenes.endGame");
        engine::registerScene("scenes.endGame", [] { return std::make_unique<EndStandIn>(); });
    }

    void TearDown() override { teardownApp(); }

    // Returns at once when no harness is alive, as on the first SetUp, so it can be called both
    // before a start and at the end.
    void teardownApp() {
        if (!h) return;
        engine::recording::test::useFedInput(false);
        scenes::bookreader::mainInteraction().resetForTests();
        corelib::gravity::resetForTests();
        // An empty factory means the name was not registered before, so it is freed again rather
        // than registered with nothing.
        if (savedEnd_)
            engine::registerScene("scenes.endGame", savedEnd_);
        else
            engine::unregisterScene("scenes.endGame");
        savedEnd_ = nullptr;
        // The harness goes before the globals and the configuration are reset, so anything the
        // closing app still writes into them is wiped too.
        h.reset();
        app::resetGlobals();
        app::GameConf::instance().reset();
    }

    std::string cachePath(const std::string& rel) const {
        return *engine::files::path(rel, engine::BaseDir::Caches);
    }
    void write(const std::string& rel, const std::string& text) {
        testsupport::writeText(cachePath(rel), text);
    }
    void picture(const std::string& rel, int w, int hgt, std::uint32_t argb = 0xff3366cc) {
        // A fatal failure leaves only this helper; the calling test runs on.
        ASSERT_TRUE(testsupport::writePicture(cachePath(rel), w, hgt, argb));
    }
    // A sprite sheet of `frames` frames of 20 x 20 in a row, with its frame list.
    void sheet(const std::string& relPng, int frames) {
        // Frame i starts at x = 20 * i: three frames make a picture 60 wide, with f1.png at 0,
        // f2.png at 20 and f3.png at 40.
        picture(relPng, 20 * frames, 20, 0xffcc6633);
        std::string list = "{\"frames\": [";
        for (int i = 0; i < frames; ++i)
            list += std::string(i ? "," : "") + "{\"filename\": \"f" + std::to_string(i + 1) +
                    ".png\", \"frame\": {\"x\": " + std::to_string(20 * i) +
                    ", \"y\": 0, \"w\": 20, \"h\": 20}, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, "
                    "\"w\": 20, \"h\": 20}, \"sourceSize\": {\"w\": 20, \"h\": 20}}";
        list += "], \"meta\": {\"size\": {\"w\": " + std::to_string(20 * frames) + ", \"h\": 20}}}";
        // Only the last three letters change, so bird.png gets bird.json. The reader's
        // frameListPath replaces every "png", so keep those letters out of the rest of the path or
        // the two names differ.
        std::string rel = relPng.substr(0, relPng.size() - 3) + "json";
        write(rel, list);
    }

    static Value entry(const std::string& folder, const std::string& fullid) {
        Value e(Table::make());
        e.set("path", folder);
        e.set("dir", "CachesDirectory");
        e.set("fullid", fullid);
        return e;
    }
    Value open(const std::string& scene, const Value& data) {
        Value params(Table::make());
        params.set("data", data);
        engine::composer().gotoScene(scene, "", 0, params);
        // Two frames let the scene change take place before the caller looks the scene up.
        h->frames(2);
        return params;
    }

    // The story of `description` (its pages, no pictures unless written).
    scenes::bookreader::StoryMain* openStory(const std::string& description) {
        // The description is written before the scene opens, under the fixed name magazine1.json.
        write(std::string(kStoryFolder) + "/magazine1.json", description);
        storyEntry = entry(kStoryFolder, "books.T.s1");
        open(scenes::bookreader::StoryMain::kName, storyEntry);
        return story();
    }
    scenes::bookreader::StoryMain* story() const {
        // Gives null when the scene is not there or is of another type, so a test should check the
        // result before using it.
        return dynamic_cast<scenes::bookreader::StoryMain*>(
            engine::composer().find(scenes::bookreader::StoryMain::kName));
    }
    scenes::bookreader::ArticleMain* openArticle(const std::string& description) {
        write(std::string(kArticleFolder) + "/article1.json", description);
        articleEntry = entry(kArticleFolder, "articles.T.a1");
        open(scenes::bookreader::ArticleMain::kName, articleEntry);
        return article();
    }
    scenes::bookreader::ArticleMain* article() const {
        return dynamic_cast<scenes::bookreader::ArticleMain*>(
            engine::composer().find(scenes::bookreader::ArticleMain::kName));
    }

    // The named object of a page group (its own, not a neighbour's).
    static engine::DisplayObjectRef in(const std::shared_ptr<scenes::bookreader::PageGroup>& g,
                                       const std::string& name) {
        return g ? g->group->findByName(name) : nullptr;
    }
    // Counts at any depth below the group, but not the group itself. A child group that bears the
    // name counts once, and its own children are still searched.
    static int countNamed(const engine::Group& g, const std::string& name) {
        int n = 0;
        for (const auto& c : g.children()) {
            if (c->name == name) ++n;
            if (auto sub = std::dynamic_pointer_cast<engine::Group>(c)) n += countNamed(*sub, name);
        }
        return n;
    }
    void tilt(double deviceX, double deviceY) {
        engine::AccelerometerEvent e;
        e.xGravity = deviceX;
        e.yGravity = deviceY;
        engine::runtime().dispatchAccelerometer(e);
    }
    // What the app-wide key handling does on the back key's release.
    static void releaseBackKey() {
        // The callback is copied before the call, so it may clear or replace the global one while
        // it runs.
        if (auto cb = app::globals().backButtonCallback) cb();
    }

    std::unique_ptr<testsupport::Harness> h;
    Value storyEntry, articleEntry;
    engine::SceneFactory savedEnd_;
};

}  // namespace readertest
