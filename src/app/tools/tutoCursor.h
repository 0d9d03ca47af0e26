// A whole tutorial hint in one call (`tutoCursor`): a hand comes in from a
// side of the screen to a game object, presses on it or swipes it along, and
// goes away at the child's first touch. One hint at a time; it starts, ends
// and removes itself, so a caller never stops it.
//
//   app::tutoCursor::Options o;
//   o.object = piece;                  // what the hint points at
//   o.objectGroup = board;             // the hand is drawn in it, in its units
//   o.cursorStart = "BOT";             // comes up from the bottom edge
//   o.action = "SWIP";                 // or "TOUCH"
//   o.cursorType = "GIANT";
//   o.objectFollow = true;             // the piece moves with each swipe
//   o.swipDistX = {cellW};             // one swipe per entry (dx; dy 100 unless given)
//   o.swipDistY = {0};
//   o.animSpeed = 5;                   // approach 1000 ms, each swipe 1500 ms
//   app::tutoCursor::createCursor(o);
//
// Timings at speed s: approach 5000 / s ms; "TOUCH" presses 1500 / s ms down
// and back, 500 ms before each; "SWIP" swipes 7500 / s ms each. The first touch
// that no object takes ends the hint (and still reaches the caller's own touch
// handling): the object stops, the hand lets go (800 ms), glides back to where
// it came from (1500 ms) and is removed; with replaceObjectOnEnd the object is
// put back, once, where it was when the hint was made. Every tween of the
// object is cancelled when the hint ends.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"

namespace app::tutoCursor {

struct Options {
    engine::DisplayObjectRef object;             // required
    std::shared_ptr<engine::Group> objectGroup;  // required with cursorStart
    std::string cursorType = "MEDIUM";           // "MEDIUM" (180 x 270) or "GIANT" (525 x 745.5)
    std::string cursorStart;                     // "BOT", "TOP", "LEFT", "RIGHT"; "": on the object
    std::string action;                          // "TOUCH" or "SWIP"; "": no animation
    double animSpeed = 2;                        // divisor of the durations
    int repeatAnim = 1;                          // presses of "TOUCH"; 0 or less: until a touch
    std::optional<std::vector<double>> swipDistX, swipDistY;  // absent: 100 px each
    bool objectFollow = false;
    bool replaceObjectOnEnd = true;
    std::string licence;  // series of the hand's skin; "": the default series
};

// Starts the hint at once (a hint still running is cleared first).
void createCursor(const Options& options);
// Does nothing.
void simpleCursor();

// The hint under way, for tests: its hand group (null when none is shown).
std::shared_ptr<engine::Group> currentHand();
bool hintEnded();

}  // namespace app::tutoCursor
