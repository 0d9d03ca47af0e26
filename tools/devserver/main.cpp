// devserver: the local web service for manual runs of the online branch.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "server.h"

namespace {

void usage() {
    std::cout <<
        R"(usage: devserver [options]
  --port N                 port on 127.0.0.1 (default: a free one, printed at start)
  --root-path PATH         path of the web-service root (default "/")
  --content DIR            content folder served by the content routes
  --users FILE             JSON seed of accounts (default: one built-in test account)
  --test-account E:P[:N]   e-mail, password and nickname of the built-in test account
  --fb-account T:ID[:NAME] a Facebook token the server accepts
  --sticker-every N        a won activity awards a sticker every N wins (0: never)
  --fault SVC?SETTINGS     switch a service, e.g. "startup?status=500&times=1",
                           "activityend?callbacks=maintenance", "*?delay=300";
                           settings: status, body=empty|garbage|drop, delay, callbacks,
                           messages, error_codes, debug, error_msg, times
  --verbose                one line per request on stderr
Control routes (loopback only): GET /_devserver/requests, /_devserver/users,
  /_devserver/fault?service=NAME&SETTINGS, /_devserver/fault/clear[?service=NAME],
  /_devserver/requests/clear
)";
}

// Splits at "&" before decoding, so an encoded "%26" can be part of a value. Only the first "=" of
// a part separates: "status=500&times=1" gives status 500 and times 1, and a bare "debug" gets an
// empty value.
std::multimap<std::string, std::string> parseQuery(const std::string& q) {
    std::multimap<std::string, std::string> out;
    size_t start = 0;
    while (start < q.size()) {
        size_t end = q.find('&', start);
        if (end == std::string::npos) end = q.size();
        std::string part = q.substr(start, end - start);
        size_t eq = part.find('=');
        if (!part.empty())
            out.emplace(devserver::urlDecode(part.substr(0, eq)),
                        eq == std::string::npos ? "" : devserver::urlDecode(part.substr(eq + 1)));
        start = end + 1;
    }
    return out;
}

// Cuts at the first maxParts - 1 colons and leaves later ones in the last part: "a@b:pw:Jo:hn"
// with 3 gives "a@b", "pw" and "Jo:hn". Even an empty string gives one part, so p[0] exists for
// the callers.
std::vector<std::string> splitColon(const std::string& s, size_t maxParts) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < maxParts) {
        size_t c = s.find(':', start);
        if (c == std::string::npos) break;
        parts.push_back(s.substr(start, c - start));
        start = c + 1;
    }
    parts.push_back(s.substr(start));
    return parts;
}

}  // namespace

// Exit codes: 2 for a bad command line, 1 when the port cannot be bound, 0 after help or a normal
// stop.
int main(int argc, char** argv) {
    devserver::Options opt;
    std::vector<std::pair<std::string, devserver::Fault>> faults;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves i past it, so the loop does not read the value as
        // an option. It must be called once per option that has a value.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "devserver: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (a == "--port") {
            // Port 0 makes start() pick a free port.
            opt.port = std::atoi(next().c_str());
        } else if (a == "--root-path") {
            opt.rootPath = next();
        } else if (a == "--content") {
            opt.contentDir = next();
        } else if (a == "--users") {
            opt.usersFile = next();
        } else if (a == "--test-account") {
            auto p = splitColon(next(), 3);
            if (p.size() < 2) {
                std::cerr << "devserver: --test-account needs EMAIL:PASSWORD[:NICKNAME]\n";
                return 2;
            }
            opt.testEmail = p[0];
            opt.testPassword = p[1];
            if (p.size() > 2) opt.testNickname = p[2];
        } else if (a == "--fb-account") {
            auto p = splitColon(next(), 3);
            if (p.size() < 2) {
                std::cerr << "devserver: --fb-account needs TOKEN:FBID[:NAME]\n";
                return 2;
            }
            // Keyed by token, so a repeated token replaces the earlier account.
            opt.fbAccounts[p[0]] = {{"fb_id", p[1]}, {"name", p.size() > 2 ? p[2] : ""}};
        } else if (a == "--sticker-every") {
            opt.stickerEvery = std::atoi(next().c_str());
        } else if (a == "--fault") {
            std::string spec = next();
            size_t q = spec.find('?');
            // Without a "?" q is npos and the whole text is the service name; the settings are
            // then empty and the fault keeps its defaults.
            std::string service = spec.substr(0, q);
            std::string error;
            auto f = devserver::parseFault(
                parseQuery(q == std::string::npos ? "" : spec.substr(q + 1)), &error);
            if (!f || service.empty()) {
                std::cerr << "devserver: bad --fault " << spec << ": " << error << "\n";
                return 2;
            }
            // Held back until the server exists. When a service is named twice, the later fault
            // replaces the earlier one in setFault.
            faults.emplace_back(service, *f);
        } else if (a == "--verbose") {
            opt.verbose = true;
        } else {
            std::cerr << "devserver: unknown option " << a << " (see --help)\n";
            return 2;
        }
    }

    // Signals are taken by sigwait below, not by the server's threads.
    sigset_t set;
    // Must come before the server starts its threads, because a new thread inherits the signal
    // mask. A thread without the block could receive SIGINT and end the process before stop()
    // runs.
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    devserver::Server server(opt);
    // Set before start(), so that even the first request meets them.
    for (auto& [service, f] : faults) server.setFault(service, f);
    if (!server.start()) {
        std::cerr << "devserver: cannot listen on 127.0.0.1:" << opt.port << "\n";
        return 1;
    }
    // Printed after start(), when a port picked by the system is known. The flush in std::endl
    // lets a script reading through a pipe see the URL at once.
    std::cout << "devserver: web-service root " << server.rootUrl() << std::endl;
    int sig = 0;
    // Blocks the main thread until SIGINT or SIGTERM arrives; requests are served on the server's
    // own threads meanwhile.
    sigwait(&set, &sig);
    server.stop();
    return 0;
}
