/*
 * Builds a modal message box on the overlay layer and keeps handles to it in one shared slot,
 * which the small accessors read. showPopup creates the pieces from back to front: veil, panel,
 * logo, button, text. Pressing OK takes the group off the screen, empties the slot and then runs
 * the caller's callback. There is no queue here: a further call builds another popup and points
 * the slot at it.
 */
#include "app/tools/popup.h"

#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/uiMaker.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace app::popup {

namespace {

const engine::Logger plog("POPUP");

struct Slot {
    std::shared_ptr<engine::Group> group;
    engine::DisplayObjectRef ok;
    std::shared_ptr<engine::Text> text;
};
Slot& slot() {
    static Slot s;
    return s;
}

const engine::Color kTextBlue = engine::rgb255(3, 102, 136);
const engine::Color kSkyBlue = engine::rgb255(97, 196, 248);

std::string appFont() {
    Value f = gameConf().get("font");
    return f.isString() && !f.strRef().empty() ? f.asString() : std::string("Comic Neue");
}

engine::Value colorList(engine::Color c) {
    return engine::Value(engine::Table::array({c.r, c.g, c.b}));
}

}  // namespace

std::shared_ptr<engine::Group> current() { return slot().group; }
engine::DisplayObjectRef okButton() { return slot().ok; }
std::shared_ptr<engine::Text> message() { return slot().text; }

void showPopup(const std::string& text, std::function<void()> callbackValidate,
               const std::string& imgPathTitle, double width, double height) {
    // Zero or a negative size means the default, so a caller may leave either one at 0.
    const double w = width > 0 ? width : 600, h = height > 0 ? height : 400;
    auto layer = engine::composer().overlayLayer();
    auto g = engine::display::newGroup(layer.get());
    // With the group at the middle of the screen, its children are placed from there: 0, 0 is the
    // popup's centre.
    g->x = engine::display::contentWidth() / 2.0;
    g->y = engine::display::contentHeight() / 2.0;

    // While it shows, the popup takes every touch and tap on screen: nothing
    // beneath it (a scene, or the side bar above the scenes) hears them.
    auto veil = engine::display::newRect(g.get(), 0, 0, engine::display::contentWidth(),
                                         engine::display::contentHeight());
    veil->setFillColor({0, 0, 0, 0.6});
    engine::runtime().input().addTouchListener(veil,
                                               [](const engine::TouchEvent&) { return true; });
    engine::runtime().input().addModal(g);

    auto panel = engine::display::newRoundedRect(g.get(), 0, 0, w, h, 55);
    panel->setFillColor({1, 1, 1, 0.9});
    panel->stroke = engine::Paint::solid({1, 1, 1, 1});
    panel->strokeWidth = 6;

    if (auto sheet = corelib::uiMaker().loadSheet("Assets.loadingscreen.spritesheet_loading",
                                                  "Assets/loadingscreen/spritesheet_loading.png")) {
        if (auto row = sheet->frameIndex("loading_screen_logo")) {
            if (auto logo = engine::display::newImageFromSheet(g.get(), sheet->sheet, *row)) {
                logo->xScale = logo->yScale = 0.25;
                logo->x = 0;
                // Drawn at a quarter of its size, the logo has half its height at height * 0.125.
                // With h = 400 and a picture 400 high this gives -200 - 50 + 15 = -235, so it
                // overlaps the panel's top edge by 15.
                logo->y = -h / 2 - logo->height() * 0.125 + 15;
            }
        }
    } else {
        plog("no loading-screen sheet, popup without its logo");
    }

    // The button sits in the group and holds this callback; a strong pointer here would make the
    // group keep itself alive.
    std::weak_ptr<engine::Group> weak = g;
    engine::Value d = engine::Value(engine::Table::make());
    d.set("title", "OK");
    d.set("color", colorList(kTextBlue));
    d.set("outercolor", colorList(kSkyBlue));
    d.set("lineWidth", 6);
    d.set("radius", 40);
    d.set("callback", engine::Value([weak, callbackValidate](const engine::Args&) {
              if (auto grp = weak.lock()) {
                  grp->removeSelf();
                  // Emptied before callbackValidate runs, because that call may open another popup
                  // and fill the slot again. The comparison spares the handles of a newer popup.
                  if (slot().group == grp) slot() = Slot{};
              }
              if (callbackValidate) callbackValidate();
              return engine::Value();
          }));
    auto ok = corelib::commonUI::circleButton(d);
    g->insert(ok);
    // Bottom right corner, 15 in from both edges: a 100 x 100 button on a 600 x 400 panel lands at
    // 235, 135.
    ok->x = w / 2 - ok->width() / 2 - 15;
    ok->y = h / 2 - ok->height() / 2 - 15;

    engine::TextOptions o;
    o.text = text.empty() ? "missing_text" : text;
    o.font = appFont();
    o.fontSize = 24;
    o.width = w - 20;
    o.align = engine::TextAlign::Center;
    auto t = engine::display::newText(g.get(), o);
    t->setFillColor(kTextBlue);
    t->x = 0;
    t->y = -ok->height();
    (void)imgPathTitle;  // carried through; no caller gives one

    slot() = Slot{g, ok, t};
}

}  // namespace app::popup
