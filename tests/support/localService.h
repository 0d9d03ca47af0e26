// The local web service over the build's resources, and the settings that point
// the app's online configuration at it. Shared by the online tests and benchmarks.
#pragma once

#include <string>

#include "devserver/server.h"
#include "support/addresses.h"

namespace testsupport {

// One server for the whole process (its content is the build's resources, as the
// online build's packs), started on first use; check running() for the outcome.
inline devserver::Server& localService() {
    static devserver::Server* s = [] {
        devserver::Options o;
        o.rootPath = "/ws/";
        o.contentDir = KIDSAPP_TEST_RESOURCES;
        auto* srv = new devserver::Server(o);  // left to the end of the process
        srv->start();
        return srv;
    }();
    return *s;
}

}  // namespace testsupport
