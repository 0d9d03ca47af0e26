/*
 * Asks the engine on each call and keeps no answer, so a change in availability shows at the next
 * call.
 */
#include "app/tools/microphone.h"

#include "app/Languages/translations.h"
#include "app/tools/popupManager.h"
#include "engine/log.h"
#include "engine/recording.h"

namespace app::microphone {

namespace {
const engine::Logger llog("MICROPHONE");
}  // namespace

bool available() { return engine::Recording::available(); }

void sayMissing() {
    llog("no microphone: nothing recorded");
    popupManager().addPopup(_t("no_microphone"), nullptr, "", 600, 400);
}

// A null button is accepted for a plain query. Alpha isn't raised again here once lowered.
bool showAvailability(engine::DisplayObject* button) {
    const bool on = available();
    if (button && !on) button->alpha = 0.3;
    return on;
}

}  // namespace app::microphone
