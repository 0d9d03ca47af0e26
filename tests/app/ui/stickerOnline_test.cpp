// The sticker reward on the online branch against the local web service: a
// user seeded with stickers wins a game and gets the first one it lacked,
// with its row showing what it owns; the album shows them too; ids the server
// should never send show nothing.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "corelib/net/netCore.h"
#include "devserver/server.h"
#include "scenes/album/collection.h"
#include "sticker_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace sws = app::stickerWinScreen;
using engine::Value;
using testsupport::TestGame;

class StickerOnline : public StickerFixture {
  protected:
    void SetUp() override {
        StickerFixture::SetUp();
        seed_ = fs::temp_directory_path() /
                ("kidsapp_stickers_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        std::ofstream(seed_) << R"({"accounts": [
            {"email": "kid@home.test", "password": "pw", "nickname": "Kid",
             "record": {"items": ["items.Quendor.pack1.apple", "items.Quendor.pack1.cat"]}}]})";
        devserver::Options o;
        o.rootPath = "/ws/";
        o.contentDir = KIDSAPP_TEST_RESOURCES;
        o.usersFile = seed_.string();
        server_ = std::make_unique<devserver::Server>(o);
        ASSERT_TRUE(server_->start());
        app::gameConf().set("online", true);
        app::gameConf().set("http_root", server_->rootUrl());
        corelib::resetNetCore();
        auto rec = server_->userByEmail("kid@home.test");
        ASSERT_TRUE(rec);
        corelib::netCore().userReceived(engine::parseJson(rec->dump()));
    }
    void TearDown() override {
        StickerFixture::TearDown();
        corelib::resetNetCore();
        server_.reset();
        fs::remove(seed_);
    }
    // Plays the test game of the sample's memory entry to its win.
    void winGame() {
        auto* g = openGame(entry());
        ASSERT_NE(g, nullptr);
        h->advance(4100);
        tapAllCards(*g);
    }
    bool rewardShown() { return h->find("stickerWin.back") != nullptr; }

    std::unique_ptr<devserver::Server> server_;
    fs::path seed_;
};

TEST_F(StickerOnline, AWonGameShowsTheFirstStickerTheChildLackedAndTheAlbumKeepsIt) {
    sws::setNextGame("multiTap");
    winGame();
    ASSERT_TRUE(h->runUntil([this] { return rewardShown(); }, 20000));
    auto req = server_->lastRequest("activityend");
    ASSERT_TRUE(req);
    // The first reported item the seeded user did not own.
    std::string expected;
    for (const auto& it : req->params["items"]) {
        const std::string id = it.get<std::string>();
        if (id != "items.Quendor.pack1.apple" && id != "items.Quendor.pack1.cat") {
            expected = id;
            break;
        }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(seq().itemWon, expected);
    EXPECT_TRUE(corelib::netCore().isItemOwned(expected));  // the reply's user lists it
    // Opened with five taps, the row shows what the child owns in colour.
    sws::Sequence& s = seq();
    ASSERT_TRUE(waitFor([&] { return s.chest.sprite != nullptr; }));
    ASSERT_EQ(s.game, "multiTap");
    for (int i = 0; i < 5; ++i) tapNow(s.chest.sprite);
    ASSERT_TRUE(waitFor([&] { return s.flightReady; }));
    EXPECT_FALSE(s.row->items.at("cat")->effected);
    EXPECT_TRUE(s.row->item->effected);
    ASSERT_TRUE(h->tapNamed("stickerWin.back"));
    ASSERT_TRUE(h->runUntil([] { return endScreen() != nullptr; }, 5000));

    // The album counts the new sticker as owned.
    engine::composer().gotoScene(scenes::album::Collection::kName);
    h->frames(2);
    auto* album = dynamic_cast<scenes::album::Collection*>(
        engine::composer().find(scenes::album::Collection::kName));
    ASSERT_NE(album, nullptr);
    int owned = 0;
    std::function<void(const engine::Group&)> walk = [&](const engine::Group& g) {
        for (const auto& c : g.children()) {
            if (auto* item = dynamic_cast<app::collectionManager::CollectionItem*>(c.get()))
                owned += !item->effected;
            else if (auto* inner = dynamic_cast<engine::Group*>(c.get()))
                walk(*inner);
        }
    };
    walk(*album->slideGroup);
    // apple, cat and the new one, in both of Quendor's collections when listed there.
    EXPECT_GE(owned, 4);
}

TEST_F(StickerOnline, IdsTheServerShouldNeverSendShowNoSticker) {
    struct Case {
        const char* id;
        bool shown;
    };
    for (const Case& c : {Case{"items.Quendor.pack1/../../../conf/core", false},
                          Case{"items.Quendor.pack1./etc", false}, Case{"items..pack1.fish", false},
                          Case{"items.Quendor.fish", false}, Case{"items.Quendor.pack1.", false},
                          Case{"items.Quendor.pack1.\xc3\xa9toile", true}}) {
        SCOPED_TRACE(c.id);
        devserver::Fault f;
        f.replyPatch = {{"response", {{"item_won", c.id}}}};
        server_->setFault("activityend", f);
        h->clearLog();
        winGame();
        ASSERT_TRUE(h->runUntil([&] { return rewardShown() || endScreen() != nullptr; }, 20000));
        EXPECT_EQ(rewardShown(), c.shown);
        if (c.shown) {
            EXPECT_EQ(seq().name, "\xc3\xa9toile");
            ASSERT_TRUE(h->tapNamed("stickerWin.back"));
            ASSERT_TRUE(h->runUntil([] { return endScreen() != nullptr; }, 5000));
        } else {
            EXPECT_TRUE(h->logged("[STICKER WIN] the won sticker's id is not a sticker id"));
            EXPECT_FALSE(h->logged("[COLLECTIONS MGR]"));
        }
        EXPECT_EQ(endScreen()->endtype, "win");
    }
}

}  // namespace
