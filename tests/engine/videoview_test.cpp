/*
 * Drives the on-screen video view and the full-screen player through a test harness that advances
 * the clock, then samples screen pixels to see which half of the red and blue clip is showing.
 * Each test encodes its own clip into the harness's data directory. Outcomes arrive through
 * callbacks: phase names for the view, one success flag for full screen.
 */
#include "engine/videoview.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/harness.h"
#include "videoClips.h"

using namespace engine;

namespace {

class VideoViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = h.dataDir() + "/clip.mp4";
        ASSERT_TRUE(videoclips::encodeVideo(file, "mp4", videoclips::redThenBlue()));
    }
    // Channels run from 0 to 1 here: 220 / 255 is about 0.86 and 30 / 255 about 0.12.
    static bool reddish(Color c) { return c.r > 0.7 && c.g < 0.3 && c.b < 0.3; }
    static bool bluish(Color c) { return c.b > 0.7 && c.r < 0.3 && c.g < 0.3; }
    testsupport::Harness h;
    std::string file;
};

TEST_F(VideoViewTest, ShowsTheFirstFrameThenPlaysOnTheClock) {
    auto v = video::newVideoView(nullptr, 600, 400, 200, 150);
    std::vector<std::string> phases;
    v->setListener([&](const VideoViewEvent& e) { phases.push_back(e.phase); });
    v->load(file);
    EXPECT_TRUE(reddish(h.pixelAt(600, 400)));   // the poster
    // Centred on (600, 400), the view spans 500 to 700 by 325 to 475, so this is just inside a
    // corner.
    EXPECT_TRUE(reddish(h.pixelAt(510, 330)));   // the whole rectangle
    EXPECT_FALSE(reddish(h.pixelAt(400, 400)));  // and nothing outside
    int uploads = v->uploads();
    h.frames(5);
    EXPECT_EQ(v->uploads(), uploads);  // paused: the same frame is not taken again
    v->play();
    h.advance(700);
    EXPECT_TRUE(bluish(h.pixelAt(600, 400)));
    h.advance(1000);
    EXPECT_EQ(phases.front(), "ready");
    EXPECT_EQ(phases.back(), "ended");
}

TEST_F(VideoViewTest, FullScreenPlaybackEndsAndAMissingFileFails) {
    // -1 means not called yet; the callback turns it into 0 or 1.
    int completed = -1;
    video::playFullScreen(file, [&](bool ok) { completed = ok; });
    ASSERT_NE(h.find("fullScreenVideo"), nullptr);
    h.frames(2);
    EXPECT_TRUE(reddish(h.pixelAt(100, 100)));  // over the whole content area
    h.advance(1500);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(h.find("fullScreenVideo"), nullptr);

    completed = -1;
    video::playFullScreen(h.dataDir() + "/missing.mp4", [&](bool ok) { completed = ok; });
    h.frames(3);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(h.find("fullScreenVideo"), nullptr);
}

}  // namespace
