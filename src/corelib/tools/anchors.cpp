/*
 * Sets the anchor of display objects as fractions of their size, x from 0 at the left to 1 at the
 * right and y from 0 at the top to 1 at the bottom. The named functions all write through set();
 * anchor() picks one of them by a text key, and the module at the end hands all six to scripts.
 */
#include "corelib/tools/anchors.h"

#include <stdexcept>

#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "corelib/ui/objectData.h"

namespace corelib {

namespace {
void set(engine::DisplayObject* o, double x, double y) {
    if (!o) return;
    o->anchorX = x;
    o->anchorY = y;
}
}  // namespace

// Checks for null itself because set() would quietly ignore it, as it does for the other five
// functions.
void anchorCenter(engine::DisplayObject* o) {
    if (!o) throw std::runtime_error("MISSING OBJECT CALLED IN ANCHOR CENTER");
    set(o, 0.5, 0.5);
}
void anchorTopLeft(engine::DisplayObject* o) { set(o, 0, 0); }
void anchorTopCenter(engine::DisplayObject* o) { set(o, 0.5, 0); }
void anchorBottomCenter(engine::DisplayObject* o) { set(o, 0.5, 1); }
void anchorBottomLeft(engine::DisplayObject* o) { set(o, 0, 1); }
void anchorBottomRight(engine::DisplayObject* o) { set(o, 1, 1); }

const std::map<std::string, void (*)(engine::DisplayObject*)>& anchorFunction() {
    static const std::map<std::string, void (*)(engine::DisplayObject*)> m{
        {"Center", anchorCenter},
        {"BottomLeft", anchorBottomLeft},
        {"BottomCenter", anchorBottomCenter},
        {"TopLeft", anchorTopLeft}};
    return m;
}

// An unknown key is logged and leaves the object as it was. The keys are those of the map, so
// "TopCenter" is unknown here although anchorTopCenter() exists.
void anchor(engine::DisplayObject* obj, const std::string& ref) {
    auto it = anchorFunction().find(ref);
    if (it == anchorFunction().end()) {
        log("ANCHOR : unknown ref point" + ref);
        return;
    }
    it->second(obj);
}

namespace {
const ModuleRegistration reg("tools.anchors", [] {
    auto m = engine::Table::make();
    using Fn = void (*)(engine::DisplayObject*);
    const std::pair<const char*, Fn> all[] = {
        {"anchorCenter", anchorCenter},         {"anchorTopLeft", anchorTopLeft},
        {"anchorTopCenter", anchorTopCenter},   {"anchorBottomCenter", anchorBottomCenter},
        {"anchorBottomLeft", anchorBottomLeft}, {"anchorBottomRight", anchorBottomRight}};
    for (const auto& [name, fn] : all) {
        // Copied to a plain variable because a lambda cannot capture a structured binding before
        // C++20.
        Fn f = fn;
        m->set(name, engine::Value(engine::Function([f](const engine::Args& a) {
                   // A call without arguments passes null: anchorCenter then throws and the others
                   // do nothing.
                   f(a.empty() ? nullptr : objectOf(a[0]).get());
                   return engine::Value();
               })));
    }
    return engine::Value(m);
});
}  // namespace

}  // namespace corelib
