// `multiChest` of the sticker reward: the chest and two closed decoys stand in
// a row and are shuffled three times (at 3000, 4000 and 5000 ms, two of them
// swapping places in 800 ms); taps on the chest count from the start of the
// third swap. A hand shows the three places after 6000 ms.
#include <array>
#include <tuple>

#include "app/ui/stickerWinScreen.h"
#include "engine/easing.h"
#include "engine/runtime.h"

namespace app::stickerWinScreen {

namespace {
// Must stay below the 1000 ms between two shuffles: each swap reads the places where the sprites
// stand, and they have to be at rest by then.
constexpr double kSwapMs = 800;
}

// The decoys use the chest's own sheet, so only the identity of its sprite tells the real chest
// from them.
void multiChest(Chest& chest) {
    Sequence* s = current();
    auto sprite = chest.sprite;
    auto sheet = sprite->sheet();
    auto decoy = [&](double x) {
        auto d = engine::display::newSprite(s->othersGroup.get(), sheet,
                                            {{"closed", 1, 1, {}, 700, 1, false, nullptr}});
        d->setSequence("closed");
        d->x = x;
        d->y = chest.homeY;
        d->xScale = d->yScale = 0.1;
        d->name = "stickerWin.decoy";
        return d;
    };
    auto left = decoy(chest.homeX - 300), right = decoy(chest.homeX + 300);
    const std::array<std::pair<engine::DisplayObjectRef, double>, 3> growth{
        {{left, 300}, {sprite, 400}, {right, 500}}};
    for (const auto& [obj, ms] : growth) {
        engine::TweenParams g;
        g.props = {{"xScale", 0.8}, {"yScale", 0.8}};
        g.time = ms;
        g.easing = engine::easing::outBack;
        tween(obj, g);
    }
    // A single tap is enough here, but it counts only once canClick is set, in the last shuffle.
    chest.chestHP = 1;
    chest.canClick = false;

    // Shared by the three timers, which run after this function has returned. Slots follow
    // sprites, not places: slot 1 is the chest wherever it stands.
    auto three = std::make_shared<std::array<engine::DisplayObjectRef, 3>>(
        std::array<engine::DisplayObjectRef, 3>{left, sprite, right});
    for (int shuffle = 1; shuffle <= 3; ++shuffle) {
        after(2000 + 1000.0 * shuffle, [three, shuffle] {
            Sequence* seq = current();
            if (seq->won) return;
            // Draws two different slots with equal chances: b comes from two values and steps over
            // a. With a = 1, a b of 0 stays and 1 becomes 2.
            const int a = int(engine::runtime().random(0, 2));
            int b = int(engine::runtime().random(0, 1));
            if (b >= a) ++b;
            auto& A = (*three)[size_t(a)];
            auto& B = (*three)[size_t(b)];
            const double ax = A->x, ay = A->y, bx = B->x, by = B->y;
            for (auto [obj, x, y] : {std::tuple{A, bx, by}, std::tuple{B, ax, ay}}) {
                engine::TweenParams p;
                p.props = {{"x", x}, {"y", y}};
                p.time = kSwapMs;
                tween(obj, p);
                if (obj == seq->chest.sprite) {
                    // Set to the place the chest is heading for, not the one it is leaving.
                    seq->chest.startX = x;
                    seq->chest.startY = y;
                }
            }
            if (shuffle == 3) seq->chest.canClick = true;
        });
    }

    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    // Copied because the hint's steps are worked out later. The hand visits the centre, then 300
    // to each side, the distance given to the decoys.
    const double homeY = chest.homeY;
    chestHint("BOT", W / 2, -135, "TOP", 6000, [W, H, homeY] {
        const double y = H / 2 + homeY - 135;
        return std::vector<HintStep>{{HintStep::Go, W / 2, y},           {HintStep::Press},
                                     {HintStep::Go, W / 2 - 300, y},     {HintStep::Press},
                                     {HintStep::Go, W / 2 + 300, y},     {HintStep::Press},
                                     {HintStep::Go, W / 2, -135 - H / 2}};
    });
}

}  // namespace app::stickerWinScreen
