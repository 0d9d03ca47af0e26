#include "engine/videoview.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/backend.h"
#include "engine/input.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/services.h"
#include "engine/texture.h"

namespace engine {

namespace {

std::vector<std::weak_ptr<VideoView>>& views() {
    static auto* v = new std::vector<std::weak_ptr<VideoView>>;
    return *v;
}

// The players of live views advance once per frame; the headless loop waits for a
// remote one that is still opening or decoding.
void ensureHooks() {
    if (!hasFrameHook("video")) {
        views().clear();
        ensureFrameHook("video", FramePhase::Network, [](double) {
            auto& v = views();
            std::erase_if(v, [](auto& w) { return w.expired(); });
            auto copy = v;
            double now = runtime().now();
            for (auto& w : copy)
                if (auto view = w.lock()) runtime().guard("video", [&] { view->update(now); });
        });
        ensureOnRuntime("video.pending", [](Runtime& rt, std::shared_ptr<void> token) {
            return rt.addPendingCheck("video", [token] {
                return std::any_of(views().begin(), views().end(), [](auto& w) {
                    auto v = w.lock();
                    return v && v->player().busy();
                });
            });
        });
    }
}

}  // namespace

VideoView::VideoView(double w, double h) : Image(std::shared_ptr<Texture>(), w, h) {}
VideoView::~VideoView() = default;

void VideoView::load(const std::string& pathOrUrl) {
    VideoPlayer::Options o;
    double ppu = display::pixelsPerUnit();
    // even sizes for the scaler, within what a picture may hold
    o.width = clampedTo<int>(width() * ppu + 0.5, 2, 8192, 2) & ~1;
    o.height = clampedTo<int>(height() * ppu + 0.5, 2, 8192, 2) & ~1;
    // A small video is enlarged as it is drawn, not by the scaler into a
    // picture of the screen's size for each of its frames.
    o.enlarge = false;
    serial_ = 0;
    player_.setListener([this](const VideoEvent& e) {
        VideoViewEvent ve;
        ve.target = this;
        ve.phase = e.phase == VideoEvent::Phase::Ready   ? "ready"
                   : e.phase == VideoEvent::Phase::Ended ? "ended"
                                                         : "failed";
        ve.errorCode = e.errorCode;
        ve.errorMessage = e.errorMessage;
        if (listener_) {
            auto keep = shared_from_this();
            runtime().guard("video", [&] { listener_(ve); });
        }
    });
    player_.open(pathOrUrl, o);
    // The poster frame is there right after opening.
    update(runtime().now());
}

void VideoView::update(double nowMs) {
    player_.update(nowMs);
    const std::uint8_t* px = player_.frame();
    if (!px || player_.frameSerial() == serial_) return;
    serial_ = player_.frameSerial();
    int w = player_.width(), h = player_.height();
    // A fresh texture per frame: cached derived pixels belong to the previous one.
    auto tex = textures::create(w, h);
    std::uint32_t* out = tex->data();
    const size_t n = size_t(w) * h;
    std::memcpy(out, px, n * 4);
    // RGBA bytes as ARGB words: red and blue change places, in one pass the
    // compiler widens when every pixel is opaque (a video's are).
    std::uint32_t alpha = 0xff000000u;
    for (size_t i = 0; i < n; ++i) alpha &= out[i];
    if (alpha == 0xff000000u) {
        for (size_t i = 0; i < n; ++i) {
            const std::uint32_t p = out[i];
            out[i] = (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = px + i * 4;
            std::uint32_t a = p[3];
            auto pm = [a](std::uint32_t c) { return a == 255 ? c : c * a / 255; };
            out[i] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
        }
    }
    texture_ = std::move(tex);
    ++uploads_;
}

void VideoView::drawContent(RenderBackend& backend, double alpha) const {
    if (texture_) Image::drawContent(backend, alpha);
}

namespace video {

std::shared_ptr<VideoView> newVideoView(Group* parent, double x, double y, double w, double h) {
    auto v = std::make_shared<VideoView>(w, h);
    (parent ? *parent : display::stage()).insert(v);
    v->x = x;
    v->y = y;
    ensureHooks();
    views().push_back(v);
    return v;
}

std::shared_ptr<VideoView> playFullScreen(const std::string& pathOrUrl,
                                          std::function<void(bool)> onComplete, bool skippable) {
    double cw = display::contentWidth(), ch = display::contentHeight();
    auto holder = display::newGroup(runtime().scenes().overlayLayer().get());
    holder->name = "fullScreenVideo";
    auto back = display::newRect(holder.get(), cw / 2, ch / 2, cw, ch);
    back->setFillColor({0, 0, 0});
    auto view = newVideoView(holder.get(), cw / 2, ch / 2, cw, ch);
    std::weak_ptr<Group> wh = holder;
    auto done = std::make_shared<bool>(false);
    auto finish = [wh, done, onComplete](bool completed) {
        if (*done) return;
        *done = true;
        if (auto h = wh.lock()) h->removeSelf();
        if (onComplete) onComplete(completed);
    };
    // Touches never reach the screen below while the video plays.
    onTouch(back, [](const TouchEvent&) { return true; });
    onTouch(view, [](const TouchEvent&) { return true; });
    if (skippable)
        onTap(holder, [finish](const TapEvent&) {
            finish(true);
            return true;
        });
    view->setListener([finish](const VideoViewEvent& e) {
        if (e.phase == "ended") finish(true);
        if (e.phase == "failed") finish(false);
    });
    view->load(pathOrUrl);
    view->play();
    return view;
}

}  // namespace video
}  // namespace engine
