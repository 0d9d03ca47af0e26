// The video roads of the sample product: offline its own videos play from the
// home's videos plot and from a series' video tile; online, a stream or a
// download that fails says so and leaves the child on the video's end screen.
#include "app/game/videoPlayer.h"

#include <gtest/gtest.h>

#include "app/core/contentServices.h"
#include "engine/nativeui.h"
#include "scenes/endGame.h"
#include "scenes/licences/licenses2.h"
#include "scenes/parents/parentsApp.h"
#include "scenes/video/videoplayer.h"

namespace {

using engine::Table;
using engine::Value;
using parentstest::ParentsApp;

constexpr const char* kSeries = "scenes.licences.activities";
constexpr const char* kEnd = "scenes.endGame";

const engine::native::AlertRecord* openAlert() {
    const auto& all = engine::native::alerts();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->open) return &*it;
    return nullptr;
}

// The series screen on its videos, and a tap on one of its tiles.
void tapVideoTile(ParentsApp& a, const std::string& licence, const std::string& fullid) {
    Value p(Table::make());
    p.set("license", licence);
    p.set("activity", "videos");
    ASSERT_TRUE(a.open(kSeries, p));
    a.h->advance(500);
    ASSERT_TRUE(a.press("tile." + fullid)) << fullid;
}

TEST(OfflineVideos, TheHomesVideosPlotPlaysTheProductsOwnVideosOneAfterAnother) {
    ParentsApp a;
    auto* home = dynamic_cast<scenes::home::Licenses2*>(
        engine::composer().find(scenes::home::Licenses2::kName));
    ASSERT_TRUE(home);
    engine::DisplayObjectRef plot;
    for (auto& x : home->extraPlots)
        if (x.record.get("id").asString() == "videos") plot = x.obj;
    ASSERT_TRUE(plot);
    // Brought to the middle of the screen, as a child scrolls to it.
    auto b = plot->contentBounds();
    home->moveBy(engine::display::contentWidth() / 2 - (b.xMin + b.xMax) / 2);
    a.h->frames(1);
    a.tapObject(plot);
    using Player = scenes::video::VideoPlayerScreen;
    ASSERT_TRUE(a.h->runUntil([] { return testsupport::AppHarness::settled(Player::kName); }, 5000))
        << "on " << a.h->currentScene();
    auto* s = dynamic_cast<Player*>(engine::composer().find(Player::kName));
    ASSERT_TRUE(s);
    const std::string first = s->current["fullid"].asString();
    ASSERT_TRUE(s->sourceBase) << "played from the device, not the video host";
    EXPECT_EQ(*s->sourceBase, engine::BaseDir::Resources);
    EXPECT_TRUE(engine::files::exists(s->source, engine::BaseDir::Resources)) << s->source;
    // Each one-second video ends and the next one plays; nothing fails.
    a.h->advance(2500);
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_TRUE(a.settled(Player::kName)) << "on " << a.h->currentScene();
    EXPECT_NE(s->current["fullid"].asString(), first);
    EXPECT_TRUE(s->sourceBase && *s->sourceBase == engine::BaseDir::Resources);
}

TEST(OfflineVideos, ASeriesVideoTilePlaysAtOnceFromTheDevice) {
    ParentsApp a;
    tapVideoTile(a, "Quendor", "videos.Quendor.v2");
    ASSERT_TRUE(a.h->runUntil([&] { return a.h->find("fullScreenVideo") != nullptr; }, 3000))
        << "on " << a.h->currentScene();
    EXPECT_EQ(openAlert(), nullptr);
    // It ends, and the child is back on the series screen.
    ASSERT_TRUE(a.h->runUntil([&] { return a.h->find("fullScreenVideo") == nullptr; }, 5000));
    EXPECT_TRUE(a.settled(kSeries)) << "on " << a.h->currentScene();
    EXPECT_EQ(openAlert(), nullptr);
}

TEST(OnlineVideos, AMissingStreamOrAFailedDownloadSaysSoAndStaysOnTheEndScreen) {
    ASSERT_TRUE(testsupport::localService().running());
    ParentsApp a(parentstest::online());
    // The video host has no stream of this video, nor its file.
    tapVideoTile(a, "Fimbo", "videos.Fimbo.v1");
    ASSERT_TRUE(a.h->runUntil([&] { return a.settled(kEnd); }, 10000))
        << "on " << a.h->currentScene();
    auto* end = dynamic_cast<scenes::EndGame*>(engine::composer().find(kEnd));
    ASSERT_TRUE(end);
    ASSERT_EQ(end->tiles.size(), 2u);

    for (int tile : {1, 2}) {  // play the video; download it
        const std::string expected = app::_t(tile == 1 ? "video_stream_failed" : "video_dl_failed");
        std::vector<engine::DisplayObjectRef> tiles;
        for (const auto& c : end->tileGroup->children())
            if (c->name.rfind("endTile", 0) == 0) tiles.push_back(c);
        ASSERT_EQ(tiles.size(), 2u);
        a.tapObject(tiles[size_t(tile - 1)]);
        ASSERT_TRUE(a.h->runUntil([] { return openAlert() != nullptr; }, 20000)) << tile;
        EXPECT_EQ(openAlert()->message, expected);
        ASSERT_TRUE(a.h->runUntil([&] { return a.settled(kEnd); }, 10000))
            << tile << ": on " << a.h->currentScene();
        end = dynamic_cast<scenes::EndGame*>(engine::composer().find(kEnd));
        ASSERT_TRUE(end);
        a.h->advance(500);
        EXPECT_EQ(end->tiles.size(), 2u) << tile << ": offered again";
        EXPECT_TRUE(end->tileGroup && end->tileGroup->isOnStage()) << tile;
        EXPECT_EQ(end->record["fullid"].asString(), "videos.Fimbo.v1");
        ASSERT_TRUE(a.h->tapNamed("alertButton1"));
        a.h->advance(300);
    }
}

}  // namespace
