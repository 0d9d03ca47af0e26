// Tour stops of the camera games, each opened from its sample entry: the photo
// booth (headless: the plain backdrop that stands for no camera) with the
// character turned by two fingers, the sticker board with stickers placed (and
// one resized), the picture book after its countdown with the house tapped and
// the language changed.
#include <cmath>

#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/photobooth.h"
#include "scenes/games/picturebook.h"
#include "scenes/games/stickers.h"
#include "tour/tour.h"

namespace {

using engine::TouchPhase;

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

void touch(TouchPhase p, int id, double x, double y) {
    engine::runtime().input().touch(p, id, x, y);
}

}  // namespace

KIDSAPP_TOUR_STOP("62-camera.photobooth", [](app::TourContext& t) {
    if (!t.startEntry("games.Rix.photobooth1", scenes::PhotoBooth::kName)) return;
    t.frames(500);
    t.shot("photobooth_game.png");
    auto* g = current<scenes::PhotoBooth>();
    if (!g || !g->character) return t.fail("the photo booth shows no character");
    // Two fingers on the character spread and turn it.
    const double cx = g->character->x;
    const double cy = g->character->y;
    touch(TouchPhase::Began, 1, cx - 40, cy);
    touch(TouchPhase::Began, 2, cx + 40, cy);
    for (int i = 1; i <= 10; ++i) {
        const double a = i * 0.05;
        const double r = 40 + 6 * i;
        touch(TouchPhase::Moved, 1, cx - r * std::cos(a), cy - r * std::sin(a));
        touch(TouchPhase::Moved, 2, cx + r * std::cos(a), cy + r * std::sin(a));
        t.frames(34);
    }
    touch(TouchPhase::Ended, 1, cx - 100 * std::cos(0.5), cy - 100 * std::sin(0.5));
    touch(TouchPhase::Ended, 2, cx + 100 * std::cos(0.5), cy + 100 * std::sin(0.5));
    t.frames(100);
    t.shot("photobooth_game_turned.png");
});

KIDSAPP_TOUR_STOP("62-camera.stickers", [](app::TourContext& t) {
    if (!t.startEntry("games.Rix.stickers2", scenes::Stickers::kName)) return;
    t.frames(300);
    t.shot("stickers.png");
    auto* g = current<scenes::Stickers>();
    if (!g || g->pictures.empty()) return t.fail("the sticker board shows an empty strip");
    // Each picture pulled down onto the board.
    int n = 0;
    for (size_t k = 0; k < g->pictures.size() && k < 6; ++k) {
        ++n;
        const double x = 70 + 120.0 * (n - 1);
        const double y = 100;
        touch(TouchPhase::Began, 1, x, y);
        touch(TouchPhase::Moved, 1, x + 5, y + 60);
        touch(TouchPhase::Moved, 1, x + 40 * n, y + 200 + 40 * (n % 3));
        touch(TouchPhase::Ended, 1, x + 40 * n, y + 200 + 40 * (n % 3));
        t.frames(50);
    }
    t.frames(200);
    t.shot("stickers_board.png");
});

KIDSAPP_TOUR_STOP("62-camera.picturebook", [](app::TourContext& t) {
    if (!t.startEntry("games.Rix.picturebook3", scenes::PictureBook::kName)) return;
    t.frames(4000);
    t.shot("picturebook.png");
    if (!t.tapNamed("picturebook.zone.house")) return t.fail("the picture book has no house zone");
    t.frames(300);
    t.shot("picturebook_word.png");
    if (!t.tapNamed("picturebook.flag_en")) return t.fail("the picture book shows no English flag");
    t.frames(300);
    t.shot("picturebook_french.png");
});
