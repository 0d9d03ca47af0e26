// `useTheKey` of the sticker reward: the chest takes no taps; a pulsing key
// waits beside it, and dragging the key until its centre is within a quarter
// of the chest's size of the chest's centre (both ways, strictly) opens it. A
// key dropped anywhere else stays where it lies.
#include <cmath>

#include "app/ui/stickerWinScreen.h"
#include "engine/easing.h"
#include "engine/input.h"
#include "engine/runtime.h"

namespace app::stickerWinScreen {

void useTheKey(Chest& chest) {
    switchOffChestTaps();
    engine::TweenParams grow;
    grow.props = {{"xScale", 0.8}, {"yScale", 0.8}};
    grow.time = 400;
    grow.easing = engine::easing::outBack;
    tween(chest.sprite, grow);

    Sequence* s = current();
    const double W = engine::display::contentWidth();
    auto key =
        engine::display::newRect(s->othersGroup.get(), W / 2 - chest.w, -chest.h / 3, 175, 175);
    key->fill = engine::Paint::image("Assets/game/key.png");
    key->rotation = 225;
    key->name = "stickerWin.key";
    engine::TweenParams pulse;
    pulse.props = {engine::by("xScale", 0.6), engine::by("yScale", 0.6)};
    pulse.time = 1500;
    pulse.iterations = 0;
    pulse.easing = engine::easing::continuousLoop;
    tween(key, pulse);

    struct Drag {
        bool pressed = false;
        double x = 0, y = 0;  // the key's place at the press
    };
    auto drag = std::make_shared<Drag>();
    std::weak_ptr<engine::Rect> weakKey = key;
    engine::onTouch(key, [weakKey, drag](const engine::TouchEvent& e) {
        auto k = weakKey.lock();
        Sequence* seq = current();
        if (!k || !seq || seq->won || backButtonTouched()) return false;
        auto& tw = engine::runtime().tweens();
        if (e.phase == engine::TouchPhase::Began) {
            tw.cancel(k.get());  // the pulse too: the key keeps its size
            engine::setFocus(k, e.id);
            drag->pressed = true;
            drag->x = k->x;
            drag->y = k->y;
            return true;
        }
        engine::TweenParams settle;
        settle.props = {{"xScale", 1}, {"yScale", 1}};
        settle.time = 500;
        settle.easing = engine::easing::outBack;
        tween(k, settle);
        if (e.phase == engine::TouchPhase::Moved) {
            if (!drag->pressed) return true;
            const Chest& c = seq->chest;
            const double cx = c.sprite->x, cy = c.sprite->y;
            k->rotation = std::atan2(cy - k->y, cx - k->x) * 180 / M_PI + 45;
            k->x = drag->x + (e.x - e.xStart);
            k->y = drag->y + (e.y - e.yStart);
            if (std::abs(k->x - cx) < c.w / 4 && std::abs(k->y - cy) < c.h / 4) {
                engine::setFocus(nullptr, e.id);
                drag->pressed = false;
                winSticker();
            }
            return true;
        }
        engine::setFocus(nullptr, e.id);
        drag->pressed = false;
        return true;
    });
}

}  // namespace app::stickerWinScreen
