// The end of a won activity: the "activityend" items, the offline road, the
// report against the local web service (a sticker, a server error, a slow
// reply), and the games context.
#include "app/game/activityEnd.h"

#include <chrono>
#include <filesystem>

#include "app/net/netManager.h"
#include "app/tools/popupManager.h"
#include "corelib/net/netCore.h"
#include "devserver/server.h"
#include "game_fixture.h"
#include "support/localService.h"

namespace {

using engine::Table;
using engine::Value;
using testsupport::TestGame;

// Engine lists count from 1, so the loop runs up to and including the size.
std::vector<std::string> texts(const Value& list) {
    std::vector<std::string> out;
    for (size_t i = 1; i <= list.size(); ++i) out.push_back(list.at(i).asString());
    return out;
}

// Without a fullid the key stays absent rather than holding an empty string, which is the form the
// "kite" check below needs.
Value item(const std::string& id, const std::string& fullid = "") {
    Value v(Table::make());
    v.set("id", id);
    if (!fullid.empty()) v.set("fullid", fullid);
    return v;
}

TEST(ActivityEndItems, NameEachItemByItsOwnPack) {
    struct Case {
        Value content;
        std::vector<std::string> expected;
    };
    Value list(Table::array({"items.S.pack1", "items.S.pack2"}));
    // A content string that names one pack decides the prefix for both items, even for the pear
    // whose fullid says pack2. With a wildcard, "all" or a list of packs, each item's own fullid
    // is used instead. With no content the prefix is "none", although the items do carry fullids.
    const Case cases[] = {
        {Value("items.S.pack1"), {"items.S.pack1.apple", "items.S.pack1.pear"}},
        {Value("items.S.*"), {"items.S.pack1.apple", "items.S.pack2.pear"}},
        {Value("items.S.all"), {"items.S.pack1.apple", "items.S.pack2.pear"}},
        {list, {"items.S.pack1.apple", "items.S.pack2.pear"}},
        {Value(), {"none.apple", "none.pear"}},
    };
    for (const auto& c : cases) {
        Value data(Table::make());
        if (!c.content.isNil()) data.set("content", c.content);
        // The third item is an empty record. Each expected list has only two names, so an item
        // without an id must be dropped and not reported as a bare prefix.
        Value items(Table::array({item("apple", "items.S.pack1.apple"),
                                  item("pear", "items.S.pack2.pear"), Value(Table::make())}));
        data.set("items", items);
        EXPECT_EQ(texts(app::activityEnd::reportItems(data)), c.expected) << c.content.asString();
    }
    // An item that names no pack under a reference is never reported with the wildcard.
    Value data(Table::make());
    // The kite has no fullid to fall back on and the content is a wildcard, so its prefix becomes
    // "none" and no "*" reaches the report.
    data.set("content", "items.S.*");
    data.set("items", Value(Table::array({item("kite")})));
    EXPECT_EQ(texts(app::activityEnd::reportItems(data)), std::vector<std::string>{"none.kite"});
}

// The fixture plays a real game to its win, either offline or against the local service. Tests
// that need the service call goOnline before winGame, because the report leaves when the game
// ends.
class WinRoad : public GameFixture {
  protected:
    static devserver::Server& server() {
        auto& s = testsupport::localService();
        EXPECT_TRUE(s.running());
        return s;
    }
    // The app reports to the local web service as a logged-in user.
    void goOnline() {
        // Faults and recorded requests are cleared first because the service is shared between
        // tests, so later request counts start from zero. The net core is reset once the settings
        // are changed and before the user is handed over, so that the login lands on the new core.
        auto& s = server();
        s.clearFaults();
        s.clearRequests();
        app::gameConf().set("online", true);
        app::gameConf().set("http_root", s.rootUrl());
        corelib::resetNetCore();
        // The counter outlives the single test, so each call registers a different account
        // (winner1, then winner2) on the shared service.
        static int n = 0;
        auto rec = s.addEmailAccount("winner" + std::to_string(++n) + "@kidsapp.test", "pw", "W");
        corelib::netCore().userReceived(engine::parseJson(rec.dump()));
    }
    // A fault left on the shared service would reach the next test. The net core is reset last,
    // after the base fixture has finished its own teardown.
    void TearDown() override {
        testsupport::localService().clearFaults();
        GameFixture::TearDown();
        corelib::resetNetCore();
    }
    // Plays the test game to its win.
    TestGame* winGame(const Value& data) {
        // A null game is passed back to the caller, which must assert on it before using the
        // pointer.
        auto* g = openGame(data);
        if (!g) return nullptr;
        h->advance(4100);
        tapAllCards(*g);
        return g;
    }
    // Online steps depend on a reply from the service, so tests wait for a condition here instead
    // of advancing the clock by a fixed amount.
    bool waitFor(const std::function<bool()>& cond) { return h->runUntil(cond, 20000); }
};

TEST_F(WinRoad, OfflineTheCelebrationShowsAtOnceAndTheEndScreenFollows) {
    Value data = entry();
    auto* g = winGame(data);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(size_t(g->scored), data.get("items").size());
    EXPECT_EQ(g->frame->endType, "win");
    EXPECT_TRUE(h->find("winAnimation"));
    EXPECT_EQ(server().requestCount("activityend"), 0u);
    // The two advances bracket the delay before the end screen: at 5400 the game scene is still
    // current, and 200 later, at 5600, the end screen must be up.
    h->advance(5400);
    EXPECT_EQ(engine::composer().currentName(), TestGame::kName);
    h->advance(200);
    auto* end = endScreen();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->endtype, "win");
    EXPECT_FALSE(h->logged("sticker"));
}

TEST_F(WinRoad, OnlineTheReportNamesItsItemsAndAWonStickerShowsTheReward) {
    goOnline();
    Value data = entry();
    auto* g = winGame(data);
    ASSERT_NE(g, nullptr);
    // The request has to arrive before lastRequest can return it, so the test waits for the count
    // to rise first.
    ASSERT_TRUE(
        waitFor([] { return testsupport::localService().requestCount("activityend") > 0; }));
    auto req = server().lastRequest("activityend");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->params.value("activity", ""), "games.Quendor.memory5");
    EXPECT_EQ(req->params.value("endtype", ""), "win");
    ASSERT_TRUE(req->params["items"].is_array());
    EXPECT_EQ(req->params["items"].size(), data.get("items").size());
    for (const auto& it : req->params["items"]) {
        const std::string s = it.get<std::string>();
        // Searching backwards from position 0 can only match at the start, so this checks the
        // prefix. The content of the entry may be a wildcard, but the reported name must carry the
        // real pack.
        EXPECT_EQ(s.rfind("items.Quendor.pack1.", 0), 0u) << s;
        EXPECT_EQ(s.find('*'), std::string::npos) << s;
    }
    // The reply's sticker goes to the sticker reward; its back button leads on.
    ASSERT_TRUE(waitFor([&] { return h->find("winAnimation") != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return h->find("stickerWin.back") != nullptr; }));
    EXPECT_TRUE(h->logged("[STICKER WIN] sticker items.Quendor.pack1."));
    // The sticker reward holds the end screen back until its back button is tapped.
    EXPECT_EQ(endScreen(), nullptr);
    ASSERT_TRUE(h->tapNamed("stickerWin.back"));
    ASSERT_TRUE(waitFor([&] { return endScreen() != nullptr; }));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(WinRoad, AServerErrorGoesOnLikeASuccessWithoutSticker) {
    goOnline();
    auto fault = devserver::Fault::httpStatus(500);
    fault.replyPatch = {{"response", nullptr}};  // a server error carrying no payload
    // The fault is set after goOnline, which would otherwise clear it.
    server().setFault("activityend", fault);
    auto* g = winGame(entry());
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(waitFor([&] { return endScreen() != nullptr; }));
    // Exactly one request means the failed report is not sent again, and the road still leads to
    // the end screen with the win kept.
    EXPECT_EQ(server().requestCount("activityend"), 1u);
    EXPECT_EQ(endScreen()->endtype, "win");
    EXPECT_FALSE(h->logged("[STICKER WIN] sticker"));
    EXPECT_FALSE(app::popupManager().popupActive)
        << app::popupManager().currentPopup.get("text").asString();
}

TEST_F(WinRoad, WhileTheReportWaitsASecondEndDoesNothing) {
    goOnline();
    // The delayed reply keeps the first report open while the two endGame calls below are made.
    server().setFault("activityend", devserver::Fault::slow(300));
    auto* g = winGame(entry());
    ASSERT_NE(g, nullptr);
    // The win has already started its report, so neither another "win" nor a "back" may send a
    // second one or change the end type. The checks after the reply confirm this with one request
    // and an end type still "win".
    g->frame->endGame("win");
    g->frame->endGame("back");
    EXPECT_FALSE(h->find("winAnimation"));  // still waiting
    EXPECT_FALSE(h->find("backBtn"));
    ASSERT_TRUE(waitFor([&] { return h->find("stickerWin.back") != nullptr; }));
    ASSERT_TRUE(h->tapNamed("stickerWin.back"));
    ASSERT_TRUE(waitFor([&] { return endScreen() != nullptr; }));
    EXPECT_EQ(server().requestCount("activityend"), 1u);
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(WinRoad, InTheGamesContextAWinReturnsToTheAllGamesScreen) {
    // This scene stands in for the all-games screen and keeps its parameters, so the test can see
    // what the game hands over.
    struct AllGames : engine::Scene {
        void create(const engine::SceneEvent& e) override { params = e.params; }
        Value params;
    };
    const char* kAll = "scenes.licences.games";
    auto before = engine::sceneFactory(kAll);
    engine::registerScene(kAll, [] { return std::make_unique<AllGames>(); });
    // The context is set before the game is won, since it decides where the win leads.
    app::globals().specialContext = "games";
    Value data = entry();
    auto* g = winGame(data);
    ASSERT_NE(g, nullptr);
    // This is the same 5600 after which the offline win shows its end screen; here the all-games
    // screen must be current instead.
    h->advance(5600);
    EXPECT_EQ(engine::composer().currentName(), kAll);
    auto* all = dynamic_cast<AllGames*>(engine::composer().current());
    ASSERT_NE(all, nullptr);
    // The comparison is between table handles, so the screen must receive the very entry table the
    // game was opened with, not an equal copy.
    EXPECT_EQ(all->params.get("data").asTable(), data.asTable());
    EXPECT_FALSE(engine::composer().isLoaded(scenes::EndGame::kName));

    // A back in the games context passes through the end screen to it too.
    engine::composer().gotoScene(TestGame::kName, "", 0, TestGame::params(entry()));
    // The game needs a couple of frames to be built before its back button can be found and
    // tapped.
    h->frames(2);
    ASSERT_TRUE(h->tapNamed("backBtn"));
    h->frames(3);
    EXPECT_EQ(engine::composer().currentName(), kAll);
    if (before)
        engine::registerScene(kAll, before);
    else
        engine::unregisterScene(kAll);
}

}  // namespace
