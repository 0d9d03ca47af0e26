// The parents' frame (`parentsUI`), shared by every screen of the parents'
// area: the configured background under a light veil, the coloured side bar
// on the left with the logo, the "parents_corner" subtitle and the column of
// tabs, the home button (whose exit first logs a logged-out account in again
// when online), and an optional screen title centred in the free area. Also
// the app badges of the information pages.
//
// A parents' screen, at create:
//     auto frame = app::parentsUI::DrawBase(view.get(), "feedback", app::_t("feedback"));
//     content->x = frame.offsetCenter;    // the middle of the free area
// Tabs come from `tabs` of the configuration record `parents` (ids of tabList()),
// coloured by its `bg1` (active) and `bg2` (others, the bar), 0-255; its
// `subtitle_offset` lowers the subtitle and its `homeBtn` (a record over the
// configured home button, such as an `align`) moves the home button.
// A page whose list a finger drags keeps app::dragState() (app/tools/dragState.h)
// up to date, so that its badges open only on a tap.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/value.h"

namespace app::parentsUI {

// One entry of the tab table.
struct Tab {
    std::string id;     // as `tabs` names it
    std::string title;  // text key of the label; also the name DrawBase marks active
    std::function<std::string()> scene;          // the scene the row opens
    std::function<engine::Value()> sceneParams;  // nil: none (an empty record is passed)
};
// "account" (the configured parents' home), "who_we_are", "tamaroo",
// "manage_videos" and "feedback" (these two with a `callback` that opens the
// parents' home).
const std::vector<Tab>& tabList();
const Tab* findTab(const std::string& id);

// Geometry in content units.
double thumbSpace();    // the side bar's width: 0.24 of the screen width
double offsetCenter();  // x of the middle of the area right of the side bar
double tabHeight();     // a tab row: the screen height / 8

struct Base {
    double offsetCenter = 0;
    double thumbSpace = 0;
};
// Draws the frame into group: name is the title key of the active tab
// ("account", "who_we_are", "tamaroo", "manage_videos", "feedback"); title,
// already translated, is shown upper-cased with accents folded (none when
// absent). Display names: "parentsSideBar", "parentsLogo", "parentsSubtitle",
// "parentsHomeButton", "parentsTitle", and "parentsTab_<id>" per tab row.
Base DrawBase(engine::Group* group, const std::string& name,
              const std::optional<std::string>& title = std::nullopt);

// The tab column (centred on the bar's middle and on halfH), the row whose
// title equals name drawn active; ids the table lacks are skipped without a gap.
std::shared_ptr<engine::Group> sideTabs(const std::string& name);
// One tab row; a tap opens its scene (none when it is the current one: the tap
// is then not taken).
std::shared_ptr<engine::Group> sideMenu(const Tab& tab, bool active);
// The side bar's background, the full height at the left edge.
std::shared_ptr<engine::Rect> sideBar();

// Leaves the parents' area: online with the account logged out, it logs in
// again first (then content set-up; a failed login opens the parents' home);
// then, unless the home is already current, fades home removing elements.
void back(const std::vector<engine::DisplayObjectRef>& elements = {});

// An app badge of an information page (record: id, title, icon, iconScale,
// path, dir, color, link, app), its origin on the line between icon and
// title. A touch that ends on it while no drag is under way (dragState())
// opens its link (http and https only) or its store page and reports
// "parents" to analytics.
std::shared_ptr<engine::Group> createAppBadge(const engine::Value& badge,
                                              const std::string& language);

}  // namespace app::parentsUI
