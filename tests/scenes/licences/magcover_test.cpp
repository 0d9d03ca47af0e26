// The magazine cover, as the home of a single-series magazine build (branch
// "magcover", series Tillow) and opened from the default home, fed with tilt
// readings; and the contents page.
#include "scenes/licences/magcover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/constants.h"
#include "app/core/Preferences.h"
#include "browseApp.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/gravity.h"
#include "engine/files.h"
#include "engine/physics.h"
#include "engine/texture.h"
#include "scenes/licences/magtoc.h"

namespace {

using browsetest::BrowseApp;
using engine::Table;
using engine::Value;
using scenes::home::MagCover;
namespace ph = engine::physics;
namespace display = engine::display;

struct CoverApp : BrowseApp {
    explicit CoverApp(std::vector<std::string> branches = {"magcover"})
        : BrowseApp(browsetest::offline(std::move(branches))) {}
    MagCover* cover() { return scene<MagCover>(MagCover::kName); }
    // A fresh cover of the series: the scene shown before it is left first.
    MagCover* openCover(const std::string& series) {
        EXPECT_TRUE(open(scenes::home::MagToc::kName));
        Value p(Table::make());
        p.set("license", series);
        p.set("activity", "games");
        EXPECT_TRUE(open(MagCover::kName, p));
        return cover();
    }
    engine::DisplayObjectRef thumbOf(const std::string& fullid) {
        auto* c = cover();
        for (size_t i = 1; i <= c->entries.size(); ++i)
            if (c->entries.at(i).get("fullid").asString() == fullid) return c->thumbnails[i - 1];
        return nullptr;
    }
};

std::string cardText(const engine::DisplayObjectRef& card) {
    auto* g = dynamic_cast<engine::Group*>(card.get());
    if (!g) return "";
    for (size_t i = 0; i < g->numChildren(); ++i)
        if (auto* t = dynamic_cast<engine::Text*>(g->child(i).get())) return t->text();
    return "";
}

TEST(MagCover, ALastingTiltHoldsTheOffsetsAtTheirLimitsAndTurnsTheGravity) {
    CoverApp a;
    ASSERT_EQ(a.home, MagCover::kName);
    auto* c = a.cover();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->license, "Tillow");
    ASSERT_EQ(c->layers.size(), 4u);  // the base, a larger, an equal and a smaller layer
    EXPECT_EQ(c->layers[0].fx, 0);
    EXPECT_DOUBLE_EQ(c->layers[1].fx, 0.1);
    EXPECT_EQ(c->layers[2].fx, 0);
    EXPECT_DOUBLE_EQ(c->layers[3].fx, -0.1);
    EXPECT_TRUE(corelib::gravity::hasListener(MagCover::kTiltListener));
    // A single-series build: no back button, and as the home no title.
    EXPECT_FALSE(c->backBtn);
    EXPECT_FALSE(c->title);

    MagCover::ox = MagCover::oy = 0;
    for (int i = 0; i < 4; ++i) a.tilt(0.4, -0.3);
    EXPECT_DOUBLE_EQ(MagCover::ox, 1);
    EXPECT_DOUBLE_EQ(MagCover::oy, -1);
    const double w1 = c->w1, h1 = c->h1;
    EXPECT_NEAR(c->layers[1].img->x, w1 * 0.1, 1e-9);
    EXPECT_NEAR(c->layers[1].img->y, -h1 * 0.1, 1e-9);
    EXPECT_NEAR(c->layers[3].img->x, -w1 * 0.1, 1e-9);  // the smaller one the other way
    for (size_t k : {size_t(0), size_t(2)}) {
        EXPECT_EQ(c->layers[k].img->x, 0) << k;
        EXPECT_EQ(c->layers[k].img->y, 0) << k;
    }
    auto g = ph::gravity();
    EXPECT_NEAR(g.x, -4, 1e-4);
    EXPECT_NEAR(g.y, 10 * std::sqrt(1 - 0.16), 1e-4);

    // On its side: all the weight sideways; the thumbnails slide that way.
    const double before = c->thumbnails[0]->x;
    a.tilt(1, 0);
    g = ph::gravity();
    EXPECT_NEAR(g.x, -10, 1e-4);
    EXPECT_NEAR(g.y, 0, 1e-4);
    a.h->advance(2000);
    EXPECT_LT(c->thumbnails[0]->x, before);

    // The other way brings the offsets back.
    a.tilt(-0.5, 0.5);
    a.tilt(-0.5, 0.5);
    EXPECT_NEAR(MagCover::ox, 0, 1e-9);
    EXPECT_NEAR(MagCover::oy, 0, 1e-9);
    EXPECT_NEAR(c->layers[1].img->x, 0, 1e-9);
}

TEST(MagCover, AThumbnailBeingFetchedShowsItsTitleAndATappedOneStartsItsEntry) {
    CoverApp a;
    app::gameConf().set("s3Bucket", "cover-test");
    corelib::commonUI::setFetcher([](const std::string&, const std::string&,
                                     std::function<void(const Value&)>,
                                     std::function<void(bool)>) {});
    // An entry whose thumbnail is not on the device, already on its way.
    Value games = app::contentManager().data.get("tree").get("games").get("Tillow");
    Value e = engine::deepCopy(games.get("maze4"));
    e.set("id", "maze9");
    e.set("fullid", "games.Tillow.maze9");
    e.set("path", "games/Tillow/maze9");
    e.set("title", Value(Table::object({{"en", "Tillow surprise"}})));
    games.set("maze9", e);
    ASSERT_TRUE(corelib::commonUI::downloadThumb("games.Tillow.maze9", 220, 154));
    auto* c = a.openCover("Tillow");
    EXPECT_GE(c->entries.size(), 5u);
    auto card = a.thumbOf("games.Tillow.maze9");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, "thumb.games.Tillow.maze9");
    EXPECT_EQ(cardText(card), "Tillow surprise");

    // Without an English title: its full id.
    Value fr(Table::make());
    fr.set("fr", "Surprise");
    e.set("title", fr);
    c = a.openCover("Tillow");
    EXPECT_EQ(cardText(a.thumbOf("games.Tillow.maze9")), "games.Tillow.maze9");

    // Once fallen, a tap bounces a thumbnail and starts its entry.
    a.h->advance(3000);
    a.h->clearLog();
    auto thumb = a.thumbOf("games.Tillow.maze4");
    ASSERT_TRUE(thumb);
    a.press(thumb);
    EXPECT_TRUE(a.h->logged("trying to start games.Tillow.maze4"));
}

TEST(MagCover, WithoutAFirstLayerOrAFrameListTheRestOfTheCoverStands) {
    CoverApp a;
    // Quendor has neither cover layers nor a frame list.
    auto* c = a.openCover("Quendor");
    EXPECT_FALSE(c->stack);
    EXPECT_TRUE(c->layers.empty());
    EXPECT_FALSE(c->front);
    EXPECT_FALSE(c->thumbnails.empty());
    a.tilt(0.5, 0.5);  // nothing to move, the gravity still turns
    EXPECT_NEAR(ph::gravity().x, -5, 1e-4);
    a.h->advance(2000);
    a.h->clearLog();
    a.press(c->thumbnails[0]);
    EXPECT_TRUE(a.h->logged("trying to start " + c->entries.at(1).get("fullid").asString()));

    // With a first layer in the content folder and a broken frame list there.
    const std::string dir = "content/interface/Quendor/all/";
    app::globals().CONTENT_DIR = engine::BaseDir::Caches;
    std::filesystem::create_directories(engine::files::root(engine::BaseDir::Caches) + "/" + dir);
    std::vector<std::uint32_t> px(400 * 300, 0xff336699);
    ASSERT_TRUE(engine::textures::savePixels(
        px.data(), 400, 300, 400 * 4,
        engine::files::root(engine::BaseDir::Caches) + "/" + dir + "01_sommaire_1.png"));
    engine::files::writeFile(dir + "front.json", "{\"frames\": [", engine::BaseDir::Caches);
    a.h->clearLog();
    c = a.openCover("Quendor");
    ASSERT_TRUE(c->stack);
    EXPECT_EQ(c->layers.size(), 1u);
    // A base smaller than the screen is scaled up to cover it.
    EXPECT_DOUBLE_EQ(c->stack->xScale,
                     std::max(display::contentWidth() / 400.0, display::contentHeight() / 300.0));
    EXPECT_FALSE(c->front);
    EXPECT_TRUE(a.h->logged("[MAGCOVER] unreadable front.json"));
    a.tilt(0.5, 0);  // a single layer: the base never moves
    EXPECT_EQ(c->layers[0].img->x, 0);
    app::globals().CONTENT_DIR = engine::BaseDir::Resources;
}

TEST(MagCover, AsTheHomeItCarriesTheFlagMusicAndParentsCorner) {
    CoverApp a;
    auto* c = a.cover();
    ASSERT_TRUE(c->flag && c->musicBtn && c->parents);
    ASSERT_TRUE(c->front);
    EXPECT_NEAR(c->front->x, display::contentWidth() - 317.2 / 2 - 10, 1e-9);
    EXPECT_TRUE(c->front->isPlaying());
    // The toggle level with the flag and 15 to its left.
    auto f = c->flag->contentBounds(), m = c->musicBtn->contentBounds();
    EXPECT_NEAR(m.xMax, f.xMin - 15, 0.5);
    EXPECT_NEAR((m.yMin + m.yMax) / 2, (f.yMin + f.yMax) / 2, 0.5);

    // The cover starts no sound; turning the music off and on again plays it.
    const std::string music = "content/interface/Tillow/all/music.mp3";
    EXPECT_FALSE(corelib::audioManager().isLoaded(music));
    app::preferences().set("soundEnabled", Value(true));
    a.press(c->musicBtn);  // off
    a.press(c->musicBtn);  // on
    EXPECT_EQ(c->playing, music);
    a.press(c->musicBtn);  // off: released
    EXPECT_EQ(c->playing, "");

    a.press(c->parents);
    const std::string gate = app::gameConf().get("scenes").get("barrier").asString();
    EXPECT_TRUE(a.waitFor(gate));
}

TEST(MagCover, OpenedFromTheDefaultHomeItShowsTheTitleAndAHomeButton) {
    CoverApp a(std::vector<std::string>{});
    Value p(Table::make());
    p.set("license", "Tillow");
    ASSERT_TRUE(a.open(MagCover::kName, p));
    auto* c = a.cover();
    EXPECT_TRUE(c->title);
    EXPECT_FALSE(c->flag || c->musicBtn || c->parents);
    ASSERT_TRUE(c->backBtn);  // the base configuration says mono is false
    a.press(c->backBtn);
    EXPECT_TRUE(a.waitFor(a.home));
    // Hidden: the tilt listener goes, the world waits.
    EXPECT_FALSE(corelib::gravity::hasListener(MagCover::kTiltListener));
}

TEST(MagCover, ItsThumbnailsFallInItsOwnWorldWhicheverPhysicsScreenCameBefore) {
    // The older home runs a weightless world of its own; leaving it must not
    // take the cover's bodies with it, nor leave its gravity behind.
    CoverApp a(std::vector<std::string>{"oldhome"});
    Value p(Table::make());
    p.set("license", "Tillow");
    engine::composer().gotoScene(MagCover::kName, "crossFade", 500, p);
    ASSERT_TRUE(a.waitFor(MagCover::kName));
    auto* c = a.cover();
    ASSERT_FALSE(c->thumbnails.empty());
    for (auto& t : c->thumbnails) EXPECT_TRUE(ph::bodyOf(t.get())) << t->name;
    const double y = c->thumbnails[0]->y;
    a.h->advance(1000);
    EXPECT_GT(c->thumbnails[0]->y, y + 50);

    // And back: the older home's field drifts in a world of its own again.
    ASSERT_TRUE(a.open(a.home));
    a.h->advance(500);
    EXPECT_TRUE(ph::isRunning());
    EXPECT_DOUBLE_EQ(ph::gravity().y, 0);
}

TEST(MagToc, ATitleOverAPanelReachingTheBottom) {
    BrowseApp a;
    ASSERT_TRUE(a.open(scenes::home::MagToc::kName));
    auto* t = a.scene<scenes::home::MagToc>(scenes::home::MagToc::kName);
    ASSERT_TRUE(t && t->title && t->panel);
    EXPECT_EQ(t->title->text(), "PICOZIN");
    EXPECT_EQ(t->license, app::gameConf().get("monoLicence").asString());
    auto tb = t->title->contentBounds(), pb = t->panel->contentBounds();
    EXPECT_NEAR(tb.yMin, 5, 0.5);
    EXPECT_NEAR(pb.yMin, tb.yMax + 10, 0.5);
    EXPECT_NEAR(pb.yMax, display::contentHeight() - 5, 0.5);
    EXPECT_NEAR(pb.xMax - pb.xMin, display::contentWidth() - 20, 0.5);
}

TEST(MagToc, ItsBackButtonAndTheBackKeyLeadHome) {
    BrowseApp a;
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "back button");
        ASSERT_TRUE(a.open(scenes::home::MagToc::kName));
        auto* t = a.scene<scenes::home::MagToc>(scenes::home::MagToc::kName);
        ASSERT_TRUE(t && t->backBtn);
        auto b = t->backBtn->contentBounds();
        EXPECT_GE(b.xMin, 0);
        EXPECT_GE(b.yMin, 0);
        if (byKey) {
            engine::runtime().dispatchKey({"down", "back"});
            engine::runtime().dispatchKey({"up", "back"});
        } else {
            a.press(t->backBtn);
        }
        EXPECT_TRUE(a.waitFor(a.home, 5000)) << a.h->currentScene();
        a.h->advance(2000);
    }
}

}  // namespace
