// Anchoring helpers: which point of an object its position places.
#pragma once

#include <map>
#include <string>

#include "engine/display.h"

namespace corelib {

constexpr bool gfx2 = true;
constexpr double gfxF = 255;

// Throws "MISSING OBJECT CALLED IN ANCHOR CENTER" for a null object.
void anchorCenter(engine::DisplayObject* obj);
void anchorTopLeft(engine::DisplayObject* obj);
void anchorTopCenter(engine::DisplayObject* obj);
void anchorBottomCenter(engine::DisplayObject* obj);
void anchorBottomLeft(engine::DisplayObject* obj);
void anchorBottomRight(engine::DisplayObject* obj);
// "Center" (default), "BottomLeft", "BottomCenter", "TopLeft"; others log.
void anchor(engine::DisplayObject* obj, const std::string& ref = "Center");
const std::map<std::string, void (*)(engine::DisplayObject*)>& anchorFunction();

}  // namespace corelib
