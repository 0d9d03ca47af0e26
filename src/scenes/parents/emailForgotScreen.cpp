// Password reset ("scenes.parents.emailForgotScreen"): one e-mail field,
// filled with the address the login screen passes (first entry of the params).
#include "app/Languages/translations.h"
#include "app/core/sceneManager.h"
#include "app/net/netManager.h"
#include "app/tools/popupManager.h"
#include "scenes/parents/accountForm.h"

namespace scenes::parents {

namespace {

using app::FormHelper::FieldRef;
using engine::Value;
namespace form = app::FormHelper;

void openLogin() {
    app::sceneManager().gotoScene("scenes.parents.emailConnectScreen", "", 0, Value());
}

class EmailForgotScreen : public AccountScreen {
  public:
    static constexpr const char* kName = "scenes.parents.emailForgotScreen";
    EmailForgotScreen() : AccountScreen(kName) {}

    void onCreate(const engine::SceneEvent&) override { drawFrame("forgot_password"); }

    // The form each time, so that the passed e-mail fills the box.
    void onShow(const engine::SceneEvent& e) override {
        if (!e.isWill()) return;
        newForm();
        email_ =
            addField(form::newEmailField(0, 0, app::_t("account_label_email")), 0, "fieldEmail");
        Value given = e.params.isTable() ? e.params.at(1) : Value();
        if (given.isString() && email_->text) email_->text->setText(given.strRef());
        addOkCancel([this] { submit(); }, fieldHeight(*email_) + 10);
        placeForm();
    }

  private:
    void submit() {
        // What the box shows: the address passed in, or what was typed since.
        std::string email = email_->text ? email_->text->text() : std::string();
        if (email.empty() || !form::isValidEmail(email)) {
            form::errorShakeField(email_, 0);
            app::popupManager().addPopup(
                app::_t("account_email_malformed"), [] { openLogin(); }, "", 600, 400);
            return;
        }
        app::networkManager().resetPassword(Value(email), [](const Value&) {
            app::popupManager().addPopup(
                app::_t("account_password_sent"), [] { openLogin(); }, "", 600, 400);
        });
    }

    FieldRef email_;
};

}  // namespace

}  // namespace scenes::parents

KIDSAPP_SCENE("scenes.parents.emailForgotScreen", scenes::parents::EmailForgotScreen);
