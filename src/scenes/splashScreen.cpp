// The splash: sky, turning rays and the status bar that the
// start-up machine drives; on "playAnim" seven letters rise in bubbles.
#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/startupScreens.h"
#include "app/gameConf/gameConf.h"
#include "corelib/net/netPlatform.h"
#include "engine/device.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace {

using engine::Value;
// Plays the start-up animation and tells the start-up machine when it is over. Once shown, the
// scene registers a status handler through the callback it was given; events then pass through
// progressState to the bar, which hands back actions and says when loading is done. With autoSkip
// the end of loading reports "anim_done"; without it the end of the animation or the bar's skip
// does. Delayed callbacks test alive_ first, because destroy can come while tweens are still
// running.
engine::Logger llog("SPLASH");

constexpr const char* kLetters = "Assets.loading.loading_logo";
constexpr const char* kBubbles = "Assets.loading.bubble_anim";
// Distances of the seven letters from the first one. The last, 624, is the span of the word, and
// playAnim starts at W / 2 - 312, half of it, to centre the word.
constexpr double kOffsets[7] = {0, 120, 204, 300, 420, 540, 624};

bool autoSkip() { return app::gameConf().get("autoSkip").asBool(false); }

class SplashScreen : public engine::Scene {
  public:
    void create(const engine::SceneEvent& e) override {
        params_ = e.params;
        // The scene object can be created again after a destroy, so the state of the last run is
        // reset here; otherwise playAnim would return at once.
        played_ = false;
        lettersDone_ = 0;
        frame_ = 0;
        drawScene();
        frameListener_ = engine::runtime().addEnterFrameListener([this](const engine::FrameEvent&) {
            ++frame_;
            if (!rays_) return;
            rays_->angle += 0.25;
            // The wobble swings between -50 and 50. It first peaks near frame 393, where frame_ /
            // 250 reaches a quarter wave, and repeats after about 1571 frames.
            rays_->wobble = std::sin(frame_ / 250.0) * 50;
        });
        snapHook_ = engine::runtime().addFrameHook(engine::FramePhase::Tweens, "splashSnap",
                                                   [this](double) { snapBubbles(); });
    }

    void show(const engine::SceneEvent& e) override {
        if (!e.isDid()) return;
        Value cb = e.params.get("callback");
        // Without a callback no handler is registered, so no status events arrive this way and
        // report has nobody to tell.
        if (!cb.isFunction()) {
            llog("no callback in params, registering nothing");
            return;
        }
        callback_ = cb;
        app::registerStatusHandler(callback_, alive_,
                                   [this](const Value& ev) { progressState(ev); });
    }

    void hide(const engine::SceneEvent& e) override {
        if (e.isWill()) {
            int i = 0;
            for (auto& g : letters_) {
                // Counted before the test, so a skipped letter keeps its place in the sequence.
                // Letter 1 starts to fade after 100 ms and letter 7 after 700 ms, ending at 1700
                // ms.
                ++i;
                if (!g || !g->isVisible) continue;
                engine::TweenParams p;
                p.props = {{"alpha", 0}};
                p.time = 1000;
                p.delay = i * 100;
                engine::tweenTo(g, p);
            }
        } else if (e.isDid()) {
            engine::composer().removeScene("scenes.splashScreen");
        }
    }

    void destroy(const engine::SceneEvent&) override {
        *alive_ = false;
        // Callbacks already handed out hold the old flag, now false, and stay silent. The new flag
        // serves a later creation of the same scene object.
        alive_ = std::make_shared<bool>(true);
        // Both listeners capture this and use rays_, bubbles_ and letters_, so they are removed
        // before those are released.
        engine::runtime().removeListener(frameListener_);
        frameListener_ = 0;
        engine::runtime().removeListener(snapHook_);
        snapHook_ = 0;
        bubbles_.clear();
        bar_.reset();
        rays_.reset();
        letters_.clear();
        callback_ = Value();
    }

  private:
    void report() {
        if (callback_.isFunction())
            callback_(
                Value(engine::Table::object({{"name", "setStatus"}, {"status", "anim_done"}})));
    }

    void drawScene() {
        drawLoader();
        bar_ = app::StatusBar::make(view.get());
    }

    void drawLoader() {
        rays_ = app::newSkyWithRays(view.get());
        if (rays_) rays_->name = "rays";
        logVersion();
    }

    // The version is for the log (and the parents' feedback), not for the child:
    // the app's version, the configuration's and, on Android, the build's.
    static void logVersion() {
        // Builds a line such as "Name 2.1, configuration 7, build 30 [PROD]". The configuration
        // and build parts drop out when unknown, and a servtype other than "dev", even a missing
        // one, is logged as PROD.
        auto conf = app::gameConf();
        const auto& g = app::globals();
        // The platform reports no version in the simulator.
        std::string version =
            corelib::platform::isSimulator() ? "sim" : corelib::platform::appVersionString();
        if (version.empty()) version = "unknown";
        std::string name = engine::device::appName();
        if (name.empty()) name = g.appName;
        std::string line = name + " " + version;
        const std::string confVersion = conf.get("appversion").asString();
        if (!confVersion.empty()) line += ", configuration " + confVersion;
        if (g.versionCode && corelib::platform::platformCode() == "android")
            line += ", build " + *g.versionCode;
        line += conf.get("servtype").asString() == "dev" ? " [DEV]" : " [PROD]";
        llog("version " + line);
    }

    void progressState(const Value& event) {
        if (!bar_ || !event.isTable()) return;
        // The bar handles the event itself and passes back the action it carries. Its result says
        // whether loading is done, and until then no skip is offered.
        const bool done = bar_->apply(event, [this](const std::string& action) {
            if (action == "playAnim")
                playAnim();
            else
                llog("unknown action " + action);
        });
        if (!done) return;
        // With autoSkip the screen does not wait for the letters: it reports as soon as loading is
        // done, and the animation's own endings stay quiet.
        if (autoSkip()) {
            report();
            return;
        }
        std::weak_ptr<bool> alive = alive_;
        bar_->offerSkip([this, alive] {
            auto live = alive.lock();
            if (live && *live) report();
        });
    }

    void playAnim() {
        // A repeated "playAnim" is ignored; a second run would add seven more groups to letters_
        // and upset the count to 7.
        if (played_) return;
        played_ = true;
        double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        // This variant fades in a single logo over 4 seconds and creates no letters, so
        // snapBubbles and the fade in hide find nothing to do.
        if (app::gameConf().get("introType").asString() == "splash") {
            auto logo =
                engine::display::newImage(view.get(), "Assets/loadingscreen/loading_logo.png");
            if (!logo) {
                // No tween will run to report the end, so it is reported here, unless autoSkip
                // leaves that to progressState.
                if (!autoSkip()) report();
                return;
            }
            logo->x = W / 2;
            logo->y = H / 2;
            logo->alpha = 0;
            logo->name = "logo";
            engine::TweenParams p;
            p.props = {{"alpha", 1}};
            p.time = 4000;
            std::weak_ptr<bool> alive = alive_;
            p.onComplete = [this, alive] {
                auto live = alive.lock();
                if (live && *live && !autoSkip()) report();
            };
            engine::tweenTo(logo, p);
            return;
        }
        auto letterSheet = app::loadModuleSheet(kLetters);
        auto bubbleSheet = app::loadModuleSheet(kBubbles);
        // Half the height of the first letter's picture, used for all seven. It stays 0 when the
        // sheet or the frame is missing, and the groups then start right at H.
        double h = 0;
        if (letterSheet) {
            int row = app::moduleFrame(kLetters, "1");
            if (row > 0) {
                // Measured off the stage: a probe left there would show.
                auto probe = engine::display::newImageFromSheet(view.get(), letterSheet, row);
                if (probe) {
                    h = probe->height() / 2;
                    probe->removeSelf();
                }
            }
        }
        std::weak_ptr<bool> alive = alive_;
        for (int i = 1; i <= 7; ++i) {
            auto g = engine::display::newGroup(view.get());
            g->name = "letter" + std::to_string(i);
            letters_.push_back(g);
            std::shared_ptr<engine::Image> letter;
            if (letterSheet) {
                int row = app::moduleFrame(kLetters, std::to_string(i));
                if (row > 0) letter = engine::display::newImageFromSheet(g.get(), letterSheet, row);
            }
            if (letter) {
                // The letter starts at a fifth of its size. Anchored at its lower edge and set h
                // below the group's origin, it grows upwards and at full size is centred on that
                // origin, given a height of 2 * h.
                letter->xScale = letter->yScale = 0.2;
                letter->anchorY = 1;
                letter->y = h;
            }
            std::shared_ptr<engine::Sprite> bubble;
            if (bubbleSheet) {
                bubble = engine::display::newSprite(g.get(), bubbleSheet, {app::popOnce(5, 500)});
                // A random value from 0 to 1 gives the bubbles sizes from 0.7 to 1.3, so they
                // differ from one another.
                double s = 0.7 + engine::runtime().random() * 0.6;
                bubble->xScale = bubble->yScale = s;
            }
            // Pushed even when null, so that bubbles_ and letters_ keep matching indexes for
            // snapBubbles.
            bubbles_.push_back(bubble);
            g->x = W / 2 - 312 + kOffsets[i - 1];
            g->y = H + 3 * h;
            engine::TweenParams rise;
            rise.props = {{"y", H / 2}};
            rise.time = 3500;
            // The letters set off 560 ms apart. Letter 1 arrives at 560 + 3500 = 4060 ms and
            // letter 7 at 7420 ms; with 2000 ms of growing, the last one is done at about 9420 ms.
            rise.delay = 560.0 * i;
            rise.easing = engine::easing::outElastic;
            rise.onComplete = [this, alive, letter, bubble] {
                auto live = alive.lock();
                if (!live || !*live) return;
                if (bubble) bubble->play();
                auto grown = [this, alive] {
                    auto l = alive.lock();
                    if (!l || !*l) return;
                    // The seventh letter to finish reports the end, whichever it is.
                    if (++lettersDone_ == 7 && !autoSkip()) report();
                };
                if (!letter) {
                    // A letter without a picture waits as long as the growing would take and is
                    // still counted; otherwise the count would never reach 7 and the animation
                    // would not report.
                    engine::performWithDelay(2000, grown);
                    return;
                }
                engine::TweenParams grow;
                grow.props = {{"xScale", 1}, {"yScale", 1}};
                grow.time = 2000;
                grow.easing = engine::easing::outElastic;
                grow.onComplete = grown;
                engine::tweenTo(letter, grow);
            };
            engine::tweenTo(g, rise);
        }
    }

    // The bubbles' pictures at whole pixels: drawn from their copies at the
    // drawn size without resampling them (a rise by fractions of a pixel has
    // every pixel of them resampled each frame).
    void snapBubbles() {
        const double s = engine::display::pixelsPerUnit();
        for (size_t i = 0; i < bubbles_.size() && i < letters_.size(); ++i) {
            auto& b = bubbles_[i];
            auto& g = letters_[i];
            if (!b || !g) continue;
            const engine::Bounds at = b->contentBounds();
            // The whole group is moved, so letter and bubble stay together. At 2 pixels per unit a
            // left edge at 10.3 lies at pixel 20.6; rounding to 21 moves the group by 0.4 / 2 =
            // 0.2 units.
            g->x += (std::round(at.xMin * s) - at.xMin * s) / s;
            g->y += (std::round(at.yMin * s) - at.yMin * s) / s;
        }
    }

    Value params_, callback_;
    // Runs parallel to letters_: the same index belongs to the same letter, and an entry is null
    // when the bubble sheet is missing.
    std::vector<std::shared_ptr<engine::Sprite>> bubbles_;
    engine::ListenerId snapHook_ = 0;
    std::shared_ptr<app::StatusBar> bar_;
    std::shared_ptr<engine::TurningPicture> rays_;
    std::vector<std::shared_ptr<engine::Group>> letters_;
    bool played_ = false;
    int lettersDone_ = 0;
    std::int64_t frame_ = 0;
    engine::ListenerId frameListener_ = 0;
    // True while the scene's objects exist. Callbacks keep a weak pointer to it and do nothing
    // once it has expired or turned false.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

KIDSAPP_SCENE("scenes.splashScreen", SplashScreen);
