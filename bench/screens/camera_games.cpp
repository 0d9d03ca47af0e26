// The camera games at their heaviest: the photo booth while two fingers turn
// the character over the camera picture, the sticker board with a dozen
// stickers, the picture book after its countdown with a word shown.
#include <cmath>

#include "engine/scene.h"
#include "scenes/games/photobooth.h"
#include "scenes/games/picturebook.h"
#include "scenes/games/stickers.h"
#include "screens.h"

namespace {

using benchscreens::Context;

// Null when the current scene is of another type, so each set-up tests the result before using it.
template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

// Carries the character's position from the photo booth's set-up to its per-frame callback, as
// neither lambda captures anything.
engine::Point centre;

}  // namespace

KIDSAPP_BENCH_SCREEN(
    "scenes.games.photobooth", "two fingers turning the character over the camera",
    [](Context& c) {
        if (!c.startEntry("games.Rix.photobooth1", scenes::PhotoBooth::kName)) return false;
        c.frames(300);
        auto* g = current<scenes::PhotoBooth>();
        if (!g || !g->character) return false;
        centre = {g->character->x, g->character->y};
        // Fingers 1 and 2 land 60 either side of the character, where the callback puts them at f
        // = 0 (a = 0, r = 60), so the first move makes no jump.
        c.touch(0, centre.x - 60, centre.y, 1);
        c.touch(0, centre.x + 60, centre.y, 2);
        return true;
    },
    [](Context& c, int f) {
        // The radius swings between 40 and 80, so the gesture pinches as it turns; half a turn
        // takes about 157 frames.
        const double a = f * 0.02, r = 60 + 20 * std::sin(f * 0.05);
        c.touch(1, centre.x - r * std::cos(a), centre.y - r * std::sin(a), 1);
        c.touch(1, centre.x + r * std::cos(a), centre.y + r * std::sin(a), 2);
    });

KIDSAPP_BENCH_SCREEN(
    "scenes.games.stickers", "a dozen stickers on the board",
    [](Context& c) {
        if (!c.startEntry("games.Rix.stickers2", scenes::Stickers::kName)) return false;
        c.frames(300);
        auto* g = current<scenes::Stickers>();
        if (!g || g->pictures.empty()) return false;
        for (int i = 0; i < 12; ++i) {
            // Pictures are reused in turn when there are fewer than twelve: with 5, i = 7 takes k
            // = 2, pressed at x = 310.
            const int k = i % int(g->pictures.size());
            const double x = 70 + 120.0 * k, y = 100;
            c.touch(0, x, y);
            c.touch(1, x, y + 60);
            // Drop points step 80 across and cycle through four heights, so the last (i = 11)
            // lands at 1030, 420.
            c.touch(1, 150 + 80.0 * i, 330 + 30.0 * (i % 4));
            c.touch(2, 150 + 80.0 * i, 330 + 30.0 * (i % 4));
            c.frames(40);
        }
        // A drag that left no sticker fails the set-up.
        return g->stickers.size() == 12;
    },
    nullptr);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.picturebook", "after the countdown, a word shown",
    [](Context& c) {
        if (!c.startEntry("games.Rix.picturebook3", scenes::PictureBook::kName)) return false;
        c.frames(4000);
        return c.tapNamed("picturebook.zone.house");
    },
    nullptr);
