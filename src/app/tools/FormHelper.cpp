/*
 * Builds form fields as display groups and edits their values through a temporary overlay. A touch
 * that ends on a field opens the overlay with a native text field holding the present value; the
 * first closing event trims the text, stores it in the field and removes the overlay. For a secure
 * field the box holds only asterisks, so fieldText is the one place in the field with the real
 * value. The label font is state shared by new fields and overlays. The validators work on bytes
 * and touch no field.
 */
#include "app/tools/FormHelper.h"

#include "app/constants.h"
#include "corelib/ui/colors.h"
#include "engine/input.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace app {

// The all-blank case has to return before the substr, as there is no first index to cut from. For
// "  ab " first is 2 and last is 3, so 2 characters are kept.
std::string trim(std::string_view text) {
    const char* blanks = " \t\n\r\f\v";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return "";
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

namespace FormHelper {

namespace {

using engine::Color;

std::optional<std::string>& fontSetting() {
    static std::optional<std::string> font;
    return font;
}
// Tells "no call to setFont yet" from "setFont called with nullopt": labelFont gives the app font
// in the first case and the system's bold font in the second, and the optional alone can't hold
// both.
bool& fontSet() {
    static bool set = false;
    return set;
}

Color textBlue() {
    const auto& c = corelib::color::textBlue;
    return {c[0], c[1], c[2], 1};
}

// Taking the byte as unsigned makes UTF-8 bytes 128 to 255, which fall outside every range here,
// so accented letters are rejected.
bool inSet(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '%' || c == '+' || c == '-';
}
bool isAlnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The bytes of the UTF-8 forms of à â ç é è ê ë î ï (each C3 and one of these).
bool isAccentByte(unsigned char c) {
    // Judges one byte at a time: "é" arrives as C3 then A9, and both calls return true.
    switch (c) {
        case 0xC3:
        case 0xA0:
        case 0xA2:
        case 0xA7:
        case 0xA8:
        case 0xA9:
        case 0xAA:
        case 0xAB:
        case 0xAE:
        case 0xAF:
            return true;
        default:
            return false;
    }
}

FieldRef makeField(double x, double y, const std::string& labelText, double ax, double ay,
                   bool secure) {
    auto f = std::make_shared<Field>();
    f->isSecure = secure;
    f->inputType = secure ? "" : "email";

    engine::TextOptions lo;
    lo.text = labelText;
    lo.font = labelFont();
    lo.fontSize = 25;
    f->label = engine::display::newText(f.get(), lo);
    f->label->setFillColor(textBlue());
    f->label->anchorX = 1;
    f->label->x = -5;
    f->label->y = 0;

    // The shape is placed by its centre: 5 + 350 / 2 = 180, so the box runs from 5 to 355. The
    // label ends at -5, which leaves a gap of 10 with the group's origin in its middle.
    f->rect = engine::display::newRoundedRect(f.get(), 5 + boxWidth / 2, 0, boxWidth, boxHeight, 3);
    f->rect->setFillColor({1, 1, 1, 1});
    f->rect->setStrokeColor(engine::rgb255(180, 180, 180));
    f->rect->strokeWidth = 1;

    engine::TextOptions bo;
    bo.font = engine::native::systemFont;
    bo.fontSize = boxTextSize;
    // Centred on the box and 8 narrower (342), so the text keeps 4 units clear of each side.
    bo.width = boxWidth - 8;
    bo.height = boxHeight;
    bo.align = engine::TextAlign::Left;
    f->text = engine::display::newText(f.get(), bo);
    f->text->setFillColor({0, 0, 0, 1});
    f->text->x = f->rect->x;
    f->text->y = 0;

    f->anchorChildren = true;
    f->anchorX = ax;
    f->anchorY = ay;
    f->x = x;
    f->y = y;

    // The listener is attached to the field itself, so a strong pointer in it could keep the field
    // alive for good.
    std::weak_ptr<Field> weak = f;
    engine::onTouch(f, [weak](const engine::TouchEvent& e) {
        if (e.phase != engine::TouchPhase::Ended) return false;
        auto field = weak.lock();
        // While an overlay for this field exists, further touches open no second one. The weak
        // pointer empties by itself once the overlay is destroyed.
        if (field && !field->floating.lock()) newFloatingTextField(field, boxWidth, boxHeight);
        return false;
    });
    return f;
}

}  // namespace

// Counts bytes, not letters: a password "é" shows two asterisks.
std::string Field::shown(const std::string& value) const {
    return isSecure ? std::string(value.size(), '*') : value;
}

void setFont(std::optional<std::string> font) {
    fontSetting() = std::move(font);
    fontSet() = true;
}

std::string labelFont() {
    if (!fontSet()) return globals().fawnFont;
    return fontSetting().value_or(engine::native::systemFontBold);
}

FieldRef newEmailField(double x, double y, const std::string& label, double ax, double ay) {
    return makeField(x, y, label, ax, ay, false);
}
FieldRef newPasswordField(double x, double y, const std::string& label, double ax, double ay) {
    return makeField(x, y, label, ax, ay, true);
}
FieldRef newTextField(double x, double y, const std::string& label, double ax, double ay) {
    return makeField(x, y, label, ax, ay, false);
}

// The entry spans the whole content width and takes only its vertical sizes from the field's
// height. A null field gives null.
std::shared_ptr<engine::Group> newFloatingTextField(const FieldRef& field, double, double height) {
    if (!field) return nullptr;
    const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    auto group = engine::display::newGroup(engine::composer().overlayLayer().get());
    group->name = "floatingEntry";

    auto blocker = engine::display::newRect(group.get(), w / 2, h / 2, w, h);
    blocker->setFillColor({0, 0, 0, 180.0 / 255});
    // Touch and tap are separate events, so both must be consumed to keep the screen underneath
    // from reacting.
    engine::onTouch(blocker, [](const engine::TouchEvent&) { return true; });
    engine::onTap(blocker, [](const engine::TapEvent&) { return true; });

    // With a box height of 30 the band is 150 tall, from y 10 to y 160.
    const double bandH = 5 * height;
    auto band = engine::display::newRect(group.get(), w / 2, 10 + bandH / 2, w, bandH);
    band->setFillColor(textBlue());

    engine::TextOptions lo;
    lo.text = field->label ? field->label->text() : "";
    lo.font = labelFont();
    lo.fontSize = 35;
    auto label = engine::display::newText(group.get(), lo);
    label->setFillColor({1, 1, 1, 1});
    label->x = w / 2;
    label->y = 20 + label->height() / 2;

    auto input = engine::native::newTextField(w / 2, 0, w - 40, 1.5 * height);
    // Being a child of the group, the native field goes away with the overlay when the group is
    // removed.
    group->insert(input);
    input->x = w / 2;
    // Both y values are centres. A label 40 tall has its top at 20 and its centre at 40; the
    // input's centre is then 90, and its height of 45 spans 67.5 to 112.5.
    input->y = label->y + label->height() + 10;
    input->isSecure = field->isSecure;
    if (!field->inputType.empty())
        input->inputType = engine::native::inputTypeFromName(field->inputType);
    // A secure field must start from fieldText: its box has only asterisks, and these would be
    // saved as the password.
    input->setText(field->isSecure ? field->fieldText : (field->text ? field->text->text() : ""));

    std::weak_ptr<Field> weakField = field;
    std::weak_ptr<engine::Group> weakGroup = group;
    std::weak_ptr<engine::native::TextField> weakInput = input;
    // Shared with the listener, so the flag outlives this call and stays common to copies of the
    // listener.
    auto done = std::make_shared<bool>(false);
    input->setListener(
        [weakField, weakGroup, weakInput, done](const engine::native::TextInputEvent& e) {
            // One edit can report both "submitted" and "ended", and dropping the focus below may
            // itself end the edit. The flag is therefore raised before anything else, and the
            // value is written once.
            if (*done || (e.phase != "submitted" && e.phase != "ended")) return;
            *done = true;
            std::string value = trim(e.text);
            if (auto in = weakInput.lock()) {
                in->setText(value);
                // Focus is released only if this input still has it, so another field that has
                // taken the keyboard keeps it.
                if (engine::native::keyboardFocus() == in.get())
                    engine::native::setKeyboardFocus(nullptr);
            }
            // The field may have been destroyed while the overlay was open; the text is then
            // dropped and the overlay still closes.
            if (auto f = weakField.lock()) {
                if (f->text) f->text->setText(f->shown(value));
                f->fieldText = value;
            }
            if (auto g = weakGroup.lock()) g->removeSelf();
        });
    field->floating = group;
    // Comes last, so the listener, the starting text and the link from the field are in place
    // before typing can begin.
    engine::native::setKeyboardFocus(input.get());
    return group;
}

bool isValidEmail(std::string_view t) {
    size_t at = t.find('@');
    if (at == std::string_view::npos || at == 0) return false;
    std::string_view local = t.substr(0, at), domain = t.substr(at + 1);
    for (unsigned char c : local)
        if (!inSet(c)) return false;
    for (unsigned char c : domain)
        if (!inSet(c)) return false;  // a second "@" fails here too
    size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view last = domain.substr(dot + 1);
    if (last.size() < 2 || last.size() > 4) return false;
    for (unsigned char c : last)
        if (!isAlnum(c)) return false;
    return true;
}

// Digits are allowed but don't suffice: "Zoe7" passes, "007" has no letter and fails. A space or
// punctuation mark fails at once.
bool isValidNickname(std::string_view t) {
    if (t.empty()) return false;
    bool letter = false;
    for (unsigned char c : t) {
        bool digit = c >= '0' && c <= '9';
        if (isAsciiLetter(c) || isAccentByte(c))
            letter = true;
        else if (!digit)
            return false;
    }
    return letter;
}

// Pass the resting position, not the field's current x: a call made during a shake would otherwise
// settle the field off its place.
void errorShakeField(const FieldRef& field, double x) {
    if (!field) return;
    const double to[] = {x - 10, x + 10, x - 10, x + 10, x};
    for (int i = 0; i < 5; ++i) {
        engine::TweenParams p;
        p.props = {{"x", to[i]}};
        p.time = 100;
        // Each delay equals the total time of the moves before it, so the five tweens run end to
        // end and finish after 500 ms.
        p.delay = 100 * i;
        engine::tweenTo(field, p);
    }
}

}  // namespace FormHelper
}  // namespace app
