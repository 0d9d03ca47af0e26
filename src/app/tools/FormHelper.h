// The form fields of the account screens (`FormHelper`): a label beside a
// white box showing the value (masked for passwords). Typing never happens
// in the box: touching a field opens a floating entry (a dimmed overlay with
// the label and a native text field), and submitting it writes the trimmed
// text back. Also the e-mail and nickname checks and the shake of a field
// that failed one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/display.h"

namespace app {

// The text without leading and trailing white space.
std::string trim(std::string_view text);

namespace FormHelper {

constexpr double boxWidth = 350;
constexpr double boxHeight = 30;
constexpr double boxTextSize = 18;

// One field: a group whose anchors apply to its whole extent (label included).
class Field : public engine::Group {
  public:
    std::shared_ptr<engine::Text> label;
    std::shared_ptr<engine::RoundedRect> rect;
    // Inside the box: the value, or one "*" per byte of it for a password.
    std::shared_ptr<engine::Text> text;
    bool isSecure = false;
    std::string inputType;  // keyboard of the floating entry ("email"); "" for the default
    // The trimmed text last submitted in the floating entry ("" until then).
    std::string fieldText;
    // The floating entry of this field while it is open.
    std::weak_ptr<engine::Group> floating;

    // What the box shows for a value.
    std::string shown(const std::string& value) const;
};
using FieldRef = std::shared_ptr<Field>;

// Label font of the fields made afterwards and of the floating entry's label;
// nullopt: the system's bold font. Until the first call: the app font.
void setFont(std::optional<std::string> font);
std::string labelFont();

// A new field at x, y (not inserted anywhere), its label text given.
// E-mail and plain fields both use the e-mail keyboard; a password field is secure.
FieldRef newEmailField(double x, double y, const std::string& label, double anchorX = 0.5,
                       double anchorY = 0.5);
FieldRef newPasswordField(double x, double y, const std::string& label, double anchorX = 0.5,
                          double anchorY = 0.5);
FieldRef newTextField(double x, double y, const std::string& label, double anchorX = 0.5,
                      double anchorY = 0.5);

// Opens the floating entry for a field whose box is width x height (fields
// open it themselves on a touch that ends on them). It lives on the overlay
// layer, takes every touch while open and closes at the native field's first
// "submitted" or "ended". Display names: "floatingEntry", and the engine's
// "textField" for the native field.
std::shared_ptr<engine::Group> newFloatingTextField(const FieldRef& field, double width,
                                                    double height);

bool isValidEmail(std::string_view text);
bool isValidNickname(std::string_view text);

// Five moves of 100 ms around the resting x: x-10, x+10, x-10, x+10, x.
void errorShakeField(const FieldRef& field, double x);

}  // namespace FormHelper
}  // namespace app
