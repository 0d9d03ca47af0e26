// The audio puzzle "scenes.games.audiopuzzle": a picture fills the left of the
// screen, a tray on the right holds the pieces with their names. One piece at
// a time is announced and may be dragged onto its place, shown by a marker (up
// to four pieces in one column, more in two, each fitted to its cell); a
// right drop bursts stars, the piece says its name, then it and its marker
// fade and the next piece is announced. The last piece's fade wins.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class AudioPuzzle : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.audiopuzzle";
    static constexpr double kNear = 100;  // summed offsets of a right drop

    struct Piece {
        int id = 0;  // position in the list, from 1
        std::string name;
        std::shared_ptr<engine::Group> piece;  // "piece<k>": what moves
        engine::DisplayObjectRef background;   // "piece<k>_bg": its copy in the tray
        engine::DisplayObjectRef marker;       // "piece<k>_nb": its place
        std::shared_ptr<engine::Text> label;
        double targetx = 0, targety = 0, startx = 0, starty = 0;
        double imgscale = 1;   // its size over the picture
        double trayScale = 1;  // its size in the tray (below 1 when its cell is smaller)
        bool away = true, active = false;
        std::string voice, announcement;
        std::shared_ptr<Drag> drag;
        engine::TweenHandle sizing;
    };

    void onCreate() override;
    void onDestroy() override;

    void resetGame();
    void nextPiece();
    void clearPiece(Piece& p);

    double imgscale = 1;  // screen height / picture height
    double W = 0;         // the picture's right edge
    int currentPiece = 0;
    std::vector<std::shared_ptr<Piece>> pieces;
    engine::DisplayObjectRef picture, trayFrame;
    engine::BaseDir base = engine::BaseDir::Resources;  // where the picture was found

  private:
    void build();
    void dragged(Piece& p, const engine::TouchEvent& e);
    void dropped(Piece& p, const engine::TouchEvent& e);
    engine::DisplayObjectRef image(engine::Group& g, const std::string& file, double w, double h);
    std::string folder_;
};

}  // namespace scenes
