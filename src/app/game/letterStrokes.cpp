/*
 * Turns the text of the stroke file into an ordered list of letters and back, leaving out faulty
 * pieces one at a time instead of refusing the whole file. Readers pass through parse and writers
 * through toText, so both directions share one format. readForEditing looks first at the file that
 * writeDocuments writes, so editing resumes from the last save. The general read tells a failure
 * apart by returning nothing, while readResources and readForEditing turn it into an empty set.
 */
#include "app/game/letterStrokes.h"

#include "engine/log.h"
#include "engine/value.h"

namespace app::letterStrokes {

using engine::BaseDir;
using engine::Table;
using engine::Value;

namespace {

const engine::Logger llog("LETTERS");

// A coordinate of the 512 grid, with a grid's width of margin around it: the
// games draw a dot every few units along each line, so a point far out of it
// would make millions of them.
bool onGrid(const Value& v) {
    // Both ends are included: -512 and 1024 pass, 1025 does not.
    return v.isNumber() && v.asNumber() >= -kGrid && v.asNumber() <= 2 * kGrid;
}

}  // namespace

// The pointer leads into the stored vector: a later set may move or replace the lines, so look the
// letter up again after one.
const Lines* Strokes::find(std::string_view letter) const {
    for (const auto& [k, v] : letters_)
        if (k == letter) return &v;
    return nullptr;
}

// Replacing in place keeps the letter's position, and with it the file's order on the next save.
// It also keeps each letter unique, which find relies on when it stops at the first match.
void Strokes::set(const std::string& letter, Lines lines) {
    for (auto& [k, v] : letters_)
        if (k == letter) {
            v = std::move(lines);
            return;
        }
    letters_.emplace_back(letter, std::move(lines));
}

Strokes parse(std::string_view text) {
    Strokes out;
    std::string error;
    Value doc = engine::parseJson(text, &error);
    auto t = doc.asTable();
    if (!t) {
        llog("the stroke file does not decode (" + (error.empty() ? "not JSON" : error) +
             "): no letter has strokes");
        return out;
    }
    // Elements without any key mean a list. An empty record has neither, passes this test and
    // gives no letters without a log line.
    if (t->keyCount() == 0 && t->size() > 0) {
        llog("the stroke file is a list, not a record of letters: no letter has strokes");
        return out;
    }
    for (const auto& [letter, value] : t->entries()) {
        auto lines = value.asTable();
        if (!lines || lines->keyCount() > 0) {
            llog("letter \"" + letter + "\" holds no list of lines: left out");
            continue;
        }
        Lines ls;
        for (size_t i = 1; i <= lines->size(); ++i) {
            Line line;
            Value lv = lines->at(i);
            auto lt = lv.asTable();
            if (!lt) {
                llog("letter \"" + letter + "\": line " + std::to_string(i) +
                     " is not a list: kept empty");
            } else {
                for (size_t j = 1; j <= lt->size(); ++j) {
                    Value p = lt->at(j);
                    // Numbers after the second are ignored: [10, 20, 5] gives (10, 20). When a
                    // point is left out, its two neighbours become consecutive in the line.
                    if (p.size() >= 2 && onGrid(p.at(1)) && onGrid(p.at(2)))
                        line.push_back({p.at(1).asNumber(), p.at(2).asNumber()});
                    else
                        llog("letter \"" + letter + "\": a point of line " + std::to_string(i) +
                             " is not two numbers of the letter's grid: left out");
                }
            }
            // A line that could not be read is still added, empty, so the lines after it keep
            // their numbers.
            ls.push_back(std::move(line));
        }
        out.set(letter, std::move(ls));
    }
    return out;
}

std::string toText(const Strokes& strokes) {
    // With no letters there is no key to mark the table as a record, so the text of an empty
    // record is given directly.
    if (strokes.empty()) return "{}\n";
    Value doc(Table::make());
    for (const auto& [letter, lines] : strokes.letters()) {
        Value ls(Table::make());
        for (const auto& line : lines) {
            Value l(Table::make());
            for (const auto& p : line) l.push(Value(Table::array({p.x, p.y})));
            ls.push(l);
        }
        doc.set(letter, ls);
    }
    return engine::toJson(doc, true) + "\n";
}

std::optional<Strokes> read(const std::string& path, BaseDir base) {
    std::string problem;
    auto text = engine::files::readFile(path, base, &problem);
    if (!text) {
        // Logs only when the file layer names a problem; readResources adds its own line for an
        // empty result either way.
        if (!problem.empty()) llog("cannot read " + path + ": " + problem);
        return std::nullopt;
    }
    return parse(*text);
}

Strokes readResources() {
    auto s = read(kResourcePath, BaseDir::Resources);
    if (!s) llog(std::string("no stroke file ") + kResourcePath + ": no letter has strokes");
    return s ? *s : Strokes();
}

Strokes readForEditing() {
    // A copy that exists but cannot be read falls through to the shipped one. A copy that is read
    // but does not decode counts as read, and gives an empty set.
    if (engine::files::exists(kDocumentsPath, BaseDir::Documents))
        if (auto s = read(kDocumentsPath, BaseDir::Documents)) return *s;
    return readResources();
}

bool write(const Strokes& strokes, const std::string& path, BaseDir base) {
    if (engine::files::writeFile(path, toText(strokes), base)) return true;
    llog("cannot write " + path + ": nothing saved");
    return false;
}

bool writeDocuments(const Strokes& strokes) {
    return write(strokes, kDocumentsPath, BaseDir::Documents);
}

}  // namespace app::letterStrokes
