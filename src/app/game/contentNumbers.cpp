/*
 * Checks numbers from loosely typed data against fixed limits before a game uses them. The plain
 * readers answer with an optional, nearly all through within, which holds the one range test and
 * reports a refusal through refuse. The readers ending in Or look the key up in a record, stay
 * silent when it is absent, and turn a refusal into the caller's fallback. Nothing is clamped: a
 * number past a limit is dropped, not pulled back to it.
 */
#include "app/game/contentNumbers.h"

#include <cmath>

#include "engine/log.h"
#include "engine/numbers.h"

namespace app::contentNumbers {

using engine::Value;

namespace {

// A value that is not a number is shown by its type name alone, so long text never reaches the
// log; a number's text is cut after 40 characters.
void refuse(const Value& v, const Field& f, const char* kind) {
    std::string shown = v.isNumber() ? engine::toJson(v) : std::string(v.typeName());
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    engine::log("[CONTENT] " + f.where + ": field \"" + f.field + "\" (" + shown + ") is no " +
                kind + "; refused");
}

// open shuts out the lower bound itself: with lo 0, size refuses 0 while length accepts it. The
// upper bound is accepted in both cases. Infinities and NaN fail the finite test.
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

std::optional<double> length(const Value& v, const Field& f) {
    return within(v, f, "length", 0, kMaxSize, false);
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

std::optional<double> angle(const Value& v, const Field& f) {
    return within(v, f, "angle", -kMaxAngle, kMaxAngle, false);
}

std::optional<double> scale(const Value& v, const Field& f) {
    return within(v, f, "scale", 0, kMaxScale, true);
}

std::optional<double> share(const Value& v, const Field& f) {
    return within(v, f, "share of a side", -kMaxShare, kMaxShare, false);
}

std::optional<double> fraction(const Value& v, const Field& f) {
    return within(v, f, "fraction", 0, 1, false);
}

std::optional<double> channel(const Value& v, double hi, const Field& f) {
    return within(v, f, "colour channel", 0, hi, false);
}

namespace {
// The key's number read by `read`; the fallback, and nothing said, when it is absent.
template <class T, class Read>
T readOr(const Value& record, const std::string& key, T fallback, const std::string& where,
         Read read) {
    // An absent key and a refused value both end in the fallback, but only the second is logged: a
    // size of -5 with fallback 40 gives one line and 40. The fallback itself is not range-checked.
    Value v = record.get(key);
    if (v.isNil()) return fallback;
    return read(v, Field{where, key}).value_or(fallback);
}
}  // namespace

double coordinateOr(const Value& record, const std::string& key, double fallback,
                    const std::string& where) {
    return readOr(record, key, fallback, where, coordinate);
}

double sizeOr(const Value& record, const std::string& key, double fallback,
              const std::string& where) {
    return readOr(record, key, fallback, where, size);
}

int countOr(const Value& record, const std::string& key, int lo, int hi, int fallback,
            const std::string& where) {
    // count needs its bounds as well, so they are bound here to give it the two-argument form
    // readOr calls.
    return readOr(record, key, fallback, where,
                  [lo, hi](const Value& v, const Field& f) { return count(v, lo, hi, f); });
}

double durationOr(const Value& record, const std::string& key, double fallback,
                  const std::string& where) {
    return readOr(record, key, fallback, where, duration);
}

double angleOr(const Value& record, const std::string& key, double fallback,
               const std::string& where) {
    return readOr(record, key, fallback, where, angle);
}

double scaleOr(const Value& record, const std::string& key, double fallback,
               const std::string& where) {
    return readOr(record, key, fallback, where, scale);
}

double lengthOr(const Value& record, const std::string& key, double fallback,
                const std::string& where) {
    return readOr(record, key, fallback, where, length);
}

double fractionOr(const Value& record, const std::string& key, double fallback,
                  const std::string& where) {
    return readOr(record, key, fallback, where, fraction);
}

double shareOr(const Value& record, const std::string& key, double fallback,
               const std::string& where) {
    return readOr(record, key, fallback, where, share);
}

std::optional<engine::Color> colour(const Value& v, double hi, const Field& f) {
    // Only a plain list passes: named keys such as r, g, b are refused, as is a list of two or
    // five.
    auto t = v.asTable();
    if (!t || t->keyCount() > 0 || t->size() < 3 || t->size() > 4) {
        refuse(v, f, "colour");
        return std::nullopt;
    }
    // Opacity starts at hi so that a three-channel colour comes out opaque after the division:
    // [255, 51, 0] with hi 255 gives 1, 0.2, 0, 1.
    double c[4] = {0, 0, 0, hi};
    for (size_t i = 1; i <= t->size(); ++i) {
        // The field name carries the position counted from 1, as in "color[2]". The first bad
        // channel refuses the whole colour, and channel has already logged it.
        auto x = channel(v.at(i), hi, {f.where, f.field + "[" + std::to_string(i) + "]"});
        if (!x) return std::nullopt;
        c[i - 1] = *x;
    }
    return engine::Color{c[0] / hi, c[1] / hi, c[2] / hi, c[3] / hi};
}

}  // namespace app::contentNumbers
