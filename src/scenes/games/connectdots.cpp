#include "scenes/games/connectdots.h"

#include <algorithm>

#include "app/constants.h"
#include "engine/log.h"

namespace scenes {

namespace display = engine::display;

void ConnectDotsScene::underlay(engine::Group& layer) {
    tutorial = "dots";
    sheet = display::newImage(&layer, std::string(app::ASSET_FOLDER) + "game/back_sheet.png",
                              engine::BaseDir::Resources);
    if (!sheet) {
        engine::log("[CONNECTDOTS] no paper sheet picture");
        return;
    }
    // The picture, centred on the screen, on the sheet's drawing part: the sheet a
    // little larger, its turned corner right of the picture.
    const double k = std::max(game ? game->pictureWidth() / app::kSheetDrawingW : 800 / 768.0,
                              game ? game->pictureHeight() / app::kSheetDrawingH : 600 / 576.0);
    sheet->xScale = sheet->yScale = k;
    sheet->x = display::contentWidth() / 2 - app::kSheetDrawingDX * k;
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
