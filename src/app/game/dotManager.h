// The coverage dots (`dotManager`): one process-wide list of target points that
// a drawing activity lays over what must be painted, marked as the child's brush
// covers them. Each activity sets its own dots when it starts.
//
//   dotManager::setLayer(maskLayer);          // where debug markers would go
//   dotManager::setDebugMode(false);
//   dotManager::setDots(points);              // {x=, y=} records or {x, y} lists
//   dotManager::checkDotsCircle(x, y, r);     // a dab: marks the dots strictly inside
//   dotManager::checkDotsRect(quad);          // a segment (paintManager::getRect)
//   if (dotManager::checkAllDotsDone().done) win();   // at most 5 left unfilled
//
// Free mode (random_access true, the default) marks every covered dot. Ordered
// mode (false) follows the list: the walk stops at the first unfilled dot that
// the shape does not cover, so a stroke must take the dots in their order.
// Points are in the coordinates of the layer the strokes are drawn in.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "engine/display.h"
#include "engine/value.h"

namespace app::dotManager {

struct Dot {
    double x = 0, y = 0;
    bool filled = false;                  // once true, true until the list is replaced
    std::shared_ptr<engine::Circle> dot;  // debug marker, while unfilled and debug is on
};

// Four corners in order around a rectangle: x1, y1, ..., x4, y4.
using Quad = std::array<double, 8>;

struct Marked {
    bool found = false;  // this call marked at least one dot
    int count = 0;       // dots this call marked
    int nearCount = 0;   // unfilled dots that passed the bounding-box prefilter
};

struct Done {
    bool done = false;
    // Not done: the 1-based list position of the unfilled dot that went past the
    // threshold, and that count (threshold + 1). Done: both 0.
    size_t position = 0;
    size_t count = 0;
    size_t unfilled = 0;  // unfilled dots counted (all of them when done)
};

// Points: a list of records with `x` and `y`, or of two-element lists (x, y);
// a record's own x (or y) wins over its list element. Anything else is skipped.
void setDots(const engine::Value& points);
void setDots(const std::vector<engine::Point>& points);
void addDot(const engine::Value& point);
void addDot(engine::Point p);
// Every line's points, line after line.
void setDotsFromDoubleTable(const engine::Value& lines);

void setLayer(std::shared_ptr<engine::Group> layer);
void setDebugMode(bool on);  // markers for dots added afterwards

Marked checkDotsRect(const Quad& quad, bool random_access = true);
Marked checkDotsCircle(double x, double y, double radius, bool random_access = true);
Done checkAllDotsDone(int threshold = 5);

// The manager's own dots (valid until the list changes); only the unfilled ones
// when unfilledOnly.
std::vector<Dot*> getCurrentDotSequence(bool unfilledOnly = false);
size_t dotCount();

// Removes every marker and empties the list; the marker layer is forgotten too
// unless resetLayer is exactly false.
void cleanUp(std::optional<bool> resetLayer = std::nullopt);

// Read by tests.
std::shared_ptr<engine::Group> layer();
bool debugMode();

}  // namespace app::dotManager
