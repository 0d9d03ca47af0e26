// The core-library paths of the web-service modules, for require of coreapp.
#include "corelib/core/analyticsManager.h"
#include "corelib/core/playerBehaviorLog.h"
#include "corelib/core/ratings.h"
#include "corelib/coreapp.h"
#include "corelib/net/coreUser.h"
#include "corelib/net/netCore.h"
#include "corelib/net/push.h"
#include "corelib/tools/loadSave.h"

namespace corelib {
namespace {

using engine::Args;
using engine::Value;

// Stands in for a missing argument with nil, so the functions below can be called with fewer
// arguments than they read.
Value arg(const Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

Value record(std::initializer_list<std::pair<std::string, Value>> fns) {
    return Value(engine::Table::object(fns));
}

// Both functions convert the file name to text but treat the table differently: saving passes the
// value on as it came, and loading returns whatever loadTableAndCheck gives.
ModuleRegistration loadSaveModule("tools.loadSave", [] {
    return record({{"saveTableAndEncryptedVersion", Value([](const Args& a) {
                        loadSave::saveTableAndEncryptedVersion(arg(a, 0), arg(a, 1).asString());
                        return Value();
                    })},
                   {"loadTableAndCheck", Value([](const Args& a) {
                        return loadSave::loadTableAndCheck(arg(a, 0).asString());
                    })}});
});

ModuleRegistration pblModule("core.playerBehaviorLog", [] {
    // Loading the module already creates the log, so the file is read and the playing-time timer
    // runs before a script calls a function. The functions call pbl() anew each time, so they
    // still reach a valid log after resetPbl.
    pbl();
    return record(
        {{"appStart", Value([](const Args&) {
              pbl().appStart();
              return Value();
          })},
         {"appResume", Value([](const Args&) {
              pbl().appResume();
              return Value();
          })},
         {"getVisits", Value([](const Args&) { return Value(pbl().getVisits()); })},
         {"getRatingStatus", Value([](const Args&) { return Value(pbl().getRatingStatus()); })}});
});

ModuleRegistration ratingsModule("core.ratings", [] {
    ratings();
    return record({{"ratingPrompt", Value([](const Args& a) {
                        ratings().ratingPrompt(arg(a, 0).truthy());
                        return Value();
                    })},
                   {"rate", Value([](const Args&) {
                        // Whether the store page opened is not passed on; a script sees the
                        // outcome only through getRatingStatus.
                        ratings().rate();
                        return Value();
                    })}});
});

ModuleRegistration pushModule("net.push", [] {
    return record({{"init", Value([](const Args&) {
                        // The returned manager is dropped: the script gets nil, and later calls
                        // fetch the manager again.
                        pushManager();
                        return Value();
                    })},
                   {"tryRegisterPush", Value([](const Args&) {
                        pushManager().tryRegisterPush();
                        return Value();
                    })}});
});

ModuleRegistration netCoreModule("net.netCore", [] {
    netCore();
    return record(
        {{"connexionIsUp", Value([](const Args&) { return Value(netCore().connexionIsUp()); })},
         {"getDeviceid", Value([](const Args&) { return Value(netCore().getDeviceid()); })},
         {"isItemOwned",
          Value([](const Args& a) { return Value(netCore().isItemOwned(arg(a, 0).asString())); })},
         {"getAb", Value([](const Args& a) {
              // A nil name is replaced by "none" before the lookup, so it never depends on how nil
              // converts to text.
              return Value(netCore().getAb(arg(a, 0).isNil() ? "none" : arg(a, 0).asString()));
          })},
         {"isAdmin", Value([](const Args&) { return Value(netCore().isAdmin()); })}});
});

ModuleRegistration coreUserModule("net.coreUser", [] {
    return record({{"getUser", Value([](const Args&) { return coreUser().getUser(); })},
                   {"getName", Value([](const Args&) { return Value(coreUser().getName()); })},
                   {"isExplicitLogin",
                    Value([](const Args&) { return Value(coreUser().isExplicitLogin()); })}});
});

// The name comes from a CoreApp constant, so this registration and other users of that constant
// stay in step.
ModuleRegistration analyticsModule(CoreApp::kAnalyticsModule, [] {
    return record({{"init", Value([](const Args& a) {
                        // The user id is the second argument; the first is ignored, because the
                        // manager reads the configuration itself. A script must call this before
                        // the other functions here, since they would create the manager without an
                        // id and a later init could not add it.
                        getAnalyticsManager(arg(a, 1));
                        return Value();
                    })},
                   {"launch", Value([](const Args&) {
                        analyticsManager().launch();
                        return Value();
                    })},
                   {"logEvent", Value([](const Args& a) {
                        // The third argument is passed on unconverted, so a nil subtype stays nil
                        // and logEvent can fall back to the record's type.
                        analyticsManager().logEvent(arg(a, 0).asString(), arg(a, 1), arg(a, 2));
                        return Value();
                    })},
                   {"logError", Value([](const Args& a) {
                        analyticsManager().logError(arg(a, 0).asString(), arg(a, 1),
                                                    arg(a, 2).asString());
                        return Value();
                    })}});
});

}  // namespace
}  // namespace corelib
