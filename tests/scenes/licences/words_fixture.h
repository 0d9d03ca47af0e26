// Word-screen tests: the app's services over a small resources folder of our
// own (the build's Assets, a word series written by each test), the screens
// opened by name on the virtual clock, and the scenes they open answered by a
// recording scene.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/core/WordManager.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "corelib/coreapp.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/timerManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/uiMaker.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "engine/tween.h"
#include "scenes/licences/homeModel.h"
#include "support/files.h"
#include "support/harness.h"

// Every scene opened under a recorded name lands here, with its params.
struct Recorded {
    std::string scene;
    engine::Value params;
};
// The list is a function-local static in an inline function, so every file including this header
// shares one list. SetUp() empties it, so a test never sees entries left by the one before.
inline std::vector<Recorded>& recordedScenes() {
    static std::vector<Recorded> r;
    return r;
}
class RecorderScene : public engine::Scene {
  public:
    explicit RecorderScene(std::string name) : name_(std::move(name)) {}
    // One entry is added per creation, in order. The scene builds nothing to display, so a test
    // can check what a screen opened, and with which params, without running the real game.
    void create(const engine::SceneEvent& e) override {
        recordedScenes().push_back({name_, e.params});
    }

  private:
    std::string name_;
};

// SetUp() lays out the folder and the harness, the test then writes its words with word(), list()
// or series(), and start() loads the configuration and resets the services. Only then are screens
// opened.
class WordsFixture : public ::testing::Test {
  protected:
    static constexpr const char* kCore = R"({"contentPath": "content", "font": "DejaVu Sans",
        "monoLicence": "Fimbo", "recycleOnSceneChange": true,
        "languages": {"available": ["en", "fr"], "default": "en"},
        "scenes": {"home": "scenes.licences.earth", "endgame": "scenes.licences.earth",
                   "barrier": "scenes.barrier.words", "parentshome": "scenes.parents.home"}})";

    void SetUp() override {
        // The process id and the test name keep parallel runs out of each other's folder.
        // remove_all() clears what an interrupted run with the same name may have left.
        res_ = std::filesystem::temp_directory_path() /
               ("kidsapp_words_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(res_);
        std::filesystem::create_directories(res_ / "conf");
        std::filesystem::create_directories(res_ / "Languages");
        const std::string src = KIDSAPP_SOURCE_DIR;
        std::filesystem::copy_file(src + "/resources/Languages/builtin.json",
                                   res_ / "Languages" / "builtin.json");
        for (const char* c : {"sideBar.json", "logo.json"})
            std::filesystem::copy_file(src + "/resources/conf/" + c, res_ / "conf" / c);
        // A link rather than a copy: remove_all() deletes the link and leaves the shared Assets
        // folder intact. Anything a test wrote under Assets would land in that shared folder.
        std::filesystem::create_directory_symlink(
            std::filesystem::path(KIDSAPP_TEST_RESOURCES) / "Assets", res_ / "Assets");
        // A test can overwrite this file before start(), which is where the configuration gets
        // loaded.
        write("conf/core.json", kCore);
        testsupport::HarnessOptions o;
        o.resources = res_.string();
        h = std::make_unique<testsupport::Harness>(o);
        recordedScenes().clear();
        for (const char* s :
             {"scenes.games.spell", "scenes.games.lettergrattage", "scenes.canvas.maincanvas",
              "scenes.canvas.grattage", "scenes.barrier.words", "scenes.selectLangScene"})
            record(s);
    }

    void TearDown() override {
        // Hidden scenes go first, while the services and the harness still exist. The harness is
        // dropped after the service resets, and the folder last.
        engine::composer().removeHidden();
        scenes::home::resetHooks();
        app::resetContentServices();
        app::contentManager().resetForTests();
        app::wordManager().resetForTests();
        corelib::audioManager().reset();
        corelib::commonUI::resetForTests();
        corelib::uiMaker().reset();
        corelib::timerManager().reset();
        h.reset();
        for (auto& [name, factory] : saved_) {
            // An empty factory means the name was unregistered when first replaced, so it is
            // unregistered again instead of keeping the recorder for later tests.
            if (factory)
                engine::registerScene(name, factory);
            else
                engine::unregisterScene(name);
        }
        app::resetGlobals();
        app::GameConf::instance().reset();
        corelib::coreapp().resetForTests();
        std::filesystem::remove_all(res_);
    }

    // Scenes opened under this name are recorded (the real one comes back after the test).
    void record(const std::string& name) {
        // Only the first replacement saves the factory. Without this check, recording a name and
        // then hosting it would save the recorder as the original, and TearDown() would restore
        // that.
        if (!saved_.count(name)) saved_[name] = engine::sceneFactory(name);
        engine::registerScene(name, [name] { return std::make_unique<RecorderScene>(name); });
    }
    // Puts a factory of the test's choice under the name, even one SetUp() already records, and
    // shares saved_ with record() so TearDown() undoes both alike.
    void host(const std::string& name, engine::SceneFactory factory) {
        if (!saved_.count(name)) saved_[name] = engine::sceneFactory(name);
        engine::registerScene(name, std::move(factory));
    }

    void write(const std::string& rel, const std::string& text) {
        testsupport::writeText(res_ / rel, text);
    }
    void picture(const std::string& rel, int w, int hgt, std::uint32_t argb = 0xff3366cc) {
        // A failed assertion leaves only this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(testsupport::writePicture(res_ / rel, w, hgt, argb));
    }
    // A silent 16-bit mono WAV of that length (whatever the file's extension).
    void sound(const std::string& rel, int ms) {
        // Multiplying before dividing keeps short lengths exact: 500 ms gives 8000 * 500 / 1000 =
        // 4000 samples, hence 8000 data bytes. The 32-bit product wraps beyond roughly 536
        // seconds.
        const std::uint32_t rate = 8000, samples = rate * std::uint32_t(ms) / 1000;
        auto p = res_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF", 4);
        // The RIFF size counts what follows this field: 36 header bytes plus the samples, so 8036
        // for 500 ms in a file of 8044 bytes.
        u32(36 + samples * 2);
        f.write("WAVEfmt ", 8);
        // The format block is 16 bytes long: PCM, one channel, the sample rate, bytes per second,
        // bytes per sample frame, bits per sample. The two byte counts follow from 16-bit mono and
        // must change with it.
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        f.write("data", 4);
        u32(samples * 2);
        std::vector<char> zero(samples * 2, 0);
        f.write(zero.data(), std::streamsize(zero.size()));
    }

    // The series folder matches monoLicence in kCore. The trailing slash lets callers append a
    // file name directly.
    std::string wordDir(const std::string& name) { return "content/words/Fimbo/" + name + "/"; }
    // words.json with these names.
    void list(const std::vector<std::string>& names) {
        std::string s = R"({"words": [)";
        // The comma goes before each name but the first: w1 and w2 give "w1", "w2", and no names
        // give an empty array. Names are not escaped, so they must hold no quotes or backslashes.
        for (size_t i = 0; i < names.size(); ++i) s += (i ? ", \"" : "\"") + names[i] + "\"";
        write("content/interface/Fimbo/all/words.json", s + "]}");
    }
    // A word folder: its record and its pictures (front at the record's size).
    void word(const std::string& name, const std::string& json, int w = 200, int hgt = 200,
              bool dicoBg = true) {
        write(wordDir(name) + "content.json", json);
        // Nothing ties w and hgt to the JSON: a record with a size other than 200 by 200 needs the
        // same numbers passed here.
        picture(wordDir(name) + "front.png", w, hgt);
        picture(wordDir(name) + "picto_carte.png", 111, 139);
        picture(wordDir(name) + "picto_cartezoom.png", 208, 275);
        if (dicoBg) picture(wordDir(name) + "dico_bg.png", 600, 400, 0xff88aa55);
    }
    // A plain word standing on the planet at that angle.
    static std::string wordJson(const std::string& name, double angle, int layer = 1,
                                const std::string& extra = "") {
        // The French text is the name plus "_fr", so a test can tell which language is shown.
        // extra lands after the position object, inside the record, and must start with its own
        // comma.
        return R"({"loc": {"en": ")" + name + R"(", "fr": ")" + name + R"(_fr"},
            "title": {"en": ")" +
               name + R"("}, "framecolor": "red", "engine": "spell",
            "size": {"width": 200, "height": 200},
            "position": {"angle": )" +
               std::to_string(angle) + R"(, "radius": 1, "scale": 1, "layer": )" +
               std::to_string(layer) + "}" + extra + "}";
    }
    // n words w1..wn, all standing on the planet.
    void series(int n) {
        std::vector<std::string> names;
        for (int i = 1; i <= n; ++i) {
            names.push_back("w" + std::to_string(i));
            // Words stand 20 apart: w1 at -70, w2 at -50, w3 at -30.
            word(names.back(), wordJson(names.back(), -90 + i * 20));
        }
        list(names);
    }

    void start() {
        // Call this after the configuration is written.
        app::gameConfLoader().load();
        app::translations().create();
        for (const char* ctx : {"interface", "games", "books", "videos"})
            app::translations().setContextLanguage(ctx, "en");
        app::translations().setPrimaryLanguage("en");
        app::preferences().resetToDefaults();
        app::resetContentServices();
        app::contentManager().resetForTests();
        app::wordManager().resetForTests();
        corelib::audioManager().reset();
        corelib::commonUI::resetForTests();
        corelib::uiMaker().reset();
        corelib::timerManager().reset();
        app::globals().fawnFont = "DejaVu Sans";
        engine::composer().recycleOnSceneChange = true;
        scenes::home::resetHooks();
        // Set after resetHooks(), which would otherwise drop it. The lambda holds this fixture, so
        // TearDown() resets the hooks before the fixture goes.
        scenes::home::hooks().tryRegisterPush = [this] { ++pushes; };
    }

    template <class S>
    S* open(const std::string& name, engine::Value params = {}) {
        EXPECT_TRUE(engine::composer().gotoScene(name, "", 0, params));
        h->frames(2);
        // Null when no scene of that name is found or it is not an S, as with a recorded name, so
        // callers check the result before using it.
        return dynamic_cast<S*>(engine::composer().find(name));
    }
    bool settledOn(const std::string& name) {
        return engine::composer().currentName() == name && !engine::composer().inTransition();
    }
    // Scenes recorded so far under this name.
    std::vector<engine::Value> opened(const std::string& name) {
        // Params come in opening order; the result is empty if the name was never opened.
        std::vector<engine::Value> v;
        for (auto& r : recordedScenes())
            if (r.scene == name) v.push_back(r.params);
        return v;
    }
    void tapObject(const engine::DisplayObjectRef& obj) {
        ASSERT_TRUE(obj);
        auto b = obj->contentBounds();
        h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    engine::Point centre(const engine::DisplayObjectRef& obj) {
        // Unlike tapObject(), this has no null check: obj must exist.
        auto b = obj->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    static engine::Value idParams(long id) {
        // Builds {"data": {"id": id}}, the params shape for opening a screen on one word.
        engine::Value data(engine::Table::make());
        data.set("id", id);
        engine::Value p(engine::Table::make());
        p.set("data", data);
        return p;
    }

    std::unique_ptr<testsupport::Harness> h;
    std::filesystem::path res_;
    std::map<std::string, engine::SceneFactory> saved_;
    // Counts calls of the push hook installed by start(). It begins at 0 in each test, because the
    // framework makes a new fixture object per test.
    int pushes = 0;
};
