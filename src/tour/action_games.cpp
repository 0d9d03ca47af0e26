// Tour stops of the action games, each opened from its sample entry as a child
// would: the slicing game with its pictures in flight and a wrong picture cut
// in two, the train rolling in and then standing with its items up, the shadow
// stage with a puppet walking and then one revealed.
#include "app/core/ContentManager.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/ninja.h"
#include "scenes/games/shadow.h"
#include "scenes/games/shapes.h"
#include "tour/tour.h"

namespace {

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

}  // namespace

KIDSAPP_TOUR_STOP("66-games.ninja", [](app::TourContext& t) {
    if (!t.startEntry("games.Sindo.ninja3", scenes::Ninja::kName)) return;
    t.frames(100 + 4000 + 2100 + 400);  // the countdown, then the three throws
    auto* g = current<scenes::Ninja>();
    if (!g || g->tiles.size() < 3) return t.fail("the slicing game threw no pictures");
    t.shot("ninja.png");
    // A swipe through a picture that is not the answer: its halves fly apart.
    for (auto& [n, target] : g->tiles) {
        if (target->isAnswer) continue;
        auto& in = engine::runtime().input();
        auto img = target->image;
        const double a = g->assetSize;
        in.touch(engine::TouchPhase::Began, 0, img->x - 0.8 * a, img->y);
        t.frames(34);
        in.touch(engine::TouchPhase::Moved, 0, img->x - 0.3 * a, img->y);
        t.frames(34);
        in.touch(engine::TouchPhase::Moved, 0, img->x + 0.1 * a, img->y + 5);
        t.frames(34);
        in.touch(engine::TouchPhase::Moved, 0, img->x + 0.8 * a, img->y + 10);
        t.frames(34);
        in.touch(engine::TouchPhase::Ended, 0, img->x + 0.8 * a, img->y + 10);
        break;
    }
    t.frames(300);
    t.shot("ninja_slice.png");
});

KIDSAPP_TOUR_STOP("67-games.shapes", [](app::TourContext& t) {
    if (!t.startEntry("games.Tillow.shapes3", scenes::Shapes::kName)) return;
    t.frames(4000 + 5000);  // the countdown, then the train half way in
    t.shot("shapes_arrival.png");
    t.frames(4000 + 1600);  // stopped, the items up
    auto* g = current<scenes::Shapes>();
    if (!g || g->itemTable.size() != 6) return t.fail("the train game shows no items");
    t.shot("shapes.png");
});

KIDSAPP_TOUR_STOP("68-games.shadow", [](app::TourContext& t) {
    if (!t.startEntry("games.Tillow.shadow2", scenes::Shadow::kName)) return;
    t.frames(4000 + 3000 + 1500 + 800 + 3000);  // the light, the cards, the puppet walking
    auto* g = current<scenes::Shadow>();
    if (!g || !g->puppet) return t.fail("the shadow theatre shows no puppet");
    t.shot("shadow.png");
    // The right card: the puppet shows its colours.
    for (auto& c : g->itemCardTable)
        if (c->img == g->goodItem.get("img").asString()) {
            auto b = c->group->contentBounds();
            t.tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
            break;
        }
    t.frames(700);
    t.shot("shadow_right.png");
});
