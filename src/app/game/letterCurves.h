// The letters' Bezier strokes shared by the tracing game and the two curve
// editors: the stroke file "letters.json" (letter -> list of curve records, in
// the activity layer's units), the letter pictures, the letter order of the
// editors, and the target point at a traced fraction of a letter.
//
// Copies: "Assets/letters/letters.json" in the resources is what the game and
// the editors read; the editors write the whole table, compact, to
// "letters.json" in the documents folder (the author's export).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pointreduce/curveFactory.h"
#include "engine/log.h"
#include "engine/value.h"

namespace app::letterCurves {

inline constexpr const char* kResourceFile = "Assets/letters/letters.json";
inline constexpr const char* kDocumentsFile = "letters.json";
// The table's units are those of a 1200 by 800 screen, the letter's picture
// centred at this point; on a screen of another shape the editors shift the
// curves with the picture, which stays in the middle.
inline constexpr double kTableCentreX = 600, kTableCentreY = 400;
// Consecutive curves form one stroke when the next one starts this close to
// where the one before ends.
inline constexpr double kStrokeJoin = 6;

// The resource copy; absent: an empty table; unreadable or not a table: the log
// line "INVALID STREAM FOR FILE letters.json" (under the caller's tag) and an
// empty table.
engine::Value readResources(const engine::Logger& log);
// The resource copy; when it is absent, the documents copy; else an empty table
// (the same log line when the copy tried cannot be read).
engine::Value readResourcesElseDocuments(const engine::Logger& log);
// The whole table, compact, to the documents copy; false (and a log line) when
// it cannot be written.
bool write(const engine::Value& table, const engine::Logger& log);

// Tests: what the resource copy holds (its text), or that it is absent; nullopt
// reads the real file again.
struct ResourceStandIn {
    bool present = true;
    std::string text;
};
void standInForResources(std::optional<ResourceStandIn> standIn);

// The letter's list of curve records; a letter the table lacks (or holds as
// something else than a list) gets one curve (110, 110), (210, 210), (310, 310),
// kept in the table.
engine::Value lettersOf(const engine::Value& table, const std::string& letter);

// "Assets/letters/min/<a..z>.png", "Assets/letters/maj/<A..Z>.png"; "" for any
// other character (it has no picture).
std::string picturePath(const std::string& letter);
// The editors' order: a .. z, A .. Z, then a again (and backwards).
std::string nextLetter(const std::string& letter);
std::string previousLetter(const std::string& letter);

// The point of the letter's curves at a traced fraction t of their total
// length: curve k covers [S before / L, S after / L), evaluated at its own
// parameter, linear in the fraction. Nothing when t >= 1 or the total length
// is 0. `stroke` counts from 1 (the join rule above), `curve` from 0.
struct Target {
    double x = 0, y = 0;
    int stroke = 1;
    size_t curve = 0;
};
using Curves = std::vector<std::shared_ptr<curveFactory::Curve>>;
std::optional<Target> currentDot(const Curves& curves, double t);
// The stroke number of each curve (from 1).
std::vector<int> strokesOf(const Curves& curves);

}  // namespace app::letterCurves
