#include "engine/services.h"

#include "engine/analytics.h"
#include "engine/archive.h"
#include "engine/device.h"
#include "engine/facebook.h"
#include "engine/net.h"
#include "engine/push.h"
#include "engine/pushwoosh.h"

namespace engine::services {

void poll(int waitMs) {
    net::poll(waitMs);
    archive::poll();
    device::poll();
    push::poll();
    facebook::poll();
    pushwoosh::poll();
}

bool busy() { return net::busy() || archive::busy(); }

void resetRecorders() {
    push::reset();
    facebook::reset();
    pushwoosh::reset();
    analytics::clearCalls();
}

}  // namespace engine::services
