#include "app/tools/CommonUI.h"

#include "app/tools/SheetHelper.h"
#include "corelib/ui/objectData.h"
#include "engine/input.h"
#include "engine/log.h"

namespace app::CommonUI {

namespace {

void show(Toggle& t, bool active) {
    t.active = active;
    if (t.buttonToggleOn) t.buttonToggleOn->isVisible = active;
    if (t.buttonToggleOff) t.buttonToggleOff->isVisible = !active;
}

}  // namespace

ButtonList newButtonList() { return std::make_shared<std::vector<std::weak_ptr<Group>>>(); }

Toggle& toggleOf(const Group& g) {
    engine::Value& fields = corelib::objectData(g).fields;
    auto t = fields.get("toggle").handleAs<Toggle>();
    if (!t) {
        t = std::make_shared<Toggle>();
        fields.set("toggle", engine::Value::handle(t));
    }
    return *t;
}

void toggle(const std::shared_ptr<Group>& g, const engine::TapEvent& event,
            std::optional<bool> boolCallOnTap) {
    if (!g) return;
    Toggle& t = toggleOf(*g);
    if (t.buttonList && !t.active) {
        show(t, true);
        for (auto& w : *t.buttonList) {
            auto other = w.lock();
            if (!other || other == g) continue;
            Toggle& o = toggleOf(*other);
            if (o.id.isNil() || o.id.asString() != t.id.asString() || o.id.type() != t.id.type())
                show(o, false);
        }
    } else if (!t.buttonList) {
        show(t, !t.active);
    } else if (boolCallOnTap && !*boolCallOnTap) {
        show(t, false);
    }
    if (!(boolCallOnTap && !*boolCallOnTap) && t.onTap) {
        engine::log("ONTAP");
        t.onTap(event);
    }
}

void applyToggleFunction(const std::shared_ptr<Group>& g) {
    if (!g) return;
    std::weak_ptr<Group> weak = g;
    engine::onTap(g, [weak](const engine::TapEvent& e) {
        if (auto s = weak.lock()) toggle(s, e);
        return true;
    });
}

std::shared_ptr<Group> newRatioButtonImage(const std::string& sheet, const std::string& imageFrame,
                                           ButtonList buttonList,
                                           std::function<void(const engine::TapEvent&)> onTap,
                                           bool active) {
    auto g = engine::display::newGroup();
    g->removeSelf();
    Toggle& t = toggleOf(*g);
    t.buttonToggleOff = SheetHelper::newImage(sheet, imageFrame);
    t.buttonToggleOn = SheetHelper::newImage(sheet, imageFrame + "_over");
    for (auto& img : {t.buttonToggleOff, t.buttonToggleOn})
        if (img) {
            g->insert(img);
            img->x = img->y = 0;
        }
    t.onTap = std::move(onTap);
    t.buttonList = std::move(buttonList);
    if (t.buttonList) t.buttonList->push_back(g);
    show(t, active);
    applyToggleFunction(g);
    return g;
}

std::shared_ptr<engine::Rect> loadBackgroundGrey(Group* group) {
    const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    auto r = engine::display::newRect(group, w / 2, h / 2, w, h);
    r->setFillColor({0, 0, 0, 80 / 255.0});
    engine::onTouch(r, [](const engine::TouchEvent&) { return true; });
    engine::onTap(r, [](const engine::TapEvent&) { return true; });
    return r;
}

engine::DisplayObjectRef loadBackground(Group* group, const std::string& imgPath, double w,
                                        double h) {
    auto img = engine::display::newImageRect(group, imgPath, engine::BaseDir::Resources, w, h);
    if (!img) return nullptr;
    img->x = engine::display::contentWidth() / 2;
    img->y = engine::display::contentHeight() / 2;
    return img;
}

}  // namespace app::CommonUI
