// Tour stops of the word games, each opened from its sample entry as a child
// would, after its countdown: the word search with a word just found (its
// picture swelling), the first word search with a word found, the reading
// game with a label dragged halfway to its picture, and the dot-to-dot
// drawing with its first sequence drawn and the tent's dots shown, then with
// its picture revealed.
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/ecriture.h"
#include "scenes/games/grid.h"
#include "scenes/games/read.h"
#include "scenes/games/write.h"
#include "tour/tour.h"

namespace {

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

// A drag through the points, a few frames apart, as a finger would.
// The points are taken by value: the game may refill its own list while the
// finger moves over it.
void dragThrough(app::TourContext& t, const std::vector<engine::Point> pts) {
    if (pts.empty()) return;
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, pts.front().x, pts.front().y);
    t.frames(40);
    for (size_t i = 1; i < pts.size(); ++i) {
        in.touch(engine::TouchPhase::Moved, 0, pts[i].x, pts[i].y);
        t.frames(40);
    }
    in.touch(engine::TouchPhase::Ended, 0, pts.back().x, pts.back().y);
    t.frames(40);
}

// Finds the first placed word of a word search by dragging over its cells.
bool findOne(app::TourContext& t, scenes::Grid& g) {
    for (auto& w : g.words)
        if (w.placed) {
            std::vector<engine::Point> pts;
            for (auto& c : w.cells) pts.push_back(g.centreOf(c));
            dragThrough(t, pts);
            return true;
        }
    return false;
}

}  // namespace

KIDSAPP_TOUR_STOP("79-wordgames.1-grid", [](app::TourContext& t) {
    if (!t.startEntry("games.Fimbo.grid3", scenes::Grid::kName)) return;
    t.frames(4300);  // the countdown
    auto* g = current<scenes::Grid>();
    if (!g || !findOne(t, *g)) return t.fail("the word search hides no word");
    t.frames(300);  // the picture swelling
    if (g->foundFrames.empty()) t.fail("the word search found nothing");
    t.shot("wordgames_grid.png");
});

KIDSAPP_TOUR_STOP("79-wordgames.2-ecriture", [](app::TourContext& t) {
    if (!t.startEntry("games.Fimbo.ecriture4", scenes::Ecriture::kName)) return;
    t.frames(5300);  // the start delay and the countdown
    auto* g = current<scenes::Ecriture>();
    if (!g || !findOne(t, *g)) return t.fail("the first word search hides no word");
    t.frames(200);
    t.shot("wordgames_ecriture.png");
});

KIDSAPP_TOUR_STOP("79-wordgames.3-read", [](app::TourContext& t) {
    if (!t.startEntry("games.Fimbo.read5", scenes::Read::kName)) return;
    t.frames(5300);
    auto* r = current<scenes::Read>();
    if (!r || r->labelColumn.empty()) return t.fail("the reading game shows no word");
    // The top label dragged halfway towards the pictures, in small steps.
    auto& label = *r->labelColumn.front()->obj;
    auto& in = engine::runtime().input();
    double x = label.x;
    double y = label.y;
    in.touch(engine::TouchPhase::Began, 0, x, y);
    t.frames(40);
    for (int i = 0; i < 15; ++i) {
        x -= 10;
        y += 6;
        in.touch(engine::TouchPhase::Moved, 0, x, y);
        t.frames(40);
    }
    t.shot("wordgames_read.png");
    in.touch(engine::TouchPhase::Ended, 0, x, y);
    t.frames(40);
});

KIDSAPP_TOUR_STOP("79-wordgames.4-write", [](app::TourContext& t) {
    if (!t.startEntry("games.Fimbo.write6", scenes::Write::kName)) return;
    t.frames(4300);
    auto* w = current<scenes::Write>();
    if (!w || w->dots.empty()) return t.fail("the dot-to-dot drawing shows no dot");
    dragThrough(t, w->dots);  // the ground line
    if (w->current != 2) t.fail("the first sequence was not drawn");
    t.shot("wordgames_write.png");
    // The tent and its flag, then the picture fading in.
    while (w->current <= w->sequences.size() && !w->dots.empty()) {
        const size_t before = w->current;
        dragThrough(t, w->dots);
        if (w->current == before) return t.fail("a sequence could not be drawn");
    }
    t.frames(1000);  // halfway: the lines fading out, the picture in
    t.shot("wordgames_write_revealed.png");
});
