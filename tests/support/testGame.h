// A small mini-game on the game-scene support, "scenes.games.testgame", for
// tests (and for other areas' tests to host their pieces in until their games
// land). It lays one card per item of its entry (three when it has none) in
// the play area; a tap on a card while play is on scores it, and scoring the
// last one wins.
//
// Entry keys it reads besides the frame options: `testMode` (the frame's
// mode, "free" by default), `testPhysics` (start a world), `testNoCountdown`
// (leave the countdown to the test). hostHook() runs at the end of its
// creation, so a test can add its own objects, listeners and timers.
#pragma once

#include <functional>
#include <vector>

#include "app/game/miniGameScene.h"

namespace testsupport {

class TestGame : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.testgame";
    ~TestGame() override;

    void onCreate() override;
    void onShow() override { ++shows; }

    // What happened, for the tests.
    int starts = 0, preStarts = 0, shows = 0, scored = 0;
    std::vector<engine::DisplayObjectRef> cards;

    // The scene being shown or built (null when there is none).
    static TestGame* current();
    static std::function<void(TestGame&)>& hostHook();
    // Entry for the scene params: {data = entry}.
    static engine::Value params(const engine::Value& entry);
};

}  // namespace testsupport
