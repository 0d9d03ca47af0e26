// The older home as the sample product's home (branch "oldhome"): the islands
// of the ten series in a field without gravity, the pushes, the flashes on
// contact, the shortcut tiles and a clean second visit.
#include "scenes/licences/licenses.h"

#include <gtest/gtest.h>

#include "browseApp.h"
#include "engine/physics.h"
#include "scenes/barrier/equation.h"
#include "scenes/licences/activities.h"
#include "scenes/licences/licenses2.h"

namespace {

using browsetest::BrowseApp;
using engine::Table;
using engine::Value;
using scenes::home::Licenses;
namespace ph = engine::physics;
namespace display = engine::display;

struct OldHomeApp : BrowseApp {
    OldHomeApp() : BrowseApp(browsetest::offline({"oldhome"})) {}
    Licenses* oldHome() { return scene<Licenses>(Licenses::kName); }
    engine::DisplayObjectRef tile(const std::string& title) { return h->find("shortcut." + title); }
    bool flashed(const engine::DisplayObjectRef& obj) {
        auto t = scenes::home::flashTarget(obj);
        return t && t->filter && t->filter->name == "filter.brightness";
    }
    // The field drawn again, as the home's process-wide switch does it.
    void redraw(const std::string& activity = "none") {
        Value target(Table::make());
        target.set("activity", activity);
        Value event(Table::make());
        event.set("target", target);
        scenes::home::switchActivity(event);
    }
};

TEST(OldHome, IslandsInRowsOfFourTilesDownTheRightAndAPushEvery1000Frames) {
    OldHomeApp a;
    ASSERT_EQ(a.home, Licenses::kName);
    a.redraw();
    auto* s = a.oldHome();
    ASSERT_TRUE(s);
    const double W = display::contentWidth(), H = display::contentHeight();
    ASSERT_EQ(s->islands.size(), app::contentManager().getLicences().size());
    ASSERT_GT(s->islands.size(), 4u);
    // The fifth island starts the second row, 197.5 lower.
    EXPECT_NEAR(s->islands[0]->x, 230, 1e-6);
    EXPECT_NEAR(s->islands[3]->x, 230 + 3 * 197.5, 1e-6);
    EXPECT_NEAR(s->islands[4]->x, 230, 1e-6);
    EXPECT_NEAR(s->islands[4]->y, H / 4 + 197.5, 1e-6);
    EXPECT_EQ(s->islands[0]->name,
              "island." + app::contentManager().getLicences().at(1).get("id").asString());

    // Titles as written, in every language, stacked 6 apart from the top.
    const char* titles[] = {"news", "workshop", "share", "webtv", "parents"};
    double top = 0;
    for (const char* t : titles) {
        auto tile = a.tile(t);
        ASSERT_TRUE(tile) << t;
        auto b = tile->contentBounds();
        EXPECT_NEAR(b.xMax, W, 0.5) << t;
        EXPECT_NEAR(b.yMin, top + (top > 0 ? 6 : 3), 0.5) << t;
        top = b.yMax;
        auto* label =
            dynamic_cast<engine::Text*>(dynamic_cast<engine::Group*>(tile.get())->child(1).get());
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), t);
    }

    a.h->frames(2001);
    ASSERT_EQ(s->pushes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s->pushes[i].frame, 1000 * int(i));
        EXPECT_LT(s->pushes[i].island, s->islands.size());
        EXPECT_DOUBLE_EQ(std::abs(s->pushes[i].ix) + std::abs(s->pushes[i].iy), 0.7);
    }

    // Without series: walls and tiles only, and never a push.
    app::contentManager().data.set("licences", Value(Table::make()));
    a.redraw();
    EXPECT_TRUE(s->islands.empty());
    auto field = std::dynamic_pointer_cast<engine::Group>(s->elements.at("field"));
    EXPECT_EQ(field->numChildren(), 10u);
    a.h->frames(1001);
    EXPECT_TRUE(s->pushes.empty());
}

TEST(OldHome, IslandsFlashTogetherOnContactAndAloneAgainstAWall) {
    OldHomeApp a;
    auto* s = a.oldHome();
    ASSERT_GE(s->islands.size(), 3u);
    auto i0 = s->islands[0], i1 = s->islands[1], i2 = s->islands[2];
    a.h->frames(3);
    EXPECT_FALSE(a.flashed(i0) || a.flashed(i1));

    // Two neighbours towards each other, 25 apart.
    ph::bodyOf(i0.get())->setLinearVelocity(300, 0);
    ph::bodyOf(i1.get())->setLinearVelocity(-300, 0);
    bool both = false;
    for (int f = 0; f < 10 && !both; ++f) {
        a.h->frames(1);
        both = a.flashed(i0) && a.flashed(i1);
    }
    EXPECT_TRUE(both);
    EXPECT_FALSE(a.flashed(i2));
    // The flash fades and leaves no filter behind.
    a.h->advance(300);
    EXPECT_FALSE(a.flashed(i0) || a.flashed(i1));

    // The first island into the left wall: it flashes alone.
    a.redraw();
    i0 = s->islands[0];
    i1 = s->islands[1];
    a.h->frames(2);
    ph::bodyOf(i0.get())->setLinearVelocity(-900, 0);
    bool hit = false;
    for (int f = 0; f < 10 && !hit; ++f) {
        a.h->frames(1);
        hit = a.flashed(i0);
    }
    EXPECT_TRUE(hit);
    EXPECT_FALSE(a.flashed(i1));
    for (auto& w : s->walls) EXPECT_FALSE(w->filter) << w->name;
}

TEST(OldHome, TilesAndIslandsOpenTheirScreensAndASecondVisitStartsClean) {
    OldHomeApp a;
    // Whatever the home was drawn for, an island opens the series' videos.
    a.redraw("games");
    auto* s = a.oldHome();
    const std::string first = app::contentManager().getLicences().at(1).get("id").asString();
    const size_t islands = s->islands.size();
    a.press(s->islands[0]);
    ASSERT_TRUE(a.waitFor("scenes.licences.activities"));
    auto* series = a.scene<scenes::home::Activities>("scenes.licences.activities");
    EXPECT_EQ(series->licence, first);
    EXPECT_EQ(series->category, "videos");

    // Back home: built anew, with nothing of the first drawing left.
    ASSERT_TRUE(a.open(a.home));
    s = a.oldHome();
    EXPECT_EQ(s->islands.size(), islands);
    auto field = std::dynamic_pointer_cast<engine::Group>(s->elements.at("field"));
    EXPECT_EQ(field->numChildren(), islands + 10);
    EXPECT_EQ(ph::bodyCount(), islands + 10);

    // "share" bounces and does nothing more; the others open their screens.
    a.press(a.tile("share"));
    a.h->advance(600);
    EXPECT_TRUE(a.settled(a.home));
    struct Case {
        const char* title;
        const char* scene;
    };
    for (auto c : {Case{"news", "scenes.image.image"}, Case{"workshop", "scenes.workshop.workshop"},
                   Case{"webtv", "scenes.workshop.workshop"}}) {
        auto tile = a.tile(c.title);
        ASSERT_TRUE(tile) << c.title;
        a.press(tile);
        EXPECT_TRUE(a.waitFor(c.scene)) << c.title;
        ASSERT_TRUE(a.open(a.home));
    }
    // The news tile shows the second news item.
    EXPECT_TRUE(a.h->logged("trying to start news.img.2"));

    // "parents" opens the configured gate, which leads to the parents' home once passed.
    a.press(a.tile("parents"));
    const std::string gateName = app::gameConf().get("scenes").get("barrier").asString();
    ASSERT_TRUE(a.waitFor(gateName));
    auto* gate = a.scene<scenes::barrier::EquationGate>(gateName);
    ASSERT_TRUE(gate);
    auto digit = a.h->find("digit_" + std::to_string(gate->question().answer));
    ASSERT_TRUE(digit);
    a.press(digit);
    EXPECT_TRUE(a.waitFor(app::gameConf().get("scenes").get("parentshome").asString()));
}

}  // namespace
