// Sample clips for the video tests, encoded on the spot with FFmpeg.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace videoclips {

struct Rgb {
    int r, g, b;
};

// Encodes 10 fps solid-colour frames, one colour per frame, with every frame a key frame.
inline bool encodeVideo(const std::string& path, const char* format,
                        const std::vector<Rgb>& colours, int w = 64, int h = 48) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, format, path.c_str()) < 0) return false;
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
    // Some containers keep the codec's setup data in their header instead of in the packets, and
    // the encoder has to know this before it is opened.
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
            // avformat_write_header may replace the stream's time base, so timestamps counted in
            // tenths of a second are converted to whatever it settled on.
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(out, pkt);
        }
    };
    for (size_t i = 0; ok && i < colours.size(); ++i) {
        // The encoder may still hold a reference to the previous picture; this gives the frame a
        // buffer of its own before it is overwritten.
        av_frame_make_writable(f);
        auto [r, g, b] = colours[i];
        // Integer RGB to limited-range YUV: {220, 30, 30} gives y = 19268 / 256 + 16 = 91, u = 101
        // and v = 211.
        int y = (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
        int u = (-38 * r - 74 * g + 112 * b + 128) / 256 + 128;
        int v = (112 * r - 94 * g - 18 * b + 128) / 256 + 128;
        for (int row = 0; row < h; ++row) memset(f->data[0] + row * f->linesize[0], y, w);
        // Chroma planes are half size both ways in YUV420P, so w and h should be even. Rows are
        // filled one at a time because linesize may exceed the width.
        for (int row = 0; row < h / 2; ++row) {
            memset(f->data[1] + row * f->linesize[1], u, w / 2);
            memset(f->data[2] + row * f->linesize[2], v, w / 2);
        }
        f->pts = static_cast<int64_t>(i);
        avcodec_send_frame(enc, f);
        drain();
    }
    // A null frame says that no more input follows, so the last drain gets any packets the encoder
    // held back.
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

// Ten frames at 10 fps: red from 0 to 500 ms, blue from 500 to 1000 ms.
inline std::vector<Rgb> redThenBlue() {
    std::vector<Rgb> c(5, Rgb{220, 30, 30});
    c.insert(c.end(), 5, Rgb{30, 30, 220});
    return c;
}

}  // namespace videoclips
