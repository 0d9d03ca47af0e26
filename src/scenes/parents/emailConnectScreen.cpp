// E-mail login ("scenes.parents.emailConnectScreen"): e-mail and password,
// and the road to the password reset.
#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "app/net/netManager.h"
#include "app/tools/popupManager.h"
#include "corelib/coreutils.h"
#include "corelib/ui/commonUi.h"
#include "engine/nativeui.h"
#include "scenes/parents/accountForm.h"

namespace scenes::parents {

namespace {

using app::FormHelper::FieldRef;
using engine::Table;
using engine::Value;
namespace form = app::FormHelper;

// OK runs submit, whose success path goes through a welcome popup and a content reload before the
// parents' home opens. The extra button leads to the reset screen and takes along whatever is in
// the e-mail box.
class EmailConnectScreen : public AccountScreen {
  public:
    static constexpr const char* kName = "scenes.parents.emailConnectScreen";
    EmailConnectScreen() : AccountScreen(kName) {}

    void onCreate(const engine::SceneEvent&) override {
        drawFrame("Connection");
        newForm();
        email_ =
            addField(form::newEmailField(0, 0, app::_t("account_label_email")), 0, "fieldEmail");
        password_ = addField(form::newPasswordField(0, 0, app::_t("account_label_password")), 60,
                             "fieldPassword");
        // The password row is centred at 60. With a height of 40 it ends at 80, and the pair
        // starts at 60 + 40 + 10 = 110.
        auto pair = addOkCancel([this] { submit(); }, 60 + fieldHeight(*password_) + 10);
        // The pair's y is its upper edge, so adding the scaled height gives its lower one.
        double pairBottom = pair->y + pair->height() * pair->yScale;

        Value rec(Table::make());
        rec.set("text", "account_forgot_password");
        rec.set("r", 6);
        rec.set("g", 195);
        rec.set("b", 73);
        rec.set("font", engine::native::systemFontBold);
        rec.set("callback", Value([this](const engine::Args&) -> Value {
                    forgot();
                    return Value();
                }));
        auto button = corelib::commonUI::mainMenuItem(rec);
        button->name = "accountForgot";
        button->anchorX = 1;
        button->x = 0;
        // Counts the button's whole height plus 10 below the pair: with the pair ending at 170 and
        // a button 60 high, y is 240.
        button->y = pairBottom + button->height() + 10;
        form_->insert(button);
        placeForm();
    }

  private:
    void submit() {
        engine::native::setKeyboardFocus(nullptr);
        // Collects the result instead of returning at once, so that both fields shake when both
        // are wrong.
        bool ok = true;
        const std::string& email = email_->fieldText;
        if (email.empty() || !form::isValidEmail(email)) {
            form::errorShakeField(email_, 0);
            ok = false;
        }
        if (password_->fieldText.empty()) {
            form::errorShakeField(password_, 0);
            ok = false;
        }
        if (!ok) return;
        // Whatever made it fail (the server's own message comes first), the
        // parent hears of it and stays on the form.
        auto failed = [](const Value&) {
            app::popupManager().addPopup(app::_t("login_problem"), nullptr, "", 600, 400);
        };
        app::networkManager().emailStartup(
            [](const Value& payload) {
                // The nickname stands in when the name is missing, empty or not a string. A
                // payload with name "" and nickname "Sam" greets Sam. With no usable string in
                // either, the welcome text stands alone.
                Value name = payload.get("name");
                if (!name.isString() || name.strRef().empty()) name = payload.get("nickname");
                std::string who = name.isString() ? name.strRef() : std::string();
                app::popupManager().addPopup(
                    app::_t("welcome") + " " + who, [] { loggedIn(); }, "", 600, 400);
            },
            Value(email), Value(password_->fieldText), Value(), Value(), failed);
    }

    // Runs when the welcome popup's callback fires. Being static, it needs nothing from the
    // screen, which may be gone by the time the content setup answers.
    static void loggedIn() {
        // The spinner stays on until the setup callback turns it off.
        corelib::spinner(true);
        app::contentManager().setup([](const Value&) {
            corelib::spinner(false);
            Value home = app::gameConf().get("scenes").get("parentshome");
            // Skips the scene change if the parents' home is already the current scene by then.
            if (app::sceneManager().getSceneName("current") != home.asString()) openParentsHome();
        });
    }

    // The address is not validated here, so a half-typed one is passed on too. It travels as the
    // single entry of an array, which the reset screen reads with at(1). Without a text box an
    // empty string is sent.
    void forgot() {
        Value params(Table::array({Value(email_->text ? email_->text->text() : std::string())}));
        app::sceneManager().gotoScene("scenes.parents.emailForgotScreen", "", 0, params);
    }

    FieldRef email_, password_;
};

}  // namespace

}  // namespace scenes::parents

// Both the parents' home and the reset screen go to this scene by the same literal text.
KIDSAPP_SCENE("scenes.parents.emailConnectScreen", scenes::parents::EmailConnectScreen);
