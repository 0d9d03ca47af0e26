/*
 * Plays a video against a clock the caller passes in, turning FFmpeg's output into RGBA frames. A
 * Decoder demuxes, decodes and scales; VideoPlayer keeps its state in an Impl that close()
 * replaces as a whole. Local sources are normally decoded inside main-thread calls, while remote
 * ones get a worker that fills a small queue under a mutex. On both paths update() moves the
 * position, shows the latest frame due and then hands queued events to the listener.
 */
#include "engine/video.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/avlib.h"
#include "engine/log.h"
#include "engine/net.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace engine {
namespace {

const Logger llog("VIDEO");

// Bounds the memory held by frames decoded ahead: at 1920x1080 one RGBA frame is 8,294,400 bytes,
// so a full queue is about 33 MB.
constexpr size_t kQueueFrames = 4;
constexpr int kErrOpen = 1;    // missing, unreachable or not a video
constexpr int kErrDecode = 2;  // broke while playing

bool isRemote(const std::string& s) {
    return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

struct Frame {
    double ptsMs = 0;
    std::vector<uint8_t> rgba;
};

std::string avError(int rc) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(rc, buf, sizeof buf);
    return buf;
}

// One demuxer and video decoder producing RGBA frames in order. Not thread-safe.
class Decoder {
  public:
    ~Decoder() { closeAll(); }

    // Gives an empty string on success, else the reason.
    std::string open(const std::string& source, int outW, int outH, bool enlarge, int stallMs,
                     std::atomic<bool>* abort) {
        std::string why;
        if (!av::load(&why)) return why;
        static std::once_flag net;
        std::call_once(net, [] { avformat_network_init(); });
        abort_ = abort;
        fmt_ = avformat_alloc_context();
        // Set before the open so that connecting can be interrupted as well as later reads. A
        // non-zero answer makes the blocking FFmpeg call give up; the flag has to outlive this
        // decoder.
        if (abort_) {
            fmt_->interrupt_callback.callback = [](void* p) -> int {
                return static_cast<std::atomic<bool>*>(p)->load() ? 1 : 0;
            };
            fmt_->interrupt_callback.opaque = abort_;
        }
        AVDictionary* opts = nullptr;
        std::string url;
        // Only the protocols a source of this kind needs: a playlist cannot pull local files
        // and a path cannot be read as a protocol.
        if (isRemote(source)) {
            av_dict_set(&opts, "protocol_whitelist", "http,https,tcp,tls,crypto", 0);
            // The option is in microseconds: 15000 ms becomes 15000000. Widening before the
            // multiplication keeps large timeouts from overflowing int.
            av_dict_set(&opts, "rw_timeout",
                        std::to_string(static_cast<int64_t>(std::max(stallMs, 1)) * 1000).c_str(),
                        0);
            url = source;
        } else {
            av_dict_set(&opts, "protocol_whitelist", "file", 0);
            url = "file:" + source;
        }
        int rc = avformat_open_input(&fmt_, url.c_str(), nullptr, &opts);
        av_dict_free(&opts);
        if (rc < 0) {
            // avformat_open_input has already freed the context on failure, so the destructor must
            // not see it.
            fmt_ = nullptr;
            return "cannot open: " + avError(rc);
        }
        if ((rc = avformat_find_stream_info(fmt_, nullptr)) < 0) return "no stream: " + avError(rc);
        stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) return "no video stream";
        AVStream* st = fmt_->streams[stream_];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) return "no decoder for this video";
        dec_ = avcodec_alloc_context3(codec);
        if (avcodec_parameters_to_context(dec_, st->codecpar) < 0 ||
            avcodec_open2(dec_, codec, nullptr) < 0)
            return "cannot start the decoder";
        if (dec_->width <= 0 || dec_->height <= 0) return "video without a size";
        srcW_ = dec_->width;
        srcH_ = dec_->height;
        // Without enlarge, the requested size counts only if it is smaller in at least one
        // direction: a 640x360 video asked for at 1280x720 stays 640x360, while 1280x200 is used
        // as given.
        const bool sized = outW > 0 && outH > 0 && (enlarge || outW < srcW_ || outH < srcH_);
        outW_ = sized ? outW : srcW_;
        outH_ = sized ? outH : srcH_;
        tb_ = av_q2d(st->time_base);
        startPts_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        // The container's duration is in AV_TIME_BASE units, so 5000000 gives 5000 ms; the
        // stream's own is in its time base. With neither, the value stays 0 for unknown.
        if (fmt_->duration > 0)
            durationMs_ = fmt_->duration * 1000.0 / AV_TIME_BASE;
        else if (st->duration > 0)
            durationMs_ = st->duration * tb_ * 1000.0;
        pkt_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        return "";
    }

    // Next frame in presentation order; false at the end (eof()) or on an error (error()).
    bool next(Frame& out) {
        // Asks the decoder before reading, because one packet may yield several frames or none.
        // EAGAIN means it wants more input, and only then is another packet read.
        while (true) {
            int rc = avcodec_receive_frame(dec_, frame_);
            if (rc == 0) {
                convert(out);
                av_frame_unref(frame_);
                return true;
            }
            if (rc == AVERROR_EOF) {
                eof_ = true;
                return false;
            }
            if (rc != AVERROR(EAGAIN)) return fail("decoding failed: " + avError(rc));
            // Once draining, no more input can come, so a decoder still asking for it is taken as
            // finished.
            if (flushing_) {
                eof_ = true;
                return false;
            }
            rc = av_read_frame(fmt_, pkt_);
            // A read that timed out or broke also leaves the byte stream at its "end": that is
            // a failure, not the end of the video.
            bool atEof = rc == AVERROR_EOF ||
                         (rc < 0 && fmt_->pb && avio_feof(fmt_->pb) && fmt_->pb->error == 0);
            if (atEof) {
                // The null packet starts draining: frames the decoder held back for reordering
                // still come out on the next rounds, and the end is reported after them.
                flushing_ = true;
                avcodec_send_packet(dec_, nullptr);
                continue;
            }
            if (rc < 0) return fail("reading failed: " + avError(rc));
            if (pkt_->stream_index == stream_) {
                rc = avcodec_send_packet(dec_, pkt_);
                // A damaged packet does not end the video: it is passed over and reading goes on.
                if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                    av_packet_unref(pkt_);
                    return fail("decoding failed: " + avError(rc));
                }
            }
            av_packet_unref(pkt_);
        }
    }

    bool seekStart() {
        eof_ = flushing_ = false;
        error_.clear();
        int rc = av_seek_frame(fmt_, stream_, startPts_, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) rc = avformat_seek_file(fmt_, -1, INT64_MIN, 0, 0, 0);
        // Drops frames from the old position and takes the decoder out of draining; without it a
        // decoder that reached the end would accept no new packets.
        avcodec_flush_buffers(dec_);
        if (rc < 0) return fail("cannot go back to the start: " + avError(rc));
        return true;
    }

    bool eof() const { return eof_; }
    const std::string& error() const { return error_; }
    double durationMs() const { return durationMs_; }
    int srcW() const { return srcW_; }
    int srcH() const { return srcH_; }
    int outW() const { return outW_; }
    int outH() const { return outH_; }

  private:
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    void convert(Frame& out) {
        int64_t pts = frame_->best_effort_timestamp;
        // A frame without a timestamp takes the previous frame's time. With a time base of 1/90000
        // and a start of 9000, a pts of 12600 gives 40 ms.
        out.ptsMs = pts == AV_NOPTS_VALUE ? lastPtsMs_ : (pts - startPts_) * tb_ * 1000.0;
        lastPtsMs_ = out.ptsMs;
        // The scaler is reused while the frame's size and pixel format stay the same, and rebuilt
        // when they change mid-stream.
        sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height,
                                    static_cast<AVPixelFormat>(frame_->format), outW_, outH_,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        // Every byte is written by the scaler.
        out.rgba.resize(static_cast<size_t>(outW_) * outH_ * 4);
        if (!sws_) {
            std::fill(out.rgba.begin(), out.rgba.end(), 0);
            return;
        }
        uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
        int stride[4] = {outW_ * 4, 0, 0, 0};
        sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, stride);
    }

    void closeAll() {
        sws_freeContext(sws_);
        av_frame_free(&frame_);
        av_packet_free(&pkt_);
        avcodec_free_context(&dec_);
        if (fmt_) avformat_close_input(&fmt_);
    }

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    std::atomic<bool>* abort_ = nullptr;
    int stream_ = -1;
    int srcW_ = 0, srcH_ = 0, outW_ = 0, outH_ = 0;
    double tb_ = 0;
    int64_t startPts_ = 0;
    double durationMs_ = 0;
    double lastPtsMs_ = 0;
    bool eof_ = false, flushing_ = false;
    std::string error_;
};

}  // namespace

// The state of one opening. It is replaced instead of reset, so abort never has to be cleared; the
// worker holds a reference to it and must be joined first.
struct VideoPlayer::Impl {
    std::function<void(const VideoEvent&)> listener;
    std::deque<VideoEvent> events;
    std::string source;

    // Shared with the worker (under mu).
    mutable std::mutex mu;
    // Serves both directions: the worker waits here for room in the queue, a seek or abort, and
    // waitIdle() for the worker's results.
    mutable std::condition_variable cv;
    std::unique_ptr<Decoder> decoder;
    std::thread worker;
    // Atomic because FFmpeg's interrupt callback reads it without holding mu.
    std::atomic<bool> abort{false};
    bool threaded = false;
    bool opening = false;  // worker still opening
    bool opened = false;
    std::string openError;
    std::deque<Frame> queue;
    bool eof = false;
    std::string decodeError;
    unsigned seekGen = 0;  // raised by seekToStart; the worker restarts when it sees a new one
    double durationMs = 0;
    int srcW = 0, srcH = 0, outW = 0, outH = 0;

    // Main thread only.
    bool readyDelivered = false, failed = false, ended = false;
    bool playing = false, anchor = false;
    double lastNow = 0;
    bool haveNow = false;
    double pos = 0;
    Frame current;
    bool haveCurrent = false;
    Frame pending;  // decoded, not yet due
    bool havePending = false;
    bool sawEnd = false;  // the last update() found the stream at its end
    uint64_t serial = 0;

    void stopWorker() {
        if (!worker.joinable()) return;
        {
            // Under the lock, or a worker between its abort check and its wait never wakes.
            std::lock_guard lock(mu);
            abort = true;
        }
        cv.notify_all();
        worker.join();  // FFmpeg I/O sees abort through the interrupt callback
    }

    // The worker still owes something for the last update() time: the open, or the frame for
    // it (none decoded past it yet and the stream neither ended nor broke). Under mu.
    bool workerOwes() const {
        if (opening) return true;
        if (!opened || !decodeError.empty()) return false;
        return !havePending && queue.empty() && !eof;
    }
    // Something the worker produced waits for update(): an outcome of the open, a decode
    // error, or frames in the queue when none is pending yet. Under mu.
    bool updateOwes() const {
        if (!openError.empty() || !decodeError.empty()) return true;
        if (opened && !readyDelivered) return true;
        if (!opened || havePending) return false;
        return !queue.empty() || (eof && !sawEnd);  // frames to show, or an end to act on
    }

    void fail(int code, const std::string& why) {
        // The first failure wins: later ones are neither logged nor sent, so one opening gives at
        // most one Error event.
        if (failed) return;
        failed = true;
        playing = false;
        // A stream address may carry a token in its query: only its redacted form is logged.
        bool remote = source.find("://") != std::string::npos;
        llog("cannot play " + (remote ? net::redactUrl(source) : source) + ": " + why);
        events.push_back({VideoEvent::Phase::Error, code, why});
    }

    // Body of the worker thread: opens without holding mu, publishes the result, then decodes
    // ahead until abort. The decoder is local, so no other thread touches it.
    void runWorker(int w, int h, bool enlarge, int stallMs) {
        auto dec = std::make_unique<Decoder>();
        std::string err = dec->open(source, w, h, enlarge, stallMs, &abort);
        std::unique_lock lock(mu);
        opening = false;
        if (!err.empty()) {
            openError = err;
            cv.notify_all();
            return;
        }
        opened = true;
        durationMs = dec->durationMs();
        srcW = dec->srcW();
        srcH = dec->srcH();
        outW = dec->outW();
        outH = dec->outH();
        cv.notify_all();
        // A seek asked for during the open needs no work, since the stream is still at its start;
        // the loop reacts only to later ones.
        unsigned gen = seekGen;
        while (!abort) {
            if (gen != seekGen) {
                gen = seekGen;
                queue.clear();
                eof = false;
                // Seeking can block on the network, and main-thread calls that need mu would wait
                // with it.
                lock.unlock();
                bool ok = dec->seekStart();
                lock.lock();
                if (!ok) decodeError = dec->error();
                cv.notify_all();
                continue;
            }
            // Nothing to decode: the queue is full, the stream has ended or it broke. The end is
            // not final, as seekToStart() raises seekGen and wakes the worker.
            if (queue.size() >= kQueueFrames || eof || !decodeError.empty()) {
                cv.wait(lock, [&] {
                    return abort || gen != seekGen ||
                           (queue.size() < kQueueFrames && !eof && decodeError.empty());
                });
                continue;
            }
            // Decoding runs unlocked so that update() can take frames meanwhile; that also lets a
            // seek slip in, which the check below catches.
            lock.unlock();
            Frame f;
            bool got = dec->next(f);
            lock.lock();
            if (gen != seekGen) continue;  // decoded before the seek: dropped
            if (got)
                queue.push_back(std::move(f));
            else if (dec->eof())
                eof = true;
            else
                decodeError = dec->error();
            cv.notify_all();
        }
    }

    // Next decoded frame without waiting; false when none is ready (yet).
    bool take(Frame& f) {
        // Without a worker the frame is decoded right here. After the end or an error the decoder
        // is not asked again until a seek clears that state.
        if (!threaded) {
            if (!decoder || decoder->eof() || !decoder->error().empty()) return false;
            if (decoder->next(f)) return true;
            if (!decoder->error().empty()) fail(kErrDecode, decoder->error());
            return false;
        }
        std::lock_guard lock(mu);
        if (queue.empty()) return false;
        f = std::move(queue.front());
        queue.pop_front();
        cv.notify_all();
        return true;
    }

    bool atEnd() const {
        if (!threaded) return decoder && decoder->eof();
        // The end counts only once the queue is drained: eof can be set while decoded frames still
        // wait to be shown.
        std::lock_guard lock(mu);
        return queue.empty() && eof;
    }

    // The shown frame's buffer goes back to be decoded into (no allocation a frame).
    void show(Frame& f) {
        std::swap(current, f);
        haveCurrent = true;
        ++serial;
    }

    // Moves to the latest frame due at pos.
    void advanceFrames() {
        // pending is a look-ahead of one frame, which is how the loop knows that current is the
        // latest one due. With frames at 0, 40 and 80 ms and pos at 50, 0 and 40 are shown in turn
        // and 80 stays pending.
        if (!havePending) havePending = take(pending);
        if (!haveCurrent && havePending) {  // the first frame shows at once, as a poster
            show(pending);
            havePending = take(pending);
        }
        while (havePending && pending.ptsMs <= pos) {
            show(pending);
            havePending = take(pending);
        }
    }
};

VideoPlayer::VideoPlayer() : impl_(std::make_unique<Impl>()) {}

VideoPlayer::~VideoPlayer() { close(); }

void VideoPlayer::open(const std::string& pathOrUrl, const Options& options) {
    close();
    Impl& m = *impl_;
    m.source = pathOrUrl;
    if (pathOrUrl.empty()) {
        m.fail(kErrOpen, "no path");
        return;
    }
    if (!isRemote(pathOrUrl) && pathOrUrl.find("://") != std::string::npos) {
        m.fail(kErrOpen, "unsupported address");
        return;
    }
    m.threaded = options.decodeOnWorker || isRemote(pathOrUrl);
    if (m.threaded) {
        m.opening = true;
        // Options are captured by value because the caller's object may be gone while the worker
        // runs; m stays valid since close() joins before replacing it.
        m.worker = std::thread([&m, w = options.width, h = options.height, e = options.enlarge,
                                s = options.stallTimeoutMs] { m.runWorker(w, h, e, s); });
        return;
    }
    m.decoder = std::make_unique<Decoder>();
    std::string err = m.decoder->open(pathOrUrl, options.width, options.height, options.enlarge,
                                      options.stallTimeoutMs, nullptr);
    if (!err.empty()) {
        m.decoder.reset();
        m.fail(kErrOpen, err);
        return;
    }
    m.opened = true;
    m.durationMs = m.decoder->durationMs();
    m.srcW = m.decoder->srcW();
    m.srcH = m.decoder->srcH();
    m.outW = m.decoder->outW();
    m.outH = m.decoder->outH();
    // Decodes the first frame right away, so a local video has its poster before the first
    // update().
    m.advanceFrames();
    if (!m.haveCurrent && !m.failed) m.fail(kErrOpen, "no frame in this video");
    if (!m.failed) {
        m.readyDelivered = true;
        m.events.push_back({VideoEvent::Phase::Ready, 0, ""});
    }
}

void VideoPlayer::close() {
    Impl& m = *impl_;
    m.stopWorker();
    // The listener belongs to the player, not to one opening, so it is carried over; undelivered
    // events are dropped with the old Impl.
    auto listener = std::move(m.listener);
    impl_ = std::make_unique<Impl>();
    impl_->listener = std::move(listener);
}

void VideoPlayer::play() {
    Impl& m = *impl_;
    if (m.failed || m.playing) return;
    if (m.ended) {
        seekToStart();
    }
    m.playing = true;
    // Time that passed before play() must not count: if the next update() comes at 1016 it only
    // records 1016, and one at 1032 then adds 16 ms.
    m.anchor = true;
}

void VideoPlayer::pause() { impl_->playing = false; }

void VideoPlayer::seekToStart() {
    Impl& m = *impl_;
    if (m.failed) return;
    m.pos = 0;
    m.ended = false;
    m.havePending = false;
    m.sawEnd = false;
    // The worker does the seek itself; the queue is emptied here so that update() cannot take a
    // frame from before it. The frame on screen stays until a new one is due.
    if (m.threaded) {
        std::lock_guard lock(m.mu);
        ++m.seekGen;
        m.queue.clear();
        m.eof = false;
        m.cv.notify_all();
        return;
    }
    if (!m.decoder) return;
    if (!m.decoder->seekStart()) {
        m.fail(kErrDecode, m.decoder->error());
        return;
    }
    m.haveCurrent = false;  // the first frame shows again at once
    m.advanceFrames();
}

bool VideoPlayer::isPlaying() const { return impl_->playing; }

void VideoPlayer::update(double nowMs) {
    Impl& m = *impl_;
    // The position follows the clock even while frames are late, and a clock that steps back adds
    // nothing.
    if (m.playing && m.haveNow && !m.anchor) m.pos += std::max(0.0, nowMs - m.lastNow);
    m.anchor = false;
    m.lastNow = nowMs;
    m.haveNow = true;

    if (m.threaded && !m.failed) {
        // Copied out under the lock, which must be released before advanceFrames(): take() locks
        // the same non-recursive mutex.
        std::string openErr, decErr;
        bool opened;
        {
            std::lock_guard lock(m.mu);
            openErr = m.openError;
            decErr = m.decodeError;
            opened = m.opened;
        }
        if (!openErr.empty()) m.fail(kErrOpen, openErr);
        if (opened && !m.readyDelivered && !m.failed) {
            m.readyDelivered = true;
            m.events.push_back({VideoEvent::Phase::Ready, 0, ""});
        }
        if (opened && !m.failed) {
            m.advanceFrames();
            if (!decErr.empty()) m.fail(kErrDecode, decErr);
        }
    } else if (!m.failed && m.opened) {
        m.advanceFrames();
    }

    m.sawEnd = !m.failed && !m.havePending && m.atEnd();
    // Running out of frames is not enough: with the last frame at 4960 ms of 5000, Ended comes
    // once pos reaches 5000. An unknown duration of 0 ends as soon as the frames do.
    if (m.playing && m.sawEnd && m.pos >= m.durationMs) {
        m.playing = false;
        m.ended = true;
        m.events.push_back({VideoEvent::Phase::Ended, 0, ""});
    }

    Impl* self = impl_.get();
    while (!self->events.empty()) {
        // Taken out before the call, because a listener that closes the player destroys this queue
        // with it.
        VideoEvent ev = std::move(self->events.front());
        self->events.pop_front();
        if (self->listener) {
            auto l = self->listener;  // the listener may replace itself, or close or reopen
            l(ev);
            if (impl_.get() != self) return;  // closed or reopened: those events are gone
        }
    }
}

void VideoPlayer::setListener(std::function<void(const VideoEvent&)> listener) {
    impl_->listener = std::move(listener);
}

bool VideoPlayer::busy() const {
    const Impl& m = *impl_;
    // Without a worker, update() has done its decoding before it returns, so nothing is left
    // outstanding.
    if (!m.threaded || m.failed) return false;
    std::lock_guard lock(m.mu);
    return m.workerOwes() || m.updateOwes();
}

bool VideoPlayer::waitIdle(int timeoutMs) const {
    const Impl& m = *impl_;
    if (!m.threaded || m.failed) return true;
    std::unique_lock lock(m.mu);
    // The wait releases mu so the worker can deliver. A failed open or decode counts as idle too,
    // so the caller does not sit out the timeout.
    return m.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return !m.workerOwes(); });
}

bool VideoPlayer::isOpen() const {
    std::lock_guard lock(impl_->mu);
    return impl_->opened && !impl_->failed;
}
bool VideoPlayer::failed() const { return impl_->failed; }
double VideoPlayer::durationMs() const {
    // The worker writes the duration and sizes once its open succeeds, so these getters lock;
    // until then they give 0.
    std::lock_guard lock(impl_->mu);
    return impl_->durationMs;
}
double VideoPlayer::positionMs() const { return impl_->pos; }
int VideoPlayer::videoWidth() const {
    std::lock_guard lock(impl_->mu);
    return impl_->srcW;
}
int VideoPlayer::videoHeight() const {
    std::lock_guard lock(impl_->mu);
    return impl_->srcH;
}
int VideoPlayer::width() const {
    std::lock_guard lock(impl_->mu);
    return impl_->outW;
}
int VideoPlayer::height() const {
    std::lock_guard lock(impl_->mu);
    return impl_->outH;
}
// Fetch the pointer again after update(), seekToStart(), open() or close(): showing a frame swaps
// buffers, and closing frees them. It is null before the first frame.
const std::uint8_t* VideoPlayer::frame() const {
    return impl_->haveCurrent ? impl_->current.rgba.data() : nullptr;
}
// Counts from 0 again after close() or open(), since the counter lives in the Impl.
std::uint64_t VideoPlayer::frameSerial() const { return impl_->serial; }

}  // namespace engine
