// Tour stops of letter tracing: the game on the fish card's words after its
// countdown with the first letter half traced, the curve editor, and the
// stroke editor bench (between the two, so that the editor is built anew).
#include "app/game/letterCurves.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/letterreader.h"
#include "scenes/games/letterreader2.h"
#include "scenes/licences/wordScreens.h"
#include "tour/tour.h"

namespace {

using engine::Table;
using engine::Value;

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

}  // namespace

KIDSAPP_TOUR_STOP("47-tracing.1-game", [](app::TourContext& t) {
    Value word(Table::make());
    word.set("name", "fish");
    word.set("dir", "content/words/Fimbo/fish/");
    word.set("licence", "Fimbo");
    word.set("id", 6);
    auto rec = scenes::words::gameRecord(word, engine::Logger("TOUR"));
    if (!rec) return t.fail("the fish card has no game record");
    Value params(Table::make());
    params.set("data", *rec);
    if (!t.open(scenes::LetterReader::kName, params)) return;
    t.frames(4200);
    auto* s = current<scenes::LetterReader>();
    if (!s || !s->frame->canPlay) return t.fail("the tracing game did not start");
    // A finger on the target until half the letter is traced.
    auto& in = engine::runtime().input();
    auto at = app::letterCurves::currentDot(s->editor->curves, 0);
    if (!at) return t.fail("the first letter has nothing to trace");
    in.touch(engine::TouchPhase::Began, 0, at->x, at->y);
    for (int i = 0; i < 200 && s->progress < 0.5; ++i) {
        at = app::letterCurves::currentDot(s->editor->curves, s->progress);
        if (!at) break;
        in.touch(engine::TouchPhase::Moved, 0, at->x, at->y);
        t.frames(33);
    }
    in.touch(engine::TouchPhase::Ended, 0, at ? at->x : 0, at ? at->y : 0);
    t.frames(100);
    if (s->progress < 0.5) t.fail("the letter was not half traced");
    t.shot("tracing_game.png");
});

KIDSAPP_TOUR_STOP("47-tracing.3-editor", [](app::TourContext& t) {
    if (!t.open(scenes::LetterReader::kName)) return;
    t.frames(300);
    t.tapNamed("editor_cleanup");
    t.frames(300);
    t.shot("tracing_editor.png");
});

KIDSAPP_TOUR_STOP("47-tracing.2-bench", [](app::TourContext& t) {
    if (!t.open(scenes::LetterReader2::kName)) return;
    t.frames(300);
    t.tapNamed("bench_next");
    t.frames(300);
    t.shot("tracing_bench.png");
});
