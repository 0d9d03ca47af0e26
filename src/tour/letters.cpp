// Tour stops of the letter games, each opened from its sample entry as a child
// would: the write-the-word game with the first letter half scratched and its
// arrows running; the spelling game with a letter placed and the next one held
// on its way up; the letter dot editor on "m" with its shipped strokes and a
// new line begun.
#include "app/core/ContentManager.h"
#include "app/game/dotManager.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/lettergrattage.h"
#include "scenes/games/letterreader3.h"
#include "scenes/games/spell.h"
#include "tour/tour.h"

namespace {

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

// A touch along the line's unfilled dots, up to `share` of them, then lifted; a
// letter the stroke table gives no dots is passed over.
void scratch(app::TourContext& t, scenes::LetterGrattage& g, double share) {
    std::vector<engine::Point> pts;
    for (auto* d : app::dotManager::getCurrentDotSequence(true)) pts.push_back({d->x, d->y});
    if (pts.empty()) {
        engine::log("[TOUR] the letter has no dots to scratch");
        return;
    }
    const size_t n = std::max<size_t>(1, size_t(double(pts.size()) * share));
    auto& in = engine::runtime().input();
    for (size_t i = 0; i < n && i < pts.size(); ++i) {
        const auto p = g.guideContainer->localToContent(pts[i].x, pts[i].y);
        in.touch(i == 0 ? engine::TouchPhase::Began : engine::TouchPhase::Moved, 0, p.x, p.y);
        t.frames(34);
    }
    const auto e = g.guideContainer->localToContent(pts[n - 1].x, pts[n - 1].y);
    in.touch(engine::TouchPhase::Ended, 0, e.x, e.y);
    t.frames(34);
}

}  // namespace

KIDSAPP_TOUR_STOP("78-letters.1-grattage", [](app::TourContext& t) {
    if (!t.startEntry("games.Fimbo.letterreader1", scenes::LetterGrattage::kName)) return;
    auto* g = current<scenes::LetterGrattage>();
    if (!g) return t.fail("the write-the-word game did not open");
    t.frames(4000 + 2600);  // the countdown, then the first letter on its way into the word
    t.shot("lettergrattage_intro.png");
    if (!t.runUntil([g] { return g->playing; }, 60000))
        return t.fail("the write-the-word game never began");
    scratch(t, *g, 0.6);
    t.frames(600);
    t.shot("lettergrattage.png");
});

KIDSAPP_TOUR_STOP("78-letters.2-spell", [](app::TourContext& t) {
    // The sample entry with its words of three letters or more, so a placed
    // letter does not end the game at once.
    engine::Value e =
        engine::deepCopy(app::contentManager().getAvailableData("games.Fimbo.spell2"));
    if (!e.isTable()) return t.fail("no spelling entry");
    e.get("settings").set("items", 99.0);  // every word of its pack, then the long ones
    e = app::contentManager().fillGame(e);
    engine::Value items(engine::Table::make());
    for (size_t i = 1; i <= e.get("items").size(); ++i) {
        const std::string id = e.get("items").at(i).get("id").asString();
        if (id == "bus" || id == "bee") items.push(e.get("items").at(i));
    }
    if (items.size() > 0) e.set("items", items);
    engine::Value params(engine::Table::make());
    params.set("data", e);
    if (!t.open(scenes::Spell::kName, params)) return;
    auto* g = current<scenes::Spell>();
    if (!g) return t.fail("the spelling game did not open");
    if (!t.runUntil([g] { return g->touchOn; }, 60000))
        return t.fail("the spelling game's letters never came");
    t.frames(3000);
    auto& in = engine::runtime().input();
    auto at = [](const engine::DisplayObject& o) { return o.localToContent(0, 0); };
    // The first slot's letter dragged onto it, then the next one held half way.
    for (size_t i = 0; i < 2 && i < g->slots->letters.size(); ++i) {
        scenes::Spell::Piece* p = nullptr;
        for (auto& q : g->pieces)
            if (!q->placed && q->letter.letter == g->slots->letters[i].letter) p = q.get();
        if (!p) return t.fail("no letter for a slot");
        const auto from = at(*p->letter.picture);
        const auto to = at(*g->slots->letters[i].picture);
        const int steps = i == 0 ? 10 : 5;
        in.touch(engine::TouchPhase::Began, 0, from.x, from.y);
        t.frames(34);
        for (int k = 1; k <= steps; ++k) {
            in.touch(engine::TouchPhase::Moved, 0, from.x + (to.x - from.x) * k / 10,
                     from.y + (to.y - from.y) * k / 10);
            t.frames(34);
        }
        if (i == 0) {
            in.touch(engine::TouchPhase::Ended, 0, to.x, to.y);
            t.frames(400);
        }
    }
    t.frames(200);
    t.shot("spell.png");
    in.touch(engine::TouchPhase::Ended, 0, 0, 0);
    t.frames(600);
});

KIDSAPP_TOUR_STOP("78-letters.3-editor", [](app::TourContext& t) {
    if (!t.open(scenes::LetterReader3::kName)) return;
    auto* e = current<scenes::LetterReader3>();
    if (!e) return t.fail("the letter dot editor did not open");
    for (int i = 0; i < 12 && e->currentLetter != "m"; ++i) {
        t.tapNamed("letterEditor.next");
        t.frames(100);
    }
    if (e->currentLetter != "m") return t.fail("the editor did not reach m");
    const auto c = e->picture->localToContent(0, 0);
    for (double dx : {-120.0, -60.0, 0.0}) {
        t.tapAt(c.x + dx, c.y + 150);
        t.frames(100);
    }
    t.shot("letterreader3.png");
});
