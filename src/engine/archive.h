// Zip archives: the list of entries and extraction into a folder.
//
// Archives come from outside, so every entry name is checked before it becomes
// a path: an absolute name, a ".." part, a backslash, a control character or
// a link refuses the whole archive, and so does a file entry where another
// entry needs a folder ("a" beside "a/b"). Every refusal names its cause and
// the entry. Extraction writes into a private staging folder beside the target
// and moves the result in only when every entry came out whole, so a refused
// or broken archive leaves the target as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"

namespace engine::archive {

struct Entry {
    std::string name;  // as stored; folders end in "/"
    uint64_t size = 0;
    bool isDirectory = false;
};

// Guards against archive bombs.
struct Limits {
    size_t maxEntries = 20000;
    uint64_t maxTotalBytes = 2ull << 30;  // all entries, uncompressed
    uint64_t maxEntryBytes = 1ull << 30;
};

struct Result {
    int id = 0;
    bool isError = false;
    std::string errorMessage;
    std::vector<std::string> entries;  // the names, in archive order (also on extraction)
};
using Listener = std::function<void(const Result&)>;

// Whether an entry name may become a path under a folder, and if not, why.
bool safeEntryName(std::string_view name);
std::string entryNameProblem(std::string_view name);

// Blocking forms.
bool list(const std::string& zipPath, std::vector<Entry>& out, std::string* error = nullptr,
          const Limits& limits = {});
bool extractNow(const std::string& zipPath, const std::string& destDir,
                std::vector<std::string>* names = nullptr, std::string* error = nullptr,
                const Limits& limits = {});

// Asynchronous forms: the work runs on a worker thread and the one completion
// event is delivered from poll() on the main loop.
int listAsync(std::string zipPath, Listener listener, Limits limits = {});
int extract(std::string zipPath, std::string destDir, Listener listener, Limits limits = {});
// Base-folder forms (names that would leave the folder fail).
int listAsync(std::string_view zip, BaseDir zipBase, Listener listener, Limits limits = {});
int extract(std::string_view zip, BaseDir zipBase, std::string_view dest, BaseDir destBase,
            Listener listener, Limits limits = {});

void poll();
bool busy();  // work queued, running, or a result not yet delivered
// Waits for the worker to finish what it holds (tests, shutdown); delivers nothing.
void waitIdle();

}  // namespace engine::archive
