/*
 * Takes a picture of a screen in two stages: the logo is placed and the controls vanish at once,
 * then a delayed step saves the picture, reports the result and puts the screen back. Both ways in
 * play the shutter sound by their screen's own means and then share the same routine, which knows
 * the screen just as a view and a delayed call.
 */
#include "app/game/snapshot.h"

#include "app/Languages/translations.h"
#include "app/game/miniGameScene.h"
#include "corelib/tools/audioManager.h"
#include "engine/log.h"
#include "engine/nativeui.h"

namespace app::snapshot {

namespace {
const engine::Logger slog("SNAPSHOT");
void shoot(const Host& host, Options o);
}  // namespace

void goSave(MiniGameScene& scene, Options o) {
    scene.preloadSound(kShutter, engine::BaseDir::Resources);
    scene.play(kShutter);
    Host host;
    host.view = scene.view.get();
    host.after = [&scene](double ms, std::function<void()> fn) { scene.after(ms, std::move(fn)); };
    shoot(host, std::move(o));
}

void goSave(const Host& host, Options o) {
    auto& audio = corelib::audioManager();
    audio.preloadSound(kShutter);
    audio.play(kShutter);
    shoot(host, std::move(o));
}

namespace {

void shoot(const Host& host, Options o) {
    const engine::Bounds area =
        o.area.value_or(engine::Bounds{0.0, 0.0, double(engine::display::contentWidth()),
                                       double(engine::display::contentHeight())});
    auto logo = engine::display::newImage(host.view, kLogo, engine::BaseDir::Resources);
    if (logo) {
        const double w = logo->width();
        // A logo 500 wide is halved to 250, while a smaller one keeps its size. Halved, its centre
        // lies 5 + 125 from the right edge of the area.
        const double s = w > 250 ? 250 / w : 1;
        logo->xScale = logo->yScale = s;
        logo->x = area.xMax - 5 - w * s / 2;
        logo->y = area.yMax - 5 - logo->height() * s / 2;
        // It stays hidden during the delay and appears just before the capture.
        logo->isVisible = false;
        logo->name = "snapshot.logo";
    } else {
        slog(std::string("no logo ") + kLogo + ": the picture goes without it");
    }
    for (auto& b : o.hide)
        if (b) b->isVisible = false;
    for (auto& b : o.clear)
        if (b) b->alpha = 0;

    // The options and the logo are captured by value, because this function has returned by the
    // time the step runs.
    host.after(kDelayMs, [o, logo] {
        if (logo) logo->isVisible = true;
        // Options without a save function count as a failed save.
        const bool saved = o.save && o.save();
        if (saved) {
            engine::native::showAlert(_t("success"), _t("picture_saved_to_library"), {_t("ok")});
        } else {
            slog("the picture could not be saved");
            engine::native::showAlert(_t("picture_not_saved"), "", {_t("ok")});
        }
        if (logo) logo->removeSelf();
        // Restoring sets fixed values, here and for alpha below, so the lists suit objects that
        // were visible and fully opaque before.
        for (auto& b : o.hide)
            if (b) b->isVisible = true;
        for (auto& b : o.clear)
            if (b) b->alpha = 1;
    });
}

}  // namespace

}  // namespace app::snapshot
