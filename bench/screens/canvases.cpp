// The colouring canvas (after a few strokes, and holding 1000 segments short of
// its merge, spread out or in one spot, with a finger drawing during the frames)
// and the scratch canvas
// (half scratched, a finger scratching on during the frames).
#include <cmath>
#include <vector>

#include "app/core/ContentManager.h"
#include "screens.h"

namespace {

using benchscreens::Context;
using engine::Table;
using engine::Value;

Value params(const std::string& fullid) {
    Value e = engine::deepCopy(app::contentManager().getAvailableData(fullid));
    Value p(Table::make());
    if (e.isTable()) p.set("data", app::contentManager().fillGame(e));
    return p;
}

// The centre of the colouring canvas's drawing area.
constexpr double kPortX = 720, kPortY = 325;

void zigzag(Context& c, int segments, double y0) {
    c.touch(0, kPortX - 200, y0);
    for (int i = 1; i <= segments; ++i) c.touch(1, kPortX - 200 + (i % 2) * 400, y0 + i * 0.3);
    c.touch(2, kPortX, y0 + segments * 0.3);
    c.frames(100);
}

// A finger going round in a circle, one move a frame.
void circling(Context& c, int f, double cx, double cy, double r) {
    const double a = f * 0.15;
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    c.touch(f == 0 ? 0 : 1, x, y);
}

bool scratchTopHalf(Context& c) {
    const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    bool right = true;
    c.touch(0, w * 0.1, h * 0.1);
    for (double y = h * 0.1; y <= h * 0.5; y += 40) {
        c.touch(1, right ? w * 0.9 : w * 0.1, y);
        c.touch(1, right ? w * 0.9 : w * 0.1, y + 40);
        right = !right;
    }
    c.touch(2, w * 0.5, h * 0.5);
    c.frames(200);
    return true;
}

}  // namespace

KIDSAPP_BENCH_SCREEN(
    "scenes.canvas.maincanvas", "a few strokes, drawing",
    [](Context& c) {
        if (!c.open("scenes.canvas.maincanvas", params("games.Quendor.canvas1"))) return false;
        c.frames(500);
        zigzag(c, 40, kPortY - 150);
        c.tapNamed("canvas.pencil3");
        zigzag(c, 40, kPortY + 50);
        return true;
    },
    [](Context& c, int f) { circling(c, f, kPortX, kPortY, 120); });

KIDSAPP_BENCH_SCREEN(
    "scenes.canvas.maincanvas", "1000 segments, drawing",
    [](Context& c) {
        Value p = params("games.Quendor.canvas1");
        // Without dots the canvas never wins, so the strokes pile up to the merge.
        if (p.get("data").isTable())
            p.get("data").set("dotsFilePath", "content/games/Quendor/canvas1/none.json");
        if (!c.open("scenes.canvas.maincanvas", p)) return false;
        c.frames(500);
        zigzag(c, 1000, kPortY - 150);
        return true;
    },
    [](Context& c, int f) { circling(c, f, kPortX, kPortY, 150); });

// The same 1000 scribbled in one spot, where the finger then goes on: every
// shape under the finger is one of them.
KIDSAPP_BENCH_SCREEN(
    "scenes.canvas.maincanvas", "1000 segments in one spot, drawing",
    [](Context& c) {
        Value p = params("games.Quendor.canvas1");
        if (p.get("data").isTable())
            p.get("data").set("dotsFilePath", "content/games/Quendor/canvas1/none.json");
        if (!c.open("scenes.canvas.maincanvas", p)) return false;
        c.frames(500);
        for (int f = 0; f <= 1000; ++f) circling(c, f, kPortX, kPortY, 20 + (f % 7) * 3);
        c.touch(2, kPortX, kPortY);
        c.frames(100);
        return true;
    },
    [](Context& c, int f) { circling(c, f, kPortX, kPortY, 20); });

KIDSAPP_BENCH_SCREEN(
    "scenes.canvas.grattage", "half scratched, scratching",
    [](Context& c) {
        if (!c.open("scenes.canvas.grattage", params("games.Quendor.grattage2"))) return false;
        c.frames(500);
        return scratchTopHalf(c);
    },
    [](Context& c, int f) {
        circling(c, f, engine::display::contentWidth() / 2.0,
                 engine::display::contentHeight() * 0.7, 150);
    });

KIDSAPP_BENCH_SCREEN("scenes.canvas.maincanvas", "settled", [](Context& c) {
    if (!c.open("scenes.canvas.maincanvas", params("games.Quendor.canvas1"))) return false;
    c.frames(500);
    return true;
});

// The dots tool reading back the screen's colours over a word's drawing mask.
KIDSAPP_BENCH_SCREEN("scenes.canvas.canvassample", "sampling a word's mask", [](Context& c) {
    if (!c.open("scenes.canvas.canvassample")) return false;
    c.frames(1000);
    return true;
});
