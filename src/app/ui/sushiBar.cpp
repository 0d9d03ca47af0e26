// `sushiBar` of the sticker reward: seven chests pass on a conveyor, one every
// 1300 ms, each crossing the screen in 9000 ms; the real one (never the first)
// stands half open and pulses. Tapping it opens it; tapping a decoy does
// nothing. After the seventh, the line goes round again, so the conveyor never
// has a gap, until the chest is won or the sequence ends.
#include <vector>

#include "app/ui/stickerWinScreen.h"
#include "engine/easing.h"
#include "engine/runtime.h"

namespace app::stickerWinScreen {

namespace {
constexpr int kChests = 7;
constexpr double kEveryMs = 1300, kCrossMs = 9000;
}  // namespace

void sushiBar(Chest& chest) {
    const double W = engine::display::contentWidth();
    const double entry = -W / 2 - chest.w / 2, exit = W / 2 + chest.w / 2;
    auto sprite = chest.sprite;
    // The real chest: half open and pulsing between 0.5 and 1.1 once shrunk.
    sprite->setSequence("halfOpen");
    sprite->play();
    engine::TweenParams shrink;
    shrink.props = {{"xScale", 0.5}, {"yScale", 0.5}};
    shrink.time = 400;
    shrink.easing = engine::easing::outBack;
    shrink.onComplete = [sprite] {
        engine::TweenParams pulse;
        pulse.props = {engine::by("xScale", 0.6), engine::by("yScale", 0.6)};
        pulse.time = 1500;
        pulse.iterations = 0;
        pulse.easing = engine::easing::continuousLoop;
        tween(sprite, pulse);
    };
    tween(sprite, shrink);
    sprite->x = entry;
    sprite->y = chest.homeY;
    chest.chestHP = 1;
    chest.canClick = true;

    const int realPlace = int(engine::runtime().random(2, kChests));
    current()->realPlace = realPlace;
    auto line = std::make_shared<std::vector<engine::DisplayObjectRef>>(kChests);
    const double homeY = chest.homeY;
    auto sheet = sprite->sheet();
    // Turn n (from 0): the chest of place n % 7 + 1 enters, new for the first round.
    auto turn = [line, realPlace, sprite, sheet, entry, exit, homeY](int n) {
        const Sequence* s = current();
        if (!s || s->won || backButtonTouched()) return;
        const int k = n % kChests;
        auto& obj = (*line)[size_t(k)];
        if (!obj) {
            if (k + 1 == realPlace) {
                obj = sprite;
            } else {
                auto decoy = engine::display::newSprite(
                    s->othersGroup.get(), sheet, {{"closed", 1, 1, {}, 700, 1, false, nullptr}});
                decoy->setSequence("closed");
                decoy->xScale = decoy->yScale = 0.5;
                decoy->y = homeY;
                decoy->name = "stickerWin.decoy";
                obj = decoy;
            }
        }
        obj->x = entry;
        engine::TweenParams cross;
        cross.props = {{"x", exit}};
        cross.time = kCrossMs;
        tween(obj, cross);
    };
    turn(0);
    every(kEveryMs, [turn](int count) { turn(count); });

    const double H = engine::display::contentHeight();
    chestHint("BOT", W / 2, -135, "TOP", tutoPopTime, [W, H, homeY] {
        const double y = H / 2 + homeY - 135;
        return std::vector<HintStep>{{HintStep::Go, W / 2, y},           {HintStep::Press},
                                     {HintStep::Go, W / 2 - 300, y},     {HintStep::Press},
                                     {HintStep::Go, W / 2 + 300, y},     {HintStep::Press},
                                     {HintStep::Go, W / 2, -135 - H / 2}};
    });
}

}  // namespace app::stickerWinScreen
