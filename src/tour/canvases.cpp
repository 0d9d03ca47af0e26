// Tour stops of the drawing screens (each after a screen of another kind, so
// every visit builds its screen anew): the colouring canvas after a few strokes,
// with pencils and with paint pots, and the scratch canvas half scratched, on a
// bank picture and on the entry's own picture under its faint cover.
#include <cmath>
#include <vector>

#include "app/core/ContentManager.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "tour/tour.h"

namespace {

using engine::Table;
using engine::Value;

Value params(const std::string& fullid) {
    Value e = engine::deepCopy(app::contentManager().getAvailableData(fullid));
    Value p(Table::make());
    if (e.isTable()) p.set("data", app::contentManager().fillGame(e));
    return p;
}

// A finger along the points, a frame between moves.
void drag(app::TourContext& t, const std::vector<engine::Point>& pts) {
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, pts.front().x, pts.front().y);
    t.frames(16);
    for (size_t i = 1; i < pts.size(); ++i) {
        in.touch(engine::TouchPhase::Moved, 0, pts[i].x, pts[i].y);
        t.frames(16);
    }
    in.touch(engine::TouchPhase::Ended, 0, pts.back().x, pts.back().y);
    t.frames(16);
}

// A wavy line from one point to another.
std::vector<engine::Point> wave(engine::Point a, engine::Point b, double amplitude, int n = 24) {
    std::vector<engine::Point> out;
    for (int i = 0; i <= n; ++i) {
        const double f = double(i) / n;
        out.push_back(
            {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f + amplitude * std::sin(f * 12)});
    }
    return out;
}

// Rows back and forth over the upper half of the picture.
void scrubTopHalf(app::TourContext& t, double step) {
    const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    const engine::Bounds area{w * 0.1, h * 0.1, w * 0.9, h * 0.9};
    std::vector<engine::Point> pts;
    bool right = true;
    for (double y = area.yMin; y <= (area.yMin + area.yMax) / 2; y += step) {
        pts.push_back({right ? area.xMin : area.xMax, y});
        pts.push_back({right ? area.xMax : area.xMin, y});
        right = !right;
    }
    drag(t, pts);
}

}  // namespace

KIDSAPP_TOUR_STOP("45-canvases.1-colouring", [](app::TourContext& t) {
    if (!t.open("scenes.canvas.maincanvas", params("games.Quendor.canvas1"))) return;
    t.frames(500);
    drag(t, wave({560, 400}, {880, 420}, 25));
    t.tapNamed("canvas.pencil2");
    t.frames(300);
    drag(t, wave({600, 180}, {840, 200}, 20));
    t.tapNamed("canvas.pencil7");
    t.frames(300);
    drag(t, wave({560, 300}, {620, 480}, 15));
    t.frames(300);
    t.shot("canvas_colouring.png");
});

KIDSAPP_TOUR_STOP("45-canvases.3-pots", [](app::TourContext& t) {
    if (!t.open("scenes.canvas.maincanvas", params("games.83kt.canvas2"))) return;
    t.frames(500);
    if (auto pot = engine::display::stage().findByName("canvas.pot2")) {
        auto& in = engine::runtime().input();
        const auto b = pot->contentBounds();
        in.touch(engine::TouchPhase::Began, 0, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        t.frames(16);
        in.touch(engine::TouchPhase::Ended, 0, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    } else {
        t.fail("the pots canvas shows no second pot");
    }
    drag(t, wave({500, 250}, {900, 300}, 40));
    t.frames(400);
    t.shot("canvas_pots.png");
});

KIDSAPP_TOUR_STOP("45-canvases.2-scratch", [](app::TourContext& t) {
    if (!t.open("scenes.canvas.grattage", params("games.Quendor.grattage2"))) return;
    t.frames(500);
    scrubTopHalf(t, 40);
    t.frames(700);
    t.shot("scratch_half.png");
});

KIDSAPP_TOUR_STOP("45-canvases.4-scratch-own", [](app::TourContext& t) {
    if (!t.open("scenes.canvas.grattage", params("games.Tavi.grattagev22"))) return;
    t.frames(500);
    scrubTopHalf(t, 40);
    t.frames(700);
    t.shot("scratch_own_half.png");
});
