// The parents' frame: tabs from the configuration, the title, the exit (offline,
// online after a logout, and from the home itself) and the app badges.
#include "app/ui/parents.h"

#include <gtest/gtest.h>

#include "app/core/tools.h"
#include "app/net/netManager.h"
#include "app/tools/dragState.h"
#include "scenes/parents/parentsApp.h"

namespace {

using engine::Table;
using engine::TouchPhase;
using engine::Value;
using parentstest::kHome;
using parentstest::kParentsHome;
using parentstest::ParentsApp;
namespace parentsUI = app::parentsUI;

// Keeps the order given, which is the order in which the tabs are laid out.
Value list(std::initializer_list<const char*> ids) {
    auto t = Table::make();
    for (auto* id : ids) t->push(Value(id));
    return Value(t);
}

// The frame drawn into a group of the current scene.
std::shared_ptr<engine::Group> drawFrame(const std::string& active,
                                         const std::optional<std::string>& title = {}) {
    // Needs a current scene, so a ParentsApp must be alive. The scene's view holds the group too:
    // a test that draws a second frame first removes this one with removeSelf.
    auto* scene = engine::composer().current();
    auto g = engine::display::newGroup(scene->view.get());
    parentsUI::DrawBase(g.get(), active, title);
    return g;
}

TEST(ParentsFrame, GeometryTabsAndTitle) {
    ParentsApp a;
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    // The tab bar takes the left 24% of the width and the offset is the middle of what remains:
    // for a width of 1000, 240 and 620.
    EXPECT_DOUBLE_EQ(parentsUI::thumbSpace(), 0.24 * W);
    EXPECT_DOUBLE_EQ(parentsUI::offsetCenter(), (W - 0.24 * W) / 2 + 0.24 * W);

    // An unknown id is skipped with no gap; a sixth row goes back to the first place.
    app::gameConf().get("parents").set("tabs", list({"account", "nope", "feedback"}));
    // The configuration is changed in place and the frame drawn afterwards, since the tabs are
    // chosen while drawing.
    auto g = drawFrame("feedback");
    auto account = g->findByName("parentsTab_account");
    auto feedback = g->findByName("parentsTab_feedback");
    ASSERT_TRUE(account && feedback);
    EXPECT_DOUBLE_EQ(feedback->y - account->y, H / 8);
    // Only the tabs really shown are centred: with a height of 800 the two rows sit at 350 and
    // 450, around 400. Counting the skipped id would shift them.
    EXPECT_DOUBLE_EQ((account->y + feedback->y) / 2, H / 2);
    EXPECT_TRUE(a.h->logged("unknown tab nope skipped"));
    EXPECT_FALSE(g->findByName("parentsTitle")) << "no title given, none shown";
    g->removeSelf();

    // Listing "account" twice is allowed and draws two tabs; repeats are not merged.
    app::gameConf().get("parents").set(
        "tabs", list({"account", "who_we_are", "tamaroo", "manage_videos", "feedback", "account"}));
    g = drawFrame("account", std::string("Vidéos à la française, ça écoute"));
    auto* tabs = dynamic_cast<engine::Group*>(g->findByName("parentsTabs").get());
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->numChildren(), 6u);
    // There are five places, H / 8 apart, so index 5 wraps to that of index 0 while index 4 is
    // still four steps down.
    EXPECT_DOUBLE_EQ(tabs->child(5)->y, tabs->child(0)->y);
    EXPECT_DOUBLE_EQ(tabs->child(4)->y - tabs->child(0)->y, 4 * H / 8);
    auto* title = dynamic_cast<engine::Text*>(g->findByName("parentsTitle").get());
    ASSERT_TRUE(title);
    // The title is put in capitals and loses its accents and cedillas; punctuation and spaces
    // stay.
    EXPECT_EQ(title->text(), "VIDEOS A LA FRANCAISE, CA ECOUTE");
    EXPECT_DOUBLE_EQ(title->x, parentsUI::offsetCenter());
    // The logo fits the bar, its top 5 below the screen's.
    auto logo = g->findByName("parentsLogo");
    ASSERT_TRUE(logo);
    auto lb = logo->contentBounds();
    // The logo may fill at most nine tenths of the bar; the 0.01 absorbs rounding.
    EXPECT_LE(lb.xMax - lb.xMin, 0.9 * parentsUI::thumbSpace() + 0.01);
    EXPECT_NEAR(lb.yMin, 5, 0.01);
}

TEST(ParentsFrame, TheActiveTabDoesNothingAndTheOthersOpenTheirScene) {
    ParentsApp a;
    ASSERT_TRUE(a.open(kParentsHome));
    // The scene's address is kept to tell a page left alone from one closed and opened again under
    // the same name.
    auto* before = engine::composer().current();
    ASSERT_TRUE(a.press("parentsTab_account"));
    a.h->advance(300);
    EXPECT_TRUE(a.settled(kParentsHome));
    EXPECT_EQ(engine::composer().current(), before) << "not opened again";

    // From the connect screen, reached through the account page, the same tab does act and leads
    // back to that page.
    ASSERT_TRUE(a.press("parentsMenu_connect"));
    ASSERT_TRUE(a.waitFor("scenes.parents.emailConnectScreen"));
    ASSERT_TRUE(a.press("parentsTab_account"));
    EXPECT_TRUE(a.waitFor(kParentsHome));

    // The other tabs open their pages, with no effect.
    ASSERT_TRUE(a.press("parentsTab_feedback"));
    // Checked straight after the press, without waitFor: with no transition the new scene is
    // already in place.
    EXPECT_TRUE(a.settled("scenes.parents.feedback"));
    ASSERT_TRUE(a.press("parentsTab_manage_videos"));
    EXPECT_TRUE(a.settled("scenes.parents.manageVideos"));
}

TEST(ParentsFrame, LeavingOfflineFadesHomeAtOnceAndFromTheHomeNotAtAll) {
    ParentsApp a;
    ASSERT_TRUE(a.open(kParentsHome));
    // Start-up may have logged a login; clearing the log makes the check for "startup" concern the
    // exit alone.
    a.h->clearLog();
    ASSERT_TRUE(a.press("parentsHomeButton"));
    // The veil is already up when the press returns, before any time is advanced: offline, the
    // fade waits for nothing.
    EXPECT_EQ(app::tools::activeVeils(), 1u) << "no login before leaving";
    EXPECT_FALSE(a.h->logged("startup"));
    EXPECT_TRUE(a.waitFor(kHome, 5000));
    // The home can be the current scene while its veil is still fading, hence the extra time
    // before counting again.
    a.h->advance(2000);
    EXPECT_EQ(app::tools::activeVeils(), 0u);

    // Called directly, already at home: no veil may rise, neither at once nor later, and the scene
    // stays.
    parentsUI::back();
    EXPECT_EQ(app::tools::activeVeils(), 0u);
    a.h->advance(1000);
    EXPECT_TRUE(a.settled(kHome));
}

TEST(ParentsFrame, LeavingOnlineAfterALogoutLogsInAgainFirst) {
    auto& server = testsupport::localService();
    ASSERT_TRUE(server.running());
    ParentsApp a(parentstest::online());
    ASSERT_TRUE(app::networkManager().loggedIn());
    ASSERT_TRUE(a.open(kParentsHome));
    // The logout comes after the parents' home has opened, so that leaving is the step that finds
    // no session.
    app::networkManager().logout();
    // The server has already counted the login made at start-up, so the test compares with this
    // figure and expects exactly one more.
    size_t logins = server.requestCount("startup");
    ASSERT_TRUE(a.press("parentsHomeButton"));
    // The wait is longer than offline because the login has to be answered before the home
    // appears.
    EXPECT_TRUE(a.waitFor(kHome, 20000));
    EXPECT_EQ(server.requestCount("startup"), logins + 1);
    EXPECT_TRUE(app::networkManager().loggedIn());
}

struct BadgeApp : ParentsApp {
    // The badge is inserted into the current scene's view, at the same spot each time; a test
    // removes the old one before adding another, or the two would overlap.
    std::shared_ptr<engine::Group> badge(const Value& record) {
        auto b = parentsUI::createAppBadge(record, "en");
        engine::composer().current()->view->insert(b);
        b->x = 700;
        b->y = 400;
        return b;
    }
    // Runs a frame after each phase, so that began, moved and ended are handled one by one and a
    // test can change state between them.
    void touch(TouchPhase p, double x, double y) {
        engine::runtime().input().touch(p, 0, x, y);
        h->frames(1);
    }
};

// A link or app left as an empty Value means the record has none; the badge chooses between web
// address and store page from these two.
Value badgeRecord(const char* id, Value link, Value app = Value()) {
    Value b(Table::make());
    b.set("id", id);
    b.set("title", Value(Table::object({{"en", "A game"}, {"fr", "Un jeu"}})));
    b.set("icon", "logo.png");
    b.set("path", "Assets/common");
    b.set("link", link);
    b.set("app", app);
    return b;
}

TEST(ParentsFrame, ABadgeOpensOnATapNotAfterADragAndOnlyAWebAddress) {
    BadgeApp a;
    // The drag state is shared by the whole process, so what an earlier test left must not decide
    // this one.
    app::resetDragState();
    auto b =
        a.badge(badgeRecord("game1", Value(Table::object({{"en", "https://kidsapp.test/a"},
                                                          {"fr", "https://kidsapp.test/f"}}))));
    auto bounds = b->contentBounds();
    const double x = (bounds.xMin + bounds.xMax) / 2, y = (bounds.yMin + bounds.yMax) / 2;
    // A drag of the page that ends on the badge opens nothing.
    a.touch(TouchPhase::Began, x, y);
    // Set by hand in place of a scrolling page. The touch ends exactly where it began, so its end
    // point alone would pass for a tap.
    app::dragState().touchOn = true;
    a.touch(TouchPhase::Moved, x, y + 40);
    a.touch(TouchPhase::Ended, x, y);
    // Lowered again so that the tap below starts with no drag under way.
    app::dragState().touchOn = false;
    EXPECT_TRUE(engine::native::openedURLs().empty());
    // A plain tap does, in the interface language, and reports it.
    a.h->clearLog();
    a.h->tap(x, y);
    ASSERT_EQ(engine::native::openedURLs().size(), 1u);
    // The link is chosen by the language given to createAppBadge, "en", and not by the order of
    // the table.
    EXPECT_EQ(engine::native::openedURLs().back(), "https://kidsapp.test/a");
    EXPECT_TRUE(a.h->logged("logging event  = parents:game1"));

    // Anything but a web address is refused.
    b->removeSelf();
    b = a.badge(badgeRecord("local", Value(Table::object({{"en", "file:///x"}}))));
    a.tapObject(b);
    // The count is still 1, from the earlier tap: the refused address never reached the platform.
    EXPECT_EQ(engine::native::openedURLs().size(), 1u);
    EXPECT_TRUE(a.h->logged("not a web address"));

    // Without a link: the store page, by the iOS id when the platform has none of its own.
    b->removeSelf();
    // The list of store pages keeps growing, so the test compares with its size before the tap.
    size_t pages = engine::native::storePages().size();
    b = a.badge(badgeRecord("app", Value(), Value(Table::object({{"ios", "12345"}}))));
    a.tapObject(b);
    ASSERT_EQ(engine::native::storePages().size(), pages + 1);
    // The iOS id travels in the field named for the Android package.
    EXPECT_EQ(engine::native::storePages().back().androidAppPackageName, "12345");
}

TEST(ParentsFrame, ABadgeIconFromContentMustBeAPlainPath) {
    BadgeApp a;
    // The path climbs out of its folder. Only the icon is bad, so the badge is still made, with
    // its card and title.
    Value rec = badgeRecord("bad", Value());
    rec.set("icon", "../../secret.png");
    auto b = a.badge(rec);
    EXPECT_TRUE(a.h->logged("badge icon refused"));
    EXPECT_EQ(b->numChildren(), 2u) << "card and title only";
}

}  // namespace
