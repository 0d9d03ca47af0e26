// The record buttons' one rule: a screen records only with a microphone
// (engine::Recording::available()); without one its button shows unavailable and a
// tap says why through the popup queue.
#pragma once

#include "engine/display.h"

namespace app::microphone {

bool available();
// Queues the popup that says there is no microphone.
void sayMissing();
// Dims a record button while there is no microphone (alpha 0.3, as other buttons
// that cannot act); gives whether there is one.
bool showAvailability(engine::DisplayObject* button);

}  // namespace app::microphone
