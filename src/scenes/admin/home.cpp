/*
 * Builds the admin menu as one column of coloured buttons and handles leaving it. create() calls
 * writeButtons(), which turns a local table of items into buttons whose callbacks run the item's
 * action on this scene; destroy() takes the column down. Leaving goes through back(), which may
 * have to log in and set up content before it changes scene. Callbacks can outlive the scene, so
 * they either check the shared alive_ flag or capture only plain values.
 */
#include "scenes/admin/home.h"

#include <functional>

#include "app/core/ContentManager.h"
#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "app/net/netManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/log.h"
#include "engine/nativeui.h"

namespace scenes::admin {

namespace {

using engine::Table;
using engine::Value;

const engine::Logger llog("ADMINSHOME");

// Goes to the scene at once, unless it is already the current one.
void openOnce(const std::string& scene) {
    // An empty name is ignored, so a missing setting leaves the user where they are.
    if (scene.empty() || app::sceneManager().getSceneName("current") == scene) return;
    app::sceneManager().gotoScene(scene, "", 0, Value());
}

struct Item {
    const char* key;
    int r, g, b;
    // Receives the scene as an argument, so table entries need no captures.
    std::function<void(AdminHome&)> action;  // empty: none
};

}  // namespace

AdminHome::AdminHome() : alive_(std::make_shared<bool>(true)) {}
// Button callbacks hold the flag weakly; once it is false or gone they skip their action instead
// of using a dead scene.
AdminHome::~AdminHome() { *alive_ = false; }

void AdminHome::create(const engine::SceneEvent&) { writeButtons(); }

void AdminHome::destroy(const engine::SceneEvent&) {
    // The column may already have been detached, so its parent is checked before removal.
    if (column_ && column_->parent()) column_->removeSelf();
    column_.reset();
}

std::shared_ptr<engine::Group> AdminHome::writeButtons() {
    // Calling this again replaces the old column instead of stacking a second one on it.
    if (column_ && column_->parent()) column_->removeSelf();
    column_ = std::make_shared<engine::Group>();
    column_->name = "adminMenu";
    column_->anchorChildren = true;
    const std::vector<Item> items = {
        {"debug_infos", 113, 143, 181, nullptr},
        {"start_letter_reader", 255, 143, 181,
         [](AdminHome&) {
             app::sceneManager().gotoScene("scenes.games.letterreader", "", 0, Value());
         }},
        {"start_letter_reader2", 255, 143, 181,
         [](AdminHome&) {
             app::sceneManager().gotoScene("scenes.games.letterreader3", "", 0, Value());
         }},
        {"push_ping", 6, 195, 73, nullptr},
        {"get_stats", 212, 77, 139, nullptr},
        {"back", 127, 127, 127, [](AdminHome& self) { self.back(); }},
    };
    std::weak_ptr<bool> alive = alive_;
    double y = 0;
    for (const auto& item : items) {
        Value rec(Table::make());
        rec.set("text", item.key);
        rec.set("r", item.r);
        rec.set("g", item.g);
        rec.set("b", item.b);
        rec.set("font", engine::native::systemFontBold);
        // Every button takes its tap; those without an action then do nothing.
        auto action = item.action;
        rec.set("callback", Value([this, alive, action](const engine::Args&) -> Value {
                    auto a = alive.lock();
                    if (a && *a && action) action(*this);
                    return Value();
                }));
        auto button = corelib::commonUI::mainMenuItem(rec);
        button->name = std::string("adminMenu_") + item.key;
        column_->insert(button);
        button->x = 0;
        // y carries the last button's position: with heights of 40, the first sits at 45 and the
        // second at 90.
        button->y = y + button->height() + 5;
        y = button->y;
    }
    column_->x = engine::display::contentWidth() / 2;
    column_->y = engine::display::contentHeight() / 2;
    // Without a view the column is still built and returned, just not inserted.
    if (view) view->insert(column_);
    return column_;
}

void AdminHome::back() {
    // Read now and captured by value: the callbacks below never touch this scene, which may be
    // gone when they run.
    const std::string home = app::gameConfLoader().HOMESCREEN();
    auto& net = app::networkManager();
    if (net.loggedIn()) {
        openOnce(home);
        return;
    }
    llog("logged out: logging in again before leaving");
    net.forceAutoLogin(
        [home](const Value&) {
            // Home opens only from setup's own callback, so the content manager has reported back
            // before the scene changes.
            app::contentManager().setup([home](const Value&) { openOnce(home); });
        },
        [](const Value&) {
            openOnce(app::gameConf().get("scenes").get("parentshome").asString());
        });
}

}  // namespace scenes::admin

KIDSAPP_SCENE(scenes::admin::AdminHome::kName, scenes::admin::AdminHome);
