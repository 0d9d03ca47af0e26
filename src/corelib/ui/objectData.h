// Fields that the app's code keeps on display objects beside the engine's own:
// the description an object was built from, its named elements, its press and
// release hooks, its per-frame update, and a free record for other modules
// (the object registry's `referenceName` and `isRemoved`, ...).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/display.h"
#include "engine/value.h"

namespace corelib {

using engine::DisplayObject;
using engine::DisplayObjectRef;
using engine::Value;

struct ObjectData {
    Value objdata;  // the filled copy of the description (nil when not built by uiMaker)
    // A group's or button's built elements by element name, in building order.
    std::vector<std::pair<std::string, DisplayObjectRef>> elements;
    DisplayObjectRef element(const std::string& name) const;
    void setElement(const std::string& name, DisplayObjectRef obj);

    std::function<void(double frame)> update;  // from the description's `update` map
    bool hasAction = false;
    double startScale = 1;
    std::function<void()> animateIn;                                                 // press hook
    std::function<void(std::function<void()> callback, double delayMs)> animateOut;  // release hook
    bool releasePending = false;
    std::string sceneName;  // registry the object is registered in ("" when none)
    std::string type;       // the description's type ("image", "group", ...)
    Value fields = Value(engine::Table::make());  // free per-object record
};

// The record of an object, made on first use; it lives as long as the object.
ObjectData& objectData(const DisplayObject& obj);
// The record when one was made, else null.
ObjectData* findObjectData(const DisplayObject* obj);

// Display objects inside Values (filler arguments, params records).
Value objectValue(const DisplayObjectRef& obj);
DisplayObjectRef objectOf(const Value& v);

}  // namespace corelib
