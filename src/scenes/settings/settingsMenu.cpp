// The settings screen of the older header style ("scenes.settings.settingsMenu"),
// opened by the settings button of the legacy header bar that it draws itself:
// a background picture, the header bar, a title and a panel from the legacy
// sheet, a leave-account button (logs out, then home), a close button (home)
// and a return button (home).
#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "app/net/netManager.h"
#include "app/tools/CommonUI.h"
#include "app/tools/SheetHelper.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace scenes::settings {

namespace {

using engine::Table;
using engine::Value;

const engine::Logger llog("SETTINGS");

void goHome() {
    Value params(Table::make());
    params.set("activity", "none");
    app::sceneManager().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0, params);
}

class SettingsMenu : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.settings.settingsMenu";

    void create(const engine::SceneEvent&) override {
        namespace CommonUI = app::CommonUI;
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        engine::Group* g = view.get();
        if (auto bg = CommonUI::loadBackground(
                g, std::string(app::ASSET_FOLDER) + "all_background/background_option.jpg", 1200,
                800))
            bg->name = "settingsBackground";
        CommonUI::loadTopBar(g);
        const std::string sheet = CommonUI::SHEET01();
        if (auto title = app::SheetHelper::newImage(sheet, "option_title")) {
            g->insert(title);
            title->name = "settingsTitle";
            title->x = W / 2;
            title->y = 50;
        }
        if (auto panel = app::SheetHelper::newImage(sheet, "option_modul_content")) {
            g->insert(panel);
            panel->name = "settingsPanel";
            panel->x = W / 2;
            panel->y = H / 2 + 20;
        }
        // As its label says, the button leaves the account before going home.
        auto leave = CommonUI::newButtonWithSheet(
            [](const engine::widget::ButtonEvent&) {
                llog("LOGOUT");
                app::networkManager().logout();
                goHome();
            },
            sheet, "popup_button_ facebook", "popup_button_ facebook_over",
            app::_t("settings_disconnect"), {{1, 1, 1, 1}, {1, 1, 1, 1}});
        g->insert(leave);
        leave->name = "settingsDisconnect";
        leave->x = W / 2;
        leave->y = H - 30;
        leave->xScale = leave->yScale = 1.3;

        auto close =
            CommonUI::newBackButton([](const engine::widget::ButtonEvent&) { goHome(); }, g);
        close->name = "settingsClose";
        // The older screens' own home is no part of this app: back to the home.
        auto ret =
            CommonUI::newReturnButton([](const engine::widget::ButtonEvent&) { goHome(); }, g);
        ret->name = "settingsReturn";
        ret->x = W / 2 - 219 + ret->width() / 2;
        ret->y = H - 15 - ret->height() / 2;
    }
    void show(const engine::SceneEvent&) override {}
    void hide(const engine::SceneEvent&) override {}
    void destroy(const engine::SceneEvent&) override {}
};

}  // namespace

}  // namespace scenes::settings

KIDSAPP_SCENE(scenes::settings::SettingsMenu::kName, scenes::settings::SettingsMenu);
