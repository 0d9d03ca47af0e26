// Connects the modules' hook tables to the real services: the core library's
// network and UI hooks, the server configuration, the content services and the
// UI kit's providers. The entry point calls it once per run, before the core
// library loads; every hook reads its service when it is called, so the order
// in which the services themselves start does not matter.
#pragma once

#include <string>

#include "engine/value.h"

namespace app {

void wireServices();

// The configured gate scene (`barrier` of `scenes`), with `target` as its
// param when one is given; a log line and nothing else when none is configured.
void openGate(const std::string& target = "");

// The fade back to the home scene with the given params (the content
// services' `fadeToHome`).
void fadeToHomeScene(const engine::Value& params);

}  // namespace app
