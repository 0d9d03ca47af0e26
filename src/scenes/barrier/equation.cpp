/*
 * Asks for the missing digit of a small equation and lets the visitor through on the right one.
 * The constructor registers the methods that the configured layout calls to fill its groups;
 * creation then places title, question and home button below the layout's logo. A tap on a digit
 * leads to the check, where a wrong digit draws a new question and the right one reports and
 * leaves through the gates' shared exit. The question is drawn once at creation and again just
 * before the scene shows.
 */
#include "scenes/barrier/equation.h"

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/tools.h"
#include "app/gameConf/gameConf.h"
#include "corelib/core/analyticsManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "corelib/ui/objectData.h"
#include "engine/input.h"
#include "engine/log.h"
#include "scenes/barrier/gate.h"

namespace scenes::barrier {

namespace {

using engine::Table;
using engine::Value;
namespace commonUI = corelib::commonUI;

const engine::Logger llog("BARRIER");

// The configured colour is a list counted from 1 whose components are used unscaled. Anything but
// a table of at least three entries gives the default blue.
engine::Color textColor() {
    Value c = app::gameConf().get("textcolor");
    if (!c.isTable() || c.size() < 3) return engine::rgb255(3, 102, 136);
    return {c.at(1).asNumber(), c.at(2).asNumber(), c.at(3).asNumber(), 1};
}

void report(const Value& mode, const char* step) {
    // Without a mode in the params nothing is logged; with "menu" the steps are "menu:show" and
    // "menu:go".
    if (!mode.isString()) return;
    corelib::analyticsManager().logEvent("subbarrier", Value(), Value(mode.strRef() + step));
}

}  // namespace

EquationGate::EquationGate() : ConfiguredScene(kName) {
    app::sceneManager().setupScene(*this);
    setMethod("createButtons", [](ConfiguredScene& s, const Value& group) {
        // The cast holds because the method is registered on this very object.
        static_cast<EquationGate&>(s).createButtons(group);
        return Value();
    });
    // The configured background layers, as the other gates have them.
    setMethod("fillBackground", [](ConfiguredScene&, const Value& group) {
        if (auto* g = dynamic_cast<engine::Group*>(corelib::objectOf(group).get()))
            g->insert(commonUI::BottomFill());
        return Value();
    });
}

// 7 and 12 give "7 + ? = 12" with 5, and 9 and 4 give "9 - ? = 4" with 5. Equal numbers take the
// minus form with the answer 0.
EquationGate::Question EquationGate::makeQuestion(int a, int b) {
    int d = b - a;
    if (d > 0) return {std::to_string(a) + " + ? = " + std::to_string(b), d};
    return {std::to_string(a) + " - ? = " + std::to_string(b), -d};
}

void EquationGate::drawQuestion() {
    // Seeded once per visit: seeded again for each question, a wrong digit
    // within the same second would bring back the very same question.
    if (!rng_) rng_ = questionRandom();
    // Both numbers lie between 3 and 12, so they differ by 9 at most and the answer is always a
    // single digit, as the buttons need.
    int a = 2 + randomIn(*rng_, 1, 10);
    int b = 2 + randomIn(*rng_, 1, 10);
    question_ = makeQuestion(a, b);
    // On the first call at creation the text does not exist yet; the question is only stored, and
    // onCreate puts it in the new text.
    if (!questionText_ || !questionGroup_) return;
    questionText_->setText(question_.text);
    // Repeated with each question because the new text can have another width.
    commonUI::addBackGround(questionGroup_, corelib::objectValue(questionText_));
}

void EquationGate::onCreate(const engine::SceneEvent& e) {
    elements_.clear();
    // Drops the generator of an earlier visit, so this one takes a new seed.
    rng_.reset();
    drawQuestion();
    callback_ = e.params.get("callback");
    target_ = e.params.get("target");
    mode_ = e.params.get("mode");
    report(mode_, ":show");

    const double W = engine::display::contentWidth();
    engine::DisplayObjectRef logo =
        base ? corelib::objectData(*base).element("logo") : engine::DisplayObjectRef();
    // Without a logo the title is centred on the screen and placed from its top edge.
    double logoX = W / 2, logoBottom = 0;
    if (logo) {
        auto b = logo->contentBounds();
        logoX = (b.xMin + b.xMax) / 2;
        logoBottom = b.yMax;
    } else {
        llog("no logo in the layout of " + _scenename);
    }

    engine::TextOptions o;
    o.text = app::_t("parents_access");
    o.font = app::globals().fawnFont;
    o.fontSize = 35;
    auto title = engine::display::newText(view.get(), o);
    title->name = "barrierTitle";
    title->setFillColor(textColor());
    title->x = logoX;
    // Texts are placed by their centre, hence the half height on top of the gap of 10.
    title->y = logoBottom + 10 + title->height() / 2;
    elements_.push_back(title);

    questionGroup_ = engine::display::newGroup(view.get());
    questionGroup_->name = "barrierQuestionGroup";
    o.text = question_.text;
    questionText_ = engine::display::newText(questionGroup_.get(), o);
    questionText_->name = "barrierQuestion";
    questionText_->setFillColor(textColor());
    commonUI::addBackGround(questionGroup_, corelib::objectValue(questionText_));
    questionGroup_->x = W / 2;
    // Leaves 20 below the title, then half of the question's height plus 15: a title at 150, 40
    // high, and a question 45 high give 150 + 20 + 20 + 30 = 220.
    questionGroup_->y = title->y + title->height() / 2 + 20 + (questionText_->height() + 15) / 2;
    elements_.push_back(questionGroup_);

    auto home = commonUI::backButton(
        [] {
            Value params(Table::make());
            params.set("activity", "none");
            app::tools::fadeToHome({}, params);
        },
        true);
    if (home) {
        home->name = "barrierHome";
        view->insert(home);
        elements_.push_back(home);
    }
}

void EquationGate::createButtons(const Value& groupValue) {
    auto* group = dynamic_cast<engine::Group*>(corelib::objectOf(groupValue).get());
    // A value that holds no group is ignored and no digits are made.
    if (!group) return;
    for (int i = 0; i <= 9; ++i) {
        auto button = engine::display::newGroup(group);
        button->name = "digit_" + std::to_string(i);
        auto plate = engine::display::newRoundedRect(button.get(), 0, 0, 80, 80, 10);
        plate->alpha = 0.7;
        engine::TextOptions o;
        o.text = std::to_string(i);
        o.font = app::globals().fawnFont;
        o.fontSize = 35;
        auto label = engine::display::newText(button.get(), o);
        label->setFillColor(textColor());
        button->x = 100.0 * i;
        button->y = 0;
        // The button owns its tap handler; a strong reference in there would make it keep itself
        // alive.
        std::weak_ptr<engine::Group> weak = button;
        engine::onTap(button, [this, weak, i](const engine::TapEvent&) {
            // The digit is checked when the bounce calls back, not at the tap itself.
            if (auto b = weak.lock()) commonUI::Bounce(b, [this, i] { check(i); });
            return true;
        });
    }
}

void EquationGate::check(int digit) {
    if (digit != question_.answer) {
        drawQuestion();
        return;
    }
    // Logged before leaving, since pass may switch to another scene.
    report(mode_, ":go");
    pass(callback_, target_);
}

void EquationGate::onShow(const engine::SceneEvent& e) {
    if (e.isWill()) {
        // Replaces the question from creation while the scene is still coming in; later wrong
        // digits go on with the same generator.
        drawQuestion();
    } else if (e.isDid()) {
        // The way out is taken again from the params of this showing; the mode stays the one given
        // at creation.
        callback_ = e.params.get("callback");
        target_ = e.params.get("target");
    }
}

void EquationGate::onHide(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    clean();
    app::sceneManager().removeScene(kName);
}

void EquationGate::onDestroy(const engine::SceneEvent&) {
    for (auto& obj : elements_)
        if (obj && obj->parent()) obj->removeSelf();
    elements_.clear();
}

}  // namespace scenes::barrier

KIDSAPP_SCENE(scenes::barrier::EquationGate::kName, scenes::barrier::EquationGate);
