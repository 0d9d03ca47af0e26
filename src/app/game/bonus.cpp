// The runner's bonus steps ("scripts.game.bonus"): a bonus taken from the bar
// lasts a few seconds of play, then leaves the player and the bar can be used
// again.
#include <map>

#include "app/game/player.h"
#include "app/game/runnerConstants.h"
#include "corelib/coreapp.h"
#include "engine/log.h"

namespace app::runner {

namespace {

const engine::Logger llog("RUNNER BONUS");

class AppBonus : public Bonus {
  public:
    void genericBonus(Player& p, double dt, const std::string& id) override {
        auto& [used, seenAt] = used_[id];
        if (p.levelTime < seenAt) used = 0;  // left over from a run that has ended
        seenAt = p.levelTime;
        used += dt;
        if (used < bonusSeconds(id)) return;
        used_.erase(id);
        p.activateBonus.erase(id);
        llog("bonus " + id + " over");
        if (auto bar = requireModule<BonusUI>("scripts.game.bonusUI");
            bar && p.activateBonus.empty())
            bar->activeBonus();
    }

  private:
    // Seconds each running bonus has lasted, and the play time it was last stepped at.
    std::map<std::string, std::pair<double, double>> used_;
};

const corelib::ModuleRegistration reg("scripts.game.bonus", [] {
    useAppRunnerConstants();
    return engine::Value::handle(std::static_pointer_cast<Bonus>(std::make_shared<AppBonus>()));
});

}  // namespace

}  // namespace app::runner
