#include "engine/videoview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/harness.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

// A 10 fps MPEG-4 file of solid-colour frames, one colour per frame.
bool encode(const std::string& path, const std::vector<Rgb>& colours, int w = 64, int h = 48) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mp4", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* st = avformat_new_stream(out, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = w;
    enc->height = h;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = {1, 10};
    enc->framerate = {10, 1};
    enc->gop_size = 1;
    enc->bit_rate = 400000;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(enc, codec, nullptr) >= 0;
    ok = ok && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
    st->time_base = enc->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    f->format = enc->pix_fmt;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 0);
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(enc, pkt) == 0) {
            if (pkt->duration <= 0) pkt->duration = 1;
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(out, pkt);
        }
    };
    for (size_t i = 0; ok && i < colours.size(); ++i) {
        av_frame_make_writable(f);
        auto [r, g, b] = colours[i];
        int y = (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
        int u = (-38 * r - 74 * g + 112 * b + 128) / 256 + 128;
        int v = (112 * r - 94 * g - 18 * b + 128) / 256 + 128;
        for (int row = 0; row < h; ++row) memset(f->data[0] + row * f->linesize[0], y, w);
        for (int row = 0; row < h / 2; ++row) {
            memset(f->data[1] + row * f->linesize[1], u, w / 2);
            memset(f->data[2] + row * f->linesize[2], v, w / 2);
        }
        f->pts = int64_t(i);
        avcodec_send_frame(enc, f);
        drain();
    }
    avcodec_send_frame(enc, nullptr);
    drain();
    if (ok) av_write_trailer(out);
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&enc);
    avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

class VideoViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<Rgb> c(5, Rgb{220, 30, 30});
        c.insert(c.end(), 5, Rgb{30, 30, 220});
        file = h.dataDir() + "/clip.mp4";
        ASSERT_TRUE(encode(file, c));
    }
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
