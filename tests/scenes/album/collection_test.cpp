// The sticker album: what it shows, the drag with its stop 10 px below the top,
// the glide and its pull back, the bottom limit, the home button, and the
// home's "collection" plot that opens it.
#include "scenes/album/collection.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/core/tools.h"
#include "app/game/game_fixture.h"
#include "app/tools/dragState.h"
#include "app/ui/collectionManager.h"
#include "devserver/server.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "scenes/licences/licenses2.h"
#include "scenes/parents/parentsApp.h"
#include "support/addresses.h"

namespace {

using engine::TouchPhase;
using scenes::album::Collection;

class Album : public GameFixture {
  protected:
    Collection* open() {
        engine::composer().gotoScene(Collection::kName);
        h->frames(2);
        return dynamic_cast<Collection*>(engine::composer().find(Collection::kName));
    }
    // A finger along y at x 600, one step a frame.
    void drag(std::initializer_list<double> ys) {
        auto& in = engine::runtime().input();
        auto it = ys.begin();
        in.touch(TouchPhase::Began, 0, 600, *it);
        for (++it; it != ys.end(); ++it) {
            h->frames(1);
            in.touch(TouchPhase::Moved, 0, 600, *it);
        }
        h->frames(1);
        in.touch(TouchPhase::Ended, 0, 600, *(ys.end() - 1));
    }
};

TEST_F(Album, ItListsTheTitleAndEveryGroupUnderItsLayout) {
    Collection* a = open();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->groups, 3);
    EXPECT_TRUE(h->find("album.title"));
    EXPECT_TRUE(h->logged("[COLLECTION] Collection Group 3"));
    EXPECT_TRUE(h->logged("[COLLECTION] Items : items.Rix.pack1"));
    EXPECT_GT(a->listHeight, engine::display::contentHeight());
    // The layout's base lies under the list; the home button sits above the view.
    ASSERT_TRUE(a->base);
    auto& kids = a->view->children();
    EXPECT_LT(std::find(kids.begin(), kids.end(), a->base) - kids.begin(),
              std::find(kids.begin(), kids.end(), a->slideGroup) - kids.begin());
    ASSERT_TRUE(a->homeButton);
    EXPECT_EQ(a->homeButton->parent(), &engine::display::stage());
    // Nothing owned yet: every sticker greyed.
    int stickers = 0, greyed = 0;
    std::function<void(const engine::Group&)> walk = [&](const engine::Group& g) {
        for (const auto& c : g.children()) {
            if (auto* item = dynamic_cast<app::collectionManager::CollectionItem*>(c.get())) {
                ++stickers;
                greyed += item->effected;
            } else if (auto* inner = dynamic_cast<engine::Group*>(c.get())) {
                walk(*inner);
            }
        }
    };
    walk(*a->slideGroup);
    EXPECT_EQ(stickers, 3 * 13);
    EXPECT_EQ(greyed, stickers);
}

TEST_F(Album, DraggingDownStopsTenBelowTheTopAndAFlickIsPulledBack) {
    Collection* a = open();
    ASSERT_NE(a, nullptr);
    auto& list = *a->slideGroup;
    drag({300, 350, 420, 500});
    EXPECT_EQ(list.y, 10);
    EXPECT_FALSE(app::dragState().touchOn);
    h->advance(1000);
    EXPECT_NEAR(list.y, 10, 0.5);  // what it still carried is pulled back
    // Up a little, then a quick flick down that overshoots: damped to a fifth, pulled back.
    drag({500, 400});
    const double y = list.y;
    EXPECT_NEAR(y, -90, 1e-6);
    drag({300, 330, 360});
    EXPECT_EQ(list.y, y + 60);
    EXPECT_GT(a->speed, 0);
    double highest = list.y;
    for (int i = 0; i < 60; ++i) {
        h->frames(1);
        highest = std::max(highest, list.y);
    }
    EXPECT_GT(highest, 10);
    EXPECT_LT(highest, 10 + 30);  // far less than the flick would have carried it
    EXPECT_NEAR(list.y, 10, 1);
}

TEST_F(Album, AFlickUpGlidesSlowsDownAndStopsAtTheBottom) {
    Collection* a = open();
    ASSERT_NE(a, nullptr);
    auto& list = *a->slideGroup;
    const double H = engine::display::contentHeight();
    drag({600, 560, 520});
    const double y = list.y;
    EXPECT_NEAR(y, -80, 1e-6);
    const double v = a->speed;
    EXPECT_LT(v, 0);
    h->frames(1);
    EXPECT_LT(list.y, y);
    EXPECT_GT(a->speed, v);  // slowing down
    h->advance(3000);
    EXPECT_EQ(a->speed, 0);
    const double rest = list.y;
    EXPECT_LT(rest, y);
    // Dragged far up, it stops with its bottom 10 px above the screen's bottom.
    for (int k = 0; k < 4; ++k) drag({700, 100, 100, 100});
    EXPECT_NEAR(list.y + a->listHeight, H - 10, 1e-6);
    EXPECT_TRUE(h->logged("[COLLECTION]"));
}

TEST_F(Album, TheHomeButtonFadesBackHome) {
    Collection* a = open();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(h->tapNamed("album.home"));
    EXPECT_EQ(app::tools::activeVeils(), 1u);
    ASSERT_TRUE(h->runUntil([] { return settled(app::gameConfLoader().HOMESCREEN()); }, 5000));
    EXPECT_FALSE(engine::composer().find(Collection::kName));  // removed once hidden
    EXPECT_FALSE(h->find("album.home"));
}

TEST_F(Album, TheHomesCollectionPlotOpensIt) {
    auto* home = dynamic_cast<scenes::home::Licenses2*>(engine::composer().current());
    ASSERT_NE(home, nullptr);
    engine::DisplayObjectRef plot;
    for (auto& x : home->extraPlots)
        if (x.record.get("id").asString() == "collection") plot = x.obj;
    ASSERT_TRUE(plot);
    h->advance(2000);
    auto b = plot->contentBounds();
    h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    ASSERT_TRUE(h->runUntil([] { return settled(Collection::kName); }, 5000));
}

}  // namespace

// ---- The album of the sample product, online, for a parent logged in by e-mail.

namespace {

TEST(AlbumOnline, EveryStickerTheChildOwnsIsInTheAlbumInColour) {
    namespace fs = std::filesystem;
    const fs::path seed =
        fs::temp_directory_path() / ("kidsapp_album_" + std::to_string(::getpid()) + ".json");
    // Stickers of a pack that has collections, and of two that have none: seven
    // of Tavi's, more than a row holds.
    std::ofstream(seed) << R"({"accounts": [
        {"email": "kid@home.test", "password": "pw", "nickname": "Kid",
         "record": {"items": ["items.Quendor.pack1.apple", "items.Tavi.pack1.kite",
                              "items.Tavi.pack1.ball", "items.Tavi.pack1.cat",
                              "items.Tavi.pack1.duck", "items.Tavi.pack1.egg",
                              "items.Tavi.pack1.fish", "items.Tavi.pack1.hat",
                              "items.Tillow.pack1.egg"]}}]})";
    devserver::Options so;
    so.rootPath = "/ws/";
    so.contentDir = KIDSAPP_TEST_RESOURCES;
    so.usersFile = seed.string();
    devserver::Server server(so);
    ASSERT_TRUE(server.start());
    auto o = parentstest::offline();
    o.branches->insert(o.branches->begin(), "online");
    const int port = server.port();
    o.beforeStart = [port] {
        app::gameConfLoader().setSettings(testsupport::localServiceSettings(port));
    };
    {
        parentstest::ParentsApp a(o);
        ASSERT_TRUE(a.open(parentstest::kParentsHome));
        ASSERT_TRUE(a.press("parentsMenu_connect"));
        ASSERT_TRUE(a.waitFor("scenes.parents.emailConnectScreen"));
        a.type("fieldEmail", "kid@home.test");
        a.type("fieldPassword", "pw");
        ASSERT_TRUE(a.press("accountOk"));
        ASSERT_TRUE(a.h->runUntil([&] { return !a.popupText().empty(); }, 10000));
        ASSERT_TRUE(a.closePopup());
        ASSERT_TRUE(a.h->runUntil([&] { return a.settled(parentstest::kParentsHome); }, 20000));

        ASSERT_TRUE(a.open(Collection::kName));
        auto* album = dynamic_cast<Collection*>(engine::composer().find(Collection::kName));
        ASSERT_TRUE(album);
        // Every item drawn, by its pack (its row's itemset) and name.
        std::map<std::string, bool> shown;  // "<pack>.<name>" -> in colour
        std::function<void(const engine::Group&, std::string)> walk = [&](const engine::Group& g,
                                                                          std::string title) {
            if (g.name == "collection.group")
                if (auto* text = dynamic_cast<engine::Text*>(g.child(0).get()))
                    title = text->text();
            for (const auto& c : g.children()) {
                if (auto* item = dynamic_cast<app::collectionManager::CollectionItem*>(c.get())) {
                    shown[title + "/" + item->id] = !item->effected;
                    EXPECT_GE(item->contentBounds().xMin, 0) << item->id;
                    EXPECT_LE(item->contentBounds().xMax, engine::display::contentWidth())
                        << item->id;
                } else if (auto* inner = dynamic_cast<engine::Group*>(c.get())) {
                    walk(*inner, title);
                }
            }
        };
        walk(*album->slideGroup, "");
        EXPECT_TRUE(shown.at("Quendor - First pack/apple"));
        EXPECT_FALSE(shown.at("Quendor - First pack/ball"));
        for (const char* name : {"ball", "cat", "duck", "egg", "fish", "hat", "kite"})
            EXPECT_TRUE(shown.at(std::string("Tavi items/") + name)) << name;
        EXPECT_TRUE(shown.at("Tillow items/egg"));
        EXPECT_FALSE(shown.count("Tavi items/apple")) << "an unlisted sticker not owned";
        EXPECT_EQ(album->groups, 3 + 2);
    }
    fs::remove(seed);
}

}  // namespace
