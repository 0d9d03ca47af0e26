// The maze "scenes.games.maze": a new 7 by 7 hedge maze at every visit, carved
// so that every cell is reached from every other by exactly one route. The
// child drags the series' head from the top-left cell to the star of the
// bottom-right cell; footprints mark the way walked and are picked up again
// when the child walks back.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/game/miniGameScene.h"
#include "engine/input.h"

namespace scenes {

class Maze : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.maze";
    static constexpr int nbcolumn = 7, nblines = 7, nbCells = nbcolumn * nblines;
    static constexpr int startingCell = 1, endingCell = nbCells;
    static constexpr int nbHedges = nblines * (nbcolumn - 1);  // each table; 42 on 7 by 7
    static constexpr double hedgeDepth = 280.0 / 7;
    static constexpr double clampGap = 0.9 * hedgeDepth;  // 36
    static constexpr double maxDecal = 50;                // the leash, exclusive

    struct Hedge {
        int index = 0;
        bool opened = false;
        double x = 0, y = 0;  // centre, in the cell group's units
        engine::DisplayObjectRef picture;
    };
    // The hedge between two neighbouring cells: upright (VWallTable) or lying (HWallTable).
    struct WallRef {
        bool vertical = false;
        int index = 0;
    };
    struct Cell {
        int index = 0;
        bool isVisited = false;
        bool crossed = false;
        WallRef wallTodestroy;
        std::shared_ptr<engine::Rect> rect;
    };

    void onCreate() override;
    void onShow() override;
    void onDestroy() override;

    // Geometry (content units; the cell group's origin is the centre of cell 1).
    double pw = 0, ph = 0;
    double originX = 0, originY = 0;
    static int columnOf(int cell) { return (cell - 1) % nbcolumn; }
    static int lineOf(int cell) { return (cell - 1) / nbcolumn; }
    double cellX(int cell) const { return columnOf(cell) * pw; }
    double cellY(int cell) const { return lineOf(cell) * ph; }
    // Hedge indices around cell i (only where that side is inside the board).
    static int rightHedge(int i) { return i - i / nbcolumn; }
    static int leftHedge(int i) { return i - (i - 1) / nbcolumn - 1; }
    static int aboveHedge(int i) { return i - nbcolumn; }
    static int belowHedge(int i) { return i; }

    // State.
    std::array<Cell, nbCells + 1> pathTable;  // [0] unused
    std::array<Hedge, nbHedges + 1> VWallTable, HWallTable;
    std::vector<engine::DisplayObjectRef> borderHedges;
    std::vector<int> takenRoad;
    std::vector<engine::DisplayObjectRef> footStepsTable;
    int currentPlayerCase = startingCell;
    std::optional<double> minX, maxX, minY, maxY;
    bool touchActivated = false;
    bool drawing = false;

    std::shared_ptr<engine::Group> boardGroup, cellGroup;
    engine::DisplayObjectRef board, player, star;

    // The carving (at create); public for the tests of its properties.
    void openWalls();
    Hedge& hedge(const WallRef& w) {
        return w.vertical ? VWallTable[w.index] : HWallTable[w.index];
    }
    int openedCount() const;
    // The clamp box of cell i.
    void updatePositionLimites(int i);

  private:
    std::optional<int> checkPath(int cell);
    void popPlayer();
    void twinklePlayer();
    void playerCanPlay();
    bool onBoardTouch(const engine::TouchEvent& e);
    void checkDecalValue(double fx, double fy);
    void playerMove(double lx, double ly);
    void stepInto(int j, double rotation);
    void applyFootsteps(double rotation);
    void removeFootSteps();
    // The cell that strictly holds a point of the cell group, 0 for none.
    int cellAt(double lx, double ly) const;
    engine::DisplayObjectRef picture(engine::Group* g, const std::string& path,
                                     engine::BaseDir base, double w, double h,
                                     engine::Color fallback);

    engine::TweenHandle pulse_;
    engine::ListenerId boardListener_ = 0;
};

}  // namespace scenes
