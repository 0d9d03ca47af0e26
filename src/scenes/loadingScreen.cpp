// The loading screen: a progress bar and six balloons to pop while packs or a
// video download. It shows what it is sent and reports nothing back.
#include <cmath>
#include <optional>
#include <utility>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/startupScreens.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/sheetinfo.h"
#include "engine/audio.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace {

using engine::Value;
engine::Logger llog("LOADING");

constexpr const char* kBalloons = "Assets.loadingscreen.anim_ballon";
constexpr const char* kPopSound = "Assets/loadingscreen/son_ballon.mp3";

// The bounds 0 and 3 are the first and last index of the table; a change in the number of colours
// must change them too.
engine::Color balloonColor() {
    static const engine::Color colors[4] = {engine::rgb255(252, 6, 6), engine::rgb255(73, 171, 214),
                                            engine::rgb255(65, 166, 42),
                                            engine::rgb255(249, 214, 8)};
    return colors[engine::runtime().random(0, 3)];
}

// One balloon. The group carries the position, while shade and sprite turn inside it; either
// picture may be null when its art did not load.
struct Balloon {
    std::shared_ptr<engine::Group> group;
    std::shared_ptr<engine::Image> shade;
    std::shared_ptr<engine::Sprite> sprite;
    // The resting place around which step sways the group; y is also the height at which a
    // returning balloon stops.
    double centerX = 0, centerY = 0;
    // What shows, in the group's units; taps elsewhere in the frame fall through.
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Turns the pictures and not the group, so the tap rectangle, kept in the group's units, stays
    // upright.
    void rotate(double angle) {
        if (shade) shade->rotation = angle;
        if (sprite) sprite->rotation = angle;
    }
};

// Draws the screen once in create and then changes it from two sides: status tables arrive in
// updateScene and move the bar and texts, while step runs on each frame and moves the balloons and
// rays. The frame listener lives from the end of show to the end of hide, which also removes the
// scene. Callbacks that can outlast a visit are tied to alive_, which destroy switches off and
// renews.
class LoadingScreen : public engine::Scene {
  public:
    void create(const engine::SceneEvent& e) override {
        popSound_ =
            engine::audio::loadSound(std::string_view(kPopSound), engine::BaseDir::Resources);
        Value cb = e.params.get("callback");
        if (cb.isFunction()) {
            // Registered before anything is drawn. That is harmless because updateScene ignores
            // events until progressLine_ exists.
            app::registerStatusHandler(cb, alive_, [this](const Value& ev) { updateScene(ev); });
        } else {
            llog("no callback in params");
        }
        drawScene();
    }

    void show(const engine::SceneEvent& e) override {
        // Animation waits until the scene is fully on screen.
        if (!e.isDid()) return;
        frameListener_ =
            engine::runtime().addEnterFrameListener([this](const engine::FrameEvent&) { step(); });
    }

    void hide(const engine::SceneEvent& e) override {
        if (!e.isDid()) return;
        engine::runtime().removeListener(frameListener_);
        frameListener_ = 0;
        engine::composer().removeScene("scenes.loadingScreen");
    }

    // The old flag is set to false before it is replaced, so that a callback still holding it sees
    // the end even though the pointer itself remains valid.
    void destroy(const engine::SceneEvent&) override {
        // A recycled object is created again: its new handlers need a live flag.
        *alive_ = false;
        alive_ = std::make_shared<bool>(true);
        // A running tween would otherwise go on moving the fill of a screen that is gone.
        if (fillTween_) fillTween_->cancel();
        fillTween_ = nullptr;
        frame_ = 0;
        // Repeated from hide, for a scene that is destroyed without having been hidden.
        engine::runtime().removeListener(frameListener_);
        frameListener_ = 0;
        balloons_.clear();
        fill_.reset();
        progressLine_.reset();
        debugLine_.reset();
        rays_.reset();
    }

  private:
    bool debug() const { return app::globals().debugUser; }

    void drawScene() {
        // The sky and balloons come first, so that the bar and the texts lie over them.
        drawPopBalloons();
        double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        double bw = W - 100;
        // The container clips its content, which is what makes the bar work: the fill keeps its
        // full width and slides in from the left.
        auto box = engine::display::newContainer(view.get(), bw, 38);
        box->x = W / 2;
        box->y = H * 0.75;
        box->name = "loadingBar";
        auto bg = engine::display::newImageRect(box.get(), "Assets/loading/bar0.png",
                                                engine::BaseDir::Resources, bw, 38);
        fill_ = engine::display::newImageRect(box.get(), "Assets/loading/bar1.png",
                                              engine::BaseDir::Resources, bw, 38);
        if (fill_) {
            fill_->name = "loadingBarFill";
            // Empty bar: with its centre at -bw, the fill's right edge meets the container's left
            // edge at -bw / 2.
            fill_->x = -bw;
        }
        (void)bg;
        engine::TextOptions o;
        o.font = app::appFont();
        o.fontSize = 36;
        o.text = debug() ? app::_t("downloading") + " ..." : "";
        // Created even when its text is empty, because the progress line is placed from it and
        // updateScene writes to it.
        debugLine_ = engine::display::newText(view.get(), o);
        debugLine_->setFillColor(app::configTextColor());
        debugLine_->name = "debugLine";
        placeRight(debugLine_);
        debugLine_->y = H - 10 - debugLine_->height() / 2;
        o.text = debug() ? app::_t("progress") + " 0%" : app::_t("loading_click_balloons");
        progressLine_ = engine::display::newText(view.get(), o);
        progressLine_->setFillColor(app::configTextColor());
        progressLine_->name = "progressLine";
        progressLine_->x = W / 2;
        progressLine_->y = debugLine_->y - (progressLine_->height() + 10);
    }

    // Text is placed by its centre, so the width has to be read again after every change of text
    // to keep the right edge 10 from the border.
    void placeRight(const std::shared_ptr<engine::Text>& t) {
        t->x = engine::display::contentWidth() - 10 - t->width() / 2;
    }

    void drawPopBalloons() {
        double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        rays_ = app::newSkyWithRays(view.get());
        // Without the sheet the balloons consist of their shadow pictures only.
        auto sheet = app::loadModuleSheet(kBalloons);
        for (int i = 1; i <= 6; ++i) {
            Balloon b;
            b.group = engine::display::newGroup(view.get());
            b.group->name = "balloon" + std::to_string(i);
            b.shade = engine::display::newImage(b.group.get(),
                                                "Assets/loadingscreen/loading_shadow_ballon.png");
            if (sheet) {
                b.sprite =
                    engine::display::newSprite(b.group.get(), sheet, {app::popOnce(19, 1000)});
                b.sprite->setFillColor(balloonColor());
            }
            for (engine::DisplayObject* o : {static_cast<engine::DisplayObject*>(b.shade.get()),
                                             static_cast<engine::DisplayObject*>(b.sprite.get())}) {
                if (!o) continue;
                // This scale and these anchors are repeated as constants in setVisibleRect; the
                // two places must change together, or taps miss the pictures.
                o->xScale = o->yScale = 0.5;
                o->anchorX = 0.5;
                o->anchorY = 0.375;
            }
            if (b.shade) {
                b.shade->x = 20;
                b.shade->y = 60;
                // It lies wholly under the balloon's opaque body at every turn
                // of the sway: turning it for nothing cost a tenth of a frame.
                // Without a balloon it shows.
                if (b.sprite) b.shade->alpha = 0;
            }
            // Must come before placing, since the spacing below uses the measured width and
            // height.
            setVisibleRect(b);
            double w = b.x1 - b.x0, h = b.y1 - b.y0;
            // Neighbours stand three quarters of a width apart and so overlap a little. With w =
            // 200 the six centres run from 50 to 800 in steps of 150.
            b.centerX = b.group->x = i * w * 0.75 - w / 2;
            b.centerY = b.group->y = H / 2 - h / 2;
            balloons_.push_back(b);
            // Listeners keep the index and not a reference, because a later push_back may move the
            // vector's elements.
            size_t k = balloons_.size() - 1;
            std::weak_ptr<bool> alive = alive_;
            engine::onTap(b.group, [this, alive, k](const engine::TapEvent& e) {
                auto live = alive.lock();
                if (!live || !*live) return false;
                // The frames overlap far beyond the pictures: a tap on the
                // empty part goes on to the balloon below.
                if (!showsAt(balloons_[k], e.x, e.y)) return false;
                pop(k);
                return true;
            });
        }
        auto logo = engine::display::newImage(view.get(), "Assets/loadingscreen/loading_logo.png");
        if (logo) {
            logo->xScale = logo->yScale = 0.5;
            logo->x = W / 2;
            // A quarter of the unscaled height is half the height drawn at 0.5, so the logo's top
            // edge sits 10 below the screen's top.
            logo->y = 10 + logo->height() * 0.25;
            logo->name = "logo";
        }
    }

    // Width and height of what a balloon shows: the picture of row 1 sits
    // trimmed in a much larger, mostly empty frame, and measuring by that
    // frame pushes the last balloons off the screen.
    static void setVisibleRect(Balloon& b) {
        // The group's own bounds serve as the fallback when there is no sprite or no usable sheet
        // frame.
        auto bounds = b.group->contentBounds();
        b.x0 = bounds.xMin - b.group->x, b.x1 = bounds.xMax - b.group->x;
        b.y0 = bounds.yMin - b.group->y, b.y1 = bounds.yMax - b.group->y;
        std::optional<corelib::SheetFrame> f;
        try {
            const auto& frames = corelib::loadSheetInfo(kBalloons)->getSheet().frames;
            if (!frames.empty() && frames[0].valid) f = frames[0];
        } catch (const corelib::SheetError&) {
        }
        if (!b.sprite || !f) return;
        const double s = 0.5, ax = 0.5, ay = 0.375;
        double fw = f->fullWidth(), fh = f->fullHeight();
        // A frame without a source offset counts as untrimmed, starting at the corner.
        double sx = f->hasSource ? f->sourceX : 0, sy = f->hasSource ? f->sourceY : 0;
        // Takes the trimmed picture's place in the full frame, relative to the anchor and scaled.
        // For a full width of 400 with a 200 wide picture at 100, x0 = (100 - 200) * 0.5 = -50 and
        // x1 = (300 - 200) * 0.5 = 50, so 100 units count and not 200.
        double x0 = (sx - ax * fw) * s, x1 = (sx + f->width - ax * fw) * s;
        double y0 = (sy - ay * fh) * s, y1 = (sy + f->height - ay * fh) * s;
        // Widens the rectangle to take in the shadow, which is offset from the balloon.
        if (b.shade) {
            double sw = b.shade->width() * s, sh = b.shade->height() * s;
            x0 = std::min(x0, b.shade->x - ax * sw), x1 = std::max(x1, b.shade->x + (1 - ax) * sw);
            y0 = std::min(y0, b.shade->y - ay * sh), y1 = std::max(y1, b.shade->y + (1 - ay) * sh);
        }
        b.x0 = x0, b.x1 = x1, b.y0 = y0, b.y1 = y1;
    }

    bool showsAt(const Balloon& b, double cx, double cy) const {
        // Converting through the group makes the test follow the balloon as it sways and rises.
        auto p = b.group->contentToLocal(cx, cy);
        return p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1;
    }

    void pop(size_t k) {
        Balloon& b = balloons_[k];
        if (popSound_) engine::audio::play(popSound_);
        if (b.shade) b.shade->isVisible = false;
        if (!b.sprite) return;
        std::weak_ptr<bool> alive = alive_;
        // When the burst ends, the same balloon is used again: first frame, new colour, shadow
        // back, and the group put at the bottom edge for step to raise. The alive check comes
        // before any use of balloons_, which destroy empties.
        b.sprite->setSpriteListener([this, alive, k](const engine::SpriteEvent& ev) {
            auto live = alive.lock();
            if (!live || !*live || ev.phase != "ended") return;
            Balloon& bb = balloons_[k];
            bb.sprite->setFrame(1);
            // With a screen height of 768 and a resting height of 284, the climb of 484 at 2 per
            // frame takes 242 frames.
            bb.group->y = engine::display::contentHeight();
            bb.sprite->setFillColor(balloonColor());
            if (bb.shade) bb.shade->isVisible = true;
        });
        b.sprite->setSequence("pop");
        b.sprite->play();
    }

    void step() {
        ++frame_;
        if (rays_) rays_->angle += 0.5;
        for (size_t i = 0; i < balloons_.size(); ++i) {
            Balloon& b = balloons_[i];
            // Each balloon runs a quarter turn ahead of the one before, so the fifth moves in time
            // with the first. A full sway takes 2 * pi * 40, about 251 frames.
            double a = frame_ / 40.0 + double(i + 1) * M_PI / 2;
            b.group->x = b.centerX - std::cos(a) * 20;
            // Sine against the cosine of the position: the tilt is greatest as the balloon passes
            // its middle and zero at the far ends.
            b.rotate(std::sin(a) * 20);
            // Raises only balloons below their resting place, and the max keeps the last step from
            // overshooting it.
            if (b.group->y > b.centerY) b.group->y = std::max(b.centerY, b.group->y - 2);
        }
    }

    // Takes a share from 0 to 1, not a percentage. The target x is minus the part still to come:
    // for a 924 wide fill, 0.25 gives -693 and 1 gives 0, the full bar.
    void progress(double pct) {
        if (!fill_) return;
        // A new value replaces the slide under way, and the bar goes on from where it stands.
        if (fillTween_) fillTween_->cancel();
        engine::TweenParams p;
        p.props = {{"x", fill_->width() * (pct - 1)}};
        p.time = 750;
        fillTween_ = engine::tweenTo(fill_, p);
    }

    void updateScene(const Value& event) {
        // Also covers the time after destroy, when the text lines have been released.
        if (!progressLine_ || !event.isTable()) return;
        Value current = event.get("current");
        if (current.isString() && debug()) {
            debugLine_->setText(app::_t("downloading") + " - " + current.strRef());
            placeRight(debugLine_);
        }
        Value pct = event.get("pct");
        // The two keys are independent: an event may carry a name, a share or both, and an absent
        // one leaves its part of the screen unchanged.
        if (pct.isNumber()) {
            progress(pct.asNumber());
            if (debug()) {
                // Rounded down, so 0.999 still reads 99% and 100% waits for the full share.
                progressLine_->setText(app::_t("progress") + " " +
                                       std::to_string(int(std::floor(pct.asNumber() * 100))) + "%");
                placeRight(progressLine_);
            } else {
                progressLine_->setText(app::_t("loading_click_balloons"));
                progressLine_->x = engine::display::contentWidth() / 2;
            }
        }
    }

    std::shared_ptr<engine::Image> fill_;
    std::shared_ptr<engine::TurningPicture> rays_;
    std::shared_ptr<engine::Text> progressLine_, debugLine_;
    std::vector<Balloon> balloons_;
    engine::TweenHandle fillTween_;
    engine::SoundHandle popSound_;
    std::int64_t frame_ = 0;
    engine::ListenerId frameListener_ = 0;
    // Shared with the callbacks, which hold it weakly and check both that it exists and that it is
    // true.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

KIDSAPP_SCENE("scenes.loadingScreen", LoadingScreen);
