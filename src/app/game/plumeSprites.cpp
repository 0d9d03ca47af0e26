/*
 * Builds a four-frame sprite and steps it by hand. Both steppers keep the frame within the
 * sequence and do nothing while the sprite is null, which is what createPlume returns on failure.
 */
#include "app/game/plumeSprites.h"

#include <algorithm>

#include "corelib/tools/sheetinfo.h"
#include "engine/log.h"

namespace app::plumeSprites {

void Plume::nextPlume() {
    if (!sprite) return;
    const int n = sprite->numFrames();
    sprite->setFrame(std::min(n, sprite->frameInSequence() + 1));
}

void Plume::setPlume(int bonusEtat) {
    if (!sprite) return;
    sprite->setFrame(std::clamp(bonusEtat, 1, sprite->numFrames()));
}

Plume createPlume() {
    Plume p;
    auto sheet = corelib::loadImageSheet("Assets.animation.SSHEET_ANIMATION");
    // The sequence takes four frames from 40, so the sheet must reach 43.
    if (!sheet || sheet->frameCount() < 43) {
        engine::log("[PLUME] no effect sheet");
        return p;
    }
    engine::SequenceData seq;
    seq.name = "plume";
    seq.start = 40;
    seq.count = 4;
    seq.loopCount = 0;
    p.sprite = engine::display::newSprite(nullptr, sheet, {seq});
    p.sprite->name = "plume";
    p.sprite->setSequence("plume");
    return p;
}

}  // namespace app::plumeSprites
