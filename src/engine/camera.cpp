/*
 * Feeds live camera pictures into shape fills and keeps a numbered photo library on disk. A worker
 * thread opens the device, decodes, crops and scales, and leaves its newest picture under a mutex;
 * once a frame poll() on the main thread copies it into one texture that the filled shapes share.
 * Snapshot requests wait for the next picture taken in, or for their deadline, and the capture
 * stops when neither a shape nor a snapshot needs it. The state behind cam() belongs to the main
 * thread; the two threads share only the hand-over struct and the stop flag. The library side
 * numbers new files after the highest one present, and checks a picked picture before handing it
 * on.
 */
#include "engine/camera.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/avlib.h"
#include "engine/desktop.h"
#include "engine/log.h"
#include "engine/picture.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/texture.h"
#include "engine/timer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace engine {

namespace {
Logger llog("CAMERA");
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

std::string& chosen() {
    // Allocated once and not freed, so the reference stays valid even while other statics are
    // destroyed at exit.
    static auto* s = new std::string;
    return *s;
}

// Accepts a bare file name only: no separators, no leading dot, no control characters. The empty
// test comes first because n[0] is read later; bytes from 0x80 up pass, so UTF-8 names are
// accepted.
bool validName(const std::string& n) {
    return !n.empty() && n.find('/') == std::string::npos && n.find('\\') == std::string::npos &&
           n != "." && n != ".." && n[0] != '.' &&
           std::none_of(n.begin(), n.end(), [](unsigned char c) { return c < 0x20; });
}

std::optional<std::string> nextName(const std::string& ext) {
    if (!files::makeDir(photos::kFolder, BaseDir::Documents)) {
        llog("cannot make the photo library folder");
        return std::nullopt;
    }
    int top = 0;
    // Every listed name starts with "photo_", so skipping 6 characters lands on the number, and
    // atoi stops at the extension. With photo_000007.png and photo_000012.jpg present the next is
    // photo_000013; gaps are not filled. The name is not reserved: the caller has to write the
    // file before asking again.
    for (auto& n : photos::list()) top = std::max(top, std::atoi(n.c_str() + 6));
    char buf[32];
    std::snprintf(buf, sizeof buf, "photo_%06d", top + 1);
    return std::string(buf) + ext;
}

// Folds case and both JPEG spellings into one: "a.JPEG" gives ".jpg". Anything else, a missing
// extension included, gives ".png".
std::string extensionOf(const std::string& f) {
    std::string e = fs::path(f).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), ::tolower);
    return e == ".jpg" || e == ".jpeg" ? ".jpg" : ".png";
}

// ---- The capture worker

// What the worker hands to the main thread; every field under mu.
struct HandOver {
    std::mutex mu;
    std::vector<std::uint32_t> newest;  // the newest picture, w x h, once one is in
    std::uint64_t serial = 0;           // rises with each picture
    bool failed = false;
    std::string why;
};

// One capture from a source on a worker thread: decoded, cropped to the picture's
// ratio, scaled to w x h as opaque ARGB32, the newest picture handed over.
class Capture {
  public:
    Capture(camera::Source src, int w, int h) : w_(w), h_(h), src_(std::move(src)) {
        // Started in the body, when all members are initialised, because run() reads them from its
        // first line.
        worker_ = std::thread([this] { run(); });
    }
    ~Capture() {
        // The flag must be set before the join. The FFmpeg interrupt callback, the read loop and
        // the waits in pace() all watch it, so the worker leaves even in the middle of a blocking
        // read.
        stop_ = true;
        worker_.join();
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    int width() const { return w_; }
    int height() const { return h_; }

    // Main thread: swaps the newest picture into out when one came after `seen`.
    bool take(std::vector<std::uint32_t>& out, std::uint64_t& seen) {
        std::lock_guard lock(ho_.mu);
        // The swap below leaves the main thread's old buffer in newest, so the serial, not the
        // buffer, tells whether a picture is new. The first swap leaves newest empty, as the main
        // thread had no buffer yet to give back.
        if (ho_.serial == seen || ho_.newest.empty()) return false;
        out.swap(ho_.newest);
        seen = ho_.serial;
        return true;
    }
    // Main thread: why the capture failed, or nothing while it runs.
    std::optional<std::string> failure() {
        std::lock_guard lock(ho_.mu);
        if (!ho_.failed) return std::nullopt;
        return ho_.why;
    }

  private:
    void fail(const std::string& why) {
        // Flag and text change under one lock, so failure() cannot see the flag without its
        // reason.
        std::lock_guard lock(ho_.mu);
        ho_.failed = true;
        ho_.why = why;
    }
    static std::string avError(int rc) {
        char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
        av_strerror(rc, buf, sizeof buf);
        return buf;
    }

    AVFormatContext* openInput(const AVInputFormat* fmt, bool askSize) {
        // The context is allocated here, rather than by avformat_open_input, so that the interrupt
        // callback is already in place while the device opens. On success the caller owns the
        // context.
        AVFormatContext* ctx = avformat_alloc_context();
        if (!ctx) return nullptr;
        ctx->interrupt_callback.callback = [](void* p) -> int {
            return static_cast<std::atomic<bool>*>(p)->load() ? 1 : 0;
        };
        ctx->interrupt_callback.opaque = &stop_;
        AVDictionary* opts = nullptr;
        if (askSize)
            av_dict_set(&opts, "video_size",
                        (std::to_string(w_) + "x" + std::to_string(h_)).c_str(), 0);
        int rc = avformat_open_input(&ctx, src_.device.c_str(), fmt, &opts);
        // FFmpeg leaves the options it did not use in the dictionary, so it is freed after success
        // and failure alike.
        av_dict_free(&opts);
        if (rc < 0) {
            openError_ = avError(rc);
            return nullptr;  // avformat_open_input freed the context
        }
        return ctx;
    }

    void run() {
        const AVInputFormat* fmt = av_find_input_format(src_.format.c_str());
        if (!fmt) return fail("no capture input \"" + src_.format + "\" in this FFmpeg");
        // A webcam is asked for the layer's size first; it may offer only its own sizes.
        AVFormatContext* ctx = nullptr;
        // Only a webcam gets the sized attempt; when that fails, or for another format, the input
        // is opened with its own defaults.
        if (src_.format == "video4linux2" || src_.format == "v4l2") ctx = openInput(fmt, true);
        if (!ctx) ctx = openInput(fmt, false);
        if (!ctx) return fail("cannot open " + src_.device + ": " + openError_);
        AVCodecContext* cc = nullptr;
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* sws = nullptr;
        std::vector<std::uint32_t> back(size_t(w_) * h_);
        std::optional<std::int64_t> firstPts;
        Steady::time_point firstWall;
        // Captures by reference, so it frees whatever exists at the time of the call. Each of
        // these FFmpeg functions accepts a null pointer, which lets one cleanup serve both a
        // half-finished setup and the normal end.
        auto cleanup = [&] {
            sws_freeContext(sws);
            av_frame_free(&frame);
            av_packet_free(&pkt);
            avcodec_free_context(&cc);
            avformat_close_input(&ctx);
        };
        const AVCodec* codec = nullptr;
        int si = -1;
        if (avformat_find_stream_info(ctx, nullptr) >= 0)
            si = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        // The order of the tests matters: the stream index and codec are checked before they are
        // used, and cc is allocated inside the condition so that cleanup() frees it if a later
        // step fails.
        if (si < 0 || !codec || !(cc = avcodec_alloc_context3(codec)) ||
            avcodec_parameters_to_context(cc, ctx->streams[si]->codecpar) < 0 ||
            avcodec_open2(cc, codec, nullptr) < 0 || !pkt || !frame) {
            cleanup();
            return fail("no video to decode from " + src_.device);
        }
        const AVRational tb = ctx->streams[si]->time_base;

        while (!stop_) {
            int rc = av_read_frame(ctx, pkt);
            // The device has no packet ready yet; a short sleep keeps the loop from spinning.
            if (rc == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (rc < 0) {
                // A read interrupted by the destructor also returns an error, and that is not
                // reported as a failure. The end of a finite input is.
                if (!stop_) fail("the camera stopped: " + avError(rc));
                break;
            }
            // Packets of other streams and packets the decoder rejects are dropped, so one damaged
            // packet does not end the capture.
            if (pkt->stream_index != si || avcodec_send_packet(cc, pkt) < 0) {
                av_packet_unref(pkt);
                continue;
            }
            av_packet_unref(pkt);
            while (!stop_ && avcodec_receive_frame(cc, frame) == 0) {
                // Converted before the wait, so that the picture is ready to hand over at the
                // moment it is due. One packet may yield no frame or several, hence the inner
                // loop.
                convert(frame, sws, back);
                pace(frame, tb, firstPts, firstWall);
                {
                    std::lock_guard lock(ho_.mu);
                    // Only pointers change hands under the lock. If the main thread has not taken
                    // the previous picture, the worker gets it back here and overwrites it: slow
                    // frames skip pictures instead of queueing them.
                    back.swap(ho_.newest);
                    ++ho_.serial;
                }
                // The buffer given back is the one the main thread let go (or none yet).
                back.resize(size_t(w_) * h_);
                av_frame_unref(frame);
            }
        }
        cleanup();
    }

    // The middle of the picture at the output's ratio, scaled to w x h.
    void convert(AVFrame* f, SwsContext*& sws, std::vector<std::uint32_t>& out) {
        const double want = double(w_) / h_, have = double(f->width) / std::max(1, f->height);
        // Too wide: the sides are cut. A 1280 x 720 frame for a 640 x 640 output keeps 720 columns
        // and loses 280 on each side; an odd remainder goes to the right.
        if (have > want) {
            int keep = int(f->height * want);
            f->crop_left = size_t((f->width - keep) / 2);
            f->crop_right = size_t(f->width - keep) - f->crop_left;
        } else if (have < want) {
            // Too tall: top and bottom are cut. A 640 x 480 frame for a 640 x 320 output keeps 320
            // rows and loses 80 at each end.
            int keep = int(f->width / want);
            f->crop_top = size_t((f->height - keep) / 2);
            f->crop_bottom = size_t(f->height - keep) - f->crop_top;
        }
        // Moves the data pointers and shrinks the frame's width and height, so the scaler below
        // sees only the kept part. The unaligned flag keeps the crop exact instead of rounding it
        // to an aligned address.
        av_frame_apply_cropping(f, AV_FRAME_CROP_UNALIGNED);
        // Reuses the scaler while size and format stay the same and replaces it when they change,
        // which is why sws is passed by reference and the result stored back.
        sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), w_, h_,
                                   AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) return;
        uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr, nullptr};
        int dstStride[4] = {w_ * 4, 0, 0, 0};
        sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
        for (auto& px : out) px |= 0xff000000u;  // opaque, so already premultiplied
    }

    // A source that is not a live device (the virtual input) runs at its own pace.
    void pace(const AVFrame* f, AVRational tb, std::optional<std::int64_t>& firstPts,
              Steady::time_point& firstWall) {
        const std::int64_t pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) return;
        // The first timestamp and the clock at that moment become the origin for later frames.
        // With a time base of 1/25, a first pts of 10 and a later one of 35, the later frame is
        // due 25 / 25 s = 1000 ms after the first. A frame already late is not held back.
        if (!firstPts) {
            firstPts = pts;
            firstWall = Steady::now();
            return;
        }
        const double ms = double(pts - *firstPts) * av_q2d(tb) * 1000;
        const auto due = firstWall + std::chrono::microseconds(std::int64_t(ms * 1000));
        // Sleeps at most 20 ms at a time, so a stop request is noticed during a long wait.
        while (!stop_ && Steady::now() < due)
            std::this_thread::sleep_for(
                std::min<Steady::duration>(due - Steady::now(), std::chrono::milliseconds(20)));
    }

    // Size and source are const, so both threads read them without the lock. The thread is
    // declared last, after everything it uses.
    const int w_, h_;
    const camera::Source src_;
    std::string openError_;  // worker only
    std::atomic<bool> stop_{false};
    HandOver ho_;
    std::thread worker_;
};

// ---- The main thread's side

struct Snapshot {
    std::string file;
    BaseDir base;
    std::function<void(bool)> done;
    // On the steady clock, so changing the system time neither expires nor prolongs a request.
    Steady::time_point deadline;
};

// The main thread's whole camera state. sourceSet tells a source deliberately set to nothing from
// one that was not set, for which the desktop's webcam may be looked up.
struct Camera {
    bool sourceSet = false;
    std::optional<camera::Source> source;
    camera::State state = camera::State::None;
    std::unique_ptr<Capture> capture;
    std::shared_ptr<Texture> texture;  // the newest picture taken in
    std::vector<std::uint32_t> front;  // swapped with the worker's newest
    // seen is the worker serial last taken and restarts with each capture, as the worker's count
    // does; taken counts the pictures put into the texture and is what frameSerial() reports.
    std::uint64_t seen = 0, taken = 0;
    // Weak references, so the camera does not keep a removed shape alive; poll() drops expired
    // entries, and the capture can then stop.
    std::vector<std::weak_ptr<Shape>> filled;
    std::vector<Snapshot> snapshots;
};

Camera& cam() {
    static auto* c = new Camera;
    return *c;
}

// Picks the lowest-numbered /dev/video node from 0 to 63 that is a character device, without
// opening it.
std::optional<camera::Source> desktopWebcam() {
    for (int i = 0; i < 64; ++i) {
        std::string dev = "/dev/video" + std::to_string(i);
        struct stat sb {};
        if (::stat(dev.c_str(), &sb) == 0 && S_ISCHR(sb.st_mode))
            return camera::Source{"video4linux2", dev};
    }
    return std::nullopt;
}

void setFill(Shape& s, const std::shared_ptr<Texture>& tex) {
    // Resets the whole paint first, so nothing of an earlier fill remains; without a texture the
    // shape keeps the default paint.
    s.fill = Paint{};
    if (!tex) return;
    s.fill.kind = Paint::Kind::Image;
    s.fill.smooth = false;
    s.fill.texture = tex;
}

void stopCapture() {
    auto& c = cam();
    // Joins the worker, so no picture can arrive after this line. The serial goes back to 0
    // because the next capture counts from there.
    c.capture.reset();
    c.texture.reset();
    c.front.clear();
    c.seen = 0;
    // A failure outlives the stop, so available() stays false until another capture starts or the
    // source is set or reset.
    if (c.state != camera::State::Failed) c.state = camera::State::None;
}

void finishSnapshots(bool saved) {
    auto& c = cam();
    // The list is moved out before any callback runs: a callback may ask for another snapshot,
    // which then joins the emptied list and waits for a later picture.
    auto snaps = std::move(c.snapshots);
    c.snapshots.clear();
    for (auto& s : snaps) {
        bool ok = saved && camera::capture(s.file, s.base);
        if (s.done) s.done(ok);
    }
}

void poll();

// The per-frame take-in, on the current runtime (tests make a new one per case).
void hook() {
    ensureFrameHook("camera", FramePhase::Network, [](double) { poll(); });
}

// The device inputs (video4linux2, lavfi) bring about seventy libraries of their
// own: they are loaded when a camera first opens, not at every start. Kept loaded
// for good, since the demuxer keeps pointers into their tables.
bool registerDevices() {
    // A function-local static runs the loading once and keeps its result, failure included: later
    // calls do not try again.
    static const bool ok = [] {
        if (std::string why; !av::load(&why)) {
            llog("no camera: " + why);
            return false;
        }
        // The major version comes from the headers this was compiled with, so the library loaded
        // has the matching binary interface.
        const std::string name = "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR);
        void* lib = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* reg =
            lib ? reinterpret_cast<void (*)()>(dlsym(lib, "avdevice_register_all")) : nullptr;
        if (!reg) {
            const char* why = dlerror();
            llog("no camera: cannot load " + name + (why ? std::string(": ") + why : ""));
            return false;
        }
        reg();
        return true;
    }();
    return ok;
}

// True when a capture is running afterwards. One already running is kept whatever size is asked
// for, so the first request decides the size. The source is checked before the libraries, which
// are not loaded when there is no camera.
bool startCapture(int w, int h) {
    auto& c = cam();
    if (c.capture) return true;
    auto src = camera::source();
    if (!src) return false;
    if (!registerDevices()) return false;
    // Each side is clamped alone: 2400 x 1000 becomes 1920 x 1000, and a layer of no size still
    // asks for 16 x 16, which keeps the ratio in convert() from dividing by zero.
    w = std::clamp(w, 16, 1920);
    h = std::clamp(h, 16, 1920);
    c.capture = std::make_unique<Capture>(*src, w, h);
    c.state = camera::State::Starting;
    c.taken = 0;
    llog("capture from " + src->device + " (" + src->format + ") at " + std::to_string(w) + "x" +
         std::to_string(h));
    hook();
    return true;
}

// Once a frame: the newest picture into the texture, failures, snapshots, stopping.
void poll() {
    auto& c = cam();
    // Expired shapes go first, because the test at the end decides from this list whether the
    // capture is still needed.
    std::erase_if(c.filled, [](auto& w) { return w.expired(); });
    if (!c.capture) return;
    if (auto why = c.capture->failure()) {
        llog(*why);
        c.state = camera::State::Failed;
        for (auto& w : c.filled)
            if (auto s = w.lock()) setFill(*s, nullptr);
        // Stopped before the snapshots are told: a callback that asks for a new picture then
        // starts a fresh capture, which this stop would otherwise destroy.
        stopCapture();
        finishSnapshots(false);
        return;
    }
    if (c.capture->take(c.front, c.seen)) {
        const int w = c.capture->width(), h = c.capture->height();
        // The texture is made once per capture and overwritten by later pictures, so the shapes
        // need their fill set only the first time.
        bool fresh = !c.texture;
        if (fresh) c.texture = textures::create(w, h);
        std::memcpy(c.texture->data(), c.front.data(), size_t(w) * h * 4);
        c.texture->markChanged();
        ++c.taken;
        c.state = camera::State::Live;
        if (fresh)
            for (auto& wk : c.filled)
                if (auto s = wk.lock()) setFill(*s, c.texture);
        // After the texture has been updated, because each snapshot is saved from it.
        finishSnapshots(true);
    }
    if (!c.snapshots.empty()) {
        const auto now = Steady::now();
        // Late requests are collected first and called back afterwards, so a callback that adds a
        // snapshot does not change the list while it is being filtered.
        std::vector<Snapshot> late;
        std::erase_if(c.snapshots, [&](Snapshot& s) {
            if (s.deadline > now) return false;
            late.push_back(std::move(s));
            return true;
        });
        for (auto& s : late) {
            llog("no picture came from the camera in time");
            if (s.done) s.done(false);
        }
    }
    // Last, so that shapes and snapshots added by the callbacks above count as users.
    if (c.filled.empty() && c.snapshots.empty()) stopCapture();
}

}  // namespace

namespace camera {

void setSource(std::optional<Source> src) {
    auto& c = cam();
    stopCapture();
    // Clears a failure too, which stopCapture() leaves standing. Attached shapes stay listed, but
    // a new capture starts only with the next attachFill() or snapshot().
    c.state = State::None;
    c.sourceSet = true;
    c.source = std::move(src);
}

std::optional<Source> source() {
    auto& c = cam();
    if (c.sourceSet) return c.source;
    return desktop::enabled() ? desktopWebcam() : std::nullopt;
}

State state() { return cam().state; }

const char* stateName(State s) {
    switch (s) {
        case State::None:
            return "none";
        case State::Starting:
            return "starting";
        case State::Live:
            return "live";
        case State::Failed:
            return "failed";
    }
    return "none";
}

// Tells whether a camera can be tried, without opening it: a device that turns out unusable shows
// only once a capture has failed.
bool available() { return source().has_value() && cam().state != State::Failed; }

void attachFill(const std::shared_ptr<Shape>& shape) {
    if (!shape) return;
    auto& c = cam();
    // Removes the shape's own entry as well, so attaching it twice lists it once.
    std::erase_if(c.filled, [&](auto& w) { return w.expired() || w.lock() == shape; });
    c.filled.push_back(shape);
    // Before the first picture the texture is null and the shape stays unfilled; poll() sets the
    // fill when that picture comes.
    setFill(*shape, c.texture);
    if (c.capture) return hook();
    // The layer's size on screen, so that the picture is drawn as it comes.
    const double ppu = display::pixelsPerUnit();
    // Absolute scale, since a mirrored layer has a negative one: width 100 at xScale -1.5 and 2
    // pixels per unit asks for 300 pixels.
    const int w = int(std::lround(shape->width() * std::fabs(shape->xScale) * ppu));
    const int h = int(std::lround(shape->height() * std::fabs(shape->yScale) * ppu));
    if (!startCapture(w, h)) llog("no camera: the layer stays empty");
}

// The pointer is only compared, so it need not be owned, and the shape's fill is left as it is.
// The capture ends when this was its last user.
void detachFill(const Shape* shape) {
    auto& c = cam();
    std::erase_if(c.filled, [shape](auto& w) {
        auto s = w.lock();
        return !s || s.get() == shape;
    });
    if (c.filled.empty() && c.snapshots.empty()) stopCapture();
}

std::uint64_t frameSerial() { return cam().taken; }

bool capture(const std::string& file, BaseDir base) {
    auto& c = cam();
    // Saves the picture already in the texture and does not wait; snapshot() is the call that
    // waits for one.
    if (!c.texture) {
        llog("no camera picture to save as " + file);
        return false;
    }
    auto out = files::path(file, base);
    if (!out) {
        llog("cannot save a picture as " + file);
        return false;
    }
    std::error_code ec;
    // The error code is not read: the result comes from the save that follows.
    fs::create_directories(fs::path(*out).parent_path(), ec);
    return textures::savePixels(c.texture->data(), c.texture->width(), c.texture->height(),
                                c.texture->stride(), *out);
}

void snapshot(const std::string& file, BaseDir base, std::function<void(bool)> done,
              double timeoutMs) {
    auto& c = cam();
    if (!c.capture && !startCapture(kWidth, kHeight)) {
        llog("no camera to take a picture with");
        // Failure is reported through a zero-delay timer instead of from inside this call, so the
        // caller can finish its own setup first.
        performWithDelay(0, [done] {
            if (done) done(false);
        });
        return;
    }
    // Needed even with a capture running, which may have been started under an earlier runtime.
    hook();
    c.snapshots.push_back(
        {file, base, std::move(done),
         Steady::now() + std::chrono::microseconds(std::int64_t(timeoutMs * 1000))});
}

void reset() {
    auto& c = cam();
    stopCapture();
    c.filled.clear();
    // Pending requests are dropped without calling their callbacks.
    c.snapshots.clear();
    c.sourceSet = false;
    c.source.reset();
    c.state = State::None;
}

}  // namespace camera

namespace photos {

std::vector<std::string> list() {
    std::vector<std::string> out;
    for (auto& n : files::list(kFolder, BaseDir::Documents))
        if (n.rfind("photo_", 0) == 0 && validName(n)) out.push_back(n);
    return out;  // sorted: the numbers are zero-padded
}

// Resolves only names that list() returns, so a name with a folder part or of a missing photo
// gives nothing.
std::optional<std::string> path(const std::string& name) {
    if (!validName(name)) return std::nullopt;
    auto l = list();
    if (std::find(l.begin(), l.end(), name) == l.end()) return std::nullopt;
    return files::path(std::string(kFolder) + "/" + name, BaseDir::Documents);
}

std::optional<std::string> newest() {
    auto l = list();
    if (l.empty()) return std::nullopt;
    return path(l.back());
}

std::optional<std::string> saveFile(const std::string& file, BaseDir base) {
    // Read before a name is chosen, since nextName() creates the library folder: a missing source
    // leaves no trace. The bytes are stored unchanged under the source's kind of extension.
    auto data = files::readFile(file, base);
    if (!data) {
        llog("no picture to save: " + file);
        return std::nullopt;
    }
    auto name = nextName(extensionOf(file));
    if (!name || !files::writeFile(std::string(kFolder) + "/" + *name, *data, BaseDir::Documents))
        return std::nullopt;
    return name;
}

std::optional<std::string> saveCameraPicture() {
    // Numbers come from the files present, so a save that leaves no file does not use one up.
    auto name = nextName(".png");
    if (!name || !camera::capture(std::string(kFolder) + "/" + *name, BaseDir::Documents))
        return std::nullopt;
    return name;
}

std::optional<std::string> saveScreenRegion(const Bounds& area) {
    auto name = nextName(".png");
    if (!name ||
        !display::captureBounds(area, std::string(kFolder) + "/" + *name, BaseDir::Documents))
        return std::nullopt;
    return name;
}

// Remembered for the next selectPhoto() only; an empty name withdraws the choice.
void choose(const std::string& name) { chosen() = name; }

// An empty result means usable. The checks run from cheap to costly, so an oversized file is
// refused before its contents are read; the shift by 20 turns bytes into MiB.
std::string pictureProblem(const std::string& file) {
    std::error_code ec;
    auto bytes = fs::file_size(file, ec);
    if (ec || !fs::is_regular_file(file, ec)) return "not a file";
    if (bytes > kMaxFileBytes) return "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    auto header = picture::readFile(file);
    if (!header.ok()) return header.problem.empty() ? "not a PNG or JPEG picture" : header.problem;
    return picture::refusal(header);
}

namespace {

// The picked file checked, copied to its destination when one is given, then handed on.
void deliver(std::optional<std::string> p, const std::optional<Destination>& destination,
             const std::function<void(std::optional<std::string>)>& cb) {
    // Each failed step empties p instead of returning, so the callback at the end runs in every
    // case, with a path or with nothing.
    if (p) {
        if (auto why = pictureProblem(*p); !why.empty()) {
            llog("the picked file is not a usable picture (" + why + ")");
            p.reset();
        }
    }
    if (p && destination) {
        auto out = files::path(destination->filename, destination->baseDir);
        std::error_code ec;
        if (out) {
            fs::create_directories(fs::path(*out).parent_path(), ec);
            // copy_file sets ec anew, so its outcome alone decides; a folder that could not be
            // made shows up here as a failed copy.
            fs::copy_file(*p, *out, fs::copy_options::overwrite_existing, ec);
        }
        if (!out || ec) {
            llog("cannot copy the photo to " + destination->filename);
            p.reset();
        } else {
            p = out;
        }
    }
    if (cb) cb(p);
}

}  // namespace

void selectPhoto(std::function<void(std::optional<std::string>)> cb,
                 std::optional<Destination> destination) {
    // Taking the name also clears it, so one choice serves one call and the next call asks again.
    std::string want = std::exchange(chosen(), std::string());
    if (desktop::enabled() && want.empty()) {
        // The desktop's chooser, in the user's pictures (the library's folder without them).
        files::makeDir(kFolder, BaseDir::Documents);
        auto library = files::path(kFolder, BaseDir::Documents);
        // Starts in the pictures folder, else in the library, else with no folder given.
        std::string start = desktop::picturesFolder().value_or(library ? *library : "");
        if (desktop::choosePicture("Pictures", start,
                                   [cb, destination](std::optional<std::string> p) {
                                       deliver(std::move(p), destination, cb);
                                   }))
            return;
        llog("no file chooser on this desktop: the newest photo of the library");
    }
    // A chosen name that is not in the library gives nothing; it does not fall back to the newest
    // photo. On this path the callback runs before the function returns.
    std::optional<std::string> p = want.empty() ? newest() : path(want);
    if (!want.empty() && !p) llog("no photo \"" + want + "\" in the library");
    deliver(std::move(p), destination, cb);
}

}  // namespace photos
}  // namespace engine
