// The runner games in play on their sample entries: the platform game with
// every ground and platform image a body, the character and the two card
// sensors while the decor recycles, the race with its three cards on screen
// while a finger steers the character, and the race with sums with its coins
// and the sum coming.
#include "app/core/ContentManager.h"
#include "app/game/gameScene.h"
#include "engine/scene.h"
#include "scenes/games/plateformer.h"
#include "scenes/games/smartrace.h"
#include "screens.h"

namespace {

using benchscreens::Context;

// In play, with a question's cards on screen ahead of the character.
bool cardsInView(Context& c) {
    auto* g = dynamic_cast<scenes::Runner*>(engine::composer().current());
    if (!g) return false;
    return c.runUntil(
        [g] {
            if (!g->frame || !g->frame->canPlay || g->cards.empty() || !g->character) return false;
            const auto& card = *g->cards.front()->group;
            const double ahead = card.parent()->localToContent(card.x, card.y).x;
            return ahead < 1000 && ahead > 700;
        },
        20000);
}

}  // namespace

KIDSAPP_BENCH_SCREEN(
    "scenes.games.plateformer", "in play, the world's bodies, two cards coming, decor recycling",
    [](Context& c) {
        return c.startEntry("games.Sindo.plateformer4", scenes::Plateformer::kName) &&
               cardsInView(c);
    },
    nullptr, true, true, /*frames*/ 150);

KIDSAPP_BENCH_SCREEN(
    "scenes.games.smartrace", "in play, three cards coming, a finger steering",
    [](Context& c) {
        if (!c.startEntry("games.Tavi.smartrace1", scenes::SmartRace::kName) || !cardsInView(c))
            return false;
        c.touch(0, 900, 400);
        return true;
    },
    [](Context& c, int f) { c.touch(1, 900, 400 + ((f / 20) % 2 ? 120 : -120)); }, true, true,
    /*frames*/ 150);

KIDSAPP_BENCH_SCREEN(
    "scripts.game.gameScene", "in play, coins and the first sum coming, the layers scrolling",
    [](Context& c) {
        if (!c.startEntry("games.Sindo.mathrunner5", app::runner::GameScene::kName)) return false;
        c.tapAt(600, 400);  // the release that starts the run
        auto* g = dynamic_cast<app::runner::GameScene*>(engine::composer().current());
        return g && c.runUntil([g] { return g->physicObjects->size() > 6; }, 20000);
    },
    nullptr, true, true, /*frames*/ 150);
