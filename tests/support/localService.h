// The local web service over the build's resources, and the settings that point
// the app's online configuration at it. Shared by the online tests and benchmarks.
#pragma once

#include <string>

#include "app/gameConf/gameConf.h"
#include "devserver/server.h"
#include "engine/value.h"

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

// Web service, bucket and video host at `port` on loopback.
inline app::GameConfSettings localServiceSettings(int port) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    app::GameConfSettings s;
    s.wsScheme = "http";
    s.wsDomain = "localhost:" + std::to_string(port);
    s.keys = engine::Value(engine::Table::object({{"s3Root", base + "/bucket/"},
                                                  {"s3Bucket", base + "/bucket/"},
                                                  {"videoHost", base + "/videohost/"}}));
    return s;
}

}  // namespace testsupport
