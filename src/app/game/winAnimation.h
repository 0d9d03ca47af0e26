// The win celebration `winAnimation`: a white veil, the series character with
// the win banner zooming in and, with the configuration key `endGameConfetti`,
// turning rays and falling confetti. It closes after 5000 ms, or at a touch once
// 1200 ms have passed, and then hands over to the sticker reward (when a sticker
// was won) or to the caller's completion.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display.h"

namespace app::winAnimation {

struct Options {
    std::shared_ptr<engine::Group> parent;  // receives the celebration
    std::function<void()> onComplete;       // once everything is over
    std::string item_won;                   // the sticker won ("" for none)
};

// Starts the celebration and returns at once. The completion is called once,
// by the celebration or, with item_won, by the sticker reward. Nothing more
// happens once the parent has left the stage.
void winEffect(const Options& options);

// Drops confetti into the confetti layer of the celebration started last
// (nothing when none runs): fall durations and the largest delay in ms, sizes
// in content units.
void confettiParty(int nbParticles, double minSpeed, double maxSpeed, double maxDelay,
                   double minWidth, double maxwidth, double minHeight, double maxHeight);

// The hand-over to the sticker reward (`stickerWinLauncher` of
// app/ui/stickerWinScreen.h), given the same options. Tests may put another
// launcher in its place; nullptr puts the sticker reward back.
using StickerLauncher = std::function<void(const Options& options)>;
void setStickerWinLauncher(StickerLauncher launcher);
void stickerWinLauncher(const Options& options);

// Timing, for tests and the tour.
inline constexpr double kCelebrationMs = 5000;  // closes by itself
inline constexpr double kTouchableAfterMs = 1200;
inline constexpr double kClosingMs = 500;

}  // namespace app::winAnimation
