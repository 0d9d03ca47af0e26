/*
 * Loads and saves the table of letter curves, steps through the letters in order, and finds the
 * point at a given fraction of a letter's length. Both public readers return a table even when
 * reading fails, so callers need no null test. lettersOf adds a missing letter to that same table,
 * and write saves the table whole. currentDot takes its stroke numbers from strokesOf, which gives
 * one entry per curve, empty ones included, so both share the same index.
 */
#include "app/game/letterCurves.h"

#include <cmath>

#include "corelib/tools/Utilities.h"
#include "engine/files.h"

namespace app::letterCurves {

using engine::BaseDir;
using engine::Table;
using engine::Value;

namespace {

// Without a value the real file is read; a value whose `present` is false acts as a missing file.
std::optional<ResourceStandIn>& standIn() {
    static std::optional<ResourceStandIn> s;
    return s;
}

// The copy's table, or nil when it is absent.
std::optional<Value> readCopy(const std::string& rel, BaseDir base, const engine::Logger& log) {
    // An empty result means absence and nothing else. A copy that exists but cannot be read or
    // decoded gives a logged empty table instead, so readResourcesElseDocuments does not go on to
    // the documents copy in that case.
    std::optional<std::string> text;
    if (base == BaseDir::Resources && standIn()) {
        if (!standIn()->present) return std::nullopt;
        text = standIn()->text;
    } else {
        if (!engine::files::exists(rel, base)) return std::nullopt;
        text = engine::files::readFile(rel, base);
    }
    Value table = text ? corelib::Utilities::jsonDecode(*text) : Value();
    // The size counts list elements, not keys: a list such as [1, 2] is refused, while a record
    // {"a": [...]} has size 0 and passes.
    if (!table.isTable() || table.size() > 0) {
        log("INVALID STREAM FOR FILE letters.json");
        return Value(Table::make());
    }
    return table;
}

bool isLower(const std::string& l) { return l.size() == 1 && l[0] >= 'a' && l[0] <= 'z'; }
bool isUpper(const std::string& l) { return l.size() == 1 && l[0] >= 'A' && l[0] <= 'Z'; }

}  // namespace

void standInForResources(std::optional<ResourceStandIn> s) { standIn() = std::move(s); }

Value readResources(const engine::Logger& log) {
    return readCopy(kResourceFile, BaseDir::Resources, log).value_or(Value(Table::make()));
}

Value readResourcesElseDocuments(const engine::Logger& log) {
    if (auto table = readCopy(kResourceFile, BaseDir::Resources, log)) return *table;
    if (auto table = readCopy(kDocumentsFile, BaseDir::Documents, log)) return *table;
    log("INVALID STREAM FOR FILE letters.json");
    return Value(Table::make());
}

bool write(const Value& table, const engine::Logger& log) {
    if (!engine::files::writeFile(kDocumentsFile, corelib::Utilities::jsonEncode(table),
                                  BaseDir::Documents)) {
        log("could not write letters.json in the documents folder");
        return false;
    }
    return true;
}

Value lettersOf(const Value& table, const std::string& letter) {
    Value list = table.get(letter);
    if (list.isTable()) return list;
    Value points(Table::make());
    for (double v : {110.0, 210.0, 310.0}) {
        Value p(Table::make());
        p.set("x", v);
        p.set("y", v);
        points.push(p);
    }
    Value curve(Table::make());
    curve.set("points", points);
    list = Value(Table::make());
    list.push(curve);
    // Storing the new list makes later changes to it part of the table, and so of what write
    // saves. It also replaces a value that was not a list. If `table` is no table, the list is
    // returned without being kept.
    if (table.isTable()) table.set(letter, list);
    return list;
}

std::string picturePath(const std::string& letter) {
    if (isLower(letter)) return "Assets/letters/min/" + letter + ".png";
    if (isUpper(letter)) return "Assets/letters/maj/" + letter + ".png";
    return "";
}

std::string nextLetter(const std::string& letter) {
    // The ends of both alphabets are handled before the general step, which would turn "z" into
    // "{". Text that is not a single plain letter restarts at "a".
    if (letter == "z") return "A";
    if (letter == "Z") return "a";
    if (isLower(letter) || isUpper(letter)) return std::string(1, char(letter[0] + 1));
    return "a";
}

std::string previousLetter(const std::string& letter) {
    if (letter == "a") return "Z";
    if (letter == "A") return "z";
    if (isLower(letter) || isUpper(letter)) return std::string(1, char(letter[0] - 1));
    return "a";
}

// After a curve ending at (100, 100), one starting at (104, 103) is 5 away and continues the
// stroke, while one starting at (106, 108) is 10 away and opens the next. A curve without control
// points takes the current number and leaves the remembered end as it was.
std::vector<int> strokesOf(const Curves& curves) {
    std::vector<int> out;
    int stroke = 1;
    const curveFactory::CtrlPoint* lastEnd = nullptr;
    for (size_t k = 0; k < curves.size(); ++k) {
        const auto& c = *curves[k];
        if (!c.ctrlPoints.empty()) {
            const auto& first = *c.ctrlPoints.front();
            if (lastEnd &&
                std::hypot(first.x() - lastEnd->x(), first.y() - lastEnd->y()) > kStrokeJoin)
                ++stroke;
            lastEnd = c.ctrlPoints.back().get();
        }
        out.push_back(stroke);
    }
    return out;
}

// With lengths 100 and 300 the ranges are [0, 0.25) and [0.25, 1). A fraction of 0.5 falls in the
// second, at parameter 0.25 / 0.75 = 1/3.
std::optional<Target> currentDot(const Curves& curves, double t) {
    double total = 0;
    for (auto& c : curves) total += c->length;
    // Written as a negation so that a total that is not a number is refused along with 0.
    if (t >= 1 || !(total > 0)) return std::nullopt;
    const auto strokes = strokesOf(curves);
    double sum = 0;
    std::optional<size_t> lastDrawn;
    for (size_t k = 0; k < curves.size(); ++k) {
        const auto& c = *curves[k];
        const double start = sum / total;
        sum += c.length;
        const double end = sum / total;
        // The length was added before this test, so a skipped curve still takes up its range and
        // the later ones keep theirs. Requiring end > start also keeps the division below from
        // dividing by 0.
        if (!(end > start) || !c.bezier || c.ctrlPoints.size() < 2) continue;
        lastDrawn = k;
        if (t >= start && t < end) {
            auto [x, y] = c.bezier((t - start) / (end - start));
            return Target{x, y, strokes[k], k};
        }
    }
    // Rounding may leave t just past the last range: the end of the last curve.
    if (!lastDrawn || t < 0) return std::nullopt;
    auto [x, y] = curves[*lastDrawn]->bezier(1);
    return Target{x, y, strokes[*lastDrawn], *lastDrawn};
}

}  // namespace app::letterCurves
