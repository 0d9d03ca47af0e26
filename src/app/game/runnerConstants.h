// The app's own values for the runner game with sums (scripts.game.gameScene):
// its lanes, speeds, points, bonuses and collision filters, made for the screen
// of the current start. The runner's modules of this app (level manager, object
// factory, player UI, effects, loader, theme loader, bonus bar, bonus steps,
// skin) put them in runnerConstants() when they are first asked for.
#pragma once

#include <memory>
#include <string>

#include "app/game/player.h"

namespace app::runner {

std::shared_ptr<Constants> makeRunnerConstants(double screenW, double screenH);
// runnerConstants() made for the content area, unless already made for it.
void useAppRunnerConstants();

// The lane's centre (lanes from 1, top to bottom; out of range: the nearest).
double laneY(const Constants& c, int lane);
// The lane whose centre is nearest to y.
int laneAt(const Constants& c, double y);

// How long a bonus lasts once taken, in seconds of play.
double bonusSeconds(const std::string& bonusId);

}  // namespace app::runner
