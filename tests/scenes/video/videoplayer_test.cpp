// The video player screen over the sample catalogue cut down to a few videos:
// the playlist's order and memory, the end of a video then the next one, a
// stored video against a streamed one, the next button of a chosen video, and
// the visit without any video.
#include "scenes/video/videoplayer.h"

#include <gtest/gtest.h>

#include <map>

#include "app/core/ContentManager.h"
#include "app/game/videoPlayer.h"
#include "scenes/media_fixture.h"
#include "support/localService.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::Value;
using scenes::video::VideoPlayerScreen;

// Runs the player screen inside a live app whose video tree has been swapped for a small one, so
// that the order of plays can be predicted. The tests that play something call keep() first and
// player() second, because the screen has to open on the reduced catalogue. From then on they tap
// the next button or move the clock, and read the result from the screen's current entry and from
// the app's log. Clearing the log marks the start of a step, so a line found later belongs to that
// step.
class VideoPlayerApp : public testsupport::MediaApp {
  protected:
    void SetUp() override { startApp(); }

    // Keeps the first n videos of the catalogue (by full id); the stored ones
    // get a file in the video folder.
    std::vector<std::string> keep(size_t n, size_t stored = size_t(-1)) {
        // An ordered map makes "the first n" repeatable: ids are taken in string order, whatever
        // order the table lists them in.
        std::map<std::string, Value> all;
        if (auto t = app::contentManager().getAllVideos().asTable())
            for (const auto& [id, e] : t->entries()) all[id] = e;
        EXPECT_GE(all.size(), n);
        Value tree(Table::make());
        std::vector<std::string> ids;
        for (const auto& [id, e] : all) {
            if (ids.size() == n) break;
            const std::string lic = e["licence"].asString();
            // The tree has two levels, licence and then id. A licence is added at its first kept
            // video, so none stays empty.
            if (!tree[lic].isTable()) tree.set(lic, Value(Table::make()));
            tree[lic].set(e["id"].asString(), e);
            // The default is the largest size_t, so every kept video gets a file. With keep(2, 1)
            // the test holds at size 0 and fails at size 1: only the first is stored.
            if (ids.size() < stored) {
                auto file = app::videoPlayer().getLocalFilepath(e);
                EXPECT_TRUE(file);
                copyIn("Assets/video/intro_en.mp4", *file, app::videoPlayer().videoDir());
            }
            ids.push_back(id);
        }
        app::contentManager().data["tree"].set("videos", tree);
        return ids;
    }
    VideoPlayerScreen* player(Value data = Value()) {
        Value p(Table::make());
        if (data.isTable()) p.set("data", data);
        return open<VideoPlayerScreen>(VideoPlayerScreen::kName, p);
    }
    std::string playing(const VideoPlayerScreen& s) { return s.current["fullid"].asString(); }
    void next(VideoPlayerScreen& s) {
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(s.nextButton);
        auto b = s.nextButton->contentBounds();
        app->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // Licence "a" and id "b" give "video:a:b" after the equals sign, and type "end" adds "/end".
    // The plain form is a prefix of the typed ones, so searching for it matches those lines too.
    static std::string event(const Value& entry, const std::string& type = "") {
        return "logging event  = video:" + entry["licence"].asString() + ":" +
               entry["id"].asString() + (type.empty() ? "" : "/" + type);
    }
    // Gives the first matching line. The value for "not found" is larger than any index, so rule
    // it out before comparing two positions.
    size_t lineOf(const std::string& text) {
        const auto& lines = app->logLines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return std::string::npos;
    }
};

TEST_F(VideoPlayerApp, ThreeVideosComeBackInTheOrderTheyFirstPlayed) {
    keep(3);
    auto* s = player();
    ASSERT_NE(s, nullptr);
    std::vector<std::string> seq{playing(*s)};
    // Eight taps after the first play make nine plays, three rounds of three.
    for (int i = 0; i < 8; ++i) {
        next(*s);
        seq.push_back(playing(*s));
    }
    EXPECT_NE(seq[0], seq[1]);
    EXPECT_NE(seq[1], seq[2]);
    EXPECT_NE(seq[0], seq[2]);
    // The first round is the pattern: play 7, for instance, must equal play 1.
    for (size_t i = 3; i < seq.size(); ++i) EXPECT_EQ(seq[i], seq[i % 3]) << i;
}

TEST_F(VideoPlayerApp, SixVideosKeepFourOthersBetweenTwoPlaysOfOne) {
    keep(6);
    auto* s = player();
    ASSERT_NE(s, nullptr);
    std::map<std::string, int> last;
    std::map<std::string, int> plays;
    for (int i = 0; i < 40; ++i) {
        const std::string id = playing(*s);
        if (last.count(id)) {
            // Four other videos in between mean a distance of at least five: one played at 3 may
            // return at 8, not at 7.
            EXPECT_GE(i - last[id], 5) << id << " came back at " << i;
        }
        last[id] = i;
        ++plays[id];
        EXPECT_LE(s->lastVideoIds.size(), VideoPlayerScreen::memoryLimit);
        next(*s);
    }
    EXPECT_EQ(plays.size(), 6u);
}

TEST_F(VideoPlayerApp, ASingleVideoPlaysAgainOnNextAndAtItsEnd) {
    auto ids = keep(1);
    auto* s = player();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(playing(*s), ids[0]);
    next(*s);
    EXPECT_EQ(playing(*s), ids[0]);
    app->clearLog();
    // Longer than one play and shorter than two, so the end has been logged and the replay is
    // still running.
    app->advance(2500);  // the sample video lasts 2 s
    EXPECT_NE(lineOf(event(s->current, "end")), std::string::npos);
    EXPECT_EQ(playing(*s), ids[0]);
    EXPECT_TRUE(s->videoView->isPlaying());
}

TEST_F(VideoPlayerApp, TheEndIsLoggedThenTheSkipOfTheSameVideoThenTheNextPlays) {
    keep(2);
    // Cleared before the screen opens, because the visit's own event is expected from the opening.
    app->clearLog();
    auto* s = player();
    ASSERT_NE(s, nullptr);
    // Kept aside because current will name the next video by the time the log is searched.
    Value first = s->current;
    EXPECT_TRUE(app->logged("logging event  = mytv"));
    app->advance(150);
    EXPECT_NE(lineOf(event(first)), std::string::npos);  // 100 ms after the start
    EXPECT_EQ(lineOf("/skip"), std::string::npos);       // the first video skips nothing
    app->clearLog();
    ASSERT_TRUE(app->runUntil([&] { return playing(*s) != first["fullid"].asString(); }, 4000));
    const size_t end = lineOf(event(first, "end")), skip = lineOf(event(first, "skip"));
    // Both lines must exist first: a missing skip would count as the largest index and pass the
    // order check below.
    ASSERT_NE(end, std::string::npos);
    ASSERT_NE(skip, std::string::npos);
    EXPECT_LT(end, skip);
    // The tile of the new video sits on the bar, no taller than its buttons.
    ASSERT_TRUE(s->tile);
    auto tb = s->tile->contentBounds(), nb = s->nextButton->contentBounds();
    EXPECT_LE(tb.yMax - tb.yMin, nb.yMax - nb.yMin + 1e-6);
    EXPECT_NEAR(tb.xMax, app::gameConfLoader().screenW() - 5, 1e-6);
}

TEST_F(VideoPlayerApp, AChosenVideosNextDrawsFromEveryVideoCountingItAsPlayed) {
    auto ids = keep(3);
    Value chosen = app::contentManager().getAllVideos()[ids[1]];
    auto* s = player(chosen);
    ASSERT_NE(s, nullptr);
    // Opening on a chosen video leaves the playlist empty; the taps on next below are what draw
    // from the whole catalogue.
    EXPECT_TRUE(s->videoIdList.empty());
    EXPECT_EQ(playing(*s), ids[1]);
    app->clearLog();
    next(*s);
    const std::string second = playing(*s);
    EXPECT_NE(second, ids[1]);
    EXPECT_TRUE(app->logged(event(chosen, "skip")));
    next(*s);
    const std::string third = playing(*s);
    EXPECT_NE(third, ids[1]);
    EXPECT_NE(third, second);
    // With three videos, the chosen one and the two others have now each played once, so the
    // fourth play has to be the chosen one.
    next(*s);
    EXPECT_EQ(playing(*s), ids[1]);  // the chosen one again, after the two others
}

TEST_F(VideoPlayerApp, AStoredVideoPlaysFromTheVideoFolderAnotherStreamsFromTheHost) {
    // SetUp has already started an app with the default options. It is ended here so that another
    // can start against the local service; the framework's own TearDown later ends that second
    // one.
    TearDown();
    const int port = testsupport::localService().port();
    ASSERT_TRUE(testsupport::localService().running());
    auto o = testsupport::offlineMedia();
    o.beforeStart = [port] {
        app::gameConfLoader().setSettings(testsupport::localServiceSettings(port));
    };
    startApp(o);
    auto ids = keep(2, 1);
    // The second under a video id whose file the product does not ship.
    Value second = app::contentManager().getAllVideos()[ids[1]];
    app::contentManager()
        .data["tree"]["videos"][second["licence"].asString()][second["id"].asString()]
        .set("video_id", 99);
    // Read again after the id was changed, so that the entries handed to the player carry the new
    // one.
    auto all = app::contentManager().getAllVideos();
    Value stored = all[ids[0]], streamed = all[ids[1]];
    ASSERT_TRUE(stored["star"].truthy());
    ASSERT_FALSE(streamed["star"].truthy());

    auto* s = player(stored);
    ASSERT_NE(s, nullptr);
    // A base directory marks a stored file, with source as the path inside it. For a stream the
    // base is unset and source is the whole address.
    ASSERT_TRUE(s->sourceBase);
    EXPECT_EQ(*s->sourceBase, app::videoPlayer().videoDir());
    EXPECT_EQ(s->source, *app::videoPlayer().getLocalFilepath(stored));
    EXPECT_TRUE(engine::files::exists(s->source, *s->sourceBase));
    app->advance(300);
    EXPECT_EQ(openAlert(), nullptr);

    s->playVideo(streamed);
    EXPECT_FALSE(s->sourceBase);
    EXPECT_EQ(s->source, app::videoPlayer().getPath(streamed));
    // rfind with position 0 can match only at the start, so this is a "begins with" test.
    EXPECT_EQ(s->source.rfind("http://127.0.0.1:" + std::to_string(port) + "/videohost/", 0), 0u)
        << s->source;
    // The host has no such stream: the error alert, and the home at once.
    ASSERT_TRUE(app->runUntil([&] { return openAlert() != nullptr; }, 20000));
    EXPECT_EQ(openAlert()->title, "Error!");
    EXPECT_EQ(openAlert()->buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(reach(app::gameConfLoader().HOMESCREEN(), 5000));
}

TEST_F(VideoPlayerApp, WithoutAnyVideoTheVisitIsLoggedAndFadesHome) {
    // The branch stays a table and merely has no entries.
    app::contentManager().data["tree"].set("videos", Value(Table::make()));
    ASSERT_TRUE(engine::composer().gotoScene(VideoPlayerScreen::kName, "", 0, Value()));
    app->frames(3);
    EXPECT_TRUE(app->logged("[VIDEO PLAYER] no video to play"));
    EXPECT_TRUE(reach(app::gameConfLoader().HOMESCREEN(), 5000));
}

}  // namespace
