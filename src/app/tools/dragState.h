// The drag state shared by every list of the app that a finger drags (the
// parents' pages, the downloaded videos): where the finger was at the last
// step of a drag, and whether a drag is moving a list right now. Touchable
// things inside such a list (the parents' badges) act only while no drag is
// under way, so a drag that ends on one does not open it.
//
// A dragged list, on its touch listener:
//   began:          dragState().startAt(e.x, e.y); touchOn stays false
//   moved (after a began was seen): touchOn = true; move by e.y - *touchYStart;
//                   then startAt(e.x, e.y) for the next step
//   ended/cancelled: touchOn = false
// and a page sets touchOn to false when it is built.
#pragma once

#include <optional>

namespace app {

struct DragState {
    // The finger's last position in a drag; unset until a first drag began.
    std::optional<double> touchXStart, touchYStart;
    // True while a drag moves a list; false when idle.
    bool touchOn = false;

    void startAt(double x, double y) {
        touchXStart = x;
        touchYStart = y;
    }
    bool hasStart() const { return touchYStart.has_value(); }
};

// The one process-wide drag state.
DragState& dragState();
// Back to the state at start (tests).
void resetDragState();

}  // namespace app
