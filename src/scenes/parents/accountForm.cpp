/*
 * Lays out the form that the account screens share. A screen first calls newForm, which puts an
 * empty group in the view and keeps it in form_. It then adds its rows with addField and
 * addOkCancel and ends with placeForm. These three dereference form_ without a check, so newForm
 * has to come first.
 */
#include "scenes/parents/accountForm.h"

#include "app/Languages/translations.h"
#include "app/gameConf/gameConf.h"
#include "app/ui/parents.h"
#include "corelib/ui/commonUi.h"
#include "engine/nativeui.h"

namespace scenes::parents {

using engine::Value;

AccountScreen::AccountScreen(const std::string& name) : ConfiguredScene(name) {
    app::sceneManager().setupScene(*this);
}

void AccountScreen::drawFrame(const std::string& titleKey) {
    app::parentsUI::DrawBase(view.get(), "account", app::_t(titleKey));
}

engine::Group& AccountScreen::newForm() {
    // Assigning form_ only drops this class's reference, so the old group is taken off the display
    // explicitly first.
    if (form_ && form_->parent()) form_->removeSelf();
    // Set before the caller builds its fields. The button row gets the same font separately,
    // through extra.
    app::FormHelper::setFont(engine::native::systemFontBold);
    form_ = engine::display::newGroup(view.get());
    form_->name = "accountForm";
    form_->anchorChildren = true;
    return *form_;
}

app::FormHelper::FieldRef AccountScreen::addField(app::FormHelper::FieldRef field, double y,
                                                  const char* name) {
    field->name = name;
    field->anchorX = 1;
    field->anchorY = 0.5;
    field->x = 0;
    field->y = y;
    form_->insert(field);
    return field;
}

engine::DisplayObjectRef AccountScreen::addOkCancel(std::function<void()> ok, double top) {
    Value extra(engine::Table::make());
    extra.set("font", engine::native::systemFontBold);
    auto pair = corelib::commonUI::okCancelPair(
        std::move(ok), [] { openParentsHome(); }, extra);
    pair->name = "accountButtons";
    // anchorChildren belongs to Group, hence the cast. With anchorY 0, the pair's y is its upper
    // edge, which callers rely on to place things below it.
    if (auto* g = dynamic_cast<engine::Group*>(pair.get())) {
        g->anchorChildren = true;
        g->anchorX = 1;
        g->anchorY = 0;
    }
    pair->x = 0;
    pair->y = top;
    form_->insert(pair);
    if (auto ok = corelib::commonUI::element(*pair, "ok")) ok->name = "accountOk";
    if (auto cancel = corelib::commonUI::element(*pair, "cancel")) cancel->name = "accountCancel";
    return pair;
}

void AccountScreen::placeForm() {
    form_->anchorX = form_->anchorY = 0.5;
    form_->x = app::parentsUI::offsetCenter();
    form_->y = engine::display::contentHeight() / 2;
}

// height() leaves out the object's own scale: a height of 50 at yScale 0.8 takes up 40.
double AccountScreen::fieldHeight(const app::FormHelper::Field& f) { return f.height() * f.yScale; }

void AccountScreen::openParentsHome() {
    engine::Value v = app::gameConf().get("scenes").get("parentshome");
    app::sceneManager().gotoScene(v.asString(), "", 0, engine::Value());
}

}  // namespace scenes::parents
