/*
 * Runs scenes described by JSON layouts through the scene manager, and checks what gets built, in
 * which order handlers run and what remains after a scene is removed. The fixture writes a layout
 * for the group and one for the scene, then registers a scene whose setup callback keeps a pointer
 * to it and adds methods and handlers that append to a shared log. A test enters the scene with a
 * data record, then reads the log, the element registry and the captured engine messages. The
 * layouts and methods must be in place before gotoScene, because the layouts refer to the methods
 * by name.
 */
#include "app/core/sceneManager.h"

#include <gtest/gtest.h>

#include "../../corelib/ui/ui_fixture.h"
#include "engine/log.h"
#include "engine/renderer.h"

using app::ConfiguredScene;
using app::sceneManager;
using corelib::objectData;
using corelib::uiMaker;
using engine::Value;

namespace {
class SceneManagerTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        picture("content/interface/blue/all/bg.png", 120, 80, 0xff3060c0);
        // Three entries lead nowhere on purpose: "missing" is listed but not defined, "nothing" is
        // a filler for an element that does not exist, and "noMethod" names a method the scene
        // lacks. The build has to carry on past them.
        writeRes("conf/parents.json", R"({
          "base": {"elements": ["bg", "title", "missing"],
                   "bg": {"path": "{contentpath}/bg.png", "width": 1200, "height": 800,
                          "x": 600, "y": 400},
                   "title": {"type": "text", "text": "{licence}", "size": 40,
                             "fillColor": [255, 255, 255], "align": "center|top",
                             "margins": {"y": 20}},
                   "filler": "fillBase"},
          "fillers": {"base": {"title": "fillTitle", "nothing": "fillTitle", "bg": "noMethod"}},
          "extra": 1})");
        writeRes("conf/parents/home.json", R"({
          "ui": {"elements": ["play"],
                 "play": {"type": "button", "x": 600, "y": 500,
                          "on": {"type": "gradient", "width": 200, "height": 80,
                                 "color1": [255, 200, 0], "color2": [255, 120, 0]},
                          "over": {"type": "gradient", "width": 200, "height": 80,
                                   "color1": [255, 255, 255], "color2": [255, 200, 0]},
                          "alignTarget": "title", "align": "under", "margins": {"y": 40},
                          "callback": "onPlay"},
                 "filler": "unknownFiller"}})");
        // The callback and its handlers capture the fixture, so they may run only while the test
        // object is alive.
        sceneManager().registerScene("scenes.parents.home", [this](ConfiguredScene& s) {
            scene = &s;
            s.setMethod("fillBase", [this](ConfiguredScene&, const Value& g) {
                log.push_back("fillBase");
                EXPECT_TRUE(corelib::objectOf(g));
                return Value();
            });
            s.setMethod("fillTitle", [this](ConfiguredScene&, const Value& t) {
                log.push_back("fillTitle");
                return Value();
            });
            s.setMethod("onPlay", [this](ConfiguredScene&, const Value&) {
                log.push_back("onPlay");
                return Value();
            });
            // Added by the scene itself, so it runs after the wrapper's own create work and can
            // already see the base.
            s.on("create", [this](ConfiguredScene& sc, const engine::SceneEvent&) {
                log.push_back(std::string("own create, base ") + (sc.base ? "built" : "none"));
            });
            s.on("show", [this](ConfiguredScene& sc, const engine::SceneEvent& e) {
                // The show event has more than one phase; logging just the "will" phase gives one
                // entry per showing.
                if (e.isWill())
                    log.push_back(std::string("own show, ui ") + (sc.ui ? "built" : "none"));
            });
        });
    }
    // Not owned. It is set by the setup callback and must not be used once the scene has been
    // removed.
    ConfiguredScene* scene = nullptr;
    std::vector<std::string> log;
};
}  // namespace

TEST_F(SceneManagerTest, ConfigurationIds) {
    EXPECT_EQ(app::SceneWrapper::configurationId("scenes.parents.home"), "parents|home");
    EXPECT_EQ(app::SceneWrapper::configurationId("selectLangScreen"), "selectLangScreen");
    EXPECT_EQ(app::SceneWrapper::configurationId("scenes.selectLangScreen"), "selectLangScreen");
    // At most two parts after "scenes." make the id, so "scenes.a.b.c" gives "a|b" and the "c" is
    // dropped.
    EXPECT_EQ(app::SceneWrapper::configurationId("scenes.a.b.c"), "a|b");
}

TEST_F(SceneManagerTest, LifecycleFromLayoutWithFillersCallbacksAndRegistry) {
    Value data = json(R"({"path": "content/interface/blue/all", "licence": "blue"})");
    Value params = json("{}");
    // The params hold the same table as data, not a copy, which is why the later checks can read
    // the manager's changes through data.
    params.set("data", data);
    // With no effect and a time of 0 the change is finished when the call returns, so no clock
    // advance is needed before the checks.
    ASSERT_TRUE(sceneManager().gotoScene("scenes.parents.home", "", 0, params));
    ASSERT_TRUE(scene);
    // Wrapper first, then the scene's own handlers.
    std::vector<std::string> expected{"fillBase", "fillTitle", "own create, base built",
                                      "own show, ui built"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(
        engine::logcapture::contains("[sceneManager] no filler in scene called unknownFiller"));
    EXPECT_TRUE(engine::logcapture::contains("no element missing defined in group"));
    // The params' record was changed in place.
    EXPECT_TRUE(data["managedBySceneManager"].truthy());
    EXPECT_TRUE(data["base"].isTable());
    EXPECT_EQ(data["extra"].asNumber(), 1);
    EXPECT_EQ(scene->_licence.asString(), "blue");
    // Placeholders of the base came from the content record; the title registered.
    auto title = uiMaker().findElement("title", "scenes.parents.home");
    ASSERT_TRUE(title);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Text>(title)->text(), "blue");
    auto play = uiMaker().findElement("play", "scenes.parents.home");
    ASSERT_TRUE(play);
    EXPECT_GT(play->y, title->y);
    // The maker's current scene is unset again once the build is over.
    EXPECT_FALSE(uiMaker().currentScene());

    engine::Renderer r(1200, 800);
    r.render();
    // Kept outside the test's folder so that the screen can be looked at.
    auto png = std::filesystem::temp_directory_path() / "kidsapp_configured_scene.png";
    EXPECT_TRUE(r.savePng(png.string()));
    // The 120 by 80 picture is stretched to 1200 by 800 around (600, 400), so it fills the screen,
    // and (20, 700) lies clear of the title and the button. Its blue part is 0xc0, or 192 / 255,
    // about 0.75.
    EXPECT_NEAR(r.contentPixel(20, 700).b, 0xc0 / 255.0, 0.02);  // the base's background

    // A tap on the button calls the scene's method through the converted layout.
    press(play->x, play->y);
    engine::runtime().input().touch(engine::TouchPhase::Ended, 0, play->x, play->y);
    advance(1000);
    EXPECT_EQ(log.back(), "onPlay");

    // Leaving and removing the scene cleans it: the registry is emptied.
    struct Other : engine::Scene {};
    engine::registerScene("scenes.other", [] { return std::make_unique<Other>(); });
    sceneManager().gotoScene("scenes.other");
    EXPECT_EQ(sceneManager().getSceneName("previous"), "scenes.parents.home");
    EXPECT_TRUE(sceneManager().removeScene("scenes.parents.home"));
    // The scene's entry stays in the registry with nothing in it; at() would throw if the entry
    // itself were gone.
    EXPECT_TRUE(uiMaker().sceneElements().at("scenes.parents.home").empty());
}

TEST_F(SceneManagerTest, ShownTwiceBuildsUiTwiceAndKeepsTheFirstLicence) {
    Value p1 = json(R"({"data": {"licence": "blue", "path": "content/interface/blue/all"}})");
    sceneManager().gotoScene("scenes.parents.home", "", 0, p1);
    auto firstUi = scene->ui;
    // The second record has another licence, yet the scene keeps the one from its first showing.
    Value p2 = json(R"({"data": {"licence": "red"}})");
    sceneManager().gotoScene("scenes.parents.home", "", 0, p2);
    EXPECT_NE(scene->ui, firstUi);
    EXPECT_TRUE(firstUi->parent());  // the earlier copy stays in the view
    EXPECT_EQ(scene->_licence.asString(), "blue");
    scene->clean();
    // Cleaning detaches the group that ui points at now, and leaves the pointer itself set.
    EXPECT_FALSE(scene->ui->parent());
    EXPECT_TRUE(firstUi->parent());
}

TEST_F(SceneManagerTest, MissingLayoutBuildsNothing) {
    // No setup callback is given and no layout was written for this name; the scene is still
    // created and entered, with base and ui left empty.
    sceneManager().registerScene("scenes.nolayout", nullptr);
    EXPECT_TRUE(sceneManager().gotoScene("scenes.nolayout"));
    EXPECT_TRUE(engine::logcapture::contains("[sceneManager] no objdata for scenes.nolayout"));
    auto* s = dynamic_cast<ConfiguredScene*>(engine::composer().current());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->base);
    EXPECT_FALSE(s->ui);
}
