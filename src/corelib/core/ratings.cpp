/*
 * Decides from the platform, the visit count and the stored answer in pbl() whether to show a
 * rating alert, then acts on the button pressed. The stored answer starts as "no", and only that
 * value lets the alert appear; "yes" and "never" both end the asking.
 */
#include "corelib/core/ratings.h"

#include "corelib/core/analyticsManager.h"
#include "corelib/core/playerBehaviorLog.h"
#include "corelib/net/netHooks.h"
#include "corelib/net/netPlatform.h"
#include "engine/log.h"

namespace corelib {

void Ratings::ratingPrompt(bool always) {
    if (platform::platformCode() != "ios") return;
    double visits = pbl().getVisits();
    std::string rated = pbl().getRatingStatus();
    engine::log("visits = " + engine::Value(visits).asString() + " rated = " + rated);
    if (rated == "never") {
        engine::log("never -> skip ratings prompt");
        return;
    }
    bool ask = false;
    if (always) {
        ask = visits > 3;
    } else {
        // The match is exact: 6 visits ask at i = 2, but 6.25 after a resume does not.
        for (int i = 1; i <= 30 && !ask; ++i) ask = visits == 3.0 * i;
    }
    if (!ask || rated != "no") return;
    auto& h = netHooks();
    h.nativeAlert(h.translate("rate_welcome_back"), h.translate("rate_message"),
                  {h.translate("rate_sure"), h.translate("rate_later"), h.translate("rate_never")},
                  [this](int button) {
                      // analyticsManager() would create a missing manager without a user id, so
                      // the answer is logged only if one exists.
                      if (hasAnalyticsManager()) {
                          auto params = engine::newTable();
                          params->set("type", button);
                          analyticsManager().logEvent("ask_response", engine::Value(params));
                      }
                      if (button == 1) rate();
                      // Button 2 changes nothing, so the question can return.
                      if (button == 3) pbl().setRatingStatus("never");
                  });
}

bool Ratings::rate() {
    // Rated only once a page to rate it on has opened.
    if (!netHooks().appStore()) return false;
    pbl().setRatingStatus("yes");
    return true;
}

Ratings& ratings() {
    static Ratings r;
    r.init();
    return r;
}

}  // namespace corelib
