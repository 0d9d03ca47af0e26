// The older controls drawn from sheet frames (`CommonUI`), apart from the
// shared `commonUI`: radio and check toggles, the touch-eating grey veil and a
// screen background.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/value.h"

namespace app::CommonUI {

using engine::Group;
// The members of one radio set, shared by them (told apart by their id).
using ButtonList = std::shared_ptr<std::vector<std::weak_ptr<Group>>>;
ButtonList newButtonList();

// A toggle group's parts (kept on the group).
struct Toggle {
    engine::DisplayObjectRef buttonToggleOn, buttonToggleOff;
    bool active = false;
    std::function<void(const engine::TapEvent&)> onTap;
    ButtonList buttonList;
    engine::Value id;
};
Toggle& toggleOf(const Group& g);  // made on first use

// Makes a tap on the group toggle it.
void applyToggleFunction(const std::shared_ptr<Group>& g);
// A set member that is inactive becomes the only active one; outside a set it
// flips; an active member stays active unless boolCallOnTap is false. Then,
// unless boolCallOnTap is false, onTap runs.
void toggle(const std::shared_ptr<Group>& g, const engine::TapEvent& event = {},
            std::optional<bool> boolCallOnTap = std::nullopt);
// A radio image button: frame imageFrame inactive, imageFrame + "_over" active.
std::shared_ptr<Group> newRatioButtonImage(const std::string& sheet, const std::string& imageFrame,
                                           ButtonList buttonList,
                                           std::function<void(const engine::TapEvent&)> onTap,
                                           bool active);

// A screen-sized black veil at alpha 80/255 that takes every touch.
std::shared_ptr<engine::Rect> loadBackgroundGrey(Group* group);
// The picture centred on the screen at w x h.
engine::DisplayObjectRef loadBackground(Group* group, const std::string& imgPath, double w = 1200,
                                        double h = 800);

}  // namespace app::CommonUI
