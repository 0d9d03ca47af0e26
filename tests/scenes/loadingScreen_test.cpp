// The loading screen opened by the start-up machine's LOAD_START, fed through
// its relay: the bar, the lines for debug users and others, the balloons.
#include <gtest/gtest.h>

#include <cmath>

#include "app/constants.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/turning.h"
#include "startup_fixture.h"
#include "support/redrawn.h"

using engine::Value;
using testsupport::AppHarness;
using testsupport::ScreenProbe;

namespace {

constexpr const char* kPopSound = "Assets/loadingscreen/son_ballon.mp3";

Value record(std::initializer_list<std::pair<std::string, Value>> fields) {
    return Value(engine::Table::object(fields));
}

// The app on its splash, then the loading screen as the content manager opens it.
struct LoadingApp {
    ScreenProbe probe;
    std::unique_ptr<AppHarness> h;

    explicit LoadingApp(bool debugUser = false) {
        auto o = testsupport::splashOptions(probe);
        h = std::make_unique<AppHarness>(o);
        app::globals().debugUser = debugUser;
        app::screenManager().update(record({{"name", "LOAD_START"}}));
        h->advance(100);
    }
    void progress(std::initializer_list<std::pair<std::string, Value>> fields) {
        app::screenManager().update(Value(engine::Table::object(fields)));
    }
    std::shared_ptr<engine::Text> text(const char* name) const {
        return std::dynamic_pointer_cast<engine::Text>(h->find(name));
    }
    // Channels playing the pop sound.
    int popSoundsPlaying() const {
        std::string path = engine::files::path(kPopSound, engine::BaseDir::Resources).value_or("");
        if (!engine::audio::isPlaying(path)) return 0;
        int n = 0;
        for (int ch = 1; ch <= engine::audio::kChannels; ++ch)
            n += engine::audio::isChannelPlaying(ch);
        return n;
    }
};

double rightEdge(const std::shared_ptr<engine::Text>& t) { return t->contentBounds().xMax; }

}  // namespace

TEST(LoadingScreen, TakesOverTheRelayFromTheSplash) {
    LoadingApp a;
    EXPECT_EQ(a.h->currentScene(), "scenes.loadingScreen");
    ASSERT_TRUE(a.probe.handler.isFunction());
    EXPECT_EQ(a.probe.sent.back().get("name").asString(), "setStatusCallback");
    EXPECT_FALSE(engine::composer().find("scenes.splashScreen"));
    // It reports nothing besides its registration.
    int before = int(a.probe.sent.size());
    a.progress({{"name", "progress"}, {"pct", 1}});
    a.h->advance(2000);
    EXPECT_EQ(int(a.probe.sent.size()), before);
}

TEST(LoadingScreen, BarFollowsPctOver750Ms) {
    LoadingApp a;
    auto fill = a.h->find("loadingBarFill");
    auto bar = a.h->find("loadingBar");
    ASSERT_TRUE(fill && bar);
    double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    double w = fill->width();
    EXPECT_NEAR(w, W - 100, 0.5);
    EXPECT_NEAR(bar->y, H * 0.75, 0.5);
    EXPECT_NEAR(fill->x, -w, 0.5);  // empty: one width to the left, clipped

    a.progress({{"name", "LOAD_PROGRESS"}, {"pct", 0.5}, {"current", "Games"}});
    a.h->advance(800);
    EXPECT_NEAR(fill->x, -w / 2, 0.5);

    // A second pct at once cancels the running tween and goes on from there.
    a.progress({{"name", "progress"}, {"pct", 0.6}});
    a.h->advance(100);
    a.progress({{"name", "progress"}, {"pct", 1}});
    a.h->advance(375);
    EXPECT_LT(fill->x, -0.01 * w);
    EXPECT_GT(fill->x, -0.5 * w);
    a.h->advance(400);
    EXPECT_NEAR(fill->x, 0, 0.5);
}

TEST(LoadingScreen, LinesForOrdinaryAndDebugUsers) {
    double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    {
        LoadingApp a;
        auto progress = a.text("progressLine");
        auto debugLine = a.text("debugLine");
        ASSERT_TRUE(progress && debugLine);
        EXPECT_EQ(debugLine->text(), "");
        EXPECT_EQ(progress->text(), "Downloading content - pop the balloons!");
        a.progress({{"name", "progress"}, {"pct", 0.456}, {"current", "Thumbnails"}});
        EXPECT_EQ(debugLine->text(), "");
        EXPECT_EQ(progress->text(), "Downloading content - pop the balloons!");
        EXPECT_NEAR(progress->x, W / 2, 0.5);
        EXPECT_LT(progress->contentBounds().yMax, H);
        testsupport::keepShot("loading");
    }
    {
        LoadingApp a(true);
        auto progress = a.text("progressLine");
        auto debugLine = a.text("debugLine");
        ASSERT_TRUE(progress && debugLine);
        EXPECT_EQ(debugLine->text(), "Downloading: ...");
        EXPECT_EQ(progress->text(), "Progress: 0%");
        EXPECT_NEAR(debugLine->contentBounds().yMax, H - 10, 1);
        EXPECT_NEAR(rightEdge(debugLine), W - 10, 1);
        // The progress line sits one of its heights plus 10 above the debug line.
        EXPECT_NEAR(debugLine->y - progress->y, progress->height() + 10, 0.5);

        a.progress({{"name", "progress"}, {"pct", 0.456}});
        EXPECT_EQ(progress->text(), "Progress: 45%");
        EXPECT_EQ(debugLine->text(), "Downloading: ...");
        EXPECT_NEAR(rightEdge(progress), W - 10, 1);
        a.progress({{"name", "LOAD_PROGRESS"}, {"current", "Thumbnails"}});
        EXPECT_EQ(debugLine->text(), "Downloading: - Thumbnails");
        EXPECT_NEAR(rightEdge(debugLine), W - 10, 1);
        EXPECT_EQ(progress->text(), "Progress: 45%");
        testsupport::keepShot("loading_debug");
    }
}

TEST(LoadingScreen, BalloonsPopWithTheirSoundAndClimbBack) {
    LoadingApp a;
    auto group = std::dynamic_pointer_cast<engine::Group>(a.h->find("balloon3"));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->numChildren(), 2u);
    auto shade = group->children()[0];
    auto sprite = std::dynamic_pointer_cast<engine::Sprite>(group->children()[1]);
    ASSERT_TRUE(sprite);
    double restY = group->y;
    double H = engine::display::contentHeight();

    EXPECT_EQ(a.popSoundsPlaying(), 0);
    a.h->tap(group->x, group->y);
    EXPECT_TRUE(sprite->isPlaying());
    EXPECT_EQ(sprite->sequence(), "pop");
    EXPECT_FALSE(shade->isVisible);
    EXPECT_EQ(a.popSoundsPlaying(), 1);
    // A tap while it pops plays the sound again; the balloon still comes back.
    a.h->advance(100);
    a.h->tap(group->x, group->y);
    EXPECT_EQ(a.popSoundsPlaying(), 2);

    a.h->advance(1100);
    EXPECT_TRUE(shade->isVisible);
    EXPECT_EQ(sprite->frame(), 1);
    EXPECT_GT(group->y, H - 10);  // back at the bottom edge, climbing
    double y0 = group->y;
    a.h->frames(3);
    EXPECT_NEAR(group->y, y0 - 6, 1e-6);
    a.h->advance(20000);
    EXPECT_NEAR(group->y, restY, 1e-6);
}

// The shades lie under the balloons' opaque bodies: left undrawn, the screen
// is the same at every turn of the sway, at rest and climbing back.
TEST(LoadingScreen, TheShadesHiddenUnderTheBalloonsAreNotDrawn) {
    LoadingApp a;
    std::vector<std::shared_ptr<engine::DisplayObject>> shades;
    for (int i = 1; i <= 6; ++i) {
        auto g = std::dynamic_pointer_cast<engine::Group>(a.h->find("balloon" + std::to_string(i)));
        ASSERT_TRUE(g);
        shades.push_back(g->children()[0]);
        EXPECT_TRUE(shades.back()->isVisible);
        EXPECT_EQ(shades.back()->alpha, 0);
    }
    // Balloon 2 climbs back from the bottom edge meanwhile.
    auto second = std::dynamic_pointer_cast<engine::Group>(a.h->find("balloon2"));
    a.h->tap(second->x, second->y);
    a.h->advance(1100);
    auto sky = std::dynamic_pointer_cast<engine::TurningPicture>(a.h->find("sky"));
    ASSERT_TRUE(sky && sky->fromTable(5000));
    engine::Renderer r;
    for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        a.h->frames(32);  // an eighth of a sway
        // Between two redraws without them (a picture's copy at its size may
        // come in at any redraw).
        const auto before = testsupport::redrawn(r);
        for (auto& s : shades) s->alpha = 1;
        const auto with = testsupport::redrawn(r);
        for (auto& s : shades) s->alpha = 0;
        const auto after = testsupport::redrawn(r);
        EXPECT_TRUE(with == before || with == after);
    }
}

TEST(LoadingScreen, EveryBalloonIsOnTheScreenAndPopsWhereItShows) {
    LoadingApp a;
    double W = engine::display::contentWidth();
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        auto group =
            std::dynamic_pointer_cast<engine::Group>(a.h->find("balloon" + std::to_string(i)));
        ASSERT_TRUE(group);
        EXPECT_GT(group->x, 0);
        EXPECT_LT(group->x, W);
        auto sprite = std::dynamic_pointer_cast<engine::Sprite>(group->children()[1]);
        // The neighbour's frame lies over this balloon's picture; the tap must
        // still pop this one and no other.
        a.h->tap(group->x, group->y);
        EXPECT_TRUE(sprite->isPlaying());
        for (int j = 1; j <= 6; ++j) {
            if (j == i) continue;
            auto other =
                std::dynamic_pointer_cast<engine::Group>(a.h->find("balloon" + std::to_string(j)));
            EXPECT_FALSE(
                std::dynamic_pointer_cast<engine::Sprite>(other->children()[1])->isPlaying())
                << j;
        }
        a.h->advance(1100);
    }
}

TEST(LoadingScreen, BalloonsSwayAQuarterApart) {
    LoadingApp a;
    auto b1 = a.h->find("balloon1");
    auto b2 = a.h->find("balloon2");
    ASSERT_TRUE(b1 && b2);
    // The x of a balloon swings 20 each way around its rest; sample one sway.
    double lo1 = 1e9, hi1 = -1e9, lo2 = 1e9, hi2 = -1e9;
    for (int f = 0; f < 260; ++f) {
        a.h->frames(1);
        lo1 = std::min(lo1, b1->x), hi1 = std::max(hi1, b1->x);
        lo2 = std::min(lo2, b2->x), hi2 = std::max(hi2, b2->x);
    }
    EXPECT_NEAR(hi1 - lo1, 40, 0.5);
    EXPECT_NEAR(hi2 - lo2, 40, 0.5);
    // Neighbours are a quarter of a sway apart: when one passes its rest x,
    // leaning fully, the other is at an end of its swing, upright.
    double mid1 = (hi1 + lo1) / 2, mid2 = (hi2 + lo2) / 2;
    bool found = false;
    for (int f = 0; f < 260 && !found; ++f) {
        a.h->frames(1);
        found = std::abs(b1->x - mid1) < 0.3;
    }
    ASSERT_TRUE(found);
    auto sprite1 = std::dynamic_pointer_cast<engine::Group>(b1)->children()[1];
    auto sprite2 = std::dynamic_pointer_cast<engine::Group>(b2)->children()[1];
    EXPECT_NEAR(std::abs(sprite1->rotation), 20, 0.5);
    EXPECT_NEAR(std::abs(b2->x - mid2), 20, 0.5);
    EXPECT_NEAR(sprite2->rotation, 0, 0.5);
}

TEST(LoadingScreen, RemovesItselfWhenLeftAndIgnoresLateEvents) {
    LoadingApp a;
    Value handler = a.probe.handler;
    engine::composer().gotoScene("scenes.demo");
    a.h->advance(100);
    EXPECT_FALSE(engine::composer().find("scenes.loadingScreen"));
    handler(record({{"pct", 0.5}, {"current", "x"}}));
    a.h->advance(1000);
    EXPECT_EQ(a.h->currentScene(), "scenes.demo");
    // A second visit builds afresh and registers again.
    app::screenManager().update(record({{"name", "LOAD_START"}}));
    a.h->advance(100);
    ASSERT_TRUE(a.probe.handler.isFunction());
    EXPECT_NE(a.probe.handler, handler);
    a.progress({{"name", "progress"}, {"pct", 1}});
    a.h->advance(800);
    auto fill = a.h->find("loadingBarFill");
    ASSERT_TRUE(fill);
    EXPECT_NEAR(fill->x, 0, 0.5);
}
