// The source tree's floors: the engine, the kit (corelib), the app's services,
// the scenes, then the top floor (main.cpp and the tour). A floor includes only
// its own and the floors under it, so each can be read and built without the
// ones above.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, int>& floors() {
    static const std::map<std::string, int> f = {
        {"engine", 0}, {"corelib", 1}, {"app", 2}, {"scenes", 3}, {"tour", 4}};
    return f;
}

// The floor of a path under src/ ("app/core/x.h"), or -1 outside the floors.
int floorOf(const std::string& rel) {
    if (rel == "main.cpp") return 4;
    auto slash = rel.find('/');
    if (slash == std::string::npos) return -1;
    auto it = floors().find(rel.substr(0, slash));
    return it == floors().end() ? -1 : it->second;
}

// The quoted name of an include line ("app/x.h" of #include "app/x.h"), else empty.
std::string includedName(const std::string& line) {
    auto hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') return {};
    auto word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 7, "include") != 0) return {};
    auto open = line.find('"', word + 7);
    auto close = open == std::string::npos ? open : line.find('"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

// Every quoted include of a file under src/ that names a floor above the file's own.
std::vector<std::string> upwardIncludes(const fs::path& src) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), src).generic_string();
        const int own = floorOf(rel);
        if (own < 0) continue;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::string name = includedName(line);
            if (!name.empty() && floorOf(name) > own)
                found.push_back(rel + ":" + std::to_string(n) + " " + name);
        }
    }
    return found;
}

}  // namespace

TEST(SourceFloors, NoFloorIncludesOneAboveIt) {
    const fs::path src = fs::path(KIDSAPP_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src / "engine")) << src;
    std::string list;
    for (const auto& f : upwardIncludes(src)) list += "\n  " + f;
    EXPECT_TRUE(list.empty()) << "includes from a floor up to a higher one:" << list;
}
