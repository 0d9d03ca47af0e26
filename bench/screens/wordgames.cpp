// The word games at their heaviest sample moments: the word search while a
// found word's picture swells and its star burst plays, the first word
// search with a selection following a finger, the reading game with a label
// dragged over the others, and the dot-to-dot drawing with the rubber line
// following a finger.
#include <cmath>

#include "engine/scene.h"
#include "scenes/games/ecriture.h"
#include "scenes/games/grid.h"
#include "scenes/games/read.h"
#include "scenes/games/write.h"
#include "screens.h"

namespace {

using benchscreens::Context;

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

// Drags over the first placed word's cells; the finger lifts there or stays down.
bool selectFirstWord(Context& c, scenes::Grid& g, bool release) {
    for (auto& w : g.words)
        if (w.placed) {
            auto p = g.centreOf(w.cells.front());
            c.touch(0, p.x, p.y);
            c.frames(40);
            for (auto& cell : w.cells) {
                p = g.centreOf(cell);
                c.touch(1, p.x, p.y);
                c.frames(40);
            }
            if (release) c.touch(2, p.x, p.y);
            return true;
        }
    return false;
}

}  // namespace

KIDSAPP_BENCH_SCREEN(
    "scenes.games.grid", "grid3, a word found: swelling and star burst",
    [](Context& c) {
        if (!c.startEntry("games.Fimbo.grid3", scenes::Grid::kName)) return false;
        c.frames(4300);
        auto* g = current<scenes::Grid>();
        return g && selectFirstWord(c, *g, false);
    },
    [](Context& c, int f) {
        // The finger lifts on the word's last letter at the first measured frame.
        auto* g = current<scenes::Grid>();
        if (f == 0 && g) {
            auto p = g->centreOf(g->sel.far);
            c.touch(2, p.x, p.y);
        }
    },
    true, true, /*frames*/ 30);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.ecriture", "ecriture4, a selection following a finger",
    [](Context& c) {
        if (!c.startEntry("games.Fimbo.ecriture4", scenes::Ecriture::kName)) return false;
        c.frames(5300);
        auto* g = current<scenes::Ecriture>();
        return g && selectFirstWord(c, *g, false);
    },
    [](Context& c, int f) {
        auto* g = current<scenes::Ecriture>();
        if (!g) return;
        // Along the selection's line, a cell further every 10 frames.
        auto cell = g->sel.start;
        if (g->sel.dir == scenes::Grid::Selection::Dir::vertical)
            cell.row = 1 + (f / 10) % int(g->rows);
        else
            cell.col = 1 + (f / 10) % g->wholeCols;
        auto p = g->centreOf(cell);
        c.touch(1, p.x, p.y);
    },
    true, true, /*frames*/ 150);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.read", "read5, a label dragged over the others",
    [](Context& c) {
        if (!c.startEntry("games.Fimbo.read5", scenes::Read::kName)) return false;
        c.frames(5300);
        auto* r = current<scenes::Read>();
        if (!r || r->labelColumn.empty()) return false;
        auto& o = *r->labelColumn.front()->obj;
        c.touch(0, o.x, o.y);
        c.frames(40);
        return true;
    },
    [](Context& c, int f) {
        auto* r = current<scenes::Read>();
        if (!r || r->labelColumn.empty()) return;
        auto& o = *r->labelColumn.front()->obj;
        // Down the column and back, a few units a frame so the finger stays on it.
        const double dy = (f / 40) % 2 == 0 ? 5 : -5;
        c.touch(1, o.x, o.y + dy);
    },
    true, true, /*frames*/ 150);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.write", "write6, the rubber line following a finger",
    [](Context& c) {
        if (!c.startEntry("games.Fimbo.write6", scenes::Write::kName)) return false;
        c.frames(4300);
        auto* w = current<scenes::Write>();
        if (!w || w->dots.empty()) return false;
        c.touch(0, w->dots[0].x, w->dots[0].y);
        c.frames(40);
        return w->drawing;
    },
    [](Context& c, int f) {
        auto* w = current<scenes::Write>();
        if (!w || w->dots.empty()) return;
        const double a = f * 0.1;
        c.touch(1, w->dots[0].x + 60 + 30 * std::cos(a), w->dots[0].y - 60 + 30 * std::sin(a));
    },
    true, true, /*frames*/ 150);
