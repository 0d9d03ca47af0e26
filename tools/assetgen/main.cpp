// assetgen --tables DIR --out DIR [--jobs N] [--no-media]
// Writes every generated asset of the app under DIR (the resources' "Assets").
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "assetgen.h"

namespace assetgen {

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
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw Error("cannot write " + path);
    }
    std::filesystem::rename(tmp, path);
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void makeDirs(const std::string& path) { std::filesystem::create_directories(path); }

std::string moduleToPath(const std::string& module) {
    std::string p = module;
    std::replace(p.begin(), p.end(), '.', '/');
    return p;
}

}  // namespace assetgen

int main(int argc, char** argv) {
    using namespace assetgen;
    std::string tables, out;
    int jobs = 8;
    bool media = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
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
        auto plans = planSheets(readTextFile(tables + "/sheets.json"));
        int problems = 0;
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
                for (size_t i; (i = next++) < plans.size();) {
                    try {
                        writeSheet(plans[i], out);
                    } catch (const std::exception& e) {
                        std::lock_guard lock(errMutex);
                        if (firstError.empty()) firstError = e.what();
                    }
                }
            });
        for (auto& t : pool) t.join();
        if (!firstError.empty()) throw Error(firstError);

        writePuzzles(readTextFile(tables + "/puzzles.json"), out);
        writeImages(readTextFile(tables + "/images.json"), out);
        if (media)
            writeMedia(readTextFile(tables + "/sounds.json"), readTextFile(tables + "/voices.json"),
                       readTextFile(tables + "/videos.json"), out, jobs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - started)
                  .count();
    std::printf("assetgen: assets written to %s in %lld ms\n", out.c_str(), (long long)ms);
    return 0;
}
