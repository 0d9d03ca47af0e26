// The readers and the tilt picture screen: the story's first page, the article
// being explored and the tilt screen tilting.
#include <cmath>

#include "app/core/ContentManager.h"
#include "engine/runtime.h"
#include "screens.h"

namespace {

using benchscreens::Context;

// A finger going to and fro over the screen: 60 frames a round.
void toAndFro(Context& c, int f) {
    const int step = f % 60;
    const double x = step < 30 ? 900 - step * 20 : 300 + (step - 30) * 20;
    c.touch(step == 0 ? 0 : (step == 59 ? 2 : 1), x, 300);
}

void tiltRound(int f) {
    const double a = (f % 90) / 90.0 * 6.2831853;
    engine::AccelerometerEvent e;
    e.xGravity = 0.3 * std::sin(a);
    e.yGravity = 0.4 * std::cos(a);
    engine::runtime().dispatchAccelerometer(e);
}

}  // namespace

// Page 1 with its looping star and moon and the help sprites.
KIDSAPP_BENCH_SCREEN(
    "scenes.bookreader.story_main", "page 1 at rest",
    [](Context& c) {
        if (!c.startEntry("books.Quendor.story1", "scenes.bookreader.story_main")) return false;
        c.frames(1500);
        return true;
    },
    nullptr);

// Page 1 while a finger drags its layers (slowly: no page turn).
KIDSAPP_BENCH_SCREEN(
    "scenes.bookreader.story_main", "dragging the layers",
    [](Context& c) {
        if (!c.startEntry("books.Quendor.story1", "scenes.bookreader.story_main")) return false;
        c.frames(1500);
        return true;
    },
    [](Context& c, int f) {
        const int step = f % 40;
        const double x = step < 20 ? 700 - step * 10 : 500 + (step - 20) * 10;
        c.touch(step == 0 ? 0 : (step == 39 ? 2 : 1), x, 300);
    });

// The story's page 1 while the device tilts round.
KIDSAPP_BENCH_SCREEN(
    "scenes.bookreader.story_main", "tilting",
    [](Context& c) {
        if (!c.startEntry("books.Quendor.story1", "scenes.bookreader.story_main")) return false;
        c.frames(1500);
        return true;
    },
    [](Context&, int f) { tiltRound(f); });

// The article once its mini-game is won, a finger exploring it to and fro.
KIDSAPP_BENCH_SCREEN(
    "scenes.bookreader.article_main", "exploring",
    [](Context& c) {
        if (!c.startEntry("articles.Tillow.article1", "scenes.bookreader.article_main"))
            return false;
        for (int i = 0; i < 7; ++i) {
            c.tapAt(600, 380);
            c.frames(100);
        }
        c.frames(3000);  // the camera's move
        return true;
    },
    toAndFro);

KIDSAPP_BENCH_SCREEN(
    "scenes.articles.basearticle", "tilting",
    [](Context& c) {
        if (!c.open("scenes.articles.basearticle")) return false;
        c.frames(500);
        return true;
    },
    [](Context&, int f) { tiltRound(f); });
