// `multiTap` of the sticker reward: five taps on the chest open it. Each tap
// makes it a tenth bigger, its bottom edge in place; a hand pointing left comes
// in from the right edge after 3000 ms and presses beside it.
#include "app/ui/stickerWinScreen.h"
#include "engine/easing.h"

namespace app::stickerWinScreen {

void multiTap(Chest& chest) {
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    engine::TweenParams grow;
    grow.props = {{"xScale", 1}, {"yScale", 1}};
    grow.time = 400;
    grow.easing = engine::easing::outBack;
    tween(chest.sprite, grow);
    chest.chestHP = 5;
    chest.canClick = true;

    chestHint("LEFT", W + 180, H / 2, "RIGHT", tutoPopTime, [] {
        const Sequence* s = current();
        const auto at = s->chestGroup->localToContent(s->chest.sprite->x, s->chest.sprite->y);
        return std::vector<HintStep>{{HintStep::Go, at.x + 135, at.y}, {HintStep::PressForever}};
    });
}

}  // namespace app::stickerWinScreen
