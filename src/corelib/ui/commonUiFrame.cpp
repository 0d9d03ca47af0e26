#include "corelib/ui/commonUiFrame.h"

#include <algorithm>
#include <stdexcept>

#include "app/gameConf/gameConf.h"
#include "corelib/tools/anchors.h"
#include "corelib/ui/uiMaker.h"
#include "engine/input.h"

namespace corelib {

namespace {
double screenW() { return app::gameConfLoader().screenW(); }
double screenH() { return app::gameConfLoader().screenH(); }
void scaleTo(engine::DisplayObject& o, double s) { o.xScale = o.yScale = s; }
engine::DisplayObjectRef mask_;
}  // namespace

namespace commonUI {

engine::DisplayObjectRef bestFit(const engine::DisplayObjectRef& o) {
    if (!o || o->width() <= 0 || o->height() <= 0) return o;
    scaleTo(*o, std::max(screenW() / o->width(), screenH() / o->height()));
    return o;
}

engine::DisplayObjectRef fitWidth(const engine::DisplayObjectRef& o) {
    if (!o || o->width() <= 0) return o;
    scaleTo(*o, screenW() / o->width());
    return o;
}

engine::DisplayObjectRef fillWidth(const engine::DisplayObjectRef& o) {
    if (!o || o->width() <= 0) return o;
    scaleTo(*o, o->width() < screenW() ? screenW() / o->width() : 1);
    return o;
}

engine::DisplayObjectRef bestFill(const engine::DisplayObjectRef& img, double w, double h) {
    bool screen = w < 0 && h < 0;
    if (w < 0) w = screenW();
    if (h < 0) h = screenH();
    anchorCenter(img.get());
    if (img->width() > 0 && img->height() > 0)
        scaleTo(*img, std::max(w / img->width(), h / img->height()));
    if (screen || (w == screenW() && h == screenH())) {
        img->x = screenW() / 2;
        img->y = screenH() / 2;
    }
    return img;
}

engine::DisplayObjectRef getConfLogo(engine::Group*) {
    Value d(engine::Table::make());
    d.set("type", "logo");
    return uiMaker().makeObject(d);
}

engine::DisplayObjectRef getLogo(engine::Group* group) {
    auto logo = getConfLogo(group);
    if (logo && group) group->insert(logo);
    return logo;
}

}  // namespace commonUI

void registerDelight() {
    engine::defineCompositeFilter("filter.delight", {"filter.desaturate", "filter.brightness"});
}

void applyDelight(engine::DisplayObject& obj, double desat, double lighten) {
    registerDelight();
    obj.filter = engine::Filter{"filter.delight",
                                {{"filter1.intensity", desat}, {"filter2.intensity", lighten}}};
}

engine::DisplayObjectRef loadMask() {
    if (mask_) return mask_;
    Value conf = app::gameConfLoader().getConf("loadMask");
    Value base = conf.get("base");
    if (base.isTable()) mask_ = uiMaker().makeObject(base);
    if (!mask_) {
        // No configured look: a faint veil over the whole screen.
        auto r =
            engine::display::newRect(nullptr, screenW() / 2, screenH() / 2, screenW(), screenH());
        r->setFillColor({0, 0, 0, 1});
        r->alpha = 0.3;
        mask_ = r;
    }
    engine::onTouch(mask_, [](const engine::TouchEvent&) { return true; });
    engine::onTap(mask_, [](const engine::TapEvent&) { return true; });
    return mask_;
}

void resetLoadMask() { mask_.reset(); }

}  // namespace corelib
