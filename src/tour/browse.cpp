// Tour stops of the browsing screens: the news viewer (with its text panel
// down), the all-games screen, the older home, the magazine list, the cover
// and its contents page; the home's side bar, open, and the language screen.
#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "engine/display.h"
#include "engine/scene.h"
#include "tour/tour.h"

namespace {

using engine::Table;
using engine::Value;

KIDSAPP_TOUR_STOP("40-browse.1-news", [](app::TourContext& t) {
    // As the home's news plot does: the entry started by the content manager.
    app::contentManager().startContent("news.img.3");
    if (!t.runUntil([&] { return t.settledOn("scenes.image.image"); }, 5000))
        return t.fail("the news viewer did not open");
    t.frames(1000);
    t.shot("news.png");
    if (!t.tapNamed("lightbulb")) return t.fail("no light bulb");
    t.frames(1000);
    t.shot("news_details.png");
});

KIDSAPP_TOUR_STOP("40-browse.2-games", [](app::TourContext& t) {
    if (!t.open("scenes.licences.games")) return;
    t.frames(1000);
    t.shot("games.png");
    t.tapNamed("category.grow");
    t.frames(800);
    t.shot("games_grow.png");
});

KIDSAPP_TOUR_STOP("40-browse.3-oldhome", [](app::TourContext& t) {
    if (!t.open("scenes.licences.licenses")) return;
    t.frames(3000);
    t.shot("oldhome.png");
});

KIDSAPP_TOUR_STOP("40-browse.4-magazine", [](app::TourContext& t) {
    if (!t.open("scenes.licences.magazine")) return;
    t.frames(1000);
    t.shot("magazine.png");
    t.tapNamed("category.games");
    t.frames(500);
    t.shot("magazine_games.png");
});

KIDSAPP_TOUR_STOP("40-browse.5-magcover", [](app::TourContext& t) {
    Value p(Table::make());
    p.set("license", "Tillow");
    p.set("activity", "videos");
    if (!t.open("scenes.licences.magcover", p)) return;
    t.frames(2500);  // the thumbnails fall and settle
    t.shot("magcover.png");
});

KIDSAPP_TOUR_STOP("40-browse.6-magtoc", [](app::TourContext& t) {
    if (!t.open("scenes.licences.magtoc")) return;
    t.frames(500);
    t.shot("magtoc.png");
});

KIDSAPP_TOUR_STOP("40-browse.7-sidebar", [](app::TourContext& t) {
    Value p(Table::make());
    p.set("activity", "none");
    if (!t.open(app::gameConfLoader().HOMESCREEN(), p)) return;
    t.frames(1500);
    if (!t.tapNamed("sideBar.hint")) return t.fail("no arrow on the side bar");
    t.frames(800);
    t.shot("home_sidebar.png");
});

KIDSAPP_TOUR_STOP("40-browse.8-language", [](app::TourContext& t) {
    // The chosen language's flag shows enlarged as the screen opens.
    if (!t.open("scenes.selectLangScene")) return;
    t.frames(800);
    t.shot("language.png");
});

}  // namespace
