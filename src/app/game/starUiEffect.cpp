/*
 * Builds a star sprite with two sequences over the same frames, one finite and one endless, starts
 * the requested one and has the sprite remove itself when a play ends.
 */
#include "app/game/starUiEffect.h"

#include "corelib/tools/sheetinfo.h"
#include "engine/log.h"

namespace app::starUiEffect {

std::shared_ptr<engine::Sprite> create(double xpos, double ypos, double scale, bool loop) {
    auto sheet = corelib::loadImageSheet("Assets.animation.anim_star_24fps");
    if (!sheet) {
        engine::log("[STAR] no star sheet");
        return nullptr;
    }
    engine::SequenceData once, looping;
    once.name = "playOnce";
    once.start = 1;
    // A sheet with fewer than 52 frames shortens the sequence; the total time stays, so each frame
    // then lasts longer.
    once.count = std::min(52, sheet->frameCount());
    once.time = 2166;
    once.loopCount = 1;
    looping = once;
    looping.name = "playLoop";
    looping.loopCount = 0;
    auto s = engine::display::newSprite(nullptr, sheet, {once, looping});
    s->x = xpos;
    s->y = ypos;
    s->xScale = s->yScale = scale;
    s->name = "starUiEffect";
    s->setSequence(loop ? "playLoop" : "playOnce");
    // The sprite holds its listener, so a strong pointer captured there would keep the sprite
    // alive through itself.
    std::weak_ptr<engine::Sprite> weak = s;
    s->setSpriteListener([weak](const engine::SpriteEvent& e) {
        if (e.phase != "ended") return;
        if (auto sp = weak.lock()) sp->removeSelf();
    });
    s->play();
    return s;
}

}  // namespace app::starUiEffect
