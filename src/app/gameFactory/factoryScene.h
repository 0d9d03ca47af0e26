// The scene around one game object of the factory: the frame without
// character, clock or score, margins 250 / 10 / 200 / 10, the object made from
// the entry (its `onWin` is the scene's `finished`), its view in the activity
// layer, started by the countdown, stopped at hide and destroyed with the
// scene. The connect-the-dots and spot-the-difference scenes are this with
// their own few differences (underlay, placement).
#pragma once

#include <memory>

#include "app/game/miniGameScene.h"
#include "app/gameFactory/baseGame.h"

namespace app::gameFactory {

class FactoryScene : public MiniGameScene {
  public:
    std::shared_ptr<BaseGame> game;  // null when the entry names no engine the factory knows
    // The object's end: stops it, then ends the frame with "win".
    void finished();

    void onCreate() override;
    void onShow() override;
    void onHide() override;
    void onDestroy() override;

  protected:
    // What goes under the object's view and where the view goes; nothing and
    // where the object put it by default.
    virtual void underlay(engine::Group&) {}
    virtual void place(engine::Group&) {}
    virtual void forget() {}
};

}  // namespace app::gameFactory
