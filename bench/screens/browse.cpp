// The browsing screens: the news viewer, the all-games screen, the older home,
// the magazine list, the cover and its contents page.
#include "app/core/ContentManager.h"
#include "engine/events.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "screens.h"

namespace {

using benchscreens::Context;
using engine::Table;
using engine::Value;

bool openNews(Context& c) {
    app::contentManager().startContent("news.img.3");
    if (!c.runUntil([&] { return c.settledOn("scenes.image.image"); }, 5000)) return false;
    c.frames(1500);
    return true;
}

// A finger's stroke over frames of one 60-frame cycle: began, moved, ended.
void stroke(Context& c, int f, double x0, double y0, double dx, double dy) {
    const int step = f % 60;
    if (step >= 20) return;
    const double t = step / 19.0;
    c.touch(step == 0 ? 0 : (step == 19 ? 2 : 1), x0 + dx * t, y0 + dy * t);
}

}  // namespace

KIDSAPP_BENCH_SCREEN("scenes.image.image", "at rest", openNews);

// Swipes to the neighbouring entry and back: two pictures cross the screen.
KIDSAPP_BENCH_SCREEN("scenes.image.image", "swiping", openNews, [](Context& c, int f) {
    const bool right = (f / 60) % 2 == 0;
    stroke(c, f, right ? 300 : 900, 300, right ? 400 : -400, 0);
});

KIDSAPP_BENCH_SCREEN("scenes.licences.games", "first page", [](Context& c) {
    if (!c.open("scenes.licences.games")) return false;
    c.frames(1500);
    return true;
});

// The islands drift and bounce.
KIDSAPP_BENCH_SCREEN("scenes.licences.licenses", "drifting", [](Context& c) {
    if (!c.open("scenes.licences.licenses")) return false;
    c.frames(1000);
    return true;
});

// The table scrolled up and down while the clouds and the balloon drift.
KIDSAPP_BENCH_SCREEN(
    "scenes.licences.magazine", "scrolling",
    [](Context& c) {
        if (!c.open("scenes.licences.magazine")) return false;
        c.frames(1000);
        return true;
    },
    [](Context& c, int f) {
        const bool up = (f / 60) % 2 == 0;
        stroke(c, f, 600, up ? 600 : 200, 0, up ? -400 : 400);
    });

// The thumbnails falling and sliding with the tilt, the layers following it.
KIDSAPP_BENCH_SCREEN(
    "scenes.licences.magcover", "tilted",
    [](Context& c) {
        Value p(Table::make());
        p.set("license", "Tillow");
        p.set("activity", "videos");
        return c.open("scenes.licences.magcover", p);
    },
    [](Context&, int f) {
        if (f % 10 != 0) return;
        engine::AccelerometerEvent e;
        e.xGravity = (f / 90) % 2 == 0 ? 0.3 : -0.3;
        e.yGravity = 0.1;
        engine::runtime().dispatchAccelerometer(e);
    });

KIDSAPP_BENCH_SCREEN("scenes.licences.magtoc", "at rest", [](Context& c) {
    if (!c.open("scenes.licences.magtoc")) return false;
    c.frames(500);
    return true;
});
