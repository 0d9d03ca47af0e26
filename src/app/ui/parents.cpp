/*
 * Draws the frame of the parents' pages and handles the ways out of it. DrawBase lays down the
 * background, side bar, logo, tabs, home button and title; sideTabs turns the configured ids into
 * entries of tabList, and sideMenu makes a button of each. A tap on a tab goes straight to its
 * scene, whereas the home button runs back, which may first log in and set up the content again.
 * createAppBadge stands apart: it makes a card from a content entry, and openBadge follows its
 * link or store id.
 */
#include "app/ui/parents.h"

#include <algorithm>
#include <cctype>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/core/sceneManager.h"
#include "app/core/tools.h"
#include "app/gameConf/gameConf.h"
#include "app/net/netManager.h"
#include "app/tools/dragState.h"
#include "corelib/core/analyticsManager.h"
#include "corelib/coreutils.h"
#include "corelib/tools/Utilities.h"
#include "corelib/ui/colors.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/scene.h"

namespace app::parentsUI {

namespace {

using engine::Color;
using engine::Group;
using engine::Table;
using engine::Value;

const engine::Logger llog("PARENTS UI");

double screenW() { return engine::display::contentWidth(); }
double screenH() { return engine::display::contentHeight(); }

// Falls back to an empty table, so callers can ask for any field without checking that the
// configuration exists.
Value parentsConf() {
    Value c = gameConfLoader().getConf("parents");
    return c.isTable() ? c : Value(Table::make());
}

// Empty when none is configured; a tab whose scene name is empty does not react to taps.
std::string parentsHome() {
    Value v = gameConf().get("scenes").get("parentshome");
    return v.isString() ? v.strRef() : std::string();
}

// A 0-255 colour of the record, else the default.
Color color255(const Value& list, Color def) {
    if (!list.isTable() || list.size() < 3) return def;
    return engine::rgb255(list.at(1).asNumber(), list.at(2).asNumber(), list.at(3).asNumber());
}
Color bg1() { return color255(parentsConf().get("bg1"), engine::rgb255(6, 195, 73)); }
Color bg2() { return color255(parentsConf().get("bg2"), engine::rgb255(3, 102, 136)); }

Color textBlue() {
    const auto& c = corelib::color::textBlue;
    return {c[0], c[1], c[2], 1};
}
// These components are used as they are, as fractions of 1, unlike bg1 and bg2, which color255
// converts from 0-255.
Color textColor() {
    Value c = gameConf().get("textcolor");
    if (!c.isTable() || c.size() < 3) return textBlue();
    return {c.at(1).asNumber(), c.at(2).asNumber(), c.at(3).asNumber(), 1};
}

// Wrapped in a Value so that it can travel among a scene's parameters. The home's name is looked
// up when the callback runs, not when it is made.
Value openParentsHomeFn() {
    return Value([](const engine::Args&) -> Value {
        sceneManager().gotoScene(parentsHome(), "", 0, Value(Table::make()));
        return Value();
    });
}

// An empty text counts as missing and gives way to the English one; with neither, the result is
// empty.
std::string localised(const Value& map, const std::string& language) {
    Value v = map.get(language);
    if (!v.isString() || v.strRef().empty()) v = map.get("en");
    return v.isString() ? v.strRef() : std::string();
}

bool isWebAddress(const std::string& url) {
    std::string lower = url.substr(0, 8);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// A link table takes precedence over a store id. A refused address returns before the event is
// logged, so the log holds only badges that were acted on.
void openBadge(const Value& badge) {
    Value link = badge.get("link");
    if (link.isTable()) {
        std::string url = localised(link, translations().getLanguage("en"));
        // Content decides the address: only a web page may be opened from here.
        if (!isWebAddress(url)) {
            llog("badge " + corelib::tostring(badge.get("id")) + ": not a web address, ignored");
            return;
        }
        engine::native::openURL(url);
    } else {
        Value app = badge.get("app");
        // The id for the running platform, else the one under "ios". It is then passed first on
        // ios and second elsewhere, with the other place left empty.
        std::string id = app.get(corelib::platformCode()).isString()
                             ? app.get(corelib::platformCode()).strRef()
                             : app.get("ios").asString();
        if (corelib::platformCode() == "ios")
            corelib::Utilities::appStore(id, "");
        else
            corelib::Utilities::appStore("", id);
    }
    Value params(Table::make());
    params.set("type", badge.get("id"));
    corelib::analyticsManager().logEvent("parents", params);
}

}  // namespace

const std::vector<Tab>& tabList() {
    // Built once and never changed, so the pointers findTab returns stay valid. The scenes are
    // functions because the parents' home comes from the configuration and has to be read at the
    // tap, not when the list is built.
    static const std::vector<Tab> tabs = {
        {"account", "account", [] { return parentsHome(); }, nullptr},
        {"who_we_are", "who_we_are", [] { return std::string("scenes.parents.label"); }, nullptr},
        {"tamaroo", "tamaroo", [] { return std::string("scenes.parents.tamaroo"); }, nullptr},
        {"manage_videos", "manage_videos",
         [] { return std::string("scenes.parents.manageVideos"); },
         [] {
             return Value(Table::object({{"callback", openParentsHomeFn()}}));
         }},
        {"feedback", "feedback", [] { return std::string("scenes.parents.feedback"); },
         [] {
             return Value(Table::object({{"callback", openParentsHomeFn()}}));
         }},
    };
    return tabs;
}

const Tab* findTab(const std::string& id) {
    for (const auto& t : tabList())
        if (t.id == id) return &t;
    return nullptr;
}

double thumbSpace() { return 0.24 * screenW(); }
// The middle of the area right of the side bar: on a screen 1000 wide the bar takes 240, and the
// centre is 760 / 2 + 240 = 620.
double offsetCenter() { return (screenW() - thumbSpace()) / 2 + thumbSpace(); }
double tabHeight() { return screenH() / 8; }

std::shared_ptr<engine::Rect> sideBar() {
    auto bar =
        engine::display::newRect(nullptr, thumbSpace() / 2, screenH() / 2, thumbSpace(), screenH());
    // Detached at once, so the bar shows only where the caller inserts it.
    bar->removeSelf();
    bar->setFillColor(bg2());
    bar->name = "parentsSideBar";
    return bar;
}

std::shared_ptr<Group> sideMenu(const Tab& tab, bool active) {
    auto row = std::make_shared<Group>();
    row->name = "parentsTab_" + tab.id;
    auto rect = engine::display::newRect(row.get(), 0, 0, thumbSpace(), tabHeight());
    rect->setFillColor(active ? bg1() : bg2());
    double grey = active ? 0.7 : 0.5;
    rect->setStrokeColor({grey, grey, grey, 1});
    rect->strokeWidth = 1;
    engine::TextOptions o;
    o.text = _T(tab.title);
    o.font = engine::native::systemFontBold;
    o.fontSize = 25;
    auto label = engine::display::newText(row.get(), o);
    label->setFillColor({1, 1, 1, 1});
    const Tab* entry = findTab(tab.id);
    // The listener outlives this call, so it keeps its own copy of the tab. The list's entry is
    // preferred over the tab given, which may carry no more than an id and a title.
    Tab copy = entry ? *entry : tab;
    engine::onTap(row, [copy](const engine::TapEvent&) {
        std::string scene = copy.scene ? copy.scene() : std::string();
        // Going to the scene already on screen is refused, so a tap on the active tab does not
        // restart it.
        if (scene.empty() || scene == sceneManager().getSceneName("current")) return false;
        Value params = copy.sceneParams ? copy.sceneParams() : Value();
        if (!params.isTable()) params = Value(Table::make());
        sceneManager().gotoScene(scene, "", 0, params);
        return true;
    });
    return row;
}

std::shared_ptr<Group> sideTabs(const std::string& name) {
    auto column = std::make_shared<Group>();
    column->name = "parentsTabs";
    std::vector<const Tab*> rows;
    Value ids = parentsConf().get("tabs");
    // Positions start at 1. An unknown id is logged and takes no room, as the places are worked
    // out from the rows that were found.
    for (size_t i = 1; i <= ids.size(); ++i) {
        const Tab* t = ids.at(i).isString() ? findTab(ids.at(i).strRef()) : nullptr;
        if (t)
            rows.push_back(t);
        else
            llog("unknown tab " + corelib::tostring(ids.at(i)) + " skipped");
    }
    const double rh = tabHeight();
    const double shown = double(std::min<size_t>(rows.size(), 5));
    // Centres the column on the screen's height: at 800 high a tab is 100, so three tabs start at
    // 400 - 150 = 250 and have their centres at 300, 400 and 500.
    const double top = screenH() / 2 - shown * rh / 2;
    for (size_t k = 0; k < rows.size(); ++k) {
        // The active tab is found by its title, so `name` must be a tab's title key and not the
        // translated text.
        auto row = sideMenu(*rows[k], rows[k]->title == name);
        column->insert(row);
        row->x = thumbSpace() / 2;
        row->y = top + double(k % 5) * rh + rh / 2;
    }
    return column;
}

Base DrawBase(Group* group, const std::string& name, const std::optional<std::string>& title) {
    Base base{offsetCenter(), thumbSpace()};
    // Without a group nothing is drawn, but the caller still gets the measures for its own layout.
    if (!group) return base;
    const double W = screenW(), H = screenH(), bar = thumbSpace();

    // Later insertions lie on top, so the order counts: background, veil, side bar, and then what
    // stands on the bar.
    group->insert(corelib::commonUI::BottomFill());
    auto veil = engine::display::newRect(group, W / 2, H / 2, W, H);
    veil->setFillColor({0.9, 0.9, 0.9, 0.5});

    group->insert(sideBar());

    double logoBottom = 5;
    auto logo = corelib::commonUI::getLogo(group);
    if (logo) {
        logo->name = "parentsLogo";
        double w = logo->width() * logo->xScale;
        // Only ever shrinks the logo: with a bar of 240 the limit is 216, so a logo 300 wide is
        // scaled by 0.72 and a narrower one is left alone.
        if (w > 0.9 * bar && w > 0) {
            double s = 0.9 * bar / w;
            logo->xScale *= s;
            logo->yScale *= s;
        }
        double h = logo->height() * logo->yScale;
        // The centre anchor comes first, since the position set next is that of the logo's middle,
        // 5 below the top edge.
        logo->anchorX = logo->anchorY = 0.5;
        logo->x = bar / 2;
        logo->y = 5 + h / 2;
        logoBottom = 5 + h;
    }

    auto tabs = sideTabs(name);
    group->insert(tabs);

    engine::TextOptions so;
    so.text = _t("parents_corner");
    so.font = engine::native::systemFontBold;
    so.fontSize = 25;
    auto subtitle = engine::display::newText(group, so);
    subtitle->name = "parentsSubtitle";
    subtitle->setFillColor({1, 1, 1, 1});
    subtitle->x = bar / 2;
    const double offset = parentsConf().get("subtitle_offset").asNumber(0);
    subtitle->y = logoBottom + offset + 5 + subtitle->height() / 2;
    // The logo gives way where the title would touch the first tab.
    const double over = subtitle->y + subtitle->height() / 2 + 8 - tabs->contentBounds().yMin;
    // Say the logo is 100 high and the subtitle reaches 20 too far: the logo shrinks to 80 with
    // its centre at 45, and the subtitle rises by 20. If the overlap were as large as the logo,
    // the scale would drop to 0 or below, so nothing moves then.
    if (logo && over > 0 && logoBottom - 5 > over) {
        const double h = logoBottom - 5, s = (h - over) / h;
        logo->xScale *= s;
        logo->yScale *= s;
        logo->y = 5 + (h - over) / 2;
        subtitle->y -= over;
    }

    // The product may move the button off the logo (`homeBtn` of `parents`).
    Value place = parentsConf().get("homeBtn");
    auto home =
        corelib::commonUI::backButton([] { back(); }, true, place.isTable() ? place : Value());
    if (home) {
        home->name = "parentsHomeButton";
        group->insert(home);
    }

    if (title) {
        engine::TextOptions to;
        to.text = Translations::upper(*title);
        to.font = engine::native::systemFontBold;
        to.fontSize = 35;
        auto t = engine::display::newText(group, to);
        t->name = "parentsTitle";
        t->setFillColor(textBlue());
        t->x = base.offsetCenter;
        // The title's centre lies one text height down, which leaves half a height free above it.
        t->y = t->height();
    }
    return base;
}

void back(const std::vector<engine::DisplayObjectRef>& elements) {
    // Holds its own copy of the elements, as it may run long after back has returned. By then the
    // home may already be on screen, in which case it does nothing.
    auto leave = [elements] {
        if (sceneManager().getSceneName("current") == gameConfLoader().HOMESCREEN()) return;
        Value params(Table::make());
        params.set("activity", "none");
        tools::fadeToHome(elements, params);
    };
    auto& net = networkManager();
    // An online product with nobody logged in does so first: the user id is restored, then login,
    // then content setup, and only then the way home. A failed login leads to the parents' home
    // instead. The return keeps `leave` from also running at once.
    if (!net.loggedIn() && gameConf().get("online").truthy()) {
        net.restoreUserId();
        net.forceAutoLogin(
            [leave](const Value&) { contentManager().setup([leave](const Value&) { leave(); }); },
            [](const Value&) {
                sceneManager().gotoScene(parentsHome(), "", 0, Value(Table::make()));
            });
        return;
    }
    leave();
}

std::shared_ptr<Group> createAppBadge(const Value& badge, const std::string& language) {
    auto g = std::make_shared<Group>();
    g->name = "badge_" + corelib::tostring(badge.get("id"));
    const double w = 256 * badge.get("iconScale").asNumber(0.75);

    // The line y = 0 parts the icon above from the title below. With the default scale w is 192,
    // so the card is 288 high around -53 and reaches from -197 to 91.
    auto card = engine::display::newRoundedRect(g.get(), 0, -(w + 5) + 0.75 * w, w, 1.5 * w, 20);
    card->setFillColor({1, 1, 1, 0.5});

    engine::TextOptions o;
    o.text = localised(badge.get("title"), language);
    o.font = engine::native::systemFont;
    o.fontSize = 20;
    o.width = std::max(1.0, w - 10);
    o.align = engine::TextAlign::Center;
    auto title = engine::display::newText(g.get(), o);
    Value c = badge.get("color");
    title->setFillColor(c.isTable() && c.size() >= 3
                            ? Color{c.at(1).asNumber(), c.at(2).asNumber(), c.at(3).asNumber(), 1}
                            : textColor());
    title->x = 0;
    title->y = 5 + title->height() / 2;

    std::string folder = badge.get("path").isString() ? badge.get("path").strRef()
                                                      : std::string(ASSET_FOLDER) + "parents";
    engine::BaseDir dir = baseDirOf(badge.get("dir")).value_or(engine::BaseDir::Resources);
    // The icon must be a single name, while the folder may be a path of several parts. A refused
    // or missing icon leaves the card with its title, still open to touches.
    std::string icon = badge.get("icon").asString();
    // Both come from a content entry: a path only through the content checks.
    if (!safePath(folder) || !safeComponent(icon)) {
        llog("badge icon refused: not a plain path");
    } else if (auto img = engine::display::newImage(g.get(), folder + "/" + icon, dir)) {
        // Fits the width with 10 free on each side; the height follows, and the icon's lower edge
        // rests 5 above the dividing line.
        double s = img->width() > 0 ? (w - 20) / img->width() : 1;
        img->xScale = img->yScale = s;
        img->x = 0;
        img->y = -5 - img->height() * s / 2;
    } else {
        llog("badge icon missing: " + folder + "/" + icon);
    }

    Value record = badge;
    engine::onTouch(g, [record](const engine::TouchEvent& e) {
        // Acts when the finger is lifted, and not while touchOn is set; returning false tells the
        // engine that the touch was not used.
        if (e.phase != engine::TouchPhase::Ended || dragState().touchOn) return false;
        openBadge(record);
        return true;
    });
    return g;
}

}  // namespace app::parentsUI
