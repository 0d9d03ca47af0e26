// Tour stops of the letter games, each opened from its sample entry as a child
// would: the write-the-word game with the first letter half scratched and its
// arrows running.
#include "app/game/dotManager.h"
#include "app/tour.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/lettergrattage.h"

namespace {

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

// A touch along the line's unfilled dots, up to `share` of them, then lifted.
void scratch(app::TourContext& t, scenes::LetterGrattage& g, double share) {
    std::vector<engine::Point> pts;
    for (auto* d : app::dotManager::getCurrentDotSequence(true)) pts.push_back({d->x, d->y});
    const size_t n = std::max<size_t>(1, size_t(double(pts.size()) * share));
    auto& in = engine::runtime().input();
    for (size_t i = 0; i < n && i < pts.size(); ++i) {
        const auto p = g.guideContainer->localToContent(pts[i].x, pts[i].y);
        in.touch(i == 0 ? engine::TouchPhase::Began : engine::TouchPhase::Moved, 0, p.x, p.y);
        t.frames(34);
    }
    const auto e = g.guideContainer->localToContent(pts[n - 1].x, pts[n - 1].y);
    in.touch(engine::TouchPhase::Ended, 0, e.x, e.y);
    t.frames(34);
}

}  // namespace

KIDSAPP_TOUR_STOP("78-letters.1-grattage", [](app::TourContext& t) {
    if (!t.startEntry("games.Fimbo.letterreader1", scenes::LetterGrattage::kName)) return;
    auto* g = current<scenes::LetterGrattage>();
    if (!g) return t.fail("the write-the-word game did not open");
    t.frames(4000 + 2600);  // the countdown, then the first letter on its way into the word
    t.shot("lettergrattage_intro.png");
    if (!t.runUntil([g] { return g->playing; }, 60000))
        return t.fail("the write-the-word game never began");
    scratch(t, *g, 0.6);
    t.frames(600);
    t.shot("lettergrattage.png");
});
