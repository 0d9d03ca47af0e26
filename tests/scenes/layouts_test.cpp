// What a child reads or taps is covered by nothing, at the window sizes the
// product meets (3:2, 4:3, 16:9): the sample product headless, each screen
// opened as its road opens it, and the on-screen bounds of its parts compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/ContentManager.h"
#include "engine/display.h"
#include "engine/scene.h"
#include "support/appHarness.h"

namespace {

using engine::Bounds;
using testsupport::AppHarness;

struct Size {
    int w, h;
};
const std::vector<Size> kSizes = {{1200, 800}, {1024, 768}, {1920, 1080}};

testsupport::AppOptions sample(Size s) {
    testsupport::AppOptions o;
    o.branches = std::vector<std::string>{"autoskip"};
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    o.pixelWidth = s.w;
    o.pixelHeight = s.h;
    return o;
}

// The area two bounds share, 0 when they only touch.
double shared(const Bounds& a, const Bounds& b) {
    const double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
    const double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
    return w > 0 && h > 0 ? w * h : 0;
}

std::string describe(const Bounds& b) {
    return "[" + std::to_string(int(b.xMin)) + ", " + std::to_string(int(b.yMin)) + " .. " +
           std::to_string(int(b.xMax)) + ", " + std::to_string(int(b.yMax)) + "]";
}

class Screens : public testing::TestWithParam<Size> {
  protected:
    void SetUp() override {
        app_ = std::make_unique<AppHarness>(sample(GetParam()));
        ASSERT_TRUE(app_->runUntil([] { return !engine::composer().currentName().empty(); }));
    }
    void TearDown() override { app_.reset(); }

    bool open(const std::string& scene, engine::Value params = {}) {
        if (!app_->open(scene, params)) return false;
        app_->advance(1000);
        return true;
    }
    Bounds bounds(const std::string& name) {
        auto o = app_->find(name);
        EXPECT_TRUE(o) << "no " << name << " on " << app_->currentScene();
        return o ? o->contentBounds() : Bounds{};
    }
    void expectApart(const std::string& a, const std::string& b) {
        const Bounds ba = bounds(a), bb = bounds(b);
        EXPECT_EQ(shared(ba, bb), 0) << a << " " << describe(ba) << " meets " << b << " "
                                     << describe(bb) << " on " << app_->currentScene();
    }
    void expectOnScreen(const std::string& name) {
        const Bounds b = bounds(name);
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        EXPECT_TRUE(b.xMin >= -1 && b.yMin >= -1 && b.xMax <= W + 1 && b.yMax <= H + 1)
            << name << " " << describe(b) << " leaves the " << W << "x" << H << " screen";
    }

    std::unique_ptr<AppHarness> app_;
};

const char* const kCategories[] = {"category.write", "category.draw", "category.count",
                                   "category.grow"};

// The all-games screen: the category buttons stack under the home button, and
// the character stands under them, whichever category is open.
TEST_P(Screens, AllGamesButtonsClearTheHomeButtonAndTheCharacter) {
    ASSERT_TRUE(open("scenes.licences.games"));
    for (const char* chosen : {"category.write", "category.grow"}) {
        SCOPED_TRACE(chosen);
        ASSERT_TRUE(app_->tapNamed(chosen));
        app_->advance(800);
        for (const char* c : kCategories) {
            expectApart("gamesHomeButton", c);
            expectApart("gamesCharacter", c);
            const Bounds b = bounds(c);
            EXPECT_TRUE(b.yMin >= 0 && b.yMax <= engine::display::contentHeight())
                << c << " " << describe(b);
        }
        expectOnScreen("gamesHomeButton");
        expectOnScreen("gamesCharacter");
    }
}

// Every parents' page: the home button stays in the side column, under its tabs,
// off the page's own column (title, rows, panels); the column's title clears the tabs.
TEST_P(Screens, ParentsHomeButtonStaysInTheSideColumn) {
    for (const char* page :
         {"scenes.parents.home", "scenes.parents.label", "scenes.parents.tamaroo",
          "scenes.parents.manageVideos", "scenes.parents.feedback"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(open(page));
        const Bounds home = bounds("parentsHomeButton"), bar = bounds("parentsSideBar");
        EXPECT_LE(home.xMax, bar.xMax) << describe(home) << " out of the bar " << describe(bar);
        expectOnScreen("parentsHomeButton");
        expectApart("parentsHomeButton", "parentsTabs");
        expectApart("parentsHomeButton", "parentsSubtitle");
        // "Parents' corner" keeps clear of the first tab.
        EXPECT_LE(bounds("parentsSubtitle").yMax + 5, bounds("parentsTabs").yMin);
        if (app_->find("parentsTitle")) expectApart("parentsHomeButton", "parentsTitle");
    }
}

// The magazine list starts under its header, for every category's header.
TEST_P(Screens, MagazineListStartsUnderItsHeader) {
    ASSERT_TRUE(open("scenes.licences.magazine"));
    for (const char* category : {"", "category.games"}) {
        SCOPED_TRACE(category);
        if (*category) {
            ASSERT_TRUE(app_->tapNamed(category));
            app_->advance(800);
        }
        const Bounds header = bounds("magazineHeader"), first = bounds("rowTitle");
        EXPECT_GE(bounds("magazineTable").yMin, header.yMax - 1)
            << "header " << describe(header) << " over the list";
        expectApart("magazineHeader", "rowTitle");
        EXPECT_GT(first.yMin, header.yMax);
    }
}

// The colouring canvas: the pot row sits between the back arrow and the
// brush-size slider, and the eraser clear of the back arrow.
TEST_P(Screens, CanvasToolsClearTheSliderAndTheBackArrow) {
    auto game = [](const char* fullid) {
        auto& cm = app::contentManager();
        engine::Value p(engine::Table::make());
        p.set("data", cm.fillGame(engine::deepCopy(cm.getAvailableData(fullid))));
        return p;
    };
    ASSERT_TRUE(open("scenes.canvas.maincanvas", game("games.83kt.canvas2")));
    ASSERT_TRUE(app_->find("canvas.pot1"));
    for (int i = 1; app_->find("canvas.pot" + std::to_string(i)); ++i) {
        const std::string pot = "canvas.pot" + std::to_string(i);
        expectApart(pot, "canvas.slider");
        expectApart(pot, "backBtn");
        expectOnScreen(pot);
    }
    ASSERT_TRUE(open("scenes.licences.games"));  // a scene between: the canvas anew
    ASSERT_TRUE(open("scenes.canvas.maincanvas", game("games.Quendor.canvas1")));
    expectApart("canvas.eraser", "backBtn");
    expectApart("canvas.slider", "backBtn");
}

// The sticker board's back arrow stands in from the window's edges.
TEST_P(Screens, StickerBoardBackArrowIsWhollyInside) {
    app::contentManager().startContent("games.Rix.stickers2");
    ASSERT_TRUE(app_->waitFor("scenes.games.stickers", 20000)) << app_->currentScene();
    app_->advance(1000);
    const Bounds b = bounds("stickers.back");
    EXPECT_GE(b.xMin, 10) << describe(b);
    EXPECT_LE(b.yMax, engine::display::contentHeight() - 10) << describe(b);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screens, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<Size>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
