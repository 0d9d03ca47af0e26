// assetgen --tables DIR --out DIR [--jobs N] [--no-media]
// Writes every generated asset of the app under DIR (the resources' "Assets").
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "assetgen.h"
#include "paint.h"

namespace assetgen {

// Runs the whole generation from the command line: main reads the options, plans and checks the
// sheets, writes them on a pool of threads, and then hands the puzzles, images, registered files
// and media to their writers in turn. Table rows travel as JSON text, merged and checked by
// readTable. Registered files come from a process-wide table that registerFile fills and
// writeRegisteredFiles empties onto disk without removing entries. Failures are thrown and end in
// main's catch, which prints the message and returns 1.
void writeTextFile(const std::string& path, const std::string& text) {
    // Unchanged files are left alone, so their times stay put.
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text) return;
        }
    }
    // The text goes to a neighbouring file first, so a run stopped midway cannot leave half a file
    // under the real name.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw Error("cannot write " + path);
    }
    // The inner block has closed the stream by now, so the buffered text is flushed before the
    // file takes its final name.
    std::filesystem::rename(tmp, path);
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A table is <kind>.json plus every <kind>/*.json in name order, so each area of
// the app keeps its rows in a file of its own: their lists are appended to the
// main file's lists of the same key.
std::string readTable(const std::string& dir, const std::string& kind) {
    nlohmann::json merged = nlohmann::json::parse(readTextFile(dir + "/" + kind + ".json"));
    std::vector<std::filesystem::path> extras;
    std::error_code ec;
    // With an error code passed, a missing folder gives an empty loop instead of an exception, so
    // a kind needs no folder of extras.
    for (const auto& e : std::filesystem::directory_iterator(dir + "/" + kind, ec))
        if (e.path().extension() == ".json") extras.push_back(e.path());
    // Directory order is unspecified; sorting keeps the merged rows, and what is made from them,
    // in the same order everywhere.
    std::sort(extras.begin(), extras.end());
    for (const auto& file : extras) {
        nlohmann::json part;
        try {
            part = nlohmann::json::parse(readTextFile(file.string()));
        } catch (const std::exception& e) {
            throw Error(file.string() + ": " + e.what());
        }
        if (!part.is_object()) throw Error(file.string() + ": not an object");
        for (auto& [key, value] : part.items()) {
            if (key == "about") continue;
            // The contains test comes before merged[key], which would otherwise insert a null
            // under an unknown key. An extra file can therefore only lengthen existing lists,
            // never add one.
            if (!value.is_array() || !merged.contains(key) || !merged[key].is_array())
                throw Error(file.string() + ": \"" + key + "\" is not a list of " + kind + ".json");
            for (auto& row : value) merged[key].push_back(row);
        }
    }
    // Two rows writing one file would race on the workers and leave either.
    std::map<std::string, std::string> paths;
    // One map serves all lists of the table, so a path repeated under two different keys is
    // refused as well. Rows without a text "path" are passed over.
    for (auto& [key, value] : merged.items()) {
        if (!value.is_array()) continue;
        for (const auto& row : value) {
            if (!row.is_object() || !row.contains("path") || !row["path"].is_string()) continue;
            const std::string path = row["path"];
            if (!paths.emplace(path, key).second)
                throw Error(kind + ": \"" + path + "\" is written by two rows");
        }
    }
    return merged.dump();
}

// Workers make folders side by side: one that another made meanwhile is fine.
void makeDirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The error alone does not decide: what counts is whether the folder exists afterwards.
    if (ec && !std::filesystem::is_directory(path)) throw Error("cannot make " + path);
}

// Turns "a.b.c" into "a/b/c"; no extension is added.
std::string moduleToPath(const std::string& module) {
    std::string p = module;
    std::replace(p.begin(), p.end(), '.', '/');
    return p;
}

namespace {
// Built on first use, so registerFile can be called while other globals are still being
// initialised. The map keeps its entries sorted by path.
std::map<std::string, std::function<std::string()>>& fileTable() {
    static std::map<std::string, std::function<std::string()>> table;
    return table;
}
}  // namespace

// Stores the maker without running it. The constant true lets a call serve as the initialiser of a
// global.
bool registerFile(const std::string& path, std::function<std::string()> make) {
    if (!fileTable().emplace(path, std::move(make)).second)
        throw Error("\"" + path + "\" is written by two areas");
    return true;
}

// Runs each maker here, one after another in path order, so every registration must have happened
// before.
void writeRegisteredFiles(const std::string& assetsRoot) {
    for (const auto& [path, make] : fileTable()) {
        const std::string out = assetsRoot + "/" + path;
        makeDirs(std::filesystem::path(out).parent_path().string());
        writeTextFile(out, make());
    }
}

}  // namespace assetgen

// Returns 0 on success, 1 when the work fails and 2 for a wrong command line.
int main(int argc, char** argv) {
    using namespace assetgen;
    std::string tables, out;
    int jobs = 8;
    bool media = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last, without its value, fails the i + 1 test and falls through to the
        // usage message.
        if (a == "--tables" && i + 1 < argc)
            tables = argv[++i];
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--jobs" && i + 1 < argc)
            jobs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-media")
            media = false;
        else {
            std::fprintf(stderr,
                         "usage: assetgen --tables DIR --out DIR [--jobs N] [--no-media]\n");
            return 2;
        }
    }
    if (tables.empty() || out.empty()) {
        std::fprintf(stderr, "assetgen: --tables and --out are required\n");
        return 2;
    }
    auto started = std::chrono::steady_clock::now();
    try {
        makeDirs(out);
        auto plans = planSheets(readTable(tables, "sheets"));
        int problems = 0;
        // All layouts are checked and every problem printed before the first sheet is written.
        for (const auto& p : plans)
            for (const auto& line : checkLayout(p.layout)) {
                std::fprintf(stderr, "assetgen: %s\n", line.c_str());
                ++problems;
            }
        if (problems) return 1;

        std::atomic<size_t> next{0};
        std::mutex errMutex;
        std::string firstError;
        std::vector<std::thread> pool;
        for (int t = 0; t < jobs; ++t)
            pool.emplace_back([&] {
                // The atomic counter hands each index to one worker. With 3 plans the indices 0, 1
                // and 2 are drawn, and a worker that gets 3 stops.
                for (size_t i; (i = next++) < plans.size();) {
                    try {
                        writeSheet(plans[i], out);
                    } catch (const std::exception& e) {
                        // An exception leaving a thread would end the program, so it is caught
                        // here. Only the first message is kept, and the other sheets are still
                        // tried.
                        std::lock_guard lock(errMutex);
                        if (firstError.empty()) firstError = e.what();
                    }
                }
            });
        // After the joins no worker is left, so firstError can be read without the lock.
        for (auto& t : pool) t.join();
        if (!firstError.empty()) throw Error(firstError);

        writePuzzles(readTable(tables, "puzzles"), out, jobs);
        writeImages(readTable(tables, "images"), out, jobs);
        writeRegisteredFiles(out);
        // With --no-media the sound, voice and video tables are not even read, and the tools
        // writeMedia asks for are not needed.
        if (media)
            writeMedia(readTable(tables, "sounds"), readTable(tables, "voices"),
                       readTable(tables, "videos"), out, jobs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    // The steady clock cannot jump when the system time is changed, so the duration stays true.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - started)
                  .count();
    std::printf("assetgen: assets written to %s in %lld ms\n", out.c_str(), (long long)ms);
    return 0;
}
