// Screen tools of the app's core: the fade to home (the common "back" of the
// screens) and the screen-view analytics event.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/value.h"

namespace app::tools {

// A white veil fades in over 500 ms above every scene, the given objects are
// removed, the scene (the configured home when empty) is shown with a 500 ms
// cross-fade and the params, and the veil clears over 1500 ms, swallowing every
// touch meanwhile. The veil lives on the overlay layer, so it outlives the
// scene it covers; each call has its own.
void fadeToHome(const std::vector<engine::DisplayObjectRef>& objects = {},
                engine::Value params = engine::Value(), std::string scene = "");

// "scenes.licences.activities" -> event "scenes", subtype "licences:activities".
void logEventScreen(const std::string& sceneName, engine::Value params = engine::Value());

// Removes the veil held in `homemask` (which fadeToHome never fills).
void clearWhite();
extern engine::DisplayObjectRef homemask;

// Where screen-view events go (analyticsManager's logEvent by default).
using EventSink = std::function<void(const std::string& event, const engine::Value& params,
                                     const engine::Value& subtype)>;
void setEventSink(EventSink sink);

// Veils of fades still running (tests).
size_t activeVeils();

}  // namespace app::tools
