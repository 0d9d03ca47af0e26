// The match-three game "scenes.games.candycrush": a board of the entry's item
// pictures (line 1 at the bottom); the child swaps two neighbours by touching
// one and then a highlighted neighbour, or by dragging a tile past one of its
// edges. Every run of three or more equal tiles in a line or a column is
// removed and scores one point (its item spoken once play has begun), the
// tiles above fall, new ones drop in, and the cascade goes on until nothing is
// removed. 20 points win. After 5 s without a removal two tiles whose swap
// would make a run shake.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class CandyCrush : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.candycrush";
    static constexpr int typeFactor = 5;
    static constexpr int matchType = 3;
    static constexpr double timeToSwitch = 250, timeToSpawn = 500, pressTime = 60;
    static constexpr double maxTimeBeforeSolution = 5;  // seconds
    static constexpr int maxRotateCount = 8;
    static constexpr double maxAngle = 10, timeToShake = 80;
    static constexpr double bottomMargin = 10;
    static constexpr double target = 20;

    struct Cell;
    struct Tile {
        std::shared_ptr<engine::Group> group;
        engine::DisplayObjectRef picture;       // null when the picture is missing
        engine::DisplayObjectRef assetColored;  // the highlight copy
        std::string id;                         // the picture path: tiles of one kind match
        std::string item;                       // the item's name, spoken
        Cell* activity = nullptr;
        bool needToMove = false;
        engine::TweenHandle press;
    };
    struct Cell {
        std::shared_ptr<Tile> asset;
        bool canSwitch = false;
        int line = 0, column = 0;
        double x = 0, y = 0;
    };
    struct Solution {
        Cell *a = nullptr, *b = nullptr;
    };

    void onCreate() override;
    void onShow() override;
    void onHide() override;
    void onDestroy() override;

    // Board size.
    int maxTile = 0, maxLines = 0, columns = 0;
    double maxColumns = 0, assetSize = 0;
    // activityList[line - 1][column - 1].
    std::vector<std::vector<Cell>> activityList;
    Cell* cell(int line, int column);
    // The centre of a cell (a line above maxLines lies above the board).
    engine::Point cellCentre(int line, int column) const;

    // Game state.
    Cell* tileSelected = nullptr;
    std::shared_ptr<Tile> activityDragged;
    bool locked = false;  // the board lock
    bool won = false;
    double timeBeforeSolution = maxTimeBeforeSolution;
    std::vector<Solution> lastSolutions;  // of the latest hint search

    // The steps, public for the tour and tests.
    void resetGame();
    void checkAssetToRemove();
    void refillAsset();
    void switchAsset(Cell& a, Cell& b);
    std::vector<Solution> searchForGoodAsset();
    void findSolution();

  private:
    std::shared_ptr<Tile> newTile(double x, double y);
    bool boardTouch(const engine::TouchEvent& e);
    void select(Cell& c);
    void unselect();
    void pressButtonStart(Tile& t);
    void shake(const std::shared_ptr<Tile>& t);
    void slide(const std::shared_ptr<Tile>& t, double ms);
    std::vector<engine::Value> items_;
    double previousTime_ = -1;
};

}  // namespace scenes
