// File helpers over the four base folders: copy, test, list, delete, nested
// folders. One shared instance (`fileUtilities()`); every path is relative to a
// base folder and may not leave it.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/files.h"

namespace corelib {

class FileUtilities {
  public:
    enum class Copy { NoSource, TargetKept, Failed, Copied };  // nil, 1, false, 2

    // A folder's name for log lines ("NIL" for none).
    static std::string getDirName(std::optional<engine::BaseDir> base);

    bool doesFileExist(const std::string& name,
                       engine::BaseDir base = engine::BaseDir::Documents) const;
    Copy copyFile(const std::string& source, engine::BaseDir sourceBase, const std::string& target,
                  engine::BaseDir targetBase, bool overwrite = false) const;
    // Entry names, "." and ".." included; empty when the folder cannot be read.
    std::set<std::string> listDir(const std::string& path,
                                  engine::BaseDir base = engine::BaseDir::Documents) const;
    // True when the path is gone (a missing one included); folders go with
    // everything in them.
    bool deletePath(const std::string& path,
                    engine::BaseDir base = engine::BaseDir::Documents) const;
    // Creates base/basePath/names[0]/names[1]/...; gives the absolute path of the
    // deepest folder and the names joined by "/". Nothing when a folder cannot be
    // entered or a name is not a plain folder name.
    std::optional<std::pair<std::string, std::string>> createPathFromArray(
        const std::vector<std::string>& names, const std::string& basePath = "",
        engine::BaseDir base = engine::BaseDir::Documents) const;
    // Creates name inside the absolute folder; its absolute path, or nothing.
    std::optional<std::string> createSubDir(const std::string& absFolder,
                                            const std::string& name) const;
};

FileUtilities& fileUtilities();

}  // namespace corelib
