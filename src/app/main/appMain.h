// The app's own start: process-wide state, configuration, core library, texts,
// preferences, content folder, the start-up machine and the lasting handlers.
// The program (src/main.cpp) and the test harness both call it once per run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct EntryOptions {
    // Configuration branches in place of conf/local.json (--branch).
    std::optional<std::vector<std::string>> branches;
};

void runEntryPoint(const EntryOptions& opts = {});

// Empties the temporary folder; entries that cannot go stay, nothing is reported.
void clearTempDir();

// Cancels the requests in flight and forgets the web-service modules' state
// (network manager, analytics, push, behaviour log, net core and hooks, the
// debug user), so that the next start reads its configuration afresh (tests).
void resetWebServices();

// Forgets what runEntryPoint set up in the process-wide modules (tests).
void resetAppForTests();

}  // namespace app
