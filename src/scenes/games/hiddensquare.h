// The hidden-square game "scenes.games.hiddensquare": a random picture of the
// series' "png43" bank cut into 4 x 3 squares that fly in and assemble at the
// right of the screen; a copy of one square, the model, waits in the left
// margin. Tapping the square that shows the model scores and deals the next
// picture; a wrong square flies away. Five right taps win.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class HiddenSquare : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.hiddensquare";
    static constexpr int kColumns = 4, kLines = 3, kTarget = 5;

    struct Square {
        std::shared_ptr<engine::Rect> rect;
        int index = 0;  // 1 to 12, column by column
        bool good = false;
        bool gone = false;  // flying away: takes no more taps
    };
    // Where a picture goes on this screen.
    struct Layout {
        double areaW = 0, areaH = 0, leftSpace = 0, squareW = 0, squareH = 0;
    };
    static Layout layoutFor(double screenW, double screenH, double ratio);

    void onCreate() override;
    void onDestroy() override;

    void nextImage();
    void cleanAndReset();
    bool tapSquare(const std::shared_ptr<Square>& s);

    std::vector<std::shared_ptr<Square>> bits;  // the current picture's squares
    std::shared_ptr<engine::Rect> model;
    int winCount = 0;
    bool finished = false;  // the fifth right tap: nothing more is taken
    Layout layout;
    engine::Value picture;  // the bank's record of the current picture
    std::string licence;

  private:
    struct Offscreen {
        double x, y, rotation, time;
    };
    Offscreen getRandomPosition(double timeScale = 500);
    void flyAway(const engine::DisplayObjectRef& obj, std::shared_ptr<Square> square = nullptr);
};

}  // namespace scenes
