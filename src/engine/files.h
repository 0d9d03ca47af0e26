// The four base folders and the file operations on paths relative to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class BaseDir { Resources, Documents, Caches, Temporary };

const char* baseDirName(BaseDir b);  // "ResourceDirectory", "DocumentsDirectory", ...

namespace files {

// Resources are read-only; documents, caches and temporary live under dataRoot
// ("documents", "caches", "tmp"), created when missing. Without a dataRoot the
// user's XDG data and cache folders are used.
void configure(const std::string& resourcesRoot, const std::string& dataRoot = "");
const std::string& root(BaseDir base);

// Absolute path of rel in base; rel may be empty (the folder itself). Gives
// nothing for a path that would leave the base folder (absolute, "..").
std::optional<std::string> path(std::string_view rel, BaseDir base);

bool exists(std::string_view rel, BaseDir base);
bool isDirectory(std::string_view rel, BaseDir base);
// Nothing when the file cannot be read; then problem (when given) says why a
// path that holds something cannot be read (a folder, a loop of links, a link
// to nothing, no permission), and stays empty when nothing is there.
std::optional<std::string> readFile(std::string_view rel, BaseDir base,
                                    std::string* problem = nullptr);
// Written to a temporary name in the same folder and renamed, so a reader never
// sees half a file. Missing parent folders are created.
bool writeFile(std::string_view rel, std::string_view data, BaseDir base, bool userPrivate = false);
// The same for an absolute path (engine-internal files outside the base folders'
// rules); log lines name the file as shownAs when given.
bool writeWhole(const std::string& absolutePath, std::string_view data, bool userPrivate,
                std::string_view shownAs = {});
// Moves files (relative to fromBase) to new names (relative to toBase), in the
// order given, replacing what is there. Every file's data reaches the disk
// before the first move, in one round of writes, so a crash leaves each target
// old or new, never half. Missing parent folders are created; between file
// systems a file is copied. Stops at the first failure and names it in failed.
bool moveFiles(const std::vector<std::pair<std::string, std::string>>& moves, BaseDir fromBase,
               BaseDir toBase, std::string* failed = nullptr);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> list(std::string_view rel, BaseDir base);
bool makeDir(std::string_view rel, BaseDir base);  // with parents
// Removes a file or an empty folder; on failure gives the system's reason.
bool remove(std::string_view rel, BaseDir base, std::string* reason = nullptr);
// Removes a folder with everything in it.
bool removeTree(std::string_view rel, BaseDir base);
// Puts the folder `from` in the place of the folder `to` (one base folder, so one
// file system) in one step: an existing `to` is exchanged with it atomically and
// then removed, a missing one is made by a rename. On failure `to` is as it was.
bool replaceFolder(std::string_view from, std::string_view to, BaseDir base,
                   std::string* reason = nullptr);
long long fileSize(std::string_view rel, BaseDir base);  // -1 when missing

// Cloud-backup flag of a documents file, kept as state (no cloud here).
void setExcludedFromBackup(std::string_view rel, BaseDir base, bool excluded);
bool isExcludedFromBackup(std::string_view rel, BaseDir base);

}  // namespace files
}  // namespace engine
