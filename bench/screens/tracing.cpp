// The letter-tracing game on the fish card's words while a finger traces: the
// finger is put on the target every frame, so the target advances as far as
// it can and the trace line grows each frame.
#include <cmath>

#include "app/game/letterCurves.h"
#include "engine/scene.h"
#include "scenes/games/letterreader.h"
#include "scenes/licences/wordScreens.h"
#include "screens.h"

namespace {

using benchscreens::Context;
using engine::Table;
using engine::Value;

scenes::LetterReader* game() {
    return dynamic_cast<scenes::LetterReader*>(engine::composer().current());
}

}  // namespace

KIDSAPP_BENCH_SCREEN(
    "scenes.games.letterreader", "the fish card's word, a finger tracing",
    [](Context& c) {
        Value word(Table::make());
        word.set("name", "fish");
        word.set("dir", "content/words/Fimbo/fish/");
        word.set("licence", "Fimbo");
        word.set("id", 6);
        auto rec = scenes::words::gameRecord(word, engine::Logger("BENCH"));
        if (!rec) return false;
        Value params(Table::make());
        params.set("data", *rec);
        if (!c.open(scenes::LetterReader::kName, params)) return false;
        c.frames(4200);
        auto* s = game();
        if (!s || !s->frame->canPlay) return false;
        auto at = app::letterCurves::currentDot(s->editor->curves, 0);
        if (!at) return false;
        c.touch(0, at->x, at->y);
        return true;
    },
    [](Context& c, int) {
        auto* s = game();
        if (!s) return;
        if (auto at = app::letterCurves::currentDot(s->editor->curves, s->progress))
            c.touch(1, at->x, at->y);
    },
    true, true, /*frames*/ 120);

// The curve editor with a control point of "a" dragged round: the curve and
// its handles are redrawn on every move.
KIDSAPP_BENCH_SCREEN(
    "scenes.games.letterreader", "curve editor, a control point dragged",
    [](Context& c) {
        if (!c.open(scenes::LetterReader::kName)) return false;
        c.frames(300);
        auto* s = game();
        if (!s || s->editor->curves.empty()) return false;
        auto& p = *s->editor->curves.back()->ctrlPoints.front();
        c.touch(0, p.x(), p.y());
        return true;
    },
    [](Context& c, int f) {
        auto* s = game();
        if (!s || s->editor->curves.empty()) return;
        auto& p = *s->editor->curves.back()->ctrlPoints.front();
        c.touch(1, p.x() + (f % 20 < 10 ? 3 : -3), p.y() + 2 * std::sin(f / 5.0));
    },
    true, true, /*frames*/ 120);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.letterreader2", "stroke editor bench, letter a",
    [](Context& c) {
        if (!c.open("scenes.games.letterreader2")) return false;
        c.frames(300);
        return true;
    },
    nullptr, true, true, /*frames*/ 120);
