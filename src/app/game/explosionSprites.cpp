/*
 * Plays a one-shot explosion from a shared sheet and keeps the sprite in a static list until a
 * timer takes it down.
 */
#include "app/game/explosionSprites.h"

#include "corelib/tools/sheetinfo.h"
#include "engine/log.h"
#include "engine/timer.h"

namespace app::explosionSprites {

namespace {
struct State {
    std::vector<std::shared_ptr<engine::Sprite>> live;
    int counter = 0;
};
State& st() {
    static State s;
    return s;
}
}  // namespace

std::shared_ptr<engine::Sprite> createExplosion(double x, double y, engine::Group* group) {
    auto sheet = corelib::loadImageSheet("Assets.animation.SSHEET_ANIMATION");
    // The last frame used is 19 + 19 - 1 = 37, so a shorter sheet is refused and the caller gets
    // null.
    if (!sheet || sheet->frameCount() < 37) {
        engine::log("[EXPLOSION] no effect sheet");
        return nullptr;
    }
    engine::SequenceData seq;
    seq.name = "explosion";
    seq.start = 19;
    seq.count = 19;
    seq.time = 1000;
    seq.loopCount = 1;
    auto s = engine::display::newSprite(group, sheet, {seq});
    s->isVisible = true;
    s->x = x;
    s->y = y;
    s->name = "explosion";
    s->setSequence("explosion");
    s->play();
    st().live.push_back(s);
    ++st().counter;
    // The timer removes the front sprite, not its own. This holds because every delay is equal, so
    // the oldest is the one due.
    engine::performWithDelay(1500, [] {
        auto& l = st().live;
        // resetForTests can empty the list while timers are still pending.
        if (l.empty()) return;
        l.front()->removeSelf();
        l.erase(l.begin());
    });
    return s;
}

const std::vector<std::shared_ptr<engine::Sprite>>& liveExplosions() { return st().live; }
int createdCount() { return st().counter; }
void resetForTests() { st() = State{}; }

}  // namespace app::explosionSprites
