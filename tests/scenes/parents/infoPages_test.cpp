// The information and brand pages: the sample pages' layout walk (texts file,
// titles and paragraphs, the side-by-side pair, the badge rows), dragging and
// coasting a tall page with badges under the finger, and small fixture pages
// for short layouts and for entries that name files they should not.
#include <gtest/gtest.h>

#include <cmath>

#include "app/core/ContentManager.h"
#include "app/tools/dragState.h"
#include "app/ui/parents.h"
#include "corelib/ui/uiMaker.h"
#include "engine/files.h"
#include "parentsApp.h"
#include "scenes/parents/infoPage.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::TouchPhase;
using engine::Value;
using parentstest::ParentsApp;
using scenes::parents::InfoPage;

constexpr const char* kLabel = "scenes.parents.label";
constexpr const char* kTamaroo = "scenes.parents.tamaroo";

InfoPage* page(const char* name) { return dynamic_cast<InfoPage*>(engine::composer().find(name)); }

engine::Bounds bounds(const engine::DisplayObjectRef& obj) { return obj->contentBounds(); }

struct PageApp : ParentsApp {
    void touch(TouchPhase p, double x, double y, bool frame = true) {
        engine::runtime().input().touch(p, 0, x, y);
        if (frame) h->frames(1);
    }
    // A drag in equal steps, one frame apart, released where it ends.
    void flick(double x, double y0, double y1, int steps) {
        touch(TouchPhase::Began, x, y0);
        for (int i = 1; i <= steps; ++i) touch(TouchPhase::Moved, x, y0 + (y1 - y0) * i / steps);
        touch(TouchPhase::Ended, x, y1);
    }
    double top(InfoPage* p) const { return p->column()->y; }
};

TEST(InfoPages, TheInformationPageStacksTheSampleLayout) {
    PageApp a;
    a.h->clearLog();
    ASSERT_TRUE(a.open(kLabel));
    auto* p = page(kLabel);
    ASSERT_TRUE(p && p->column());
    EXPECT_TRUE(a.h->logged("[LABEL] texts file content/misc/parents/label/en.json"));
    EXPECT_TRUE(a.h->logged("[LABEL] offsetCenter "));
    EXPECT_TRUE(a.h->find("parentsSideBar")) << "inside the parents' frame";

    // Built, the column's top is 20 below the screen's, centred in the free area.
    auto column = p->column();
    EXPECT_DOUBLE_EQ(column->y, 20);
    EXPECT_NEAR(bounds(column).yMin, 20, 0.01);
    EXPECT_DOUBLE_EQ(column->x, app::parentsUI::offsetCenter());

    // Titles are upper-cased from the entry's own texts; paragraphs keep theirs.
    auto* title = dynamic_cast<engine::Text*>(a.h->find("info_label_title").get());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "WHO WE ARE");
    EXPECT_EQ(dynamic_cast<engine::Text*>(a.h->find("info_label_intro").get())->text(),
              app::_t("label_intro"));
    EXPECT_EQ(app::_t("label_intro").rfind("We make", 0), 0u) << "from en.json";

    // The pair shares one top, left and right; the next item comes 30 below
    // the taller of the two.
    auto left = a.h->find("info_label_team_left"), right = a.h->find("info_label_team_right");
    auto next = a.h->find("info_label_apps_title");
    ASSERT_TRUE(left && right && next);
    EXPECT_DOUBLE_EQ(left->y, right->y);
    const double W = engine::display::contentWidth() - app::parentsUI::thumbSpace() - 40;
    EXPECT_DOUBLE_EQ(left->x, -W / 2 + 0.48 * W / 2);
    EXPECT_DOUBLE_EQ(right->x, W / 2 - 0.48 * W / 2);
    EXPECT_DOUBLE_EQ(next->y, left->y + std::max(left->height(), right->height()) + 30);

    // Seven badges: rows of 3, 3 and 1, the last one in the first column.
    const char* ids[] = {"colouring", "puzzles", "letters", "stories", "music", "mazes", "videos"};
    std::vector<engine::DisplayObjectRef> badges;
    for (const char* id : ids) {
        badges.push_back(a.h->find(std::string("badge_") + id));
        ASSERT_TRUE(badges.back()) << id;
    }
    const double bw = badges[0]->width(), bh = badges[0]->height();
    for (size_t i = 0; i < badges.size(); ++i) {
        EXPECT_DOUBLE_EQ(badges[i]->x, double(i % 3) * (bw + 20)) << ids[i];
        EXPECT_DOUBLE_EQ(badges[i]->y, double(i / 3) * (bh + 10)) << ids[i];
    }
    EXPECT_DOUBLE_EQ(badges[6]->x, badges[0]->x);
    EXPECT_GE(p->list().columnHeight(), engine::display::contentHeight()) << "the sample is tall";
}

TEST(InfoPages, ATallPageDragsCoastsAndKeepsItsBadgesForTaps) {
    PageApp a;
    ASSERT_TRUE(a.open(kLabel));
    auto* p = page(kLabel);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->list().scrolls());
    ASSERT_TRUE(p->list().coasting()) << "the per-frame step runs once shown";
    const double H = engine::display::contentHeight(), height = p->list().columnHeight();
    const double x = app::parentsUI::offsetCenter() - 400;  // on the panel, off the badges

    // The first tap on a badge opens it.
    auto badge = a.h->find("badge_colouring");
    auto b = bounds(badge);
    double bx = (b.xMin + b.xMax) / 2, by = (b.yMin + b.yMax) / 2;
    a.h->tap(bx, by);
    ASSERT_EQ(engine::native::openedURLs().size(), 1u);
    EXPECT_EQ(engine::native::openedURLs().back(), "https://kidsapp.example/colouring");
    EXPECT_TRUE(a.h->logged("parents:colouring"));

    // Even the smallest first step lifts the top from 20 to 10.
    a.touch(TouchPhase::Began, x, 400);
    a.touch(TouchPhase::Moved, x, 398);
    EXPECT_DOUBLE_EQ(a.top(p), 10);
    EXPECT_TRUE(app::dragState().touchOn);
    // A fast upward flick coasts to the bottom line and stops dead there.
    for (int i = 1; i <= 3; ++i) a.touch(TouchPhase::Moved, x, 398 - 100 * i);
    a.touch(TouchPhase::Ended, x, 98);
    EXPECT_FALSE(app::dragState().touchOn);
    EXPECT_LT(p->list().speed(), -0.5);
    ASSERT_GT(a.top(p) - (H - 10 - height), 100)
        << "released well above the bottom line; height " << height;
    bool reached = false;
    double before = a.top(p);
    for (int i = 0; i < 90 && !reached; ++i) {
        a.h->frames(1);
        EXPECT_LE(a.top(p), before) << "never back down";
        before = a.top(p);
        reached = a.top(p) == H - 10 - height;
    }
    ASSERT_TRUE(reached);
    EXPECT_EQ(p->list().speed(), 0);
    a.h->advance(500);
    EXPECT_DOUBLE_EQ(a.top(p), H - 10 - height) << "no bounce at the bottom";

    // A fast downward flick from there coasts past 10, is pulled back and settles at 10.
    a.flick(x, 150, 450, 5);
    double highest = a.top(p);
    for (int i = 0; i < 150; ++i) {
        a.h->frames(1);
        highest = std::max(highest, a.top(p));
    }
    EXPECT_GT(highest, 10.5) << "it overshoots";
    EXPECT_NEAR(a.top(p), 10, 0.5);
    EXPECT_EQ(p->list().speed(), 0);

    // Dragging down while the top is at 10 moves nothing, so the release gives no coasting.
    a.flick(x, 200, 400, 4);
    EXPECT_DOUBLE_EQ(a.top(p), 10);
    a.h->frames(1);
    EXPECT_EQ(p->list().speed(), 0);

    // A release with no time elapsed in the drag leaves the page where it is.
    a.touch(TouchPhase::Began, x, 500, false);
    a.touch(TouchPhase::Moved, x, 380, false);
    a.touch(TouchPhase::Ended, x, 380, false);
    EXPECT_DOUBLE_EQ(a.top(p), -110);
    EXPECT_EQ(p->list().speed(), 0);
    a.h->advance(1000);
    EXPECT_DOUBLE_EQ(a.top(p), -110);

    // A drag that starts and ends on a badge moves the page and opens nothing.
    b = bounds(badge);
    bx = (b.xMin + b.xMax) / 2, by = (b.yMin + b.yMax) / 2;
    a.touch(TouchPhase::Began, bx, by);
    a.touch(TouchPhase::Moved, bx, by - 30);
    ASSERT_TRUE(badge->hitTest(bx, by - 30)) << "the finger is still on the badge";
    a.touch(TouchPhase::Ended, bx, by - 30, false);
    EXPECT_DOUBLE_EQ(a.top(p), -140);
    a.h->frames(1);
    EXPECT_EQ(engine::native::openedURLs().size(), 1u);

    // Hidden, the page stops coasting.
    ASSERT_TRUE(a.open(parentstest::kParentsHome));
    EXPECT_FALSE(p->list().coasting());
}

TEST(InfoPages, AnAppBadgeOpensThatAppsWebPage) {
    PageApp a;
    ASSERT_TRUE(a.open(kLabel));
    auto* p = page(kLabel);
    ASSERT_TRUE(p);
    // The web page of each app is a setting, keyed by its store id.
    for (const auto& [id, address] :
         {std::pair<std::string, std::string>{"letters", "https://kidsapp.example/letters"},
          {"music", "https://kidsapp.example/music"}}) {
        auto badge = a.h->find("badge_" + id);
        ASSERT_TRUE(badge) << id;
        // Dragged up until the badge is well on screen.
        for (int i = 0; i < 10 && bounds(badge).yMax > engine::display::contentHeight() - 40; ++i) {
            a.flick(app::parentsUI::offsetCenter() - 400, 500, 300, 10);
            a.h->advance(1500);
        }
        const size_t pages = engine::native::storePages().size();
        a.tapObject(badge);
        ASSERT_EQ(engine::native::storePages().size(), pages + 1) << id;
        EXPECT_EQ(engine::native::storePages().back().webPage, address) << id;
    }
    EXPECT_TRUE(engine::native::openedURLs().empty()) << "a store page, not a link";
}

// Small pages read from the caches folder, where a downloaded entry lives.
struct FixtureApp : PageApp {
    static constexpr const char* kPath = "misc/parents/fixture";
    void write(const std::string& file, const std::string& text) {
        ASSERT_TRUE(engine::files::writeFile(std::string("content/") + kPath + "/" + file, text,
                                             BaseDir::Caches));
    }
    Value entry(const char* layoutJson) {
        Value e(Table::make());
        e.set("path", kPath);
        e.set("dir", "CacheDirectory");
        e.set("layout", engine::parseJson(layoutJson));
        return e;
    }
    static size_t children(const engine::DisplayObjectRef& obj) {
        auto* g = dynamic_cast<engine::Group*>(obj.get());
        return g ? g->numChildren() : 0;
    }
};

constexpr const char* kOneBadge = R"({"content": [{"id": "solo", "title": {"en": "Solo"},
    "icon": "icon.png", "link": {"en": "https://kidsapp.example/solo"}}]})";

TEST(InfoPages, AShortPageStaysStillAndItsBadgeOpensAtTheFirstTap) {
    FixtureApp a;
    a.write("badges.json", kOneBadge);
    ASSERT_TRUE(a.open(kLabel));
    auto* p = page(kLabel);
    p->buildPage(a.entry(R"([{"content": "badges.json"}])"));
    EXPECT_FALSE(p->list().scrolls());
    EXPECT_FALSE(p->list().coasting());
    const double top = a.top(p);
    // On the panel below the badge, away from it.
    const double below = bounds(p->column()).yMax - 4;
    a.flick(app::parentsUI::offsetCenter(), below, below + 200, 4);
    a.h->advance(500);
    EXPECT_DOUBLE_EQ(a.top(p), top) << "a short page does not drag";

    a.tapObject(a.h->find("badge_solo"));
    ASSERT_EQ(engine::native::openedURLs().size(), 1u);
    EXPECT_EQ(engine::native::openedURLs().back(), "https://kidsapp.example/solo");
}

TEST(InfoPages, EntriesThatNameFilesBadlyOrNotAtAll) {
    FixtureApp a;
    a.write("badges.json", kOneBadge);
    a.write("broken.json", "{\"content\": [");
    a.write("hostile.json", R"({"content": [{"id": "evil", "title": {"en": "Evil"},
        "icon": "../x", "link": {"en": "https://kidsapp.example/evil"}}]})");
    // What a naive join would open: it must stay unread.
    ASSERT_TRUE(engine::files::writeFile("content/misc/parents/x", kOneBadge, BaseDir::Caches));
    ASSERT_TRUE(a.open(kLabel));
    auto* p = page(kLabel);

    struct Case {
        const char* layout;
        bool grid;
        const char* logLine;
    };
    for (const auto& c : {Case{R"([{"content": "../x"}])", false, "badge file refused"},
                          Case{R"([{"content": "broken.json"}])", false, "no badges from"},
                          Case{R"([{"content": "missing.json"}])", false, "no badges from"},
                          Case{R"([{"content": "hostile.json"}])", true, "badge icon refused"}}) {
        a.h->clearLog();
        p->buildPage(a.entry(c.layout));
        EXPECT_EQ(bool(a.h->find("badgeGrid")), c.grid) << c.layout;
        EXPECT_TRUE(a.h->logged(c.logLine)) << c.layout;
        if (c.grid) {
            EXPECT_EQ(a.children(a.h->find("badge_evil")), 2u) << "card and title only";
        }
    }
    EXPECT_FALSE(a.h->find("badge_solo"));

    // No entry at all: the frame and an empty panel.
    p->buildPage(Value());
    EXPECT_TRUE(a.h->find("parentsSideBar"));
    EXPECT_EQ(a.children(p->column()), 1u);
    // An entry folder that leaves the content root reads nothing.
    a.h->clearLog();
    Value e = a.entry(R"([{"content": "badges.json"}])");
    e.set("path", "../misc/parents/fixture");
    p->buildPage(e);
    EXPECT_TRUE(a.h->logged("entry folder refused"));
    EXPECT_FALSE(a.h->find("badge_solo"));
}

TEST(InfoPages, ItemsOfEachKindAndTheirSpaces) {
    FixtureApp a;
    a.write("en.json", R"({"#First": "One line", "second": "Another line"})");
    a.write("broken_fr.json", "not json");
    ASSERT_TRUE(a.open(kLabel));
    auto* p = page(kLabel);

    // A first item with nospace starts at 0; the information page ignores a
    // `type` and leaves out an item with nothing to show.
    p->buildPage(a.entry(R"([{"text": "first", "nospace": true, "type": "image", "path": "x.png"},
                             {"type": "text", "loctext": "second"},
                             {"text": "second", "color": [1, 0, 0]}])"));
    auto first = a.h->find("info_first"), second = a.h->find("info_second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(dynamic_cast<engine::Text*>(first.get())->text(), "One line");
    EXPECT_DOUBLE_EQ(first->y, 0);
    EXPECT_DOUBLE_EQ(second->y, first->height() + 10);
    EXPECT_EQ(a.children(p->column()), 3u) << "panel and two texts";
    EXPECT_EQ(second->tint().r, 1);

    // The brand page builds a title item through the builder, black, 30 below
    // the top, and ignores `color`.
    ASSERT_TRUE(a.open(kTamaroo));
    auto* brand = page(kTamaroo);
    brand->buildPage(a.entry(
        R"([{"type": "text", "text": "Hello", "title": true, "color": [1, 0, 0], "id": "hello"}])"));
    auto hello = corelib::uiMaker().findElement("hello", kTamaroo);
    ASSERT_TRUE(hello);
    EXPECT_DOUBLE_EQ(hello->y, 30);
    EXPECT_EQ(hello->tint().r, 0);
    EXPECT_EQ(hello->tint().g, 0);
    // A type the builder lacks, or a picture outside the content, is left out.
    a.h->clearLog();
    brand->buildPage(a.entry(R"([{"type": "video"}, {"type": "image", "path": "../../x.png"}])"));
    EXPECT_EQ(a.children(brand->column()), 1u);
    EXPECT_TRUE(a.h->logged("item left out"));
    EXPECT_TRUE(a.h->logged("item refused"));
}

TEST(InfoPages, TheBrandPageIsTheSameOnEveryVisit) {
    PageApp a;
    ASSERT_TRUE(a.open(kTamaroo));
    auto widths = [&] {
        std::vector<double> out;
        auto column = page(kTamaroo)->column();
        for (size_t i = 0; i < column->numChildren(); ++i)
            out.push_back(column->child(i)->width() * column->child(i)->xScale);
        return out;
    };
    const auto first = widths();
    ASSERT_GE(first.size(), 8u);
    EXPECT_GE(page(kTamaroo)->list().columnHeight(), engine::display::contentHeight());
    ASSERT_TRUE(a.open(kLabel));
    ASSERT_TRUE(a.open(kTamaroo));
    EXPECT_EQ(widths(), first);
    // Online the content manager hands out one shared record: building from it
    // twice must not scale its items twice.
    Value entry = app::contentManager().getScreenContent(kTamaroo);
    page(kTamaroo)->buildPage(entry);
    page(kTamaroo)->buildPage(entry);
    EXPECT_EQ(widths(), first);
    EXPECT_EQ(entry.get("layout").at(1).get("width").asNumber(), 0.8)
        << "the entry keeps its fraction";
}

}  // namespace
