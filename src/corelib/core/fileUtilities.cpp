/*
 * Tests, copies, lists, deletes and creates files and folders, and offers four of these operations
 * to scripts as the module "core.fileUtilities". Paths given with a base folder first go through
 * engine::files::path, and a path it refuses ends the operation before the disk is touched.
 * Failures come back as results and mostly leave a log line. The shared object has no state of its
 * own, so calls depend only on their arguments and on the disk.
 */
#include "corelib/core/fileUtilities.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "corelib/coreapp.h"
#include "corelib/tools/Debug.h"
#include "corelib/ui/tiles.h"
#include "engine/log.h"

namespace corelib {

namespace fs = std::filesystem;
using engine::BaseDir;
using engine::Value;

namespace {

const engine::Logger llog("FileUtils");

// Used where a refused path deserves a log line; callers that test quietly or log their own
// message ask engine::files::path directly.
std::optional<std::string> resolve(const std::string& rel, BaseDir base) {
    auto p = engine::files::path(rel, base);
    if (!p) llog("refused path " + rel + " in " + FileUtilities::getDirName(base));
    return p;
}

// Tests only that the path is a directory, following a link to its target. An error while asking
// counts as no.
bool enterable(const std::string& abs) {
    std::error_code ec;
    return fs::is_directory(abs, ec);
}

// Deletes one path: a file or empty folder at once, else a folder's entries first.
bool deleteAbs(const std::string& abs, const std::string& shown) {
    std::error_code ec;
    // Looks at the link itself, so a link whose target is gone still counts as present and is
    // removed. A path that is already missing is a success.
    if (!fs::exists(fs::symlink_status(abs, ec))) return true;
    // Takes a file, a link or an empty folder. A folder with entries fails here first, so the log
    // line below also appears for folders that are then emptied and removed.
    if (fs::remove(abs, ec)) return true;
    llog("issue removing " + shown + " : " + ec.message());
    // A link is never followed into what it points at.
    if (fs::is_symlink(fs::symlink_status(abs, ec)) || !fs::is_directory(abs, ec)) return false;
    for (const auto& entry : fs::directory_iterator(abs, ec)) {
        const std::string name = entry.path().filename().string();
        if (!deleteAbs(entry.path().string(), shown + "/" + name)) {
            llog("issue removing " + shown + " : an entry could not be removed");
            // The first entry that cannot be removed ends the work; entries deleted before it stay
            // deleted.
            return false;
        }
    }
    // Here ec holds the result of opening the folder for listing. If that failed, the second
    // remove is not tried.
    if (ec || !fs::remove(abs, ec)) {
        llog("issue removing " + shown + " : " + ec.message());
        return false;
    }
    return true;
}

}  // namespace

FileUtilities& fileUtilities() {
    static FileUtilities f;
    return f;
}

// baseArg compares script arguments with these texts, so changing a spelling here also changes
// which names scripts can pass.
std::string FileUtilities::getDirName(std::optional<BaseDir> base) {
    if (!base) return "NIL";
    switch (*base) {
        case BaseDir::Documents:
            return "DocumentsDirectory";
        case BaseDir::Temporary:
            return "TempDirectory";
        case BaseDir::Resources:
            return "ResouceDirectory";
        case BaseDir::Caches:
            return "CacheDirectory";
    }
    return "UnknownDirectory";
}

bool FileUtilities::doesFileExist(const std::string& name, BaseDir base) const {
    auto p = engine::files::path(name, base);
    if (!p) return false;
    // Opens the file instead of asking for its status, so one that exists but cannot be read
    // counts as missing.
    std::ifstream in(*p, std::ios::binary);
    return in.good();
}

FileUtilities::Copy FileUtilities::copyFile(const std::string& source, BaseDir sourceBase,
                                            const std::string& target, BaseDir targetBase,
                                            bool overwrite) const {
    // The source is tested before the target is looked at. A refused source path also ends as
    // NoSource, since doesFileExist gives false for it.
    if (!doesFileExist(source, sourceBase)) return Copy::NoSource;
    auto to = resolve(target, targetBase);
    if (!to) return Copy::Failed;
    if (!overwrite && doesFileExist(target, targetBase)) return Copy::TargetKept;
    // No test for an empty result is needed, because doesFileExist above has already resolved the
    // same path.
    auto from = resolve(source, sourceBase);
    std::ifstream in(*from, std::ios::binary);
    // The whole file is held in memory before the target is opened and emptied, so copying a file
    // onto itself with overwrite does not lose its contents.
    std::string data(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
        llog("read error!");
        return Copy::Failed;
    }
    std::ofstream out(*to, std::ios::binary | std::ios::trunc);
    if (!out) {
        llog("writeFileName open error on " + target + " (" + getDirName(targetBase) + ")");
        return Copy::Failed;
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes what is still buffered, so a write error such as a full disk may show only
    // in the test after it.
    out.close();
    if (!out) {
        llog("write error!");
        return Copy::Failed;
    }
    return Copy::Copied;
}

std::set<std::string> FileUtilities::listDir(const std::string& path, BaseDir base) const {
    std::set<std::string> names;
    auto abs = engine::files::path(path, base);
    if (!abs || !enterable(*abs)) {
        llog("cannot list " + path + " in " + getDirName(base));
        return names;
    }
    // The directory iterator leaves these two out, so they are added by hand. An empty folder
    // therefore gives two names, while a refused path or one that is no folder gives none.
    names.insert(".");
    names.insert("..");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(*abs, ec))
        names.insert(entry.path().filename().string());
    return names;
}

bool FileUtilities::deletePath(const std::string& path, BaseDir base) const {
    auto abs = resolve(path, base);
    if (!abs) return false;
    std::error_code ec;
    // Answered here and not left to deleteAbs, so that a missing path leaves a debug line; the
    // result is true either way.
    if (!fs::exists(fs::symlink_status(*abs, ec))) {
        debugLogger().log("No such file to delete : " + path + " in " + getDirName(base));
        return true;
    }
    return deleteAbs(*abs, path);
}

std::optional<std::pair<std::string, std::string>> FileUtilities::createPathFromArray(
    const std::vector<std::string>& names, const std::string& basePath, BaseDir base) const {
    auto start = engine::files::path(basePath, base);
    // The starting folder must already exist; only the folders in names are created.
    if (!start || !enterable(*start)) return std::nullopt;
    std::string abs = *start, rel;
    for (const auto& name : names) {
        if (!commonUI::isSafeName(name)) {
            llog("refused folder name \"" + name + "\"");
            return std::nullopt;
        }
        abs += "/" + name;
        std::error_code ec;
        fs::create_directory(abs, ec);
        // Checks the outcome and not the result of create_directory, so a folder that was already
        // there is accepted and a file of that name is not. Folders made before a failure stay.
        if (!enterable(abs)) return std::nullopt;
        // Holds the created part only: names "a" and "b" under basePath "x" give "a/b" here, while
        // abs ends in "x/a/b".
        rel += (rel.empty() ? "" : "/") + name;
    }
    return std::make_pair(abs, rel);
}

std::optional<std::string> FileUtilities::createSubDir(const std::string& absFolder,
                                                       const std::string& name) const {
    // This path is absolute and is not checked against a base folder, so the caller answers for
    // where it lies. Only the new name is checked.
    if (!enterable(absFolder)) return std::nullopt;
    if (!commonUI::isSafeName(name)) {
        llog("refused folder name \"" + name + "\"");
        return std::nullopt;
    }
    std::string abs = absFolder + "/" + name;
    std::error_code ec;
    fs::create_directory(abs, ec);
    if (!enterable(abs)) return std::nullopt;
    return abs;
}

namespace {

// A missing or nil argument gives the default, but an unknown name gives nothing, so a misspelled
// folder makes the call fail instead of acting on Documents.
std::optional<BaseDir> baseArg(const engine::Args& a, size_t i, BaseDir def) {
    if (a.size() <= i || a[i].isNil()) return def;
    std::string n = a[i].asString();
    for (BaseDir b : {BaseDir::Resources, BaseDir::Documents, BaseDir::Caches, BaseDir::Temporary})
        if (n == engine::baseDirName(b) || n == FileUtilities::getDirName(b)) return b;
    return std::nullopt;
}

// Numbers are not converted: anything but a string becomes an empty path.
std::string strArg(const engine::Args& a, size_t i) {
    return a.size() > i && a[i].isString() ? a[i].strRef() : std::string();
}

Value fn(std::function<Value(const engine::Args&)> f) {
    return Value(engine::Function(std::move(f)));
}

const ModuleRegistration reg("core.fileUtilities", [] {
    auto m = engine::Table::make();
    // The functions below outlive this block; they can keep the reference because the object is a
    // static.
    const auto& fu = fileUtilities();
    m->set("doesFileExist", fn([&fu](const engine::Args& a) {
               auto b = baseArg(a, 1, BaseDir::Documents);
               return Value(b && fu.doesFileExist(strArg(a, 0), *b));
           }));
    m->set("copyFile", fn([&fu](const engine::Args& a) -> Value {
               auto sb = baseArg(a, 1, BaseDir::Documents), tb = baseArg(a, 3, BaseDir::Documents);
               if (!sb || !tb) return Value(false);
               // Scripts get nil for a missing source, 1 for a kept target, false for a failure
               // and 2 for a copy. An unknown base folder also gives false.
               switch (fu.copyFile(strArg(a, 0), *sb, strArg(a, 2), *tb,
                                   a.size() > 4 && a[4].asBool(false))) {
                   case FileUtilities::Copy::NoSource:
                       return Value();
                   case FileUtilities::Copy::TargetKept:
                       return Value(1);
                   case FileUtilities::Copy::Failed:
                       return Value(false);
                   case FileUtilities::Copy::Copied:
                       return Value(2);
               }
               return Value();
           }));
    m->set("listDir", fn([&fu](const engine::Args& a) {
               auto t = engine::Table::make();
               // Each name is both key and value, so a script can test for a file by key. An
               // unknown base folder gives an empty table.
               if (auto b = baseArg(a, 1, BaseDir::Documents))
                   for (const auto& n : fu.listDir(strArg(a, 0), *b)) t->set(n, n);
               return Value(t);
           }));
    m->set("delete", fn([&fu](const engine::Args& a) {
               auto b = baseArg(a, 1, BaseDir::Documents);
               return Value(b && fu.deletePath(strArg(a, 0), *b));
           }));
    return Value(m);
});

}  // namespace

}  // namespace corelib
