// "scenes.games.connectdots": the factory's connect-the-dots object on the
// paper sheet, both centred on the screen, inside the frame.
#pragma once

#include "app/gameFactory/factoryScene.h"

namespace scenes {

class ConnectDotsScene : public app::gameFactory::FactoryScene {
  public:
    static constexpr const char* kName = "scenes.games.connectdots";
    engine::DisplayObjectRef sheet;  // the paper under the object (null when missing)

  protected:
    void underlay(engine::Group& layer) override;
    void place(engine::Group& view) override;
    void forget() override;
};

}  // namespace scenes
