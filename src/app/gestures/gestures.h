// The gesture recogniser ("scripts.gestures.gestures"): one stroke drawn with one
// finger becomes a letter ("A".."Z"), a shape ("Square", "Triangle") or a swipe
// ("SwipeR", "SwipeL", "SwipeD"; "I" is the single upward run). The stroke's
// points are thinned to steps of at least `tolerance`, each step becomes one of
// eight direction codes (0 right, then clockwise on screen: 1 down-right, 2 down,
// ... 7 up-right), runs of one code collapse, and the string of codes is named
// by the nearest of 52 reference strings (edit distance, the earlier one on a tie).
//
// Loading the module (require "scripts.gestures.gestures" of the core registry)
// registers its runtime-wide touch listener, so that recognising starts at once;
// GestureResult() gives the last stroke's label and Exit() stops listening.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/events.h"
#include "engine/geometry.h"
#include "engine/value.h"

namespace app::gestures {

struct Gestures {
    std::vector<engine::Point> linePoints;  // the stroke in progress, in content units
    std::vector<int> anglesMap;             // its codes, no two equal in a row
    double tolerance = 20;
    engine::Value finalResult = engine::Value(0);  // the last stroke's label; 0 before any
    bool recording = false;
    bool debug = false;
    static const std::array<const char*, 52> gestures;      // reference code strings
    static const std::array<const char*, 52> gesturesSign;  // their labels

    // The touch listener: "began" and "moved" add their point, "ended" and
    // "cancelled" name the stroke. Always handled.
    bool Start(const engine::TouchEvent& event);
    // Keeps both arguments, thins the points and appends their codes to anglesMap.
    void LowPointsToMatch(std::vector<engine::Point> points, double tolerance);

    engine::ListenerId listener = 0;  // 0 once Exit has run
};

// Loads the module once (through the core registry) and gives its record.
Gestures& load();
// The last stroke's label, or the number 0 before the first stroke ended.
engine::Value GestureResult();
// Stops listening, empties both lists (and gives their memory back) and, with
// debug on, logs "--> GESTURE.CleanUp(): FINISHED."; finalResult stays.
void Exit();
// debug on only for exactly true.
void EnableDebug(const engine::Value& state);

// The pieces, for tests: the code of one step (none on a bound or in the narrow
// gaps between ranges), the retained points, and the label of a code string.
std::optional<int> directionCode(double dx, double dy);
std::vector<engine::Point> thin(const std::vector<engine::Point>& points, double tolerance);
std::string match(std::string_view codes);
int editDistance(std::string_view a, std::string_view b);

}  // namespace app::gestures
