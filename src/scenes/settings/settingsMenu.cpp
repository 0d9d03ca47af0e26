// The settings screen of the older header style ("scenes.settings.settingsMenu"),
// opened by the settings button of the legacy header bar that it draws itself:
// a background picture, the header bar, a title and a panel from the legacy
// sheet; on the panel the greeting of a logged-in parent and the kit's
// leave-account button (logs out, then home); the kit's home button. The
// legacy sheet's 26 x 24 buttons cannot hold the label, and its return button
// went home too, so the kit's controls take their place.
#include <algorithm>
#include <vector>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "app/net/netManager.h"
#include "app/tools/CommonUI.h"
#include "app/tools/SheetHelper.h"
#include "corelib/net/coreUser.h"
#include "corelib/ui/commonUi.h"
#include "engine/log.h"
#include "engine/nativeui.h"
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
        namespace commonUI = corelib::commonUI;
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        engine::Group* g = view.get();
        if (auto bg = CommonUI::loadBackground(
                g, std::string(app::ASSET_FOLDER) + "all_background/background_option.jpg", 1200,
                800))
            bg->name = "settingsBackground";
        auto bar = CommonUI::loadTopBar(g);
        if (bar.connection) bar.connection->name = "settingsConnection";
        if (bar.settings) bar.settings->name = "settingsOption";
        const double barBottom = bar.header ? bottomOf(*bar.header) : 0;

        const std::string sheet = CommonUI::SHEET01();
        // The title sits under the header bar, which keeps its own buttons in view.
        if (auto title = app::SheetHelper::newImage(sheet, "option_title")) {
            g->insert(title);
            title->name = "settingsTitle";
            title->x = W / 2;
            title->y = std::max(50.0, barBottom + 10 + title->height() / 2);
        }
        // On the panel, as on the parents' screens: who is logged in and the
        // kit's button that leaves the account (logs out, then home). The panel
        // frames them, centred where the legacy screen had it.
        engine::DisplayObjectRef panel = app::SheetHelper::newImage(sheet, "option_modul_content");
        if (panel) {
            g->insert(panel);
            panel->name = "settingsPanel";
        }
        std::vector<engine::DisplayObjectRef> rows;
        auto& user = corelib::coreUser();
        if (user.isExplicitLogin() && !user.getName().empty()) {
            engine::TextOptions o;
            o.text = app::_t("welcome") + " " + user.getName();
            o.font = engine::native::systemFontBold;
            o.fontSize = 35;
            o.align = engine::TextAlign::Center;
            auto hello = engine::display::newText(g, o);
            hello->setFillColor({1, 1, 1, 1});
            hello->name = "settingsGreeting";
            rows.push_back(hello);
        }
        Value rec(Table::make());
        rec.set("text", "settings_disconnect");
        rec.set("r", 127);
        rec.set("g", 127);
        rec.set("b", 127);
        rec.set("font", engine::native::systemFontBold);
        rec.set("callback", engine::callbackValue([] {
                    llog("LOGOUT");
                    app::networkManager().logout();
                    goHome();
                }));
        auto leave = commonUI::mainMenuItem(rec);
        g->insert(leave);
        leave->name = "settingsDisconnect";
        rows.push_back(leave);

        constexpr double kGap = 30, kMargin = 50;
        double contentW = 0, contentH = -kGap;
        for (const auto& r : rows) {
            contentW = std::max(contentW, r->contentBounds().width());
            contentH += r->contentBounds().height() + kGap;
        }
        const double cy = H / 2 + 20;
        double y = cy - contentH / 2;
        for (const auto& r : rows) {
            const double h = r->contentBounds().height();
            r->x = W / 2;
            r->y = y + h / 2;
            y += h + kGap;
        }
        if (panel && panel->width() > 0 && panel->height() > 0) {
            panel->xScale = (contentW + 2 * kMargin) / panel->width();
            panel->yScale = (contentH + 2 * kMargin) / panel->height();
            panel->x = W / 2;
            panel->y = cy;
        }

        // The kit's home button, in the corner the header bar leaves free.
        Value corner(Table::make());
        corner.set("align", "bottom|right");
        if (auto home = commonUI::backButton([] { goHome(); }, true, corner)) {
            g->insert(home);
            home->name = "settingsClose";
        }
    }
    void show(const engine::SceneEvent&) override {}
    void hide(const engine::SceneEvent&) override {}
    void destroy(const engine::SceneEvent&) override {}

  private:
    static double bottomOf(const engine::DisplayObject& o) { return o.contentBounds().yMax; }
};

}  // namespace

}  // namespace scenes::settings

KIDSAPP_SCENE(scenes::settings::SettingsMenu::kName, scenes::settings::SettingsMenu);
