// commonUI's frame pieces: the fit rules, the configured logo, and the
// `delight` filter and load mask of the effects.
#pragma once

#include <memory>

#include "engine/display.h"
#include "engine/value.h"

namespace corelib::commonUI {

// Fit rules: both scales set to one ratio of the screen to the object's own size.
engine::DisplayObjectRef bestFit(const engine::DisplayObjectRef& obj);    // covers the screen
engine::DisplayObjectRef fitWidth(const engine::DisplayObjectRef& obj);   // screen width
engine::DisplayObjectRef fillWidth(const engine::DisplayObjectRef& obj);  // up to it when narrower
// Covers width x height (default the screen), centre anchor; moved to the
// screen centre only when the box is the screen. Throws for a null object.
engine::DisplayObjectRef bestFill(const engine::DisplayObjectRef& img, double width = -1,
                                  double height = -1);
inline void bestFitBG(const engine::DisplayObjectRef&, double, double) {}

// The logo of the interface language, built from the configuration's "logo".
engine::DisplayObjectRef getConfLogo(engine::Group* group = nullptr);
engine::DisplayObjectRef getLogo(engine::Group* group = nullptr);

}  // namespace corelib::commonUI

namespace corelib {
// Registers the composite filter "filter.delight" (stages desat, lighten).
void registerDelight();
// Sets the filter on obj with the stages' intensities (stickers use 1 and 0.75).
void applyDelight(engine::DisplayObject& obj, double desat = 1, double lighten = 0.75);
// The touch-blocking mask built once per run from `base` of "loadMask".
engine::DisplayObjectRef loadMask();
void resetLoadMask();  // tests
}  // namespace corelib
