// The main of a fuzz target. Plain build: replays the seeds, then every file of
// the folders (or the files) given as arguments; a broken property aborts.
// libFuzzer build: libFuzzer has the main; KIDSAPP_FUZZ_WRITE_SEEDS=DIR writes
// the seeds into DIR and exits, which is how `make fuzz` starts a corpus.
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "engine/value.h"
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

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* data, size_t size, size_t maxSize);

namespace {

using engine::Table;
using engine::Value;

// A place in a decoded record: a key of a table (any text, "" too) or a
// position in its list.
struct Slot {
    engine::TableRef parent;
    std::string key;
    size_t index = 0;  // 0: the key; else the list position
    Value get() const { return index ? parent->at(index) : parent->get(key); }
    // A position gone with a list emptied by an earlier change is left alone.
    void set(Value v) const {
        if (!index)
            parent->set(key, std::move(v));
        else if (index <= parent->size())
            parent->setAt(index, std::move(v));
    }
};

void slotsOf(const Value& v, std::vector<Slot>& out, int depth = 0) {
    auto t = v.asTable();
    if (!t || depth > 40 || out.size() > 4000) return;
    for (const auto& [k, child] : t->entries()) {
        out.push_back({t, k, 0});
        slotsOf(child, out, depth + 1);
    }
    for (size_t i = 1; i <= t->size(); ++i) {
        out.push_back({t, "", i});
        slotsOf(t->at(i), out, depth + 1);
    }
}

// What damaged content holds where a value was: numbers out of every range,
// numbers as text, other types, emptied or swollen lists, names that climb.
void damage(const Slot& slot, std::mt19937& rng) {
    const Value v = slot.get();
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    static const double numbers[] = {1e300, -1e300, 0,  -1, 1e-300, 2147483648.0, 4294967297.0,
                                     1e15,  0.5,    -0.5, 3, 1e6,    9007199254740993.0};
    static const char* const texts[] = {"1e300", "-1", "nan", "inf", "", "..", "../..", "/etc",
                                        "a/../../b", "nil", "0x10", " 2 "};
    switch (pick(v.isNumber() ? 6 : 5)) {
        case 0:
            slot.set(Value(texts[pick(std::size(texts))]));
            return;
        case 1: {
            const Value others[] = {Value(), Value(true), Value(false), Value(7), Value("x"),
                                    Value(Table::make())};
            slot.set(others[pick(std::size(others))]);
            return;
        }
        case 2:
            if (auto t = v.asTable()) {
                if (t->size() > 0 && pick(2) == 0) {
                    // Many copies of the first item: counts out of the usual range.
                    const Value first = t->at(1);
                    for (size_t n = 10u << pick(6); n > 0; --n) t->push(engine::deepCopy(first));
                } else {
                    t->clear();
                }
                return;
            }
            if (!slot.index) {
                slot.parent->remove(slot.key);
                return;
            }
            [[fallthrough]];
        case 3:
            if (v.isString()) {
                slot.set(Value(pick(2) ? v.asString() + "/../.." : std::string(300, 'a')));
                return;
            }
            [[fallthrough]];
        default:
            slot.set(v.isNumber() && pick(2) ? Value(v.asNumber() * (pick(2) ? 1e6 : -1))
                                             : Value(numbers[pick(std::size(numbers))]));
    }
}

}  // namespace

// Half the mutations are libFuzzer's own; the others, when the input holds a
// JSON record after some prefix (a header line, a selector byte), damage one
// value of it the way damaged content does and write it back.
extern "C" size_t LLVMFuzzerCustomMutator(std::uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    std::mt19937 rng(seed);
    if (rng() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t start = all.find_first_of("{[");
    if (start == std::string_view::npos || start > 256) return LLVMFuzzerMutate(data, size, maxSize);
    Value doc = engine::parseJson(all.substr(start), nullptr, {1 << 20, 64});
    std::vector<Slot> slots;
    slotsOf(doc, slots);
    if (slots.empty()) return LLVMFuzzerMutate(data, size, maxSize);
    if (rng() % 4 == 0) {
        // The same damage to every number (or every list) of the record at once: a
        // reader that checks some of its numbers still meets the one it does not.
        static const double scales[] = {1e300, -1, 0, 1e6};
        const double scale = scales[rng() % std::size(scales)];
        const bool lists = rng() % 5 == 0;
        for (const auto& slot : slots) {
            const Value v = slot.get();
            if (lists) {
                if (auto t = v.asTable(); t && t->size() > 0) t->items().clear();
            } else if (v.isNumber()) {
                slot.set(Value(scale == 0 ? 0.0 : v.asNumber() * scale));
            }
        }
    } else {
        damage(slots[rng() % slots.size()], rng);
    }
    std::string out(all.substr(0, start));
    try {
        out += engine::toJson(doc);
    } catch (const std::exception&) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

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
