// The spot-the-difference game object ("differences"): a picture made of two
// halves side by side, fitted above a row of empty circles at the bottom of
// the screen, one circle per spot. A tap on a spot, in either half, outlines
// it and fills its circle with the picture around the spot at the picture's
// own scale; when every spot is found the object calls onWin, once.
//
// Parameters besides the base's: `dots`, the spots, each {x, y, radius, name}:
// the centre in pixels of the left half from the picture's top-left corner,
// the radius of its tap zone in picture pixels, and a name per language (not
// shown). A spot without numbers for x, y and radius is left out (log line).
//
// The spots take taps from init on, during the frame's countdown too; start
// and stop do nothing. Every init starts with no spot found.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "app/gameFactory/baseGame.h"

namespace app::gameFactory {

class Differences : public BaseGame {
  public:
    const char* engineName() const override { return "differences"; }
    void init(engine::Value params) override;
    std::string nothingToPlay() const override { return spots.empty() ? "no usable spot" : ""; }
    void start() override { corestart(); }
    void stop() override { corestop(); }
    void destroy() override;

    struct Spot {
        double x = 0, y = 0, radius = 0;
        engine::Value name;
        // The tap zones on the left and the right half.
        std::shared_ptr<engine::Circle> left, right;
    };
    std::vector<Spot> spots;
    std::set<size_t> found;  // spot numbers from 1
    // The picture's group (the object's `image`), anchored by its top-left corner.
    std::shared_ptr<engine::Group> pictureGroup;
    std::shared_ptr<engine::Group> row;
    std::vector<std::shared_ptr<engine::Circle>> circles;  // of the row, by spot
    double ratio = 1;                                      // the picture's scale on screen
    double circleRadius = 0;                               // r of the row's circles
    double rowHeight = 0;
    bool won = false;

    // Finding spot k (from 1) through one of its zones.
    void validateSpot(size_t k, const std::shared_ptr<engine::Circle>& zone);

  private:
    engine::Paint fill_;  // the picture, for the found circles
};

}  // namespace app::gameFactory
