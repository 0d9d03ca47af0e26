// One line per call to the console; tests read the captured lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Prints one line (no tag added). Never pass a token, password or request body.
void log(std::string_view line);

// A module's logger: prefixes "[TAG] " to every line.
class Logger {
public:
    explicit Logger(std::string tag) : prefix_("[" + std::move(tag) + "] ") {}
    void operator()(std::string_view line) const;
    const std::string& prefix() const { return prefix_; }

private:
    std::string prefix_;
};

namespace logcapture {
// Every line logged since the last clear, oldest first.
const std::vector<std::string>& lines();
void clear();
// Whether lines also reach stderr (on by default; the harness turns it off
// unless KIDSAPP_TEST_LOG is set).
void setEcho(bool on);
bool contains(std::string_view fragment);
}  // namespace logcapture

}  // namespace engine
