// The workshop hub: the create tile alone on a fresh device, five books of a known
// user on one page and a sixth on a second, the contexts, and a second visit to
// each workshop screen when hidden scenes are not recycled.
#include "scenes/workshop/workshop.h"

#include <gtest/gtest.h>

#include "app/core/refManager.h"
#include "corelib/ui/slider.h"
#include "scenes/workshop/createbook.h"
#include "scenes/workshop/editbookpage.h"
#include "scenes/workshop/workshop_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using scenes::workshop::Workshop;

class WorkshopHub : public testsupport::WorkshopApp {};

TEST_F(WorkshopHub, WithoutAUserTheCreateTileStandsAloneAndOpensTheForm) {
    startApp();
    auto* hub = open<Workshop>(Workshop::kName);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->context, "books");
    ASSERT_EQ(hub->tiles.size(), 1u);
    EXPECT_EQ(corelib::slider::pageCount(), 1);
    EXPECT_TRUE(corelib::slider::dots().empty());
    // Without an account the device's own (empty) workshop is read.
    EXPECT_TRUE(app->logged("No user yet: the workshop of the device's own user"));
    ASSERT_TRUE(app->find("workshop.activityOver"));
    EXPECT_TRUE(app->find("workshop.background"));
    tapTile("workshop.create");
    EXPECT_TRUE(reach(scenes::workshop::CreateBook::kName, 1000));
}

TEST_F(WorkshopHub, FiveBooksFillAPageASixthAddsOneAndTheGamesContextHasNone) {
    startOnline();
    auto& cm = app::contentManager();
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(cm.newBook("Book " + std::to_string(i), "", "en").isTable());
    auto* hub = open<Workshop>(Workshop::kName);
    ASSERT_NE(hub, nullptr);
    ASSERT_EQ(hub->tiles.size(), 6u);
    EXPECT_EQ(hub->tiles[0]->name, "workshop.create");
    EXPECT_EQ(
        hub->tiles[1]->name,
        "workshop.tile." + cm.getWorkshopActivities("books").asTable()->entries().front().first);
    EXPECT_EQ(corelib::slider::pageCount(), 1);

    ASSERT_TRUE(cm.newBook("Book 6", "", "en").isTable());
    scenes::workshop::changeContext("books");
    EXPECT_EQ(hub->tiles.size(), 7u);
    EXPECT_EQ(corelib::slider::pageCount(), 2);
    EXPECT_EQ(corelib::slider::dots().size(), 2u);

    tapCentre(app->find("workshop.context.games"));
    EXPECT_EQ(hub->context, "games");
    EXPECT_EQ(hub->tiles.size(), 1u);
    EXPECT_EQ(corelib::slider::pageCount(), 1);
    // The light sits on the games button now.
    auto over = app->find("workshop.activityOver");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->y, app->find("workshop.context.games")->y);

    // The context already shown: drawn again, the same.
    auto before = hub->tiles[0];
    tapCentre(app->find("workshop.context.games"));
    EXPECT_EQ(hub->context, "games");
    ASSERT_EQ(hub->tiles.size(), 1u);
    EXPECT_NE(hub->tiles[0], before);
    EXPECT_EQ(app::refManager::elements().at(Workshop::kRefs).count("activity2"), 1u);
}

TEST_F(WorkshopHub, EachWorkshopScreenDrawsItselfAgainOnASecondVisitWithoutRecycling) {
    startApp();
    engine::composer().recycleOnSceneChange = false;
    Value bookParams(Table::object({{"bookInfo", sampleBook(0)}}));
    struct Visit {
        const char* scene;
        Value params;
        std::function<bool()> drawn;
    } visits[] = {
        {Workshop::kName, Value(),
         [] { return app::refManager::get("backBtn", "workshop") != nullptr; }},
        {scenes::workshop::CreateBook::kName, Value(Table::object({{"booktype", "new"}})),
         [] { return app::refManager::get("page0", "createbook") != nullptr; }},
        {scenes::workshop::EditBookPage::kName, bookParams,
         [] { return app::refManager::get("currentPage", "editbookpage") != nullptr; }},
    };
    for (auto& v : visits) {
        for (int visit = 1; visit <= 2; ++visit) {
            open<engine::Scene>(v.scene, v.params);
            EXPECT_TRUE(v.drawn()) << v.scene << " visit " << visit;
            park();
            EXPECT_FALSE(v.drawn()) << v.scene << " hidden";
            // Not recycled: the same scene object comes back.
            EXPECT_TRUE(engine::composer().isLoaded(v.scene));
        }
    }
}

}  // namespace
