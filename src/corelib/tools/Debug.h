// The sector logger ("tools.Debug"): every sector is off, so `log` prints
// nothing in normal builds; `error` and `logTable` always print.
#pragma once

#include <map>
#include <string>

#include "engine/value.h"

namespace corelib {

struct Debug {
    bool DEBUG_ENABLED = true;
    bool DEBUG_ENDGAME = false;
    std::map<std::string, bool> sector{{"unk", false},     {"net", false},     {"audio", false},
                                       {"stats", false},   {"default", false}, {"session", false},
                                       {"rand", false},    {"player", false},  {"home", false},
                                       {"endgame", false}, {"config", false},  {"content", false}};

    void log(const std::string& sectorName, const std::string& message) const;
    void log(const std::string& message) const { log("unk", message); }
    void error(const std::string& message) const;
    // The record and the name may come in either order.
    void logTable(const engine::Value& a, const engine::Value& b = engine::Value(),
                  int indent = 0) const;
    void localLog(const std::string&) const {}
    std::string toString() const { return "Debug"; }
};

Debug& debugLogger();

}  // namespace corelib
