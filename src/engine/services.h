// One frame step for the platform services (network, archives, device
// events, push, social login, push registration).
#pragma once

namespace engine::services {

// Delivers every due callback of the services; call once per frame on the
// main loop (waitMs > 0 lets the network wait that long for activity first).
void poll(int waitMs = 0);
// Whether any transfer or extraction is still pending.
bool busy();
// Forgets the recorded calls and scripted answers of the recording layers.
void resetRecorders();

}  // namespace engine::services
