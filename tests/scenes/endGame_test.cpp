// The end screen on the sample product: each end type, the video choice with
// and without the file on the device, the tiles after a video, the back button,
// the games context, and the screen without descriptor, series or suggestion.
#include "scenes/endGame.h"

#include "app/Languages/translations.h"
#include "app/core/contentServices.h"
#include "app/core/tools.h"
#include "app/game/game_fixture.h"
#include "app/game/mainGame.h"
#include "engine/files.h"
#include "engine/nativeui.h"

namespace {

using engine::Table;
using engine::Value;
using scenes::EndGame;

class EndScreen : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        app::contentServices().playVideo = [this](const std::string& source,
                                                  std::optional<engine::BaseDir>,
                                                  std::function<void(bool)> done) {
            played.push_back(source);
            finish = std::move(done);
        };
    }
    EndGame* open(const Value& data, const std::string& endtype) {
        Value p(Table::make());
        if (!data.isNil()) p.set("data", data);
        if (!endtype.empty()) p.set("endtype", endtype);
        engine::composer().gotoScene(EndGame::kName, "", 0, p);
        h->frames(2);
        return endScreen();
    }
    static Value catalogued(const std::string& fullid) {
        return engine::deepCopy(app::contentManager().getAvailableData(fullid));
    }
    // A catalogued video under a video id whose file the product does not ship.
    static Value unshipped(const std::string& fullid) {
        Value v = catalogued(fullid);
        v.set("video_id", 99);
        return v;
    }
    static std::vector<std::string> captions(const EndGame& s) {
        std::vector<std::string> out;
        for (const auto& t : s.tiles) out.push_back(t.text);
        return out;
    }
    static std::vector<std::string> types(const EndGame& s) {
        std::vector<std::string> out;
        for (const auto& t : s.tiles) out.push_back(t.data.get("type").asString());
        return out;
    }
    static std::string text(const char* name) {
        auto t = std::dynamic_pointer_cast<engine::Text>(engine::display::stage().findByName(name));
        return t ? t->text() : "<none>";
    }
    static void keepVideo(const std::string& file) {
        ASSERT_TRUE(engine::files::makeDir("videos", engine::BaseDir::Caches));
        ASSERT_TRUE(engine::files::writeFile("videos/" + file, "mp4", engine::BaseDir::Caches));
    }

    std::vector<std::string> played;
    std::function<void(bool)> finish;
};

TEST_F(EndScreen, EachEndTypeHasItsMessageAndTheSuggestions) {
    struct Case {
        const char* endtype;
        const char* message;  // text key, "" for none
        bool tiles;
    };
    for (const Case& c :
         {Case{"back", "", true}, Case{"win", "well_done", true}, Case{"lose", "you_lose", true},
          Case{"timeout", "you_ran_out_of_time", true}, Case{"", "", false},
          Case{"anything", "", false}}) {
        SCOPED_TRACE(c.endtype);
        auto* s = open(entry(), c.endtype);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(text("endMessageText"), *c.message ? app::_t(c.message) : "<none>");
        EXPECT_EQ(text("endQuestion"), app::_t("what_would_you_like_to_do"));
        EXPECT_TRUE(s->elements.count("background") && s->elements.count("title"));
        EXPECT_TRUE(s->elements.count("back"));
        EXPECT_TRUE(s->elements.count("front"));  // magazineMode is there and false
        // Quendor's descriptor gives white text on blue.
        EXPECT_DOUBLE_EQ(s->fontColor.r, 1);
        EXPECT_NEAR(s->backColor.b, 178 / 255.0, 1e-9);
        if (!c.tiles) {
            EXPECT_FALSE(s->tileGroup);
            continue;
        }
        ASSERT_EQ(s->tiles.size(), 3u);
        EXPECT_EQ(captions(*s)[0], app::_t("play_again"));
        EXPECT_EQ(types(*s), (std::vector<std::string>{"games", "games", "videos"}));
        EXPECT_EQ(s->tiles[0].data.get("fullid").asString(), "games.Quendor.memory5");
        EXPECT_NE(s->tiles[1].data.get("fullid").asString(), "games.Quendor.memory5");
        EXPECT_TRUE(s->tiles[2].data.get("callback").isFunction());
        // Three tiles in a row, 10 apart, centred 30 below the middle.
        auto b = s->tileGroup->contentBounds();
        EXPECT_NEAR((b.xMin + b.xMax) / 2, engine::display::contentWidth() / 2.0, 1);
        EXPECT_GE(b.width(), 3 * 220 + 20 - 1);
    }
}

TEST_F(EndScreen, AVideoNotOnTheDeviceOffersToStreamOrDownloadIt) {
    auto* s = open(unshipped("videos.Quendor.v1"), "start_video");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(captions(*s), (std::vector<std::string>{app::_t("play_video"), app::_t("download")}));
    EXPECT_EQ(s->tiles[1].data.get("thumbImg").asString(), "Assets/common/thumb_dl.png");
    EXPECT_TRUE(s->tiles[1].data.get("download").asBool());
    EXPECT_EQ(text("endMessageText"), "<none>");
    // Offline, streaming is refused with the player's alert and the tiles stay.
    const size_t alertsBefore = engine::native::alerts().size();
    ASSERT_TRUE(h->tapNamed("endTile1"));
    h->advance(500);
    ASSERT_GT(engine::native::alerts().size(), alertsBefore);
    EXPECT_EQ(engine::native::alerts().back().message, app::_t("need_internet_video_stream"));
    EXPECT_TRUE(played.empty());
    EXPECT_TRUE(s->tileGroup && s->tileGroup->isOnStage());
}

TEST_F(EndScreen, AVideoOnTheDevicePlaysAtOnceAndItsEndBringsTheVideoTiles) {
    keepVideo("Quendor.1.en.mp4");
    auto* s = open(catalogued("videos.Quendor.v1"), "start_video");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NE(played[0].find("Quendor.1.en.mp4"), std::string::npos);
    EXPECT_FALSE(s->tileGroup);
    ASSERT_TRUE(finish);
    auto done = finish;
    done(true);
    h->frames(2);
    s = endScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->endtype, "end_video");
    EXPECT_EQ(text("endMessageText"), "<none>");
    // Play it again, the series' other video (its file is on the device too), a game.
    ASSERT_EQ(s->tiles.size(), 3u);
    EXPECT_EQ(captions(*s)[0], app::_t("play_video"));
    EXPECT_EQ(s->tiles[1].data.get("fullid").asString(), "videos.Quendor.v2");
    EXPECT_EQ(s->tiles[2].data.get("type").asString(), "games");
    // The first tile plays the same video again.
    ASSERT_TRUE(h->tapNamed("endTile1"));
    h->advance(500);
    EXPECT_EQ(played.size(), 2u);
}

TEST_F(EndScreen, AfterAVideoNotOnTheDeviceItsDownloadTakesTheSecondPlace) {
    // Streaming is possible here.
    keepVideo("Fimbo.99.en.mp4");
    auto* s = open(unshipped("videos.Fimbo.v1"), "start_video");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(finish);
    // Fimbo has no other video: the second place stays empty.
    auto done = finish;
    done(true);
    h->frames(2);
    s = endScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(types(*s), (std::vector<std::string>{"videos", "games"}));
    // The file gone, the download tile takes the second place.
    ASSERT_TRUE(engine::files::remove("videos/Fimbo.99.en.mp4", engine::BaseDir::Caches));
    s->endVideoTiles();
    EXPECT_EQ(captions(*s), (std::vector<std::string>{app::_t("play_video"), app::_t("download"),
                                                      std::string()}));
}

TEST_F(EndScreen, WithoutDescriptorSeriesOrSuggestionItStillStands) {
    // No descriptor: the default colours, the resources as base folder.
    Value lost(Table::make());
    lost.set("licence", "Nope");
    lost.set("fullid", "games.Nope.g1");
    lost.set("type", "games");
    auto* s = open(lost, "win");
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->fontColor.r, 0);
    EXPECT_DOUBLE_EQ(s->backColor.a, 1);
    EXPECT_EQ(s->descriptorDir, engine::BaseDir::Resources);
    EXPECT_FALSE(s->elements.count("background"));
    EXPECT_EQ(text("endMessageText"), app::_t("well_done"));
    EXPECT_EQ(s->tiles.size(), 1u);  // only "play again"

    // A record without series takes the single series.
    Value orphan = entry();
    orphan.set("licence", Value());
    s = open(orphan, "back");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->licence, app::gameConf().get("monoLicence").asString());
    EXPECT_TRUE(s->elements.count("background"));
    // Without one configured either: no series background or title.
    app::gameConf().set("monoLicence", Value());
    s = open(orphan, "back");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->licence.empty());
    EXPECT_FALSE(s->elements.count("background") || s->elements.count("title"));
    EXPECT_TRUE(s->elements.count("back"));

    // A series without games suggests no game (Wobble Nook's game taken away).
    app::contentManager().data.get("tree").get("games").asTable()->remove("Wbk");
    s = open(catalogued("videos.Wbk.12"), "back");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(types(*s), (std::vector<std::string>{"videos", "videos"}));
}

TEST_F(EndScreen, BackOpensTheSeriesScreenOnlyWithMagazineModeFalse) {
    auto* s = open(entry(), "back");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h->tapNamed("endBack"));
    h->frames(3);
    EXPECT_EQ(engine::composer().currentName(), "scenes.licences.activities");

    // Without the key: no character, and the white fade to the home.
    app::gameConf().set("magazineMode", Value());
    s = open(entry(), "back");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->elements.count("front"));
    ASSERT_TRUE(h->tapNamed("endBack"));
    h->frames(2);
    EXPECT_EQ(app::tools::activeVeils(), 1u);
    h->advance(3000);
    EXPECT_EQ(engine::composer().currentName(), app::gameConfLoader().HOMESCREEN());
}

TEST_F(EndScreen, InTheGamesContextItHandsOverToTheAllGamesScreen) {
    const char* kAll = "scenes.licences.games";
    auto before = engine::sceneFactory(kAll);
    engine::registerScene(kAll, [] { return std::make_unique<engine::Scene>(); });
    app::globals().specialContext = "games";
    open(entry(), "back");
    h->frames(2);
    EXPECT_EQ(engine::composer().currentName(), kAll);
    if (before)
        engine::registerScene(kAll, before);
    else
        engine::unregisterScene(kAll);
}

}  // namespace
