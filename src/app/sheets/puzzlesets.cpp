/*
 * Turns puzzle set names into mask folders and checked grid records, with one list of known names
 * deciding for both. puzzleSetName replaces an unknown name by the default, while loadSetData
 * throws on it, so a name from content goes through puzzleSetName first. Records sit in one map
 * shared by all callers.
 */
#include "app/sheets/puzzlesets.h"

#include <array>
#include <map>
#include <nlohmann/json.hpp>

#include "corelib/tools/sheetinfo.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/numbers.h"

namespace app {
namespace {

const engine::Logger llog("SHEETS");
constexpr std::array<std::string_view, 4> kSets = {"set1", "set2", "set3", "set4"};
constexpr int kMostPerSide = 16;

bool known(std::string_view name) {
    for (auto s : kSets)
        if (s == name) return true;
    return false;
}

// The transparent comparator lets find take a string_view without building a string. Map nodes
// stay put, so references already handed out survive the loading of further sets.
std::map<std::string, PuzzleSetData, std::less<>>& loadedSets() {
    static std::map<std::string, PuzzleSetData, std::less<>> loaded;
    return loaded;
}

}  // namespace

std::string puzzleSetName(std::string_view requested) {
    if (known(requested)) return std::string(requested);
    if (!requested.empty())
        llog("unknown puzzle set \"" + std::string(requested) + "\", using " +
             std::string(kDefaultPuzzleSet));
    return std::string(kDefaultPuzzleSet);
}

std::string puzzleSetFolder(std::string_view setName) {
    return "Assets/puzzle/" + puzzleSetName(setName) + "/";
}

// Ends the life of every reference loadSetData has returned; callers must fetch the record again.
void forgetPuzzleSets() { loadedSets().clear(); }

const PuzzleSetData& loadSetData(std::string_view setName) {
    auto& loaded = loadedSets();
    if (auto it = loaded.find(setName); it != loaded.end()) return it->second;
    const std::string module = "Assets.puzzle." + std::string(setName) + ".setData";
    // The name is checked before it becomes part of a file path, so only listed sets reach the
    // read.
    if (!known(setName)) throw corelib::SheetError("module '" + module + "' not found");
    auto text =
        engine::files::readFile(corelib::moduleDataPath(module), engine::BaseDir::Resources);
    if (!text) throw corelib::SheetError("module '" + module + "' not found");
    // With exceptions off, malformed text gives a value that is no object; the grid then stays 0
    // by 0 and the check below throws.
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    PuzzleSetData d;
    if (doc.is_object()) {
        // A side beyond the masks a set could ship is no grid either: millions
        // of pieces would never finish being cut.
        auto field = [&](const char* key) {
            auto it = doc.find(key);
            if (it == doc.end() || !it->is_number_integer()) return 0;
            return engine::wholeIn<int>(it->get<double>(), 1, kMostPerSide).value_or(0);
        };
        d.cols = field("cols");
        d.lines = field("lines");
    }
    if (d.cols < 1 || d.lines < 1)
        throw corelib::SheetError(module + ": no grid of 1 to " + std::to_string(kMostPerSide) +
                                  " pieces a side");
    // Stored only after the checks, so a failed load leaves nothing behind and the next call tries
    // again.
    return loaded.emplace(std::string(setName), d).first->second;
}

}  // namespace app
