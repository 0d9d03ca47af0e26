// Account creation ("scenes.parents.createAccountScreen"), also the account
// menu's "update_account": e-mail, nickname, password and its confirmation,
// checked in that order before anything is sent.
#include "app/Languages/translations.h"
#include "app/net/netManager.h"
#include "app/tools/popupManager.h"
#include "scenes/parents/accountForm.h"

namespace scenes::parents {

namespace {

using app::FormHelper::FieldRef;
namespace form = app::FormHelper;

// onCreate builds four rows and the button pair. OK runs submit, which goes on to the network only
// if valid passes. The fields start empty for "update_account" too, as nothing is filled in from
// the current user.
class CreateAccountScreen : public AccountScreen {
  public:
    static constexpr const char* kName = "scenes.parents.createAccountScreen";
    CreateAccountScreen() : AccountScreen(kName) {}

    void onCreate(const engine::SceneEvent&) override {
        drawFrame("Connection");
        newForm();
        email_ =
            addField(form::newEmailField(0, 0, app::_t("account_label_email")), 0, "fieldEmail");
        // Distance between row centres. A field 40 high gives 60, so the rows sit at 0, 60, 120
        // and 180.
        const double step = fieldHeight(*email_) + 20;
        nickname_ = addField(form::newTextField(0, 0, app::_t("account_label_nickname")), step,
                             "fieldNickname");
        password_ = addField(form::newPasswordField(0, 0, app::_t("account_label_password")),
                             2 * step, "fieldPassword");
        confirm_ = addField(form::newPasswordField(0, 0, app::_t("account_label_password_confirm")),
                            3 * step, "fieldConfirm");
        // Rows are placed by their centres but the pair by its upper edge. With fields 40 high the
        // last row ends at 200 and the pair starts at 180 + 40 + 20 = 240.
        addOkCancel([this] { submit(); }, 3 * step + fieldHeight(*confirm_) + 20);
        placeForm();
    }

  private:
    // The first failing check shakes its field and says why; nothing is sent.
    bool refuse(const FieldRef& field, const char* key) {
        form::errorShakeField(field, 0);  // fields rest at x = 0 of the form
        app::popupManager().addPopup(app::_t(key), nullptr, "", 600, 400);
        // Always false, so that valid can show the refusal and return its result in one statement.
        return false;
    }

    bool valid() {
        const std::string& email = email_->fieldText;
        if (email.empty() || !form::isValidEmail(email))
            return refuse(email_, "account_invalid_email");
        const std::string& nick = nickname_->fieldText;
        if (nick.empty() || !form::isValidNickname(nick))
            return refuse(nickname_, "account_invalid_nickname");
        if (password_->fieldText.empty()) return refuse(password_, "account_invalid_password");
        // The password is known to be non-empty here, so an empty confirmation is refused as a
        // mismatch.
        if (confirm_->fieldText != password_->fieldText)
            return refuse(confirm_, "account_invalid_confirmation_password");
        return true;
    }

    void submit() {
        if (!valid()) return;
        // Makes a reply handler for one message key. The handler keeps only the pointer, which is
        // fine for the string literals passed below. Success and failure differ just in the text:
        // closing either popup leads to the parents' home.
        auto done = [](const char* key) {
            return [key](const engine::Value&) {
                app::popupManager().addPopup(
                    app::_t(key), [] { openParentsHome(); }, "", 600, 400);
            };
        };
        // The login screen calls this same method but leaves the third value, the nickname here,
        // empty.
        app::networkManager().emailStartup(
            done("account_created"), engine::Value(email_->fieldText),
            engine::Value(password_->fieldText), engine::Value(nickname_->fieldText),
            engine::Value(), done("problem_cnx"));
    }

    FieldRef email_, nickname_, password_, confirm_;
};

}  // namespace

}  // namespace scenes::parents

// The parents' home opens the screen by this exact text, so the two must change together.
KIDSAPP_SCENE("scenes.parents.createAccountScreen", scenes::parents::CreateAccountScreen);
