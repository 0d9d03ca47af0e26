// The swipe maze "scenes.games.swipemaze": one fixed level of 6 by 6 squares
// with walls and three coloured blocks. A swipe anywhere slides every block
// that way as far as it goes, until the edge, a wall or another block stops
// it. Nothing in play ends the game: the child leaves by the back button.
#pragma once

#include <array>
#include <memory>

#include "app/game/miniGameScene.h"

namespace scenes {

class SwipeMaze : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.swipemaze";
    static constexpr int size = 6;
    static constexpr double hMargin = 100, lMargin = 30;
    // The level, line by line from the top: 0 floor, 1 wall, 2 red block, 3 blue block.
    static constexpr std::array<std::array<int, size>, size> content = {{{1, 1, 0, 0, 1, 0},
                                                                         {1, 1, 0, 0, 1, 1},
                                                                         {1, 0, 2, 0, 0, 1},
                                                                         {1, 0, 0, 0, 3, 1},
                                                                         {1, 0, 0, 0, 1, 1},
                                                                         {1, 1, 2, 0, 0, 1}}};

    // A square's record: empty when it holds nothing.
    struct Square {
        std::shared_ptr<engine::Rect> obj;
        int code = 0;
        bool slideable = false;
        engine::Color ground;
        bool empty() const { return !obj; }
    };

    void onCreate() override;
    void onDestroy() override;

    double assetSize = 0;  // s
    // gameGrid[j][i]: line j, column i, both from 1.
    std::array<std::array<Square, size + 1>, size + 1> gameGrid;
    bool touchActive = false;
    bool transitionInProgress = false;
    engine::Point ijtoxy(int i, int j) const;

    void resetGame();
    // Slides: dir +1 right (or down), -1 left (or up).
    void moveV(int dir);
    void moveH(int dir);

  private:
    void startGame();
    void drawLevel();
    void playerCanPlay();
    bool touchDrag(const engine::TouchEvent& e);
    void slide(bool horizontal, int dir);
    void reposition();
    int gliding_ = 0;
};

}  // namespace scenes
