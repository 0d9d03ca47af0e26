// The dot sequences of a connect-the-dots picture: `basedots` of an entry's
// `settings`, the one record that the connect-the-dots game object and the
// dot-to-dot drawing game read, through this one reader.
//
// `basedots` is a list of sequences, drawn in list order; each is a record:
//   sequence        [[x, y], ...]  the dots in drawing order, in pixels of the
//                                  picture from its top-left corner; a last
//                                  point equal to the first closes the shape
//   fill            boolean        the finished sequence becomes a filled shape
//   color           [r, g, b(, a)] the shape's fill, fractions 0..1 (white when absent)
//   strokewidth     number         the shape's outline width (0 when absent)
//   strokecolor     [r, g, b(, a)] the outline's colour (black when absent)
//   implicitPoints  [[x, y], ...]  more corners of the shape after the dots; no dot
//
// Bad data gets a log line and is left out: a `basedots` that is not a list
// (a number, say) gives no sequence; a sequence that is not a record, a point
// that is not two numbers, and a sequence left with fewer than two dots (which
// no one could draw past) are dropped.
#pragma once

#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/geometry.h"
#include "engine/value.h"

namespace app::basedots {

struct Sequence {
    std::vector<engine::Point> sequence;
    bool fill = false;
    engine::Color color{1, 1, 1, 1};
    double strokewidth = 0;
    engine::Color strokecolor{0, 0, 0, 1};
    std::vector<engine::Point> implicitPoints;

    // The last dot lies exactly on the first.
    bool closed() const;
    // Corners of the filled shape: the dots, then the implicit points, without
    // the last one when it equals the first.
    std::vector<engine::Point> shape() const;
};

// The sequences of a `basedots` value (none for nil or an empty list); `entry`
// names it in the lines about what is left out.
std::vector<Sequence> read(const engine::Value& basedots, const std::string& entry = "the entry");
// The sequences of an entry: `basedots` of its `settings`.
std::vector<Sequence> ofEntry(const engine::Value& entry);

}  // namespace app::basedots
