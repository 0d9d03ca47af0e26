// The admin menu: its column, the two editor buttons, the buttons without an
// action, and "back" logged in, logged out (offline and online) and from the
// home itself.
#include "scenes/admin/home.h"

#include <gtest/gtest.h>

#include "app/net/netManager.h"
#include "scenes/parents/parentsApp.h"

namespace {

using engine::Value;
using parentstest::kHome;
using parentstest::kParentsHome;
using parentstest::ParentsApp;
using scenes::admin::AdminHome;

AdminHome* admin() { return dynamic_cast<AdminHome*>(engine::composer().find(AdminHome::kName)); }

// The editors are another area's scenes: stand-ins that note their params,
// put back as they were at the end.
class EditorStandIns {
  public:
    // Static because the scenes are built by the registered factories and hold no link to this
    // object; the constructor empties it for each use.
    static inline std::vector<std::pair<std::string, Value>> opened;
    EditorStandIns() {
        opened.clear();
        for (const char* name : kNames) {
            // The old factory has to be read before the next line replaces it. Entries follow the
            // order of kNames, which the destructor relies on to pair them again.
            saved_.push_back(engine::sceneFactory(name));
            engine::registerScene(name, [name] { return std::make_unique<StandIn>(name); });
        }
    }
    ~EditorStandIns() {
        for (size_t i = 0; i < 2; ++i) {
            engine::composer().removeScene(kNames[i], false);
            if (saved_[i])
                engine::registerScene(kNames[i], saved_[i]);
            else
                engine::unregisterScene(kNames[i]);
        }
    }

  private:
    static constexpr const char* kNames[2] = {"scenes.games.letterreader",
                                              "scenes.games.letterreader3"};
    struct StandIn : engine::Scene {
        explicit StandIn(std::string n) : name(std::move(n)) {}
        void create(const engine::SceneEvent& e) override { opened.emplace_back(name, e.params); }
        void show(const engine::SceneEvent&) override {}
        void hide(const engine::SceneEvent&) override {}
        void destroy(const engine::SceneEvent&) override {}
        std::string name;
    };
    std::vector<engine::SceneFactory> saved_;
};

TEST(AdminHome, TheColumnItsEditorsAndTheInertButtons) {
    ParentsApp a;
    // Declared after the app, so it is destroyed first and puts the factories back while the app
    // still exists.
    EditorStandIns editors;
    ASSERT_TRUE(a.open(AdminHome::kName));
    auto column = admin()->column();
    ASSERT_TRUE(column);
    const char* keys[] = {"debug_infos", "start_letter_reader", "start_letter_reader2",
                          "push_ping",   "get_stats",           "back"};
    for (size_t i = 0; i < 6; ++i) {
        auto b = a.h->find(std::string("adminMenu_") + keys[i]);
        ASSERT_TRUE(b) << keys[i];
        // Buttons sit 65 apart inside the column, starting one step down: 65 for the first, 390
        // for the sixth.
        EXPECT_DOUBLE_EQ(b->y, 65.0 * double(i + 1)) << keys[i];
    }
    auto cb = column->contentBounds();
    EXPECT_NEAR((cb.yMin + cb.yMax) / 2, engine::display::contentHeight() / 2, 0.01);
    EXPECT_NEAR((cb.xMin + cb.xMax) / 2, engine::display::contentWidth() / 2, 0.01);

    // Taken, and nothing happens.
    for (const char* key : {"debug_infos", "push_ping", "get_stats"}) {
        ASSERT_TRUE(a.press(std::string("adminMenu_") + key));
        a.h->advance(300);
        EXPECT_TRUE(a.settled(AdminHome::kName)) << key;
    }
    EXPECT_TRUE(editors.opened.empty());

    ASSERT_TRUE(a.press("adminMenu_start_letter_reader"));
    EXPECT_TRUE(a.waitFor("scenes.games.letterreader"));
    ASSERT_TRUE(a.open(AdminHome::kName));
    ASSERT_TRUE(a.press("adminMenu_start_letter_reader2"));
    EXPECT_TRUE(a.waitFor("scenes.games.letterreader3"));
    ASSERT_EQ(editors.opened.size(), 2u);
    for (const auto& [name, params] : editors.opened)
        EXPECT_TRUE(params.isNil() || (params.isTable() && params.asTable()->empty())) << name;
}

TEST(AdminHome, BackOfflineWithoutAUserLandsOnTheParentsHome) {
    ParentsApp a;
    ASSERT_FALSE(app::networkManager().loggedIn());
    ASSERT_TRUE(a.open(AdminHome::kName));
    ASSERT_TRUE(a.press("adminMenu_back"));
    EXPECT_TRUE(a.waitFor(kParentsHome));
}

TEST(AdminHome, BackOnlineLoggedInAtOnceLoggedOutAfterTheSetUpAndNothingFromTheHome) {
    auto& server = testsupport::localService();
    ASSERT_TRUE(server.running());
    ParentsApp a(parentstest::online());
    ASSERT_TRUE(app::networkManager().loggedIn());

    // Logged in: straight home, no login.
    ASSERT_TRUE(a.open(AdminHome::kName));
    // Read after the start and its login, so a later difference comes from the presses alone.
    size_t logins = server.requestCount("startup"), catalogs = server.requestCount("catalog");
    ASSERT_TRUE(a.press("adminMenu_back"));
    EXPECT_TRUE(a.settled(kHome)) << "at once";
    EXPECT_EQ(server.requestCount("startup"), logins);
    EXPECT_EQ(server.requestCount("catalog"), catalogs);

    // From the home itself: nothing changes.
    ASSERT_TRUE(admin());
    const size_t events = engine::composer().history.size();
    // Called directly on the menu scene, which the composer still holds although the home is on
    // screen.
    admin()->back();
    a.h->advance(1000);
    EXPECT_TRUE(a.settled(kHome));
    EXPECT_EQ(engine::composer().history.size(), events);

    // Logged out: a login, then the content set-up, then the home.
    ASSERT_TRUE(a.open(AdminHome::kName));
    app::networkManager().logout();
    ASSERT_TRUE(a.press("adminMenu_back"));
    size_t catalogsAtHome = 0;
    ASSERT_TRUE(a.h->runUntil(
        [&] {
            if (engine::composer().currentName() != kHome) return false;
            // Sampled at the first check that finds the home current; a count read after the wait
            // could include requests made later.
            catalogsAtHome = server.requestCount("catalog");
            return true;
        },
        20000));
    // The logged-in "back" added no login, so the count taken before it still serves as the base
    // here.
    EXPECT_EQ(server.requestCount("startup"), logins + 1);
    EXPECT_GT(catalogsAtHome, catalogs) << "the home only after the set-up";
    EXPECT_TRUE(app::networkManager().loggedIn());
}

}  // namespace
