#include "scenes/games/connectdots.h"

#include "app/constants.h"
#include "engine/log.h"

namespace scenes {

namespace display = engine::display;

void ConnectDotsScene::underlay(engine::Group& layer) {
    sheet = display::newImage(&layer, std::string(app::ASSET_FOLDER) + "game/back_sheet.png",
                              engine::BaseDir::Resources);
    if (!sheet) {
        engine::log("[CONNECTDOTS] no paper sheet picture");
        return;
    }
    sheet->x = display::contentWidth() / 2;
    sheet->y = display::contentHeight() / 2;
}

void ConnectDotsScene::place(engine::Group& view) {
    view.x = display::contentWidth() / 2;
    view.y = display::contentHeight() / 2;
}

void ConnectDotsScene::forget() {
    sheet.reset();
    contentData = engine::Value();
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.connectdots", scenes::ConnectDotsScene);
