/*
 * Building blocks shared by the start-up screens: sky backgrounds, sprite sheet helpers, the link
 * to the progress source and a status bar. A screen passes its handler to registerStatusHandler,
 * and the events that come back can go to StatusBar::apply, which updates text and bar and reports
 * when progress is complete. Positions are worked out from the content size when an object is
 * made.
 */
#include "app/core/startupScreens.h"

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/sheetinfo.h"
#include "engine/input.h"
#include "engine/log.h"

namespace app {

using engine::Value;

namespace {
engine::Logger llog("SCREENS");
}

std::shared_ptr<engine::Rect> newSkyBackground(engine::Group* parent) {
    double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    // The position is the rectangle's centre, so half the width and height make it cover the whole
    // content area.
    auto bg = engine::display::newRect(parent, w / 2, h / 2, w, h);
    bg->setFillGradient(engine::rgb255(112, 222, 255), engine::rgb255(185, 239, 255), "down");
    bg->name = "background";
    return bg;
}

std::shared_ptr<engine::TurningPicture> newSkyWithRays(engine::Group* parent) {
    // Soft light turning over a smooth sky across the whole screen: one object
    // draws both, the light from a table by radius and angle made once.
    double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    auto sky = engine::newTurningPicture(parent, w, h, engine::rgb255(112, 222, 255),
                                         engine::rgb255(185, 239, 255),
                                         "Assets/loadingscreen/loading_godrays.png");
    sky->x = w / 2;
    sky->y = h / 2;
    sky->name = "sky";
    return sky;
}

std::shared_ptr<engine::ImageSheet> loadModuleSheet(const std::string& module) {
    auto sheet = corelib::loadImageSheet(module);
    if (!sheet) llog("no sheet " + module);
    return sheet;
}

int moduleFrame(const std::string& module, const std::string& frameName) {
    try {
        // An unknown frame name and a sheet that fails to load both give 0, so callers can't tell
        // the two apart.
        return corelib::loadSheetInfo(module)->getFrameIndex(frameName).value_or(0);
    } catch (const corelib::SheetError&) {
        return 0;
    }
}

engine::SequenceData popOnce(int count, double ms) {
    engine::SequenceData seq;
    seq.name = "pop";
    seq.start = 1;
    seq.count = count;
    seq.time = ms;
    seq.loopCount = 1;
    return seq;
}

void registerStatusHandler(const Value& callback, std::weak_ptr<bool> alive,
                           std::function<void(const Value&)> handler) {
    // ScreenManager's progress callback calls the new handler at once, before this function
    // returns, so whatever the handler uses must be ready beforehand. The caller keeps the shared
    // flag behind alive; once it is false or released, later events are ignored.
    callback(Value(
        engine::Table::object({{"name", "setStatusCallback"},
                               {"callback", Value([alive, handler](const engine::Args& a) -> Value {
                                    auto live = alive.lock();
                                    if (live && *live) handler(a.empty() ? Value() : a[0]);
                                    return Value();
                                })}})));
}

engine::Color configTextColor() {
    Value c = gameConf().get("textcolor");
    if (!c.isTable() || c.size() < 3) return {0, 0, 0};
    double r = c.at(1).asNumber(), g = c.at(2).asNumber(), b = c.at(3).asNumber();
    // One component above 1 makes all three count as 0 to 255: {255, 128, 0} is scaled down, while
    // {1, 0, 0} is taken as full red. Fewer than three components give black.
    if (r > 1 || g > 1 || b > 1) return engine::rgb255(r, g, b);
    return {r, g, b};
}

const std::string& appFont() { return globals().fawnFont; }

std::shared_ptr<StatusBar> StatusBar::make(engine::Group* parent) {
    auto sb = std::make_shared<StatusBar>();
    double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    sb->group = engine::display::newGroup(parent);
    sb->group->name = "statusBar";
    // Leaves a margin of 10 at the sides and the bottom. For a 1000 by 600 area the bar is 980
    // wide with its centre at y 570, so it spans 550 to 590.
    double bw = W - 20, cy = H - 10 - 20;
    sb->background = engine::display::newRect(sb->group.get(), W / 2, cy, bw, 40);
    sb->background->setFillColor({0.9, 0.9, 0.9});
    sb->background->name = "statusBarBackground";
    sb->fill = engine::display::newRect(sb->group.get(), W / 2, cy, bw, 40);
    sb->fill->setFillColor(engine::rgb255(97, 196, 248));
    sb->fill->name = "statusBarFill";
    engine::TextOptions o;
    o.text = _t("initializing");
    o.font = appFont();
    o.fontSize = 25;
    sb->text = engine::display::newText(sb->group.get(), o, W / 2, cy);
    sb->text->setFillColor(configTextColor());
    sb->text->name = "statusBarText";
    // Starts with a thin strip, 9.8 wide on a 980 bar, and places the fill, which was made at full
    // width.
    sb->progress(0.01);
    return sb;
}

void StatusBar::setText(const std::string& t) {
    if (text) text->setText(t);
}

void StatusBar::progress(double p) {
    pct = p;
    if (!fill || !background) return;
    double bw = background->width();
    // A negative share gives an empty bar, not a negative width.
    double w = std::max(0.0, bw * p);
    double left = background->x - bw / 2;
    fill->setWidth(w);
    // The fill is positioned by its centre, so it must move as it grows to keep its left edge
    // fixed. For a 980 bar centred at 500 and p 0.25, the width is 245, left is 10 and x becomes
    // 132.5.
    fill->x = left + w / 2;
}

// Each field is handled on its own, so one event may carry a text, an action and a share. The
// result is true only if this event has a numeric pct of at least 1; one with just a status gives
// false even when the bar is full. onAction is called unchecked and must not be empty.
bool StatusBar::apply(const Value& event, const std::function<void(const std::string&)>& onAction) {
    if (event.get("status").isString()) setText(event.get("status").strRef());
    Value action = event.get("action");
    if (action.isString()) onAction(action.strRef());
    Value p = event.get("pct");
    if (!p.isNumber()) return false;
    progress(p.asNumber());
    return p.asNumber() >= 1;
}

void StatusBar::offerSkip(std::function<void()> onTap) {
    setText(_t("press_to_skip"));
    // A repeated offer renews the text but adds no second listener; the first onTap stays in force
    // and the new one is dropped.
    if (tappable) return;
    tappable = true;
    engine::onTap(group, [onTap = std::move(onTap)](const engine::TapEvent&) {
        onTap();
        return true;
    });
}

}  // namespace app
