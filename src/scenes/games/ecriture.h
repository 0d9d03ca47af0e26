// The first word search "scenes.games.ecriture": the word search of
// scenes/games/grid.h on a grid sized by the number of items (wider when a
// word taken needs it), with short words only, the pictures and letters above the whole frame, red
// selections that work from the start, silent drops off the grid and a plain success.
#pragma once

#include "scenes/games/grid.h"

namespace scenes {

class Ecriture : public Grid {
  public:
    static constexpr const char* kName = "scenes.games.ecriture";
    static constexpr double kStartDelayMs = 1000;
    // From a picture's centre to the bottom of its label.
    static constexpr double kLabelBelow = 75;

    Ecriture();

    // Rows and columns for n items: 3 (n + 1) cells, rows the whole square root,
    // columns the unrounded rest.
    static std::pair<double, double> sizeFor(size_t items);

  protected:
    void chooseGridSize() override;
    bool takesWord(const std::string& word, size_t taken) const override;
    void fitGridToWords() override;
    void layoutWord(Word& w, int k) override;
    void startPlay() override;
};

}  // namespace scenes
