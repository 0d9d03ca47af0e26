// The feedback screen ("scenes.parents.feedback", the "feedback" tab): rating
// the app in its store, and an e-mail to the support address (configuration
// key `supportEmail`) whose body ends in a block of technical information,
// built afresh at each tap.
#include "app/Languages/translations.h"
#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "app/net/netManager.h"
#include "app/ui/parents.h"
#include "corelib/core/ratings.h"
#include "corelib/coreutils.h"
#include "corelib/ui/commonUi.h"
#include "engine/device.h"
#include "engine/nativeui.h"

namespace scenes::parents {

namespace {

using engine::Table;
using engine::Value;

constexpr const char* kDefaultSupport = "support@kidsapp.example";

std::string supportAddress() {
    Value v = app::gameConf().get("supportEmail");
    return v.isString() && !v.strRef().empty() ? v.strRef() : kDefaultSupport;
}

// Eleven blank lines for the parent's message, then the block; each label is
// eight characters before its ": ".
std::string technicalInfo() {
    std::string text(11, '\n');
    text += "_TECHNICAL INFO_";
    Value id = app::networkManager().getUserId();
    if ((id.isString() && !id.strRef().empty()) || id.isNumber())
        text += "\nuser id : " + corelib::tostring(id);
    text += "\nbuild   : " + engine::device::info("appVersionString");
    text += "\nos      : " + engine::device::info("platformName") + " (" +
            engine::device::info("platformVersion") + ")";
    text += "\ndevice  : " + engine::device::info("architectureInfo") + "/" +
            engine::device::info("model");
    return text;
}

void sendMail() {
    engine::native::MailForm form;
    form.to = {supportAddress()};
    form.subject = app::_t("app_feedback");
    form.body = technicalInfo();
    // No e-mail program here: the parent still learns where to write.
    if (!engine::native::showMailForm(form))
        engine::native::showAlert(app::_t("send_email"),
                                  app::_t("no_mail_program") + "\n" + supportAddress(),
                                  {app::_t("ok")});
}

void rateApp() {
    if (!corelib::ratings().rate())
        engine::native::showAlert(app::_t("rate_app"), app::_t("no_store_page"), {app::_t("ok")});
}

engine::DisplayObjectRef button(const char* key, int r, int g, int b, std::function<void()> fn) {
    Value rec(Table::make());
    rec.set("text", key);
    rec.set("r", r);
    rec.set("g", g);
    rec.set("b", b);
    rec.set("font", engine::native::systemFontBold);
    rec.set("callback", Value([fn](const engine::Args&) -> Value {
                fn();
                return Value();
            }));
    auto item = corelib::commonUI::mainMenuItem(rec);
    item->name = std::string("feedback_") + key;
    return item;
}

class Feedback : public app::ConfiguredScene {
  public:
    static constexpr const char* kName = "scenes.parents.feedback";
    Feedback() : ConfiguredScene(kName) { app::sceneManager().setupScene(*this); }

    void onCreate(const engine::SceneEvent&) override {
        auto base = app::parentsUI::DrawBase(view.get(), "feedback");
        auto group = engine::display::newGroup(view.get());
        group->name = "feedbackButtons";
        group->anchorChildren = true;
        auto rate = button("rate_app", 212, 77, 139, [] { rateApp(); });
        auto mail = button("send_email", 113, 143, 181, [] { sendMail(); });
        group->insert(rate);
        group->insert(mail);
        rate->x = mail->x = 0;
        rate->y = 0;
        mail->y = rate->y + rate->height() + 10;
        group->x = base.offsetCenter;
        group->y = engine::display::contentHeight() / 2;
    }
};

}  // namespace

}  // namespace scenes::parents

KIDSAPP_SCENE(scenes::parents::Feedback::kName, scenes::parents::Feedback);
