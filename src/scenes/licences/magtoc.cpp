#include "scenes/licences/magtoc.h"

#include <algorithm>
#include <vector>

#include "app/constants.h"
#include "app/core/tools.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"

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

    // The panel holds a drawn contents page, as large as fits, so the page
    // shows what it is without controls of its own.
    const double pw = W - 20, ph = H - th - 20;
    page =
        display::newImage(view.get(), "Assets/magazine/contents.png", engine::BaseDir::Resources);
    if (page && page->width() > 0 && page->height() > 0) {
        const double s = std::min((pw - 20) / page->width(), (ph - 20) / page->height());
        page->xScale = page->yScale = s;
        page->x = W / 2;
        page->y = r->y + ph / 2;
        page->name = "tocPage";
    }

    // The page's way back to the home, for a mouse and for the back key.
    alive_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = alive_;
    backBtn = corelib::commonUI::backButton([this, alive] {
        if (!alive.expired()) goBack();
    });
    if (backBtn) {
        backBtn->name = "tocBack";
        view->insert(backBtn);
    }
}

void MagToc::show(const engine::SceneEvent& e) {
    if (e.isDid()) app::setBackButtonCallback(alive_, [this] { goBack(); });
}

void MagToc::goBack() {
    std::vector<engine::DisplayObjectRef> objs;
    for (const auto& o : {engine::DisplayObjectRef(title), panel, page, backBtn})
        if (o) objs.push_back(o);
    app::tools::fadeToHome(objs);
}

void MagToc::hide(const engine::SceneEvent& e) {
    // The page has no sounds to release; every visit builds it anew.
    if (e.isDid()) {
        engine::composer().removeScene(kName);
        return;
    }
    app::clearBackButtonCallback(alive_);
    clean();
}

void MagToc::destroy(const engine::SceneEvent&) {
    app::clearBackButtonCallback(alive_);
    alive_.reset();
    clean();
}

void MagToc::clean() {
    for (const auto& o : {engine::DisplayObjectRef(title), panel, page, backBtn})
        if (o) o->removeSelf();
    title.reset();
    panel.reset();
    page.reset();
    backBtn.reset();
}

}  // namespace scenes::home

KIDSAPP_SCENE("scenes.licences.magtoc", scenes::home::MagToc);
