// FFmpeg, loaded when first needed. Its libraries bring about sixty others of
// their own (encoders, network and disc formats), which a start that shows no
// video and plays its sounds on the device never uses: the program links none
// of them, and `av::load()` opens the installed versions on first use.
//
// Each function the engine calls is a pointer of the same name in namespace
// engine, so calls from engine code read as plain FFmpeg calls; they are set
// by a successful `av::load()` and null before.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#define KIDSAPP_AV_FUNCTIONS(X)      \
    X(av_dict_free)                  \
    X(av_dict_set)                   \
    X(av_find_best_stream)           \
    X(av_find_input_format)          \
    X(av_frame_alloc)                \
    X(av_frame_apply_cropping)       \
    X(av_frame_free)                 \
    X(av_frame_unref)                \
    X(av_log_set_level)              \
    X(av_packet_alloc)               \
    X(av_packet_free)                \
    X(av_packet_unref)               \
    X(av_read_frame)                 \
    X(av_seek_frame)                 \
    X(av_strerror)                   \
    X(avcodec_alloc_context3)        \
    X(avcodec_find_decoder)          \
    X(avcodec_flush_buffers)         \
    X(avcodec_free_context)          \
    X(avcodec_open2)                 \
    X(avcodec_parameters_to_context) \
    X(avcodec_receive_frame)         \
    X(avcodec_send_packet)           \
    X(avformat_alloc_context)        \
    X(avformat_close_input)          \
    X(avformat_find_stream_info)     \
    X(avformat_network_init)         \
    X(avformat_open_input)           \
    X(avformat_seek_file)            \
    X(avio_feof)                     \
    X(sws_freeContext)               \
    X(sws_getCachedContext)          \
    X(sws_scale)

namespace engine {

#define KIDSAPP_AV_DECLARE(name) extern decltype(&::name) name;
KIDSAPP_AV_FUNCTIONS(KIDSAPP_AV_DECLARE)
#undef KIDSAPP_AV_DECLARE

namespace av {
// Opens the libraries once (any thread; later calls give the first answer).
// False, with the reason in why, when they or one of the functions are missing.
bool load(std::string* why = nullptr);
// Whether they are open (without opening them).
bool loaded();
// Starts load() on a worker thread and returns at once: a screen about to show
// a video opens the libraries (tens of milliseconds) before its frame needs them.
void loadInBackground();
}  // namespace av

}  // namespace engine
