// The older controls drawn from sheet frames (`CommonUI`), apart from the
// shared `commonUI`: sheet buttons, back and return buttons, radio and check
// toggles, the loader veil, a background, the header bar and a subtitle. The
// settings screen builds itself from these.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/value.h"
#include "engine/widgets.h"

namespace app::CommonUI {

// Descriptor paths ("Assets.legacy.sheet01") of the two sheets the controls draw
// their frames from; process-wide, changeable (tests, a product with its own art).
std::string& SHEET01();
std::string& SHEET02();
// The default label colour of the controls (0, 59, 117).
engine::Color royalBlue();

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

// Label colours of a sheet button; white when absent.
struct LabelColor {
    engine::Color def{1, 1, 1, 1}, over{1, 1, 1, 1};
};
using ReleaseFn = std::function<void(const engine::widget::ButtonEvent&)>;

// A 26 x 24 button showing frame defaultIndex of the sheet, overIndex while
// pressed; the label in "Soup of Justice" at size 10. A missing sheet gives a
// grey placeholder of the same size (and a log line), never null.
std::shared_ptr<engine::widget::Button> newButtonWithSheet(
    ReleaseFn onRelease, const std::shared_ptr<engine::ImageSheet>& sheet, int defaultIndex,
    int overIndex, const std::string& label = "", const LabelColor& labelColor = {});
// The same with frames of a sheet descriptor given by name.
std::shared_ptr<engine::widget::Button> newButtonWithSheet(
    ReleaseFn onRelease, const std::string& sheetName, const std::string& defaultFrame,
    const std::string& overFrame, const std::string& label = "", const LabelColor& labelColor = {});

// "popup_close" of SHEET01, centred 15 from the bottom-right corner.
std::shared_ptr<engine::widget::Button> newBackButton(ReleaseFn onRelease, Group* group);
// "endgame_button_back" of SHEET01, its bottom-right corner at (screenW - 250, screenH - 15).
std::shared_ptr<engine::widget::Button> newReturnButton(ReleaseFn onRelease, Group* group);

// A check button: "practice_choice" of SHEET01 behind, the mark "practice_checkbox"
// of SHEET02 (shown while active) and the label; the group's origin is the
// background's top-left corner.
std::shared_ptr<Group> newToggleButtonPractice(
    const std::string& label, std::function<void(const engine::TapEvent&)> onTap, bool boolActive,
    ButtonList buttonList = nullptr, std::optional<engine::Color> labelColor = std::nullopt);

// A started 30 x 30 spinner centred on (x, y).
std::shared_ptr<engine::widget::Spinner> showSpriteLoaderBlack(Group* group, double x, double y);
// The grey veil with the spinner over it (at the screen's centre by default), in
// a group of its own (inserted into `group` when given). Remove the group to end it.
std::shared_ptr<Group> showLoader(Group* group = nullptr,
                                  std::optional<double> spriteX = std::nullopt,
                                  std::optional<double> spriteY = std::nullopt);

// The subject-choice button on its backing; changeDiscipline runs on release.
std::shared_ptr<Group> getDisciplineButton(ReleaseFn changeDiscipline);

// The header bar's parts (each may be null when its frame is missing).
struct TopBar {
    engine::DisplayObjectRef header, level, star, coins;
    std::shared_ptr<engine::Text> coinsText;
    std::shared_ptr<engine::widget::Button> settings, connection;
    std::shared_ptr<engine::Text> hello;  // when the user is known
};
// The header across the top: level, star, coins, the settings button (to
// "scenes.settings.settingsMenu") and, for an unknown user, the connection button
// (the configured parental gate, then the parents' home with its account screens),
// else "Hello <name>".
TopBar loadTopBar(Group* group);

struct SubTitle {
    engine::DisplayObjectRef frame;
    std::shared_ptr<engine::Text> text, shadow;
};
// The frame titleBackground of SHEET01 at (screenW/2 - 40, 100) and the title on
// it, left-aligned, over a black copy one unit down and right.
SubTitle loadSubTitle(Group* group, const std::string& titleBackground,
                      const std::string& titleText);

// Back to the default sheet names (tests).
void resetForTests();

}  // namespace app::CommonUI
