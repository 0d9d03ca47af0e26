#include "app/game/snapshot.h"

#include "app/Languages/translations.h"
#include "app/game/miniGameScene.h"
#include "engine/log.h"
#include "engine/nativeui.h"

namespace app::snapshot {

namespace {
const engine::Logger slog("SNAPSHOT");
}  // namespace

void goSave(MiniGameScene& scene, Options o) {
    scene.preloadSound(kShutter, engine::BaseDir::Resources);
    scene.play(kShutter);

    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    auto logo = engine::display::newImage(scene.view.get(), kLogo, engine::BaseDir::Resources);
    if (logo) {
        const double w = logo->width();
        const double s = w > 250 ? 250 / w : 1;
        logo->xScale = logo->yScale = s;
        logo->x = W - 5 - w * s / 2;
        logo->y = H - 5 - logo->height() * s / 2;
        logo->isVisible = false;
        logo->name = "snapshot.logo";
    } else {
        slog(std::string("no logo ") + kLogo + ": the picture goes without it");
    }
    for (auto& b : o.hide)
        if (b) b->isVisible = false;
    for (auto& b : o.clear)
        if (b) b->alpha = 0;

    scene.after(kDelayMs, [o, logo] {
        if (logo) logo->isVisible = true;
        const bool saved = o.save && o.save();
        if (saved) {
            engine::native::showAlert(_t("success"), _t("picture_saved_to_library"), {_t("ok")});
        } else {
            slog("the picture could not be saved");
            engine::native::showAlert(_t("picture_not_saved"), "", {_t("ok")});
        }
        if (logo) logo->removeSelf();
        for (auto& b : o.hide)
            if (b) b->isVisible = true;
        for (auto& b : o.clear)
            if (b) b->alpha = 1;
    });
}

}  // namespace app::snapshot
