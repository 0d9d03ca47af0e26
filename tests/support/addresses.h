// Loopback addresses that the test process itself owns, so that no test depends on
// what else listens on the machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "app/gameConf/gameConf.h"
#include "engine/value.h"

namespace testsupport {

// A loopback port bound by this process for its whole run and never listened on:
// every connection to it is refused, and no other program can take it.
inline int refusedPort() {
    static const int port = [] {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot hold a loopback port");
        return int(ntohs(a.sin_port));  // the socket stays open to the end of the process
    }();
    return port;
}

// Web service (and so its connection probe), bucket and video host at `port` on
// loopback.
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

// Every address at the refused port: an online run that reaches nothing.
inline app::GameConfSettings refusedSettings() { return localServiceSettings(refusedPort()); }

}  // namespace testsupport
