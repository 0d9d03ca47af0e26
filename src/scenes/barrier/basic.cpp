/*
 * Creation lays out the logo, the question, the keypad and OK, and draws the sum. Each key edits
 * the entry as text and refreshes the one line that shows question and entry together. OK compares
 * that text with the sum: a match opens the parents' home, anything else clears the entry but
 * keeps the question.
 */
#include "scenes/barrier/basic.h"

#include <algorithm>

#include "app/constants.h"
#include "app/core/sceneManager.h"
#include "app/core/tools.h"
#include "corelib/ui/colors.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "scenes/barrier/gate.h"

namespace scenes::barrier {

namespace {

using engine::Table;
using engine::Value;
namespace commonUI = corelib::commonUI;

Value textBlueList() {
    const auto& c = corelib::color::textBlue;
    return Value(Table::array({c[0], c[1], c[2]}));
}

}  // namespace

void KeypadGate::create(const engine::SceneEvent&) {
    // Shared with the back button's action, which is made before the keys exist; through the
    // shared list it still sees the keys added later.
    elements_ = std::make_shared<std::vector<engine::DisplayObjectRef>>();
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    const double halfW = W / 2, halfH = H / 2;

    auto background = commonUI::BottomFill();
    view->insert(background);
    auto logo = commonUI::TopLogo();
    view->insert(logo);
    elements_->push_back(background);
    elements_->push_back(logo);

    engine::TextOptions o;
    o.font = app::globals().fawnFont;
    o.fontSize = 35;
    text_ = engine::display::newText(view.get(), o);
    text_->name = "barrierQuestion";
    const auto& tb = corelib::color::textBlue;
    text_->setFillColor({tb[0], tb[1], tb[2], 1});
    // Has to come before the placing below, which needs the height of the finished text.
    drawQuestion();
    text_->x = halfW;
    // 60 below the logo's centre, yet never over a tall logo.
    const double logoBottom = logo->contentBounds().yMax;
    // With the logo at y 50 ending at 90 and a text 40 high, the centre is max(110, 100) + 20 =
    // 130; a logo ending at 130 pushes it to 160.
    text_->y = std::max(logo->y + 60, logoBottom + 10) + text_->height() / 2;

    auto elements = elements_;
    auto back = commonUI::backButton([elements] {
        Value params(Table::make());
        params.set("activity", "none");
        app::tools::fadeToHome(*elements, params);
    });
    if (back) {
        back->name = "barrierBack";
        view->insert(back);
    }

    // Rows from the top: 9 8 7 / 6 5 4 / 3 2 1 / (none) 0 <.
    const char* labels[4][3] = {{"9", "8", "7"}, {"6", "5", "4"}, {"3", "2", "1"}, {"", "0", "<"}};
    const double step = 105;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            std::string key = labels[row][col];
            // The bottom left corner of the pad stays empty.
            if (key.empty()) continue;
            Value rec(Table::make());
            rec.set("radius", 50);
            rec.set("lineWidth", 5);
            rec.set("color", textBlueList());
            rec.set("outercolor", textBlueList());
            rec.set("label", key);
            rec.set("callback", Value([this, key](const engine::Args&) -> Value {
                        press(key);
                        return Value();
                    }));
            auto button = commonUI::circleButton(rec);
            button->name = key == "<" ? "keypad_back" : "keypad_" + key;
            view->insert(button);
            // The middle column and the second row sit on the screen's centre: columns at -105, 0
            // and 105 from it, rows at -105, 0, 105 and 210.
            button->x = halfW + (col - 1) * step;
            button->y = halfH + (row - 1) * step;
            if (key != "0" && key != "<") elements_->push_back(button);
        }

    auto okBtn = commonUI::okButton([this] { ok(); });
    okBtn->name = "keypadOk";
    view->insert(okBtn);
    okBtn->x = W - 10 - okBtn->width() / 2;
    okBtn->y = H - 10 - okBtn->height() / 2;
}

void KeypadGate::hide(const engine::SceneEvent& e) {
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void KeypadGate::drawQuestion() {
    auto rng = questionRandom();
    // Each number is 3 to 9, so the sum is 6 to 18 and an untouched "0" cannot pass.
    int a = 2 + randomIn(rng, 1, 7);
    int b = 2 + randomIn(rng, 1, 7);
    question_ = std::to_string(a) + " + " + std::to_string(b) + " = ";
    answer_ = a + b;
    entry_ = "0";
    refresh();
}

void KeypadGate::refresh() {
    // There is no text object before creation, though keys can already change the entry.
    if (!text_) return;
    text_->setText(shownText());
    text_->x = engine::display::contentWidth() / 2;
}

void KeypadGate::press(const std::string& key) {
    if (key == "<") {
        // Relies on the entry holding at least one character, which the next line restores: "12"
        // becomes "1", then "0".
        entry_.pop_back();
        if (entry_.empty()) entry_ = "0";
    } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
        // The lone zero is replaced, not extended: 1 then 2 gives "12", not "012". The comparison
        // in ok() depends on this, as it matches text and not numbers.
        if (entry_ == "0")
            entry_ = key;
        else
            entry_ += key;
    }
    refresh();
}

void KeypadGate::ok() {
    if (entry_ == std::to_string(answer_)) {
        app::sceneManager().gotoScene(parentsHome(), "", 0, Value());
        return;
    }
    entry_ = "0";
    refresh();
}

}  // namespace scenes::barrier

KIDSAPP_SCENE(scenes::barrier::KeypadGate::kName, scenes::barrier::KeypadGate);
