// The letter games at their heaviest moments: the write-the-word game with most
// of a letter's line scratched, its arrows running; the
// spelling game with a letter held and circling, the card pulsing; the dot
// editor on "m", a point tapped every tenth frame (every point drawn again).
#include <cmath>

#include "app/game/dotManager.h"
#include "engine/scene.h"
#include "scenes/games/lettergrattage.h"
#include "scenes/games/letterreader3.h"
#include "scenes/games/spell.h"
#include "screens.h"

namespace {

using benchscreens::Context;

template <class Scene>
Scene* current() {
    return dynamic_cast<Scene*>(engine::composer().current());
}

// One touch along `share` of the line's unfilled dots.
bool scratch(Context& c, double share) {
    auto* g = current<scenes::LetterGrattage>();
    if (!g) return false;
    std::vector<engine::Point> pts;
    for (auto* d : app::dotManager::getCurrentDotSequence(true)) pts.push_back({d->x, d->y});
    if (pts.empty()) return false;
    const size_t n = std::max<size_t>(1, size_t(double(pts.size()) * share));
    for (size_t i = 0; i < n; ++i) {
        const auto p = g->guideContainer->localToContent(pts[i].x, pts[i].y);
        c.touch(i == 0 ? 0 : 1, p.x, p.y);
        c.frames(34);
    }
    const auto e = g->guideContainer->localToContent(pts[n - 1].x, pts[n - 1].y);
    c.touch(2, e.x, e.y);
    c.frames(34);
    return true;
}

}  // namespace

KIDSAPP_BENCH_SCREEN("scenes.games.lettergrattage", "most of a line scratched, arrows running",
                     [](Context& c) {
                         if (!c.startEntry("games.Fimbo.letterreader1",
                                           scenes::LetterGrattage::kName))
                             return false;
                         auto* g = current<scenes::LetterGrattage>();
                         if (!g || !c.runUntil([g] { return g->playing; }, 60000)) return false;
                         // A letter of two lines at least, so the first is done and the next half.
                         if (!scratch(c, 1.0)) return false;
                         if (app::dotManager::dotCount() > 0) scratch(c, 0.5);
                         return true;
                     });

KIDSAPP_BENCH_SCREEN(
    "scenes.games.spell", "a letter held and moving, the card pulsing",
    [](Context& c) {
        if (!c.startEntry("games.Fimbo.spell2", scenes::Spell::kName)) return false;
        auto* g = current<scenes::Spell>();
        if (!g || !c.runUntil([g] { return g->touchOn; }, 60000) || g->pieces.empty()) return false;
        auto& pic = *g->pieces.back()->letter.picture;
        const auto at = pic.localToContent(0, 0);
        c.touch(0, at.x, at.y);
        c.frames(100);
        return true;
    },
    [](Context& c, int f) {
        // Circling low on the screen, away from the slots.
        const double a = f * 0.1;
        c.touch(1, 600 + 150 * std::cos(a), 560 + 60 * std::sin(a));
    });

KIDSAPP_BENCH_SCREEN(
    "scenes.games.letterreader3", "on m, a point tapped every tenth frame",
    [](Context& c) {
        if (!c.open(scenes::LetterReader3::kName)) return false;
        auto* e = current<scenes::LetterReader3>();
        for (int i = 0; e && i < 12 && e->currentLetter != "m"; ++i) {
            c.tapNamed("letterEditor.next");
            c.frames(100);
        }
        return e && e->currentLetter == "m";
    },
    [](Context& c, int f) {
        auto* e = current<scenes::LetterReader3>();
        if (!e || f % 10 != 0) return;
        const auto at = e->picture->localToContent(0, 0);
        c.tapAt(at.x - 150 + (f / 10) % 30 * 10, at.y + 170);
    });
