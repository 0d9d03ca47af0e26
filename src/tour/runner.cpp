// Tour stops of the runner games, each opened from its sample entry as a child
// would: the platform game with a question coming and then in a jump, the race
// with its three cards coming and the character steered by a finger, the race
// with sums waiting for its start and with a sum's answers coming.
#include "app/core/ContentManager.h"
#include "app/game/gameScene.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/games/plateformer.h"
#include "scenes/games/smartrace.h"
#include "tour/tour.h"

namespace {

template <class Scene>
Scene* startGame(app::TourContext& t, const std::string& fullid, const std::string& scene) {
    app::contentManager().startContent(fullid);
    if (!t.runUntil([&] { return t.settledOn(scene); }, 10000)) {
        t.fail(fullid + " did not open " + scene);
        return nullptr;
    }
    return dynamic_cast<Scene*>(engine::composer().current());
}

// In play, with a question's cards on screen ahead of the character.
bool cardsInView(app::TourContext& t, scenes::Runner& g) {
    return t.runUntil(
        [&g] {
            if (!g.frame || !g.frame->canPlay || g.cards.empty() || !g.character) return false;
            const auto& card = *g.cards.front()->group;
            const double ahead = card.parent()->localToContent(card.x, card.y).x;
            return ahead < 900 && ahead > 700;
        },
        20000);
}

}  // namespace

KIDSAPP_TOUR_STOP("63-games.plateformer", [](app::TourContext& t) {
    auto* g =
        startGame<scenes::Plateformer>(t, "games.Sindo.plateformer4", scenes::Plateformer::kName);
    if (!g) return;
    if (!cardsInView(t, *g)) return t.fail("the platform game shows no cards in play");
    t.shot("plateformer.png");
    t.tapAt(800, 650);  // a jump
    t.frames(500);
    t.shot("plateformer_jump.png");
    t.frames(3000);
});

KIDSAPP_TOUR_STOP("64-games.smartrace", [](app::TourContext& t) {
    auto* g = startGame<scenes::SmartRace>(t, "games.Tavi.smartrace1", scenes::SmartRace::kName);
    if (!g) return;
    t.frames(2500);
    t.shot("smartrace_hand.png");  // the tutorial hand dragging the character
    if (!cardsInView(t, *g)) return t.fail("the race shows no cards in play");
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, 900, 400);
    t.frames(50);
    in.touch(engine::TouchPhase::Moved, 0, 900, 250);
    t.frames(400);
    t.shot("smartrace.png");
    in.touch(engine::TouchPhase::Ended, 0, 900, 250);
    t.frames(2000);
});

KIDSAPP_TOUR_STOP("65-games.mathrunner", [](app::TourContext& t) {
    using app::runner::GameScene;
    auto* g = startGame<GameScene>(t, "games.Sindo.mathrunner5", GameScene::kName);
    if (!g) return;
    t.shot("mathrunner_start.png");
    t.tapAt(600, 400);  // the release that starts the run
    if (!t.runUntil([g] { return g->physicPopAnswers.has_value(); }, 30000))
        return t.fail("the race with sums shows no answers");
    t.frames(500);
    t.shot("mathrunner.png");
});
