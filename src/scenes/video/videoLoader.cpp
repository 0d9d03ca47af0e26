// The intro video loader: the splash's sky, rays, logo and status bar, with the
// intro video of the interface language in the middle of the screen. It starts
// on "playVideo" and reports "video_done" when the video is over, or when the bar
// is tapped once the content is ready; a video that fails or is missing shows
// "Error!" and waits for that tap.
#include <algorithm>

#include "app/Languages/translations.h"
#include "app/core/introVideo.h"
#include "app/core/sceneManager.h"
#include "app/core/startupScreens.h"
#include "app/gameConf/gameConf.h"
#include "corelib/net/netPlatform.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/scene.h"
#include "engine/videoview.h"

namespace {

using engine::Value;
engine::Logger llog("VIDEO LOADER");

class VideoLoader : public app::ConfiguredScene {
  public:
    VideoLoader() : ConfiguredScene(app::kVideoLoaderScene) {
        app::sceneManager().setupScene(*this);
    }

    void onCreate(const engine::SceneEvent& e) override {
        params_ = e.params;
        reported_ = false;
        drawScene();
    }

    void onShow(const engine::SceneEvent& e) override {
        if (!e.isDid()) return;
        drawSceneNative();
        Value cb = params_.get("callback");
        if (!cb.isFunction()) {
            llog("no callback in params: " + engine::toJson(params_));
            return;
        }
        callback_ = cb;
        app::registerStatusHandler(callback_, alive_,
                                   [this](const Value& ev) { progressState(ev); });
    }

    void onHide(const engine::SceneEvent& e) override {
        dropView();
        if (e.isDid()) app::sceneManager().removeScene(app::kVideoLoaderScene);
    }

    void onDestroy(const engine::SceneEvent&) override {
        *alive_ = false;
        alive_ = std::make_shared<bool>(true);
        dropView();
        bar_.reset();
        callback_ = Value();
    }

  private:
    void drawScene() {
        double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        app::newSkyBackground(view.get());
        for (const char* pic : {"Assets/loadingscreen/loading_godrays.png",
                                "Assets/loadingscreen/loading_logo.png"}) {
            if (auto img = engine::display::newImage(view.get(), pic)) {
                img->x = W / 2;
                img->y = H / 2;
            }
        }
        bar_ = app::StatusBar::make(view.get());
    }

    // The view keeps the video's shape, as large as the screen allows with
    // room for the bar.
    void drawSceneNative() {
        if (corelib::platform::isSimulator()) return;
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        Value size = app::gameConf().get("introVideo").get("size");
        double w = size.get("width").asNumber(1280), h = size.get("height").asNumber(720);
        if (w <= 0 || h <= 0) w = 1280, h = 720;
        if (W < w) {
            h *= W / w;
            w = W;
        }
        double k = H < h ? H / h : 1;
        if (h < H - 60 && w < W) k = std::min((H - 60) / h, W / w);
        w *= k;
        h *= k;
        video_ = engine::video::newVideoView(view.get(), W / 2, H / 2, w, h);
        video_->name = "introVideo";
        std::weak_ptr<bool> alive = alive_;
        video_->setListener([this, alive](const engine::VideoViewEvent& ev) {
            auto live = alive.lock();
            if (live && *live) onVideoEvent(ev);
        });
    }

    void dropView() {
        if (!video_) return;
        video_->pause();
        video_->setListener(nullptr);
        if (video_->parent()) video_->removeSelf();
        video_.reset();
    }

    void report() {
        if (reported_) return;
        reported_ = true;
        if (callback_.isFunction())
            callback_(
                Value(engine::Table::object({{"name", "setStatus"}, {"status", "video_done"}})));
    }

    void progressState(const Value& event) {
        if (!bar_ || !event.isTable()) return;
        const bool done = bar_->apply(event, [this](const std::string& action) {
            if (action == "playVideo")
                playVideo();
            else
                llog("unknown action " + action);
        });
        if (!done) return;
        std::weak_ptr<bool> alive = alive_;
        bar_->offerSkip([this, alive] {
            auto live = alive.lock();
            if (!live || !*live) return;
            if (video_) video_->pause();
            report();
        });
    }

    void playVideo() {
        const std::string lang = app::translations().getLanguage(
            app::gameConf().get("languages").get("default").asString("en"));
        const std::string file = app::introVideoFile(lang);
        if (file.empty()) {
            llog("no intro video for " + lang);
            report();
            return;
        }
        const std::string rel = std::string("Assets/video/") + file;
        auto abs = engine::files::path(rel, engine::BaseDir::Resources);
        // A named video that is not there fails like one that cannot play: the
        // screen says so and waits for the tap on the ready bar or for its driver.
        if (!abs || !engine::files::exists(rel, engine::BaseDir::Resources)) {
            llog("missing intro video " + rel);
            failed("missing intro video " + file);
            return;
        }
        if (!video_) {
            std::weak_ptr<bool> alive = alive_;
            engine::video::playFullScreen(*abs, [this, alive](bool completed) {
                auto live = alive.lock();
                if (!live || !*live) return;
                if (completed)
                    report();
                else
                    failed("the intro video cannot play");
            });
            return;
        }
        video_->load(*abs);
        video_->play();
    }

    void onVideoEvent(const engine::VideoViewEvent& ev) {
        llog("phase= " + ev.phase + " errorCode= " + std::to_string(ev.errorCode) +
             " errorMessage= " + ev.errorMessage);
        if (ev.errorCode != 0 || ev.phase == "failed") {
            failed(ev.errorMessage);
            return;
        }
        if (ev.phase == "ended" || ev.phase == "completion") report();
    }

    // The intro goes on once the bar is tapped (when the content is ready) or the
    // driver moves on; the screen reports nothing of its own.
    void failed(const std::string& message) {
        engine::native::showAlert("Error!", message, {"OK"}, [](int) {});
    }

    Value params_, callback_;
    std::shared_ptr<app::StatusBar> bar_;
    std::shared_ptr<engine::VideoView> video_;
    bool reported_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

KIDSAPP_SCENE("scenes.video.videoLoader", VideoLoader);
