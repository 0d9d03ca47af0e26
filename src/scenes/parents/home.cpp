/*
 * Shows the parents' home with one of two menus: ways to log in, or the account actions of a
 * logged-in user. Each menu is built off the view, stacked, then swapped in by setMenu, which
 * keeps at most one in menu_. The choice is made when the scene is created and again after a
 * Facebook login attempt, once the content setup has answered. Those late answers check a shared
 * flag before touching the scene.
 */
#include "scenes/parents/home.h"

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/sceneManager.h"
#include "app/net/netManager.h"
#include "app/tools/SheetHelper.h"
#include "app/tools/popupManager.h"
#include "app/ui/parents.h"
#include "corelib/core/ratings.h"
#include "corelib/coreutils.h"
#include "corelib/net/coreUser.h"
#include "corelib/ui/colors.h"
#include "corelib/ui/commonUi.h"
#include "engine/facebook.h"
#include "engine/nativeui.h"

namespace scenes::parents {

namespace {

using engine::Table;
using engine::Value;
namespace commonUI = corelib::commonUI;

constexpr double kGap = 10;

void open(const std::string& scene) { app::sceneManager().gotoScene(scene, "", 0, Value()); }

// The key serves twice, as the item's text and in its object name: "connect" gives
// "parentsMenu_connect".
engine::DisplayObjectRef menuButton(const char* key, int r, int g, int b,
                                    std::function<void()> action) {
    Value rec(Table::make());
    rec.set("text", key);
    rec.set("r", r);
    rec.set("g", g);
    rec.set("b", b);
    rec.set("font", engine::native::systemFontBold);
    // Captures the action by value because the button calls it long after this function has
    // returned.
    rec.set("callback", Value([action](const engine::Args&) -> Value {
                action();
                return Value();
            }));
    auto button = commonUI::mainMenuItem(rec);
    button->name = std::string("parentsMenu_") + key;
    return button;
}

// Stacks the items top-down, each kGap below the one before, centred on x = 0.
void stack(engine::Group& menu, const std::vector<engine::DisplayObjectRef>& items) {
    // Upper edge of the next item; the items themselves are placed by their centres. Heights 60
    // and 40 give centres at 30 and 90, the second item starting at 70.
    double y = 0;
    for (const auto& item : items) {
        // A null item is skipped and leaves no gap.
        if (!item) continue;
        double h = item->height() * item->yScale;
        menu.insert(item);
        item->x = 0;
        item->y = y + h / 2;
        y += h + kGap;
    }
}

// The group is not in the view yet; setMenu inserts it once it is filled.
std::shared_ptr<engine::Group> placedMenu() {
    auto menu = std::make_shared<engine::Group>();
    menu->anchorChildren = true;
    menu->x = app::parentsUI::offsetCenter();
    menu->y = engine::display::contentHeight() / 2;
    return menu;
}

}  // namespace

ParentsHome::ParentsHome() : alive_(std::make_shared<bool>(true)) {}
// Callbacks still waiting for an answer hold only a weak reference to this flag, so they can tell
// that the scene is gone.
ParentsHome::~ParentsHome() { *alive_ = false; }

bool ParentsHome::shown() const {
    return view && view->isOnStage() && app::sceneManager().getSceneName("current") == kName;
}

void ParentsHome::create(const engine::SceneEvent&) {
    app::parentsUI::DrawBase(view.get(), "account");
    drawMenuForUser();
}

void ParentsHome::drawMenuForUser() {
    if (corelib::coreUser().isExplicitLogin())
        drawAccountMenu();
    else
        drawLoginMenu();
}

void ParentsHome::show(const engine::SceneEvent& e) {
    // Only the "will" phase asks, so one showing does not prompt twice.
    if (e.isWill()) corelib::ratings().ratingPrompt(true);
}

void ParentsHome::hide(const engine::SceneEvent& e) {
    // Removing the scene once it is hidden makes the next visit go through create again, which
    // picks the menu for whoever is logged in then.
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void ParentsHome::destroy(const engine::SceneEvent&) {
    if (menu_ && menu_->parent()) menu_->removeSelf();
    menu_.reset();
    menuName_ = "";
}

// The old menu leaves the display before its reference is replaced. With no view the new menu is
// kept but not shown.
void ParentsHome::setMenu(std::shared_ptr<engine::Group> menu, const char* name) {
    if (menu_ && menu_->parent()) menu_->removeSelf();
    menu_ = std::move(menu);
    menuName_ = name;
    if (view && menu_) view->insert(menu_);
}

void ParentsHome::drawLoginMenu() {
    auto menu = placedMenu();
    menu->name = "parentsLoginMenu";
    // Where the platform has no Facebook login the button is greyed and says why.
    const bool fbOffered = engine::facebook::loginAvailable();
    auto fb = fbOffered ? menuButton("fb_connect", 113, 143, 181, [this] { facebookLogin(); })
                        : menuButton("fb_connect", 170, 170, 170, [] {
                              app::popupManager().addPopup(app::_t("fb_unavailable"), nullptr, "",
                                                           600, 400);
                          });
    if (!fbOffered) fb->alpha = 0.6;
    // The icon is optional: without the image the button keeps just its text.
    if (auto icon =
            app::SheetHelper::newImage("Assets.inscription.spritesheet_parents", "icon_fb")) {
        auto* group = dynamic_cast<engine::Group*>(fb.get());
        group->insert(icon);
        icon->name = "parentsFbIcon";
        icon->xScale = icon->yScale = 0.2;
        // Puts the icon's left edge 10 to the right of x = -250. An image 200 wide is 40 after
        // scaling, so its centre goes to -250 + 10 + 20 = -220.
        icon->x = -250 + 10 + icon->width() * 0.2 / 2;
        icon->y = 0;
    }
    stack(*menu,
          {fb,
           menuButton("create_account", 6, 195, 73,
                      [] { open("scenes.parents.createAccountScreen"); }),
           menuButton("connect", 212, 77, 139, [] { open("scenes.parents.emailConnectScreen"); })});
    setMenu(menu, "login");
}

void ParentsHome::drawAccountMenu() {
    auto menu = placedMenu();
    menu->name = "parentsAccountMenu";
    engine::TextOptions o;
    o.text = app::_t("welcome") + " " + corelib::coreUser().getName();
    o.font = engine::native::systemFontBold;
    o.fontSize = 35;
    auto greeting = engine::display::newText(nullptr, o);
    // Created without a parent and detached at once, so that the greeting is displayed only as
    // part of the menu.
    greeting->removeSelf();
    greeting->name = "parentsGreeting";
    const auto& tb = corelib::color::textBlue;
    greeting->setFillColor({tb[0], tb[1], tb[2], 1});
    // The order here is the order on screen, from top to bottom.
    std::vector<engine::DisplayObjectRef> items{
        greeting,
        menuButton("update_account", 113, 143, 181,
                   [] { open("scenes.parents.createAccountScreen"); }),
        menuButton("disconnect", 127, 127, 127, [this] {
            app::networkManager().logout();
            // Draws the login menu directly instead of asking drawMenuForUser, so the switch does
            // not depend on what the user record says right after logout.
            drawLoginMenu();
        })};
    // Has to be added before stack runs, since stack sets the positions.
    if (app::networkManager().isAdminUser())
        items.push_back(
            menuButton("admin_panel ", 255, 127, 127, [] { open("scenes.admin.home"); }));
    stack(*menu, items);
    setMenu(menu, "account");
}

void ParentsHome::facebookLogin() {
    std::weak_ptr<bool> alive = alive_;
    // The menu that fits the user record: a failed login leaves the login menu.
    auto redraw = [this, alive] {
        // The flag is tested first because shown() already reads members of this object. A scene
        // that is alive but no longer current is left as it is.
        if (alive.lock() && *alive.lock() && shown()) drawMenuForUser();
    };
    auto setupThenRedraw = [redraw] {
        app::contentManager().setup([redraw](const Value&) { redraw(); });
    };
    // On success the content setup starts at once and the popup appears without waiting for it. On
    // failure the setup starts only from the popup's callback.
    app::networkManager().facebookLogin(
        [setupThenRedraw](const Value&) {
            setupThenRedraw();
            app::popupManager().addPopup(app::_t("congrats_you_have_loggedin"), nullptr, "", 600,
                                         400);
        },
        [setupThenRedraw](const Value& failure) {
            std::string text = app::_t("login_problem") + "\n";
            // Each entry of a failure table becomes a line of its own, such as "code:5". Any other
            // kind of value leaves just the general message.
            if (auto t = failure.asTable())
                for (const auto& [k, v] : t->entries())
                    text += k + ":" + corelib::tostring(v) + "\n";
            app::popupManager().addPopup(text, setupThenRedraw, "", 600, 400);
        });
}

}  // namespace scenes::parents

KIDSAPP_SCENE(scenes::parents::ParentsHome::kName, scenes::parents::ParentsHome);
