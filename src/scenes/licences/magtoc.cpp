#include "scenes/licences/magtoc.h"

#include "app/constants.h"
#include "app/gameConf/gameConf.h"

namespace scenes::home {

namespace display = engine::display;

void MagToc::create(const engine::SceneEvent& e) {
    const double W = display::contentWidth(), H = display::contentHeight();
    // Neither is shown; they are kept as the page was given them.
    activity = e.params.get("activity").asString("videos");
    license = e.params.get("license").asString(app::gameConf().get("monoLicence").asString());

    engine::TextOptions o;
    o.text = kTitle;
    o.font = app::globals().fawnFont;
    o.fontSize = 80;
    o.width = W;
    o.align = engine::TextAlign::Center;
    title = display::newText(view.get(), o);
    title->setFillColor({0.5, 0.5, 0.5, 1});
    title->anchorY = 0;
    title->x = W / 2;
    title->y = 5;
    title->name = "tocTitle";

    const double th = title->height();
    auto r = display::newRoundedRect(view.get(), W / 2, 0, W - 20, H - th - 20, 10);
    r->setFillColor({0.5, 0.5, 0.5, 0.5});
    r->anchorY = 0;
    r->y = 5 + th + 10;
    r->name = "tocPanel";
    panel = r;
}

void MagToc::hide(const engine::SceneEvent& e) {
    // The page has no sounds to release.
    if (e.isWill()) clean();
}

void MagToc::destroy(const engine::SceneEvent&) { clean(); }

void MagToc::clean() {
    if (title) title->removeSelf();
    if (panel) panel->removeSelf();
    title.reset();
    panel.reset();
}

}  // namespace scenes::home

KIDSAPP_SCENE("scenes.licences.magtoc", scenes::home::MagToc);
