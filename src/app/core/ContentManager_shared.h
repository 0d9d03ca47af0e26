// What the content manager's files share (ContentManager_*.cpp beside this):
// its log line tag and the small readers of the loose records it works on.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/core/ContentManager.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/value.h"

namespace app::contentmanager {

inline const engine::Logger llog("CONTENT MGR");

// Seconds between two checks for updates, and before a failed update is asked again.
constexpr double kCheckDelay = 1200;

inline Value tbl() { return Value(engine::Table::make()); }

inline std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t end = s.find(sep, start);
        out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

inline std::string str(const Value& v, const std::string& def = "") {
    if (v.isString()) return v.strRef();
    if (v.isNumber()) return v.asString();
    return def;
}

// `ts` as the catalogue gives it: a number or a numeric text.
inline Value numeric(const Value& v) {
    if (v.isNumber()) return v;
    if (v.isString()) {
        try {
            size_t used = 0;
            double d = std::stod(v.strRef(), &used);
            if (used == v.strRef().size()) return Value(d);
        } catch (...) {
        }
    }
    return Value();
}

inline Value dirValue(engine::BaseDir b) { return Value(engine::baseDirName(b)); }

// The keyed values of a record, then its list values.
inline std::vector<std::pair<std::string, Value>> members(const Value& v) {
    std::vector<std::pair<std::string, Value>> out;
    auto t = v.asTable();
    if (!t) return out;
    for (size_t i = 1; i <= t->size(); ++i) out.emplace_back(std::to_string(i), t->at(i));
    for (const auto& [k, val] : t->entries()) out.emplace_back(k, val);
    return out;
}

inline std::vector<std::string> fullIdParts(const std::string& fullid) {
    return split(fullid, '.');
}

inline bool fullIdSafe(const std::vector<std::string>& parts) {
    for (const auto& p : parts)
        if (!safeComponent(p)) return false;
    return true;
}

}  // namespace app::contentmanager
