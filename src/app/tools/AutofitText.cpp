/*
 * Finds a fitting font size by building the text, measuring it and building it again one step
 * smaller, then places and colours the last one built. The same function is registered as a module
 * for scripts, where a call without arguments uses the defaults throughout.
 */
#include "app/tools/AutofitText.h"

#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "corelib/coreapp.h"
#include "corelib/ui/objectData.h"

namespace app::AutofitText {

std::shared_ptr<engine::Text> newText(const engine::Value& p) {
    double width = p.get("width").asNumber(0.9 * gameConfLoader().screenW());
    double size = p.get("fontSize").asNumber(gameConfLoader().screenH() / 30);
    double minSize = p.get("fontSizeMin").asNumber(6);
    double step = p.get("incrementSize").asNumber(1);
    // A step of zero or less would never shrink the text, and the loop below might not end.
    if (step <= 0) step = 1;
    engine::TextOptions o;
    o.text = p.get("text").asString();
    // The app font the entry point settled on (the configured one, else its default).
    o.font = p.get("font").asString(app::globals().fawnFont);
    auto make = [&](double s) {
        o.fontSize = s;
        auto t = std::make_shared<engine::Text>(o);
        return t;
    };
    auto t = make(size);
    // With size 20, step 4 and minimum 10, the tries are 20, 16 and 12; the next would be 8, so
    // the text is made at 10 and kept even if still too wide. A starting size below the minimum
    // stays when it fits, as the minimum is checked only after a step.
    while (t->width() >= width) {
        size -= step;
        if (size < minSize) {
            t = make(minSize);
            break;
        }
        t = make(size);
    }
    // The pair is read from index 1, x before y. The default puts x at the text's left edge and y
    // at its middle height.
    engine::Value ref = p.get("refPoint");
    t->anchorX = ref.isTable() ? ref.at(1).asNumber(0) : 0;
    t->anchorY = ref.isTable() ? ref.at(2).asNumber(0.5) : 0.5;
    t->x = p.get("x").asNumber(0);
    t->y = p.get("y").asNumber(0);
    engine::Value c = p.get("color");
    if (c.isTable())
        t->setFillColor(engine::rgb255(c.at(1).asNumber(), c.at(2).asNumber(), c.at(3).asNumber()));
    else
        t->setFillColor({1, 1, 1, 1});
    return t;
}

namespace {
const corelib::ModuleRegistration reg("tools.AutofitText", [] {
    auto m = engine::Table::make();
    m->set("newText", engine::Value(engine::Function([](const engine::Args& a) {
               return corelib::objectValue(newText(a.empty() ? engine::Value() : a[0]));
           })));
    return engine::Value(m);
});
}  // namespace

}  // namespace app::AutofitText
