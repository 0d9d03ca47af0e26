// The animated jigsaw "scenes.games.puzzleanimation": the jigsaw's self-playing
// twin. A fixed picture is cut into the 16 pieces of "set4", thrown to random
// places and turns when the countdown ends (each in sight, smaller as the
// screen needs), then flown home one after another,
// corners first; when the last has landed the whole picture shows for a while
// and the show ends ("done", the end screen's suggestions). Nothing is won; the
// back button leaves at any time.
#pragma once

#include <array>

#include "scenes/games/puzzle.h"

namespace scenes {

class PuzzleAnimation : public Puzzle {
  public:
    static constexpr const char* kName = "scenes.games.puzzleanimation";
    static constexpr const char* kPicture = "Assets/puzzleanim/image1.png";  // whatever the entry
    // Corners, then the top, left, right and bottom edges, then the middle.
    static constexpr std::array<int, 16> pieceNBs = {1, 16, 4,  13, 2, 3,  5,  9,
                                                     8, 12, 14, 15, 6, 10, 11, 7};
    static constexpr double kPictureMs = 2000;  // the whole picture, before the end
    static constexpr double kBackMargin = 10;   // the picture keeps this clear of the back button
    PuzzleAnimation() { animated = true; }

    void movePieces() override;
    // Where a piece flies home to: where its picture lies on the whole one.
    engine::Point homeOf(const Piece& p) const { return p.rest; }
    int flightsDone = 0;

  protected:
    void settlePicture() override;
    void writeFrameOptions() override;
    void afterFrame() override;
    engine::Point restOf(const Piece& p) const override;
    void finishingEnd() override;
    double pictureFlash() const override { return 0.2; }
    const engine::Logger& log() const override;

  private:
    void flyHome(size_t index);
};

}  // namespace scenes
