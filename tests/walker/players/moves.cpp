/*
 * Turns what a finger could do into input for the app. Taps and object drags first look for an
 * uncovered point with hit tests and report false when there is none, so a covered object is left
 * alone. Drags become lists of points handed over in one piece, the press at the front and the
 * release at the back. The waits go through advanceUntil, which lets app time pass in steps and
 * gives up once ended says the game is over. Nothing is stored between calls: the scene and its
 * frame are looked up afresh each time.
 */
#include "walker/players/moves.h"

#include <cmath>

#include "engine/input.h"
#include "engine/runtime.h"

namespace walker::moves {

engine::Point centre(const engine::DisplayObject& obj) {
    auto b = obj.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

bool onTop(const engine::DisplayObject& obj, engine::Point p) {
    auto hit = engine::runtime().input().hitTest(p.x, p.y);
    // The hit can be a deep child, so the climb goes from it towards the root; a touch on nothing
    // skips the loop.
    for (auto* o = hit.get(); o; o = o->parent())
        if (o == &obj) return true;
    return false;
}

bool visiblePoint(const engine::DisplayObject& obj, engine::Point& at) {
    if (!obj.isOnStage()) return false;
    auto b = obj.contentBounds();
    // The middle comes first, then points further out: a box from x 100 to 300 is tried at 200,
    // 170, 230, 140 and 260. On failure `at` keeps its old value.
    for (double fy : {0.5, 0.35, 0.65, 0.2, 0.8})
        for (double fx : {0.5, 0.35, 0.65, 0.2, 0.8}) {
            const engine::Point q{b.xMin + (b.xMax - b.xMin) * fx, b.yMin + (b.yMax - b.yMin) * fy};
            if (onTop(obj, q)) {
                at = q;
                return true;
            }
        }
    return false;
}

bool tapVisible(Play& p, const engine::DisplayObject& obj) {
    engine::Point at;
    if (!visiblePoint(obj, at)) return false;
    p.app.tap(at.x, at.y);
    return true;
}

bool tapVisible(Play& p, const engine::DisplayObjectRef& obj) { return obj && tapVisible(p, *obj); }

void drag(Play& p, engine::Point a, engine::Point b, int steps) {
    std::vector<engine::Point> pts;
    // At least one step, or the division below would be by zero; 4 steps give 5 points, both ends
    // included.
    steps = std::max(1, steps);
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        pts.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
    p.app.drag(pts);
}

void trace(Play& p, const std::vector<engine::Point>& waypoints, double step) {
    if (waypoints.empty()) return;
    std::vector<engine::Point> pts{waypoints.front()};
    for (size_t i = 1; i < waypoints.size(); ++i) {
        const engine::Point a = waypoints[i - 1], b = waypoints[i];
        // Rounding up keeps each move within `step`: a leg of 25 with step 10 gets 3 moves of
        // about 8.3. Two equal waypoints would give 0, hence the minimum of 1.
        const int n = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / step)));
        for (int k = 1; k <= n; ++k)
            pts.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n});
    }
    p.app.drag(pts);
}

bool dragOnto(Play& p, const engine::DisplayObject& obj, engine::Point to, int steps) {
    engine::Point from;
    if (!visiblePoint(obj, from)) return false;
    // The grip keeps its offset from the object's centre, so the object lands centred on `to`.
    const engine::Point c = centre(obj);
    drag(p, from, {to.x + from.x - c.x, to.y + from.y - c.y}, steps);
    return true;
}

std::vector<engine::DisplayObjectRef> findAll(
    const engine::Group& root, const std::function<bool(const engine::DisplayObject&)>& fits) {
    std::vector<engine::DisplayObjectRef> out;
    // Held in a std::function so that it can call itself; a match is listed before its own
    // children, which are still searched.
    std::function<void(const engine::Group&)> walk = [&](const engine::Group& g) {
        for (const auto& c : g.children()) {
            if (fits(*c)) out.push_back(c);
            if (auto* sub = dynamic_cast<const engine::Group*>(c.get())) walk(*sub);
        }
    };
    walk(root);
    return out;
}

bool shown(const engine::DisplayObject& obj) {
    if (!obj.isOnStage()) return false;
    for (const engine::DisplayObject* o = &obj; o; o = o->parent())
        if (!o->isVisible || o->alpha < 0.01) return false;
    return true;
}

app::MainGame* frame() {
    auto* s = scene<app::MiniGameScene>();
    return s ? s->frame.get() : nullptr;
}

bool ended(Play& p) {
    // Checked before the frame, since after a scene change frame() would speak for the new scene.
    if (engine::composer().currentName() != p.scene) return true;
    auto* f = frame();
    return f && !f->endType.empty();
}

bool advanceUntil(Play& p, const std::function<bool()>& cond, double maxMs, double stepMs) {
    for (double t = 0; t < maxMs; t += stepMs) {
        // The condition is tested before the end, so one met by the winning move itself still
        // counts as true.
        if (cond()) return true;
        if (ended(p)) return false;
        p.app.advance(stepMs);
    }
    // One more look after the last step: 1000 ms in steps of 250 tests at 0, 250, 500, 750 and
    // here at 1000.
    return cond();
}

bool waitForPlay(Play& p, double maxMs) {
    return advanceUntil(
        p,
        [] {
            auto* f = frame();
            return f && f->canPlay;
        },
        maxMs, 250);
}

// True means the button was tapped and a second went by, not that the scene has changed.
bool back(Play& p, const std::string& name) {
    auto btn = p.app.find(name);
    if (!btn || !tapVisible(p, *btn)) {
        p.note("no " + name + " to tap");
        return false;
    }
    p.app.advance(1000);
    return true;
}

}  // namespace walker::moves
