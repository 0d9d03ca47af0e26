// Tour stops of the picture and board games, each opened from its sample entry
// as a child would and pictured after its countdown: the connect-the-dots and
// spot-the-difference scenes, the match-three board (and a tile selected with
// its neighbours lit), the hidden square, the hidden object and the audio
// puzzle.
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/audiopuzzle.h"
#include "scenes/games/candycrush.h"
#include "scenes/games/connectdots.h"
#include "scenes/games/differences.h"
#include "scenes/games/hiddenobject.h"
#include "scenes/games/hiddensquare.h"
#include "tour/tour.h"

namespace {

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

}  // namespace

KIDSAPP_TOUR_STOP("72-games.connectdots", [](app::TourContext& t) {
    if (!t.startEntry("games.Rix.connectdots4", scenes::ConnectDotsScene::kName)) return;
    t.frames(4500);
    t.shot("connectdots.png");
});

KIDSAPP_TOUR_STOP("73-games.differences", [](app::TourContext& t) {
    if (!t.startEntry("games.Sindo.differences1", scenes::DifferencesScene::kName)) return;
    t.frames(4500);
    t.shot("differences.png");
});

KIDSAPP_TOUR_STOP("74-games.candycrush", [](app::TourContext& t) {
    if (!t.startEntry("games.Morvale.candycrush1", scenes::CandyCrush::kName)) return;
    t.frames(8000);  // the countdown and the first cascade
    t.shot("candycrush.png");
    auto* g = current<scenes::CandyCrush>();
    if (!g || !g->cell(3, 3) || !g->cell(3, 3)->asset) return t.fail("the board has no tiles");
    t.tapAt(g->cell(3, 3)->x, g->cell(3, 3)->y);
    t.frames(300);
    t.shot("candycrush_selected.png");
});

KIDSAPP_TOUR_STOP("75-games.hiddenobject", [](app::TourContext& t) {
    if (!t.startEntry("games.Morvale.hiddenobject3", scenes::HiddenObject::kName)) return;
    t.frames(4500);  // the countdown, then the first question
    t.shot("hiddenobject.png");
});

KIDSAPP_TOUR_STOP("76-games.hiddensquare", [](app::TourContext& t) {
    if (!t.startEntry("games.Morvale.hiddensquare2", scenes::HiddenSquare::kName)) return;
    t.frames(3300);  // the squares flying in
    t.shot("hiddensquare_flying.png");
    t.frames(2500);  // assembled, the model shown
    t.shot("hiddensquare.png");
});

KIDSAPP_TOUR_STOP("77-games.audiopuzzle", [](app::TourContext& t) {
    if (!t.startEntry("games.Morvale.audiopuzzle4", scenes::AudioPuzzle::kName)) return;
    t.frames(4500);  // the countdown; the first piece announced
    t.shot("audiopuzzle.png");
    auto* g = current<scenes::AudioPuzzle>();
    if (!g || g->pieces.empty()) return t.fail("the puzzle has no piece");
    // The first piece dragged over the picture, half-way to its place.
    auto& p = *g->pieces.front();
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, p.startx, p.starty);
    t.frames(50);
    in.touch(engine::TouchPhase::Moved, 0, (p.startx + p.targetx) / 2, (p.starty + p.targety) / 2);
    t.frames(1200);
    t.shot("audiopuzzle_drag.png");
    in.touch(engine::TouchPhase::Ended, 0, (p.startx + p.targetx) / 2, (p.starty + p.targety) / 2);
    t.frames(100);
});
