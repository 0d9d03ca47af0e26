// "scenes.games.differences": the factory's spot-the-difference object, left
// where it lays itself out, inside the frame.
#pragma once

#include "app/gameFactory/factoryScene.h"

namespace scenes {

class DifferencesScene : public app::gameFactory::FactoryScene {
  public:
    static constexpr const char* kName = "scenes.games.differences";
    DifferencesScene() { tutorial = "differences"; }
};

}  // namespace scenes
