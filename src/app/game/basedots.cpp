/*
 * Reads dot sequences from content data into Sequence values, dropping what is malformed with a
 * log line instead of failing. ofEntry finds the data in an entry and read() goes through it,
 * using points() and colour() for the parts of each record. closed() and shape() then answer
 * questions about the geometry from the stored points.
 */
#include "app/game/basedots.h"

#include <string>

#include "app/game/contentNumbers.h"
#include "engine/log.h"

namespace app::basedots {

using engine::Point;
using engine::Value;

namespace {

void blog(const std::string& m) { engine::log("[BASEDOTS] " + m); }

// Exact comparison without tolerance: a closing dot has to repeat the first one's coordinates
// exactly.
bool same(Point a, Point b) { return a.x == b.x && a.y == b.y; }

// Nil gives an empty list silently, since the points may be optional; another type that is not a
// table is logged. A bad point is left out and the others close up: [[0,0],["a",1],[5,5]] with an
// unreadable "a" gives two points.
std::vector<Point> points(const Value& list, const std::string& where) {
    std::vector<Point> out;
    if (list.isNil()) return out;
    if (!list.isTable()) {
        blog(where + " is not a list of points");
        return out;
    }
    namespace cn = contentNumbers;
    for (size_t i = 1; i <= list.size(); ++i) {
        Value p = list.at(i);
        const std::string at = where + " point " + std::to_string(i);
        auto x = p.isTable() ? cn::coordinate(p.at(1), {at, "1"}) : std::nullopt;
        // The second coordinate is tried only when the first was read, so one bad point is not
        // examined twice.
        auto y = x ? cn::coordinate(p.at(2), {at, "2"}) : std::nullopt;
        if (!x || !y) {
            blog(where + ": point " + std::to_string(i) + " is not [x, y], left out");
            continue;
        }
        out.push_back({*x, *y});
    }
    return out;
}

engine::Color colour(const Value& v, engine::Color def, const std::string& where,
                     const std::string& key) {
    if (v.isNil()) return def;
    auto c = contentNumbers::colour(v, 1, {where, key});
    if (!c) blog(where + " " + key + " is not [r, g, b], default used");
    return c.value_or(def);
}

}  // namespace

bool Sequence::closed() const {
    return sequence.size() >= 2 && same(sequence.back(), sequence.front());
}

// Dots (0,0), (10,0), (10,10) with implicit points (0,10), (0,0) give four corners: the final
// (0,0) repeats the first and is removed. Only one such repeat at the very end is dropped.
std::vector<Point> Sequence::shape() const {
    std::vector<Point> out = sequence;
    out.insert(out.end(), implicitPoints.begin(), implicitPoints.end());
    if (out.size() >= 2 && same(out.back(), out.front())) out.pop_back();
    return out;
}

std::vector<Sequence> read(const Value& basedots, const std::string& entry) {
    std::vector<Sequence> out;
    if (basedots.isNil()) return out;
    if (!basedots.isTable()) {
        blog(entry + ": basedots is not a list of sequences (" + std::string(basedots.typeName()) +
             "), no dots");
        return out;
    }
    for (size_t i = 1; i <= basedots.size(); ++i) {
        const std::string where = entry + " basedots sequence " + std::to_string(i);
        Value rec = basedots.at(i);
        if (!rec.isTable()) {
            blog(where + " is not a record, left out");
            continue;
        }
        Sequence s;
        s.sequence = points(rec.get("sequence"), where);
        // Counted after bad points were left out, so a record listing three dots can still be
        // refused here.
        if (s.sequence.size() < 2) {
            blog(where + " has fewer than two dots, left out");
            continue;
        }
        s.fill = rec.get("fill").truthy();
        // The default passed in is the Sequence's own initial colour, which therefore survives a
        // missing or unreadable value.
        s.color = colour(rec.get("color"), s.color, where, "color");
        s.strokewidth = contentNumbers::lengthOr(rec, "strokewidth", 0, where);
        s.strokecolor = colour(rec.get("strokecolor"), s.strokecolor, where, "strokecolor");
        s.implicitPoints = points(rec.get("implicitPoints"), where + " implicitPoints");
        out.push_back(std::move(s));
    }
    return out;
}

// The entry's `fullid` serves only to name the entry in log lines.
std::vector<Sequence> ofEntry(const Value& entry) {
    return read(entry.get("settings").get("basedots"), entry.get("fullid").asString("the entry"));
}

}  // namespace app::basedots
