// The paged slider ("ui.slider"): tiles six to a page (three columns, two
// rows), pages side by side one screen wide, turned by a short horizontal
// drag or by the page dots. One slider at a time; the module holds its state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/value.h"

namespace corelib::slider {

// options: parent (objectValue of a group), frontW (317), width (220),
// height (154), yOffset (30), yspace (70), titles (list of objectValues).
// config and license do not change what is drawn.
void drawSlider(const std::vector<engine::DisplayObjectRef>& tiles,
                const engine::Value& config = engine::Value(), const std::string& name = "none",
                const std::string& license = "", const engine::Value& options = engine::Value());
void clean();
void visibility(bool visible = false);
void gotoPage(int page);

bool active();
const std::string& name();
int currentPage();
int pageCount();
std::shared_ptr<engine::Group> slideGroup();
const std::vector<engine::DisplayObjectRef>& dots();
engine::DisplayObjectRef currentDot();

}  // namespace corelib::slider
