/*
 * Drives the shared controls with simulated taps and a clock moved by advance(): buttons,
 * ok/cancel pairs, toggles, sounds, explosions, tutorials and the glow. A tap starts a bounce, one
 * lock lets a single bounce run at a time, and the control's action follows when the bounce ends.
 * Tests therefore tap, advance, and only then look at the outcome. That outcome is caught in
 * callback counters, in the started list or in ParamsScene::last(). The controls keep state of
 * their own, so the fixture resets them around each test.
 */
#include "corelib/ui/commonUi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Languages/translations.h"
#include "app/core/Preferences.h"
#include "corelib/kit_fixture.h"
#include "corelib/ui/objectData.h"
#include "engine/files.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "engine/tween.h"

namespace ui = corelib::commonUI;
using engine::Table;
using engine::Value;

namespace {

// A target for scene changes that keeps the params it was shown with. They are static because the
// tests never hold the scene object; nil means it was not shown since the last clearing.
struct ParamsScene : engine::Scene {
    static Value& last() {
        static Value v;
        return v;
    }
    void show(const engine::SceneEvent& e) override {
        // show() is called for more than one phase; only the "will" phase is recorded.
        if (e.isWill()) last() = e.params;
    }
};
KIDSAPP_SCENE("scenes.kittest.target", ParamsScene);

class CommonUiTest : public kittest::KitFixture {
  protected:
    void SetUp() override {
        KitFixture::SetUp();
        ui::resetForTests();
        // Notes the id instead of starting any content. The lambda holds this, so it must not be
        // called once the fixture is gone.
        ui::setContentStarter([this](const std::string& id) { started.push_back(id); });
        ParamsScene::last() = Value();
    }
    void TearDown() override {
        ui::resetForTests();
        KitFixture::TearDown();
    }
    // A circle button on the stage at x, counting its callbacks into `count`.
    engine::DisplayObjectRef button(double x, int& count) {
        // The callback keeps a reference to count, so the caller's counter must outlive the
        // button.
        Value d = Value(Table::make());
        d.set("label", "go");
        d.set("callback", Value([&count](const engine::Args&) {
                  ++count;
                  return Value();
              }));
        auto b = ui::circleButton(d);
        engine::display::stage().insert(b);
        b->x = x;
        b->y = 300;
        return b;
    }
    std::vector<std::string> started;
};

TEST_F(CommonUiTest, ATapDuringAnotherBounceIsLost) {
    int a = 0, b = 0;
    auto ba = button(200, a), bb = button(600, b);
    tapOn(*ba);
    advance(100);
    EXPECT_GT(ba->xScale, 1.0);
    // Still within the first bounce, which holds the lock.
    tapOn(*bb);
    advance(100);
    EXPECT_DOUBLE_EQ(bb->xScale, 1.0);  // never bounced
    // 450 in all since the first tap, enough for that bounce to end. The refused tap was not
    // queued, so b stays 0.
    advance(250);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_DOUBLE_EQ(ba->xScale, 1.0);
    EXPECT_FALSE(ui::bounceActive());
    tapOn(*bb);
    advance(450);
    EXPECT_EQ(b, 1);
}

TEST_F(CommonUiTest, LockIsReleasedWhenTheBounceIsCancelledOrItsObjectRemoved) {
    // Either way the bounce never reaches its end: the callback must not run, yet the lock must
    // come free, or every later tap would be lost.
    for (const char* how : {"cancel", "remove"}) {
        SCOPED_TRACE(how);
        int a = 0, b = 0;
        auto ba = button(200, a), bb = button(600, b);
        tapOn(*ba);
        advance(100);
        ASSERT_TRUE(ui::bounceActive());
        if (std::string(how) == "cancel")
            engine::runtime().tweens().cancelAll();
        else
            ba->removeSelf();  // a scene change took the control away; we still hold it
        advance(50);
        EXPECT_FALSE(ui::bounceActive());
        tapOn(*bb);
        advance(450);
        EXPECT_EQ(b, 1);
        EXPECT_EQ(a, 0);
        // The next round puts its buttons at the same places, so these must leave the stage. After
        // "remove", the first one has no parent any more.
        bb->removeSelf();
        if (ba->parent()) ba->removeSelf();
    }
}

TEST_F(CommonUiTest, BounceCompletionMayStartTheNextBounce) {
    auto g1 = engine::display::newGroup(), g2 = engine::display::newGroup();
    bool second = false;
    // The inner bounce can start only if the lock is released before the completion is called.
    ui::Bounce(g1, [&] { ui::Bounce(g2, [&] { second = true; }); });
    // Refused, because the bounce of g1 is still running.
    ui::Bounce(g2, [&] { FAIL() << "refused bounce must not complete"; });
    // Time for two bounces, one after the other.
    advance(900);
    EXPECT_TRUE(second);
}

TEST_F(CommonUiTest, ActionRecordBranches) {
    // One record and the single effect expected of it; the other outcomes must stay empty.
    struct Case {
        const char* name;
        Value record;
        std::string callbackSource;  // "" when no callback is expected
        std::vector<std::string> started;
        bool scene;
    };
    Value seen;
    // Keeps the first argument, the event whose source field is checked below.
    auto cb = Value([&seen](const engine::Args& a) {
        seen = a.empty() ? Value() : a[0];
        return Value();
    });
    // The records show the precedence: a callback beats fullid, and fullid beats id. The source
    // joins licence and type, as in fimbo_games, with no_licence and no_type standing in for
    // absent ones.
    std::vector<Case> cases = {
        {"callback beats fullid",
         Value(Table::object({{"callback", cb}, {"fullid", "games.x.y"}})),
         "no_licence_no_type",
         {},
         false},
        {"source from licence and type",
         Value(Table::object({{"callback", cb}, {"licence", "fimbo"}, {"type", "games"}})),
         "fimbo_games",
         {},
         false},
        {"fullid",
         Value(Table::object({{"fullid", "games.fimbo.memory"}, {"id", "x"}})),
         "",
         {"games.fimbo.memory"},
         false},
        {"id alone",
         Value(Table::object({{"id", "videos.fimbo.v1"}})),
         "",
         {"videos.fimbo.v1"},
         false},
        {"scene without params",
         Value(Table::object({{"scene", "scenes.kittest.target"}})),
         "",
         {},
         true},
        {"nothing", Value(Table::make()), "", {}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen = Value();
        started.clear();
        ParamsScene::last() = Value();
        auto g = engine::display::newGroup();
        // Gives the group an area to hit; the tap below lands at its centre.
        engine::display::newRect(g.get(), 100, 100, 80, 80);
        corelib::objectData(*g).fields.set("data", c.record);
        ui::addTapCallback(g);
        tap(100, 100);
        advance(450);
        if (!c.callbackSource.empty())
            EXPECT_EQ(seen.get("source"), Value(c.callbackSource));
        else
            EXPECT_TRUE(seen.isNil());
        EXPECT_EQ(started, c.started);
        if (c.scene) {
            // A record without params still hands the scene an empty table, which tells "shown
            // without params" apart from "not shown".
            ASSERT_TRUE(ParamsScene::last().isTable());
            EXPECT_TRUE(ParamsScene::last().asTable()->empty());
        } else {
            EXPECT_TRUE(ParamsScene::last().isNil());
        }
        g->removeSelf();
    }
}

TEST_F(CommonUiTest, RecordIsReadWhenTheBounceEnds) {
    auto g = engine::display::newGroup();
    engine::display::newRect(g.get(), 100, 100, 80, 80);
    ui::setData(*g, Value(Table::object({{"id", "games.a.old"}})));
    ui::addTapCallback(g);
    tap(100, 100);
    advance(200);
    // Replaced 200 into the bounce; by 450 the action has run, with the new id only.
    ui::setData(*g, Value(Table::object({{"id", "games.a.new"}})));
    advance(250);
    EXPECT_EQ(started, std::vector<std::string>{"games.a.new"});
}

TEST_F(CommonUiTest, OkCancelTemplatesDoNotLeakBetweenCalls) {
    int ok = 0;
    // Overrides three fields of the ok button. The second pair must still get the defaults, so the
    // overrides may not be written into the shared template.
    auto first = ui::okCancelPair(
        [&] { ++ok; }, nullptr, Value(Table::object({{"text", "yes"}, {"width", 300}, {"r", 1}})));
    // The pair keeps its buttons as fields of its object data; this fetches the ok button and
    // reads its own record.
    auto okOf = [](const engine::DisplayObjectRef& pair) {
        return ui::data(*corelib::objectOf(corelib::objectData(*pair).fields.get("ok")));
    };
    EXPECT_EQ(okOf(first).get("text"), Value("yes"));
    EXPECT_EQ(okOf(first).get("width"), Value(300));
    auto second = ui::okCancelPair();
    EXPECT_EQ(okOf(second).get("text"), Value("ok"));
    EXPECT_EQ(okOf(second).get("width"), Value(200));
    EXPECT_EQ(okOf(second).get("r"), Value(6));
    EXPECT_EQ(ui::okTemplate().get("text"), Value("ok"));
    // The second pair's buttons have callbacks of their own that do nothing.
    engine::display::stage().insert(second);
    auto okBtn = corelib::objectOf(corelib::objectData(*second).fields.get("ok"));
    auto cancelBtn = corelib::objectOf(corelib::objectData(*second).fields.get("cancel"));
    tapOn(*okBtn);
    tapOn(*cancelBtn);
    EXPECT_EQ(ok, 0);
    // Cancel lies wholly to the left of ok, with no overlap.
    EXPECT_LT(cancelBtn->contentBounds().xMax, okBtn->contentBounds().xMin);
}

TEST_F(CommonUiTest, ToggleLampAndBacking) {
    auto g = engine::display::newGroup();
    // A group with no state yet counts as off, so the first toggle turns it on.
    ui::toggle(g);
    EXPECT_EQ(ui::isOn(*g), Value(true));
    ui::toggle(g);
    EXPECT_EQ(ui::isOn(*g), Value(false));

    auto lamp = ui::light();
    EXPECT_EQ(ui::isOn(*lamp), Value(false));
    ui::set(lamp, true);
    EXPECT_EQ(ui::isOn(*lamp), Value(true));

    auto box = engine::display::newGroup();
    engine::display::newRect(box.get(), 0, 0, 100, 50);
    ui::addBackGround(box);
    engine::display::newRect(box.get(), 100, 0, 100, 50);  // content grows
    ui::addBackGround(box);
    EXPECT_EQ(box->numChildren(), 3u);  // one backing, two rects
    // The rects span -50 to 150, which is 200, plus a margin of 15. The earlier backing is not
    // measured along with them.
    EXPECT_NEAR(ui::background(*box)->width(), 200 + 15, 1e-9);
}

TEST_F(CommonUiTest, SoundToggleFlipsThePreferenceAndCallsStop) {
    auto& prefs = app::preferences();
    prefs.set("soundEnabled", true);
    int start = 0, stop = 0;
    auto btn = ui::musicButton(
        &engine::display::stage(), 0.5, [&] { ++start; }, [&] { ++stop; });
    btn->x = 500;
    btn->y = 400;
    // The elements are named for what a tap leads to: "off" is seen while sound is on, "on" once
    // it is off.
    EXPECT_TRUE(ui::element(*btn, "off")->isVisible);  // son_on shows while sound is on
    tapOn(*btn);
    advance(450);
    EXPECT_EQ(prefs.get("soundEnabled"), Value(false));
    EXPECT_FALSE(ui::element(*btn, "off")->isVisible);
    EXPECT_TRUE(ui::element(*btn, "on")->isVisible);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(start, 0);
}

TEST_F(CommonUiTest, LetterPathsAndNames) {
    app::translations().setSecondaryLanguage("fr");
    // The folder is the secondary language in capitals and the file the letter in lower case. In
    // French, accented letters share the plain letter's file; in German, ö has one of its own.
    EXPECT_EQ(ui::letterPath("A"), "Assets/letters/FR/a.mp3");
    EXPECT_EQ(ui::letterPath("é"), "Assets/letters/FR/e.mp3");
    EXPECT_EQ(ui::letterPath("ü"), "Assets/letters/FR/u.mp3");
    EXPECT_EQ(ui::getLetterName("ü"), "uuml");
    app::translations().setSecondaryLanguage("de");
    EXPECT_EQ(ui::letterPath("ö"), "Assets/letters/DE/ouml.mp3");
}

TEST_F(CommonUiTest, ExplosionFitsOntoItsAsset) {
    auto asset = engine::display::newRect(nullptr, 40, 60, 512, 170);
    auto s = ui::explosion(nullptr, false, asset);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->xScale, 1.0);
    EXPECT_DOUBLE_EQ(s->x, 40);
    // Returned at rest: starting it is left to the caller.
    EXPECT_FALSE(s->isPlaying());
    auto stars = ui::explosion(nullptr, true);
    ASSERT_TRUE(stars);
    EXPECT_EQ(stars->numFrames(), 16);
}

TEST_F(CommonUiTest, TutorialForGroupBCallsBackWithoutPlaying) {
    // Puts every test in group b, where the callback runs at once, inside the call, and no voice
    // is queued.
    ui::setAbProvider([](const std::string&) { return std::string("b"); });
    int done = 0;
    ui::tutorial("memory", [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(corelib::audioManager().voiceQueueSize(), 0u);
    ui::setAbProvider(nullptr);
    app::translations().setContextLanguage("interface", "en");
    ui::tutorial("memory", [&] { ++done; });
    EXPECT_TRUE(corelib::audioManager().isActive("Assets/audio/en/tuto_memory.mp3"));
    // Here the callback waits for the voice, so done reaches 2 only after time has passed.
    advance(6000);
    EXPECT_EQ(done, 2);
}

// A button's glow is a picture of the button made in memory: hidden, blurred, added
// on top at the button's origin, with no file left behind.
TEST_F(CommonUiTest, TheGlowLayerIsAPictureOfTheButtonOnTopAndHidden) {
    int count = 0;
    auto b = button(300, count);
    auto* g = dynamic_cast<engine::Group*>(b.get());
    ASSERT_NE(g, nullptr);
    auto glow = ui::glowLayer(*b);
    ASSERT_TRUE(glow);
    // The last child is drawn last, so the glow lies over the rest of the button.
    EXPECT_EQ(g->children().back(), glow);
    EXPECT_FALSE(glow->isVisible);
    EXPECT_DOUBLE_EQ(glow->alpha, ui::baseGlowAlpha);
    EXPECT_EQ(glow->blendMode, engine::BlendMode::Add);
    ASSERT_TRUE(glow->filter);
    EXPECT_EQ(glow->filter->name, "filter.blur");
    EXPECT_DOUBLE_EQ(glow->x, 0);
    EXPECT_DOUBLE_EQ(glow->y, 0);
    EXPECT_DOUBLE_EQ(b->x, 300);  // put back
    // The disc's grey at its middle, clear in its corner.
    auto* img = dynamic_cast<engine::Image*>(glow.get());
    ASSERT_TRUE(img && img->texture());
    const auto& t = *img->texture();
    // Pixels are 0xAARRGGBB: shifting by 24 gives alpha, by 16 red. A clear corner shows that only
    // the disc was pictured, not what lies behind it.
    const std::uint32_t mid = t.pixel(t.width() / 2, t.height() / 2);
    EXPECT_EQ(mid >> 24, 255u);
    EXPECT_NEAR(double((mid >> 16) & 255), 0.5 * 255, 2);
    EXPECT_EQ(t.pixel(0, 0) >> 24, 0u);
    auto tmp = engine::files::path("", engine::BaseDir::Temporary);
    ASSERT_TRUE(tmp);
    // Iterating over a folder that does not exist would throw. With position 0, rfind matches only
    // at the start of the name, so npos means no "glow_" prefix.
    if (std::filesystem::exists(*tmp)) {
        for (const auto& e : std::filesystem::directory_iterator(*tmp))
            EXPECT_EQ(e.path().filename().string().rfind("glow_", 0), std::string::npos);
    }
}

}  // namespace
