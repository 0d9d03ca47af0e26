// The word screens: the word planet turning by day, by night, while dragged
// and with a word's popup; the word library, the zoomed word card and the
// dictionary at rest.
#include "engine/scene.h"
#include "scenes/licences/dico.h"
#include "scenes/licences/earth.h"
#include "scenes/licences/library.h"
#include "scenes/licences/zoom.h"
#include "screens.h"

namespace {

using benchscreens::Context;
using scenes::words::Earth;

Earth* earth() { return dynamic_cast<Earth*>(engine::composer().find(Earth::kName)); }

bool openEarth(Context& c) {
    if (!c.open(Earth::kName, engine::Value(engine::Table::make()))) return false;
    c.frames(2000);
    return earth() && !earth()->itemTable.empty();
}

engine::Value idParams(long id) {
    engine::Value data(engine::Table::make());
    data.set("id", id);
    engine::Value p(engine::Table::make());
    p.set("data", data);
    return p;
}

}  // namespace

// By day: the planet and its words turning, the clouds drifting.
KIDSAPP_BENCH_SCREEN(Earth::kName, "turning by day", openEarth, nullptr);

// By night: the night planets out, the saucer crossing now and then.
KIDSAPP_BENCH_SCREEN(
    Earth::kName, "turning by night",
    [](Context& c) {
        if (!openEarth(c)) return false;
        earth()->tapMoon();
        c.frames(3000);
        return earth()->skyState == Earth::Sky::NIGHT;
    },
    nullptr);

// A finger turning the planet to and fro.
KIDSAPP_BENCH_SCREEN(Earth::kName, "dragged", openEarth, [](Context& c, int f) {
    const int step = f % 60;
    const double x = step < 30 ? 900 - step * 20 : 300 + (step - 30) * 20;
    c.touch(step == 0 ? 0 : (step == 59 ? 2 : 1), x, 200);
});

// A word's popup open over the frozen planet, its tutorial bouncing the buttons.
KIDSAPP_BENCH_SCREEN(
    Earth::kName, "word popup",
    [](Context& c) {
        if (!openEarth(c)) return false;
        auto b = earth()->itemTable.front().picture->contentBounds();
        c.tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        c.frames(3000);
        return earth() && earth()->popup != nullptr;
    },
    nullptr);

KIDSAPP_BENCH_SCREEN(
    scenes::words::Library::kName, "page 1",
    [](Context& c) {
        if (!c.open(scenes::words::Library::kName, engine::Value(engine::Table::make())))
            return false;
        c.frames(500);
        return true;
    },
    nullptr);

KIDSAPP_BENCH_SCREEN(
    scenes::words::Zoom::kName, "second word",
    [](Context& c) {
        if (!c.open(scenes::words::Zoom::kName, idParams(2))) return false;
        c.frames(500);
        return true;
    },
    nullptr);

KIDSAPP_BENCH_SCREEN(
    scenes::words::Dico::kName, "third word",
    [](Context& c) {
        if (!c.open(scenes::words::Dico::kName, idParams(3))) return false;
        c.frames(2500);
        return true;
    },
    nullptr);
