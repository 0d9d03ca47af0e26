// The main of a fuzz target. Plain build: replays the seeds, then every file of
// the folders (or the files) given as arguments; a broken property aborts.
// libFuzzer build: libFuzzer has the main; KIDSAPP_FUZZ_WRITE_SEEDS=DIR writes
// the seeds into DIR and exits, which is how `make fuzz` starts a corpus.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "fuzz/fuzz.h"

namespace fs = std::filesystem;

namespace fuzz {

const std::string& resources() {
    static const std::string root = [] {
        const char* env = std::getenv("KIDSAPP_FUZZ_RESOURCES");
        return std::string(env && *env ? env : KIDSAPP_FUZZ_RESOURCES);
    }();
    return root;
}

std::vector<std::string> resourcePaths(std::initializer_list<std::string_view> suffixes,
                                       std::size_t count) {
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path root = resources();
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        for (auto s : suffixes)
            if (name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
                out.push_back(fs::relative(it->path(), root, ec).string());
                break;
            }
    }
    std::sort(out.begin(), out.end());
    if (out.size() > count) out.resize(count);
    return out;
}

std::vector<std::string> resourceFiles(std::initializer_list<std::string_view> suffixes,
                                       std::size_t count, std::size_t maxBytes) {
    std::vector<std::string> out;
    for (const auto& rel : resourcePaths(suffixes, count)) {
        std::ifstream in(fs::path(resources()) / rel, std::ios::binary);
        std::string data(maxBytes, '\0');
        in.read(data.data(), std::streamsize(maxBytes));
        data.resize(size_t(in.gcount()));
        out.push_back(std::move(data));
    }
    return out;
}

std::string resourceFile(const std::string& rel) {
    std::ifstream in(fs::path(resources()) / rel, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::string& scratch() {
    // Never destroyed: the exit handler below still reads it.
    static const std::string& dir = *new std::string([] {
        std::string tmpl = (fs::temp_directory_path() / "kidsapp-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) fail("cannot make a scratch folder");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(scratch(), ec);
        });
        return tmpl;
    }());
    return dir;
}

void done() { engine::logcapture::clear(); }

}  // namespace fuzz

namespace {

void runOne(const std::string& s) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

#ifdef KIDSAPP_LIBFUZZER

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::logcapture::setEcho(false);
    if (const char* dir = std::getenv("KIDSAPP_FUZZ_WRITE_SEEDS")) {
        fs::create_directories(dir);
        int n = 0;
        for (const auto& s : fuzz::seeds()) {
            char name[32];
            std::snprintf(name, sizeof name, "seed-%04d", n++);
            std::ofstream(fs::path(dir) / name, std::ios::binary) << s;
        }
        std::printf("%d seeds written to %s\n", n, dir);
        std::exit(0);
    }
    return 0;
}

#else

int main(int argc, char** argv) {
    engine::logcapture::setEcho(false);
    std::size_t n = 0;
    for (const auto& s : fuzz::seeds()) {
        runOne(s);
        ++n;
    }
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        std::vector<fs::path> files;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& e : fs::directory_iterator(argv[i], ec))
                if (e.is_regular_file(ec)) files.push_back(e.path());
            std::sort(files.begin(), files.end());
        } else if (fs::exists(argv[i], ec)) {
            files.push_back(argv[i]);
        }
        for (const auto& f : files) {
            runOne(readAll(f));
            ++n;
        }
    }
    std::printf("%s: %zu inputs replayed\n", KIDSAPP_FUZZ_NAME, n);
    return n > 0 ? 0 : 1;
}

#endif
