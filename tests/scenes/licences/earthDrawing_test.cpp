// The word planet's scratch drawing on the sample product: tapped from the
// planet's popup, its cover hides the word's coloured drawing, scratching
// inside the figure shows it, and scratching all of it wins.
#include <gtest/gtest.h>

#include "app/game/dotManager.h"
#include "browseApp.h"
#include "engine/renderer.h"
#include "scenes/canvas/grattage.h"
#include "scenes/licences/earth.h"

namespace {

using browsetest::BrowseApp;
using scenes::canvas::Grattage;
using scenes::words::Earth;

struct PlanetApp : BrowseApp {
    PlanetApp() : BrowseApp(browsetest::offline({"words"})) {}
    Earth* earth() { return scene<Earth>(home); }
    void pressPopup(const std::string& id) {
        auto* e = earth();
        ASSERT_TRUE(e && e->popup);
        for (auto& b : e->popup->buttons)
            if (b.id == id && b.shown) {
                auto p = e->popup->group->localToContent(b.x, b.y);
                h->tap(p.x, p.y);
                return;
            }
        FAIL() << "no button " << id;
    }
    static engine::Color pixel(engine::Point p) {
        engine::Renderer r;
        r.render();
        return r.contentPixel(p.x, p.y);
    }
    static double darkness(engine::Color c) { return 1 - (c.r + c.g + c.b) / 3; }
};

TEST(EarthDrawing, TheCoverHidesTheDrawingThatScratchingShowsAndScratchingItAllWins) {
    PlanetApp a;
    ASSERT_EQ(a.home, Earth::kName);
    auto* e = a.earth();
    ASSERT_TRUE(e);
    const Earth::Item* apple = nullptr;
    for (auto& i : e->itemTable)
        if (i.word["name"].asString() == "apple") apple = &i;
    ASSERT_TRUE(apple);
    a.tapObject(apple->picture);
    a.h->advance(1000);
    a.pressPopup("dessiner");
    a.h->advance(1000);
    a.pressPopup("draw");
    ASSERT_TRUE(a.waitFor(Grattage::kName, 5000)) << a.h->currentScene();
    auto* g = a.scene<Grattage>(Grattage::kName);
    ASSERT_TRUE(g && g->hasPicture && g->coverRect);
    EXPECT_EQ(g->texture, "content/words/Fimbo/apple/drawing.png");
    EXPECT_NEAR(g->coverRect->alpha, 0.15, 1e-12);

    // The outline's dots fill the figure, inside the picture area.
    auto dots = app::dotManager::getCurrentDotSequence();
    ASSERT_GT(dots.size(), 100u);
    const double cx = engine::display::contentWidth() / 2,
                 cy = engine::display::contentHeight() / 2;
    std::vector<engine::Point> path;
    for (const auto* d : dots) {
        EXPECT_LE(std::abs(d->x), g->areaWidth / 2);
        EXPECT_LE(std::abs(d->y), g->areaHeight / 2);
        path.push_back({cx + d->x, cy + d->y});
    }
    // Before any scratch the figure shows only faintly; scratched, in its colours.
    const engine::Point inside = path[path.size() / 2];
    EXPECT_LT(PlanetApp::darkness(PlanetApp::pixel(inside)), 0.15);
    a.h->drag({inside, {inside.x + 1, inside.y}, {inside.x + 2, inside.y}});
    a.h->frames(2);
    EXPECT_GT(PlanetApp::darkness(PlanetApp::pixel(inside)), 0.3);

    // Scratching along the whole outline wins: back to the planet, the game's end.
    for (size_t i = 0; i < path.size(); i += 40) {
        std::vector<engine::Point> part(path.begin() + long(i),
                                        path.begin() + long(std::min(path.size(), i + 41)));
        if (part.size() < 2) part.push_back({part[0].x + 1, part[0].y});
        a.h->drag(part);
    }
    EXPECT_TRUE(g->brush->ended);
    EXPECT_TRUE(a.h->logged("end of the game: win") || a.h->find("winAnimation"));
    EXPECT_TRUE(a.h->runUntil([&] { return a.settled(a.home); }, 20000)) << a.h->currentScene();
}

}  // namespace
