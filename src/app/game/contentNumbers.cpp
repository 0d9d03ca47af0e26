#include "app/game/contentNumbers.h"

#include <cmath>

#include "engine/log.h"
#include "engine/numbers.h"

namespace app::contentNumbers {

using engine::Value;

namespace {

void refuse(const Value& v, const Field& f, const char* kind) {
    std::string shown = v.isNumber() ? engine::toJson(v) : std::string(v.typeName());
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    engine::log("[CONTENT] " + f.where + ": field \"" + f.field + "\" (" + shown + ") is no " +
                kind + "; refused");
}

std::optional<double> within(const Value& v, const Field& f, const char* kind, double lo, double hi,
                             bool open) {
    if (v.isNumber()) {
        const double x = v.asNumber();
        if (std::isfinite(x) && (open ? x > lo : x >= lo) && x <= hi) return x;
    }
    refuse(v, f, kind);
    return std::nullopt;
}

}  // namespace

std::optional<double> coordinate(const Value& v, const Field& f) {
    return within(v, f, "coordinate", -kMaxCoordinate, kMaxCoordinate, false);
}

std::optional<double> size(const Value& v, const Field& f) {
    return within(v, f, "size", 0, kMaxSize, true);
}

std::optional<int> count(const Value& v, int lo, int hi, const Field& f) {
    if (v.isNumber())
        if (auto n = engine::truncatedIn<int>(v.asNumber(), lo, hi)) return n;
    refuse(v, f, "count");
    return std::nullopt;
}

std::optional<double> duration(const Value& v, const Field& f) {
    return within(v, f, "duration", 0, kMaxDuration, false);
}

double coordinateOr(const Value& record, const std::string& key, double fallback,
                    const std::string& where) {
    Value v = record.get(key);
    if (v.isNil()) return fallback;
    return coordinate(v, {where, key}).value_or(fallback);
}

double sizeOr(const Value& record, const std::string& key, double fallback,
              const std::string& where) {
    Value v = record.get(key);
    if (v.isNil()) return fallback;
    return size(v, {where, key}).value_or(fallback);
}

int countOr(const Value& record, const std::string& key, int lo, int hi, int fallback,
            const std::string& where) {
    Value v = record.get(key);
    if (v.isNil()) return fallback;
    return count(v, lo, hi, {where, key}).value_or(fallback);
}

double durationOr(const Value& record, const std::string& key, double fallback,
                  const std::string& where) {
    Value v = record.get(key);
    if (v.isNil()) return fallback;
    return duration(v, {where, key}).value_or(fallback);
}

}  // namespace app::contentNumbers
