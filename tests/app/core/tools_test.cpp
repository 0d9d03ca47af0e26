// The fade to home on the virtual clock, and the screen-view event's names.
#include "app/core/tools.h"

#include <gtest/gtest.h>

#include "app/gameConf/gameConf.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "support/harness.h"

using engine::Value;

namespace {

// Kept at file level because the scene manager creates the screens and the tests hold no pointer
// to them. SetUp sets it back to 0; lastParams keeps its value until the next screen is created.
int taps = 0;
Value lastParams;

// A screen that counts the taps it gets anywhere.
class TapScreen : public engine::Scene {
    void create(const engine::SceneEvent& e) override {
        lastParams = e.params;
        // Centred at (600, 400) and 1200 by 800 in size, so a tap anywhere on the screen hits it
        // unless something above takes the touch.
        auto r = engine::display::newRect(view.get(), 600, 400, 1200, 800);
        r->name = "screenRect";
        engine::onTap(r, [](const engine::TapEvent&) {
            ++taps;
            return true;
        });
    }
};
KIDSAPP_SCENE("tests.fadeFrom", TapScreen);
KIDSAPP_SCENE("tests.fadeTo", TapScreen);

class FadeToHomeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app::GameConf::instance().reset();
        taps = 0;
        engine::composer().gotoScene("tests.fadeFrom");
        h.advance(100);
    }
    // Undoes what would outlast the test, since the event sink, the configuration and the scene
    // registrations are shared by the whole process.
    void TearDown() override {
        app::tools::setEventSink(nullptr);
        app::GameConf::instance().reset();
        // Later tests in this process expect the real scene under the home's name.
        if (!replaced_.empty()) {
            // An empty factory means that the name was free before, so it is unregistered again
            // instead of being restored.
            if (savedFactory_)
                engine::registerScene(replaced_, savedFactory_);
            else
                engine::unregisterScene(replaced_);
        }
    }
    // Registers a scene over `name` until the end of the test.
    void replaceScene(const std::string& name, engine::SceneFactory f) {
        replaced_ = name;
        savedFactory_ = engine::sceneFactory(name);
        engine::registerScene(name, std::move(f));
    }
    std::shared_ptr<engine::DisplayObject> veil() const { return h.find("fadeToHomeVeil"); }
    testsupport::Harness h;
    std::string replaced_;
    engine::SceneFactory savedFactory_;
};

TEST_F(FadeToHomeTest, VeilCoversTheSceneChangeAndSwallowsTouches) {
    auto extra = engine::display::newCircle(nullptr, 100, 100, 20);
    Value params(engine::Table::object({{"activity", "none"}}));
    // The list of objects to remove may contain a null entry, which is passed over.
    app::tools::fadeToHome({extra, nullptr}, params, "tests.fadeTo");
    ASSERT_TRUE(veil());
    EXPECT_EQ(veil()->parent(), engine::composer().overlayLayer().get());
    EXPECT_NEAR(veil()->width(), app::gameConfLoader().screenW(), 1e-9);

    // At 200 of the 500 ms the veil is partly opaque, hence the wide alpha range from 0.2 to 0.8.
    h.advance(200);  // the old screen still answers
    h.tap(600, 400);
    EXPECT_EQ(taps, 1);
    EXPECT_GT(veil()->alpha, 0.2);
    EXPECT_LT(veil()->alpha, 0.8);

    h.advance(500);  // past 500 ms: opaque, objects gone, the scene asked for
    EXPECT_FALSE(extra->parent());
    EXPECT_EQ(h.currentScene(), "tests.fadeTo");
    EXPECT_EQ(lastParams.get("activity").asString(), "none");
    ASSERT_TRUE(veil());
    h.tap(600, 400);  // at about 1000 ms: neither screen
    EXPECT_EQ(taps, 1);

    h.advance(1250);  // past 2000 ms: the veil is gone, the new screen answers
    EXPECT_FALSE(veil());
    EXPECT_EQ(app::tools::activeVeils(), 0u);
    h.tap(600, 400);
    EXPECT_EQ(taps, 2);
}

TEST_F(FadeToHomeTest, DefaultSceneIsTheConfiguredHomeAndTwoFadesHaveTwoVeils) {
    const std::string home = app::gameConfLoader().HOMESCREEN();
    replaceScene(home, [] { return std::make_unique<TapScreen>(); });
    app::tools::fadeToHome();
    // The fades start 100 ms apart. At 530 ms the first has passed its 500 ms and opens the home,
    // while the second is at 430. After 600 ms more the second is at 1030 and has opened its own
    // scene, and the last wait takes both past 2000 ms.
    h.advance(100);
    app::tools::fadeToHome({}, Value(), "tests.fadeTo");
    EXPECT_EQ(app::tools::activeVeils(), 2u);
    h.advance(430);
    EXPECT_EQ(h.currentScene(), home);
    h.advance(600);
    EXPECT_EQ(h.currentScene(), "tests.fadeTo");
    h.advance(2000);
    EXPECT_EQ(app::tools::activeVeils(), 0u);
    EXPECT_FALSE(veil());
}

TEST(LogEventScreen, EventAndSubtypeFromTheSceneName) {
    struct Sent {
        std::string event;
        Value params, subtype;
    };
    std::vector<Sent> sent;
    // The sink refers to the local list, so it has to be removed before the test ends.
    app::tools::setEventSink([&](const std::string& e, const Value& p, const Value& s) {
        sent.push_back({e, p, s});
    });
    Value p(engine::Table::object({{"eventtype", "fimbo"}}));
    app::tools::logEventScreen("scenes.licences.activities", p);
    app::tools::logEventScreen("scenes.home");
    // Empty parts from the outer dots are ignored. The first part is the event, the next two
    // joined by a colon are the subtype, and "c" is dropped, which gives "scenes" and "a:b".
    app::tools::logEventScreen(".scenes.a.b.c.");
    app::tools::logEventScreen("alone");
    app::tools::setEventSink(nullptr);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].event, "scenes");
    EXPECT_EQ(sent[0].subtype.asString(), "licences:activities");
    EXPECT_EQ(sent[0].params.get("eventtype").asString(), "fimbo");
    EXPECT_EQ(sent[1].subtype.asString(), "home");
    // Left-out params arrive as a table, not as nil.
    EXPECT_TRUE(sent[1].params.isTable());
    EXPECT_EQ(sent[2].event, "scenes");
    EXPECT_EQ(sent[2].subtype.asString(), "a:b");
    // A name with a single part has nothing left for the subtype, so it is nil.
    EXPECT_TRUE(sent[3].subtype.isNil());
}

}  // namespace
