/*
 * Keeps one function-local static; a reset overwrites it in place, so references stay valid.
 */
#include "app/tools/dragState.h"

namespace app {

DragState& dragState() {
    static DragState s;
    return s;
}

void resetDragState() { dragState() = DragState{}; }

}  // namespace app
