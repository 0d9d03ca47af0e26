/*
 * Keeps logged lines in one process-wide list and copies them to stderr while echo is on; Logger
 * adds its prefix and uses the same log call, and logcapture reads, searches and clears the list.
 */
#include "engine/log.h"

#include <cstdio>

namespace engine {
namespace {
std::vector<std::string>& store() {
    static std::vector<std::string> lines;
    return lines;
}
bool& echo() {
    static bool on = true;
    return on;
}
}  // namespace

void log(std::string_view line) {
    // Bounded so a long run does not grow without end.
    auto& lines = store();
    // Half the list goes at once, so the costly shift comes once in 25000 lines, not on each call.
    if (lines.size() >= 50000) lines.erase(lines.begin(), lines.begin() + 25000);
    lines.emplace_back(line);
    if (echo()) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
}

void Logger::operator()(std::string_view line) const {
    std::string s = prefix_;
    s += line;
    log(s);
}

namespace logcapture {
const std::vector<std::string>& lines() { return store(); }
void clear() { store().clear(); }
void setEcho(bool on) { echo() = on; }
bool contains(std::string_view fragment) {
    for (const auto& l : store())
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}
}  // namespace logcapture
}  // namespace engine
