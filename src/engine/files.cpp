/*
 * Maps relative names onto four base folders and does the file work there. Names go through
 * path(), which yields an absolute path or refuses; writeFile() and the removing functions also
 * turn down the resources folder. The folder table and the backup flags are process-wide:
 * configure() fills the first and empties the second, and root() runs it with defaults when it has
 * not been called yet. writeWhole() prepares content under a temporary name and renames it into
 * place, and moveFiles() falls back on that route when a plain rename cannot cross file systems.
 */
#include "engine/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/log.h"

namespace fs = std::filesystem;

namespace engine {

const char* baseDirName(BaseDir b) {
    switch (b) {
        case BaseDir::Resources:
            return "ResourceDirectory";
        case BaseDir::Documents:
            return "DocumentsDirectory";
        case BaseDir::Caches:
            return "CachesDirectory";
        case BaseDir::Temporary:
            return "TemporaryDirectory";
    }
    return "ResourceDirectory";
}

namespace files {
namespace {

const Logger llog("FILES");

struct Roots {
    bool configured = false;
    // Indexed by the BaseDir value, so the enumerators' order matters: Resources is 0 and the
    // other three are 1 to 3, which configure() relies on to create those and leave the resources
    // alone.
    std::string dirs[4];
};

Roots& roots() {
    static Roots r;
    return r;
}

// A relative or empty value counts as unset: XDG_CACHE_HOME=cache gives the fallback, while
// /var/cache is taken as it is.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v && v[0] == '/') ? std::string(v) : fallback;
}

// With no HOME and no usable XDG_DATA_HOME, the default documents folder is
// /tmp/.local/share/kidsapp/documents.
std::string home() {
    const char* h = std::getenv("HOME");
    return (h && *h) ? std::string(h) : std::string("/tmp");
}

void ensureDir(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) llog("cannot create " + dir + ": " + ec.message());
}

void ensureConfigured() {
    if (!roots().configured) configure("resources", "");
}

std::set<std::string>& excluded() {
    static std::set<std::string> s;
    return s;
}

std::string parentOf(const std::string& p) {
    auto slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace

void configure(const std::string& resourcesRoot, const std::string& dataRoot) {
    Roots& r = roots();
    std::error_code ec;
    // Made absolute now, so that a later change of the working directory does not move the folder.
    fs::path res = fs::absolute(resourcesRoot.empty() ? "resources" : resourcesRoot, ec);
    r.dirs[int(BaseDir::Resources)] = res.lexically_normal().string();
    if (!dataRoot.empty()) {
        fs::path data = fs::absolute(dataRoot, ec).lexically_normal();
        r.dirs[int(BaseDir::Documents)] = (data / "documents").string();
        r.dirs[int(BaseDir::Caches)] = (data / "caches").string();
        r.dirs[int(BaseDir::Temporary)] = (data / "tmp").string();
    } else {
        std::string dataHome = envOr("XDG_DATA_HOME", home() + "/.local/share");
        std::string cacheHome = envOr("XDG_CACHE_HOME", home() + "/.cache");
        r.dirs[int(BaseDir::Documents)] = dataHome + "/kidsapp/documents";
        r.dirs[int(BaseDir::Caches)] = cacheHome + "/kidsapp/caches";
        r.dirs[int(BaseDir::Temporary)] = cacheHome + "/kidsapp/tmp";
    }
    // Trailing slashes go, since path() joins with a slash of its own: /data/res/ becomes
    // /data/res. A lone / stays.
    for (auto& d : r.dirs) {
        while (d.size() > 1 && d.back() == '/') d.pop_back();
    }
    for (int i = 1; i < 4; ++i) ensureDir(r.dirs[i]);
    r.configured = true;
    excluded().clear();
}

const std::string& root(BaseDir base) {
    ensureConfigured();
    return roots().dirs[int(base)];
}

// Works on the text alone, without looking at the disk. Empty and . parts are dropped, so a//./b
// gives a/b under the root, while a .. part is refused even in a/../b, which would stay inside.
// For an empty rel the result equals root(base), which is how callers recognise the base folder
// itself.
std::optional<std::string> path(std::string_view rel, BaseDir base) {
    if (!rel.empty() && rel.front() == '/') return std::nullopt;
    // System calls take the name as a C string and would stop at a null byte, acting on a shorter
    // name than the one checked here.
    if (rel.find('\0') != std::string_view::npos) return std::nullopt;
    std::string out = root(base);
    size_t start = 0;
    while (start < rel.size()) {
        size_t slash = rel.find('/', start);
        if (slash == std::string_view::npos) slash = rel.size();
        std::string_view part = rel.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        out += '/';
        out += part;
    }
    return out;
}

bool exists(std::string_view rel, BaseDir base) {
    auto p = path(rel, base);
    std::error_code ec;
    return p && fs::exists(*p, ec);
}

bool isDirectory(std::string_view rel, BaseDir base) {
    auto p = path(rel, base);
    std::error_code ec;
    return p && fs::is_directory(*p, ec);
}

std::optional<std::string> readFile(std::string_view rel, BaseDir base, std::string* problem) {
    auto failed = [&](std::string why) -> std::optional<std::string> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    if (problem) problem->clear();
    auto p = path(rel, base);
    if (!p) return failed("a path outside its folder");
    std::error_code ec;
    auto st = fs::status(*p, ec);
    // Checked before ec, which status() may also set for a missing path; otherwise plain absence
    // would be reported as a problem. status() follows links, hence the second look at the link
    // itself.
    if (st.type() == fs::file_type::not_found) {
        // Nothing there is no problem; a link to nothing is.
        std::error_code lec;
        if (fs::is_symlink(fs::symlink_status(*p, lec))) return failed("a link to nothing");
        return std::nullopt;
    }
    if (ec) return failed(ec.message());  // a loop of links, no permission, ...
    if (fs::is_directory(st)) return failed("a folder, not a file");
    if (!fs::is_regular_file(st)) return failed("not a regular file");
    std::ifstream in(*p, std::ios::binary);
    if (!in) return failed(std::string("cannot be opened: ") + std::strerror(errno));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return failed("cannot be read");
    return std::move(ss).str();
}

bool writeFile(std::string_view rel, std::string_view data, BaseDir base, bool userPrivate) {
    if (base == BaseDir::Resources) {
        llog("refusing to write into the resources: " + std::string(rel));
        return false;
    }
    auto p = path(rel, base);
    if (!p || *p == root(base)) {
        llog("refusing to write outside its folder: " + std::string(rel));
        return false;
    }
    return writeWhole(*p, data, userPrivate, rel);
}

bool writeWhole(const std::string& file, std::string_view data, bool userPrivate,
                std::string_view shownAs) {
    const std::string shown(shownAs.empty() ? std::string_view(file) : shownAs);
    std::string dir = parentOf(file);
    ensureDir(dir);
    static std::atomic<unsigned> counter{0};
    // dir is a prefix of file, so this leaves the last part: /d/a.txt gives a.txt, and the
    // temporary is /d/.a.txt.tmp followed by the process id, _ and the counter. The same folder
    // means the same file system, which rename() needs; the id and counter keep concurrent writers
    // apart.
    std::string name = file.substr(dir.size() + 1);
    std::string tmp =
        dir + "/." + name + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // O_EXCL refuses a name already taken instead of writing into it. The mode, narrowed by the
    // umask, is also what the final file has, since the rename replaces the old file together with
    // its permissions.
    int fd =
        ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, userPrivate ? 0600 : 0644);
    if (fd < 0) {
        llog("cannot write " + shown + ": " + std::strerror(errno));
        return false;
    }
    const char* buf = data.data();
    size_t left = data.size();
    bool ok = true;
    // write() may take fewer bytes than asked: with 10 left and 4 taken, the pointer moves 4 on
    // and 6 remain. An interrupted call is repeated; empty data skips the loop and yields an empty
    // file.
    while (left > 0) {
        ssize_t n = ::write(fd, buf, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        buf += n;
        left -= static_cast<size_t>(n);
    }
    // Flushed before the rename so a crash leaves the old file or the new, never half.
    if (ok && ::fdatasync(fd) != 0) ok = false;
    // Saved before close() can overwrite it, so the log gives the first failure's reason.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        llog("cannot write " + shown + ": " + std::strerror(err));
    }
    return ok;
}

bool moveFiles(const std::vector<std::pair<std::string, std::string>>& moves, BaseDir fromBase,
               BaseDir toBase, std::string* failed) {
    auto fail = [&](const std::string& name, const std::string& why) {
        if (failed) *failed = name;
        llog("cannot move " + name + ": " + why);
        return false;
    };
    if (toBase == BaseDir::Resources) return fail("into the resources", "read-only");
    struct Move {
        std::string from, to, name;
    };
    std::vector<Move> list;
    list.reserve(moves.size());
    // All names are resolved before anything is touched, so one bad path stops the batch with no
    // file moved.
    for (const auto& [from, to] : moves) {
        auto src = path(from, fromBase);
        auto dst = path(to, toBase);
        if (!src || !dst || *dst == root(toBase)) return fail(from, "outside its folder");
        list.push_back({*src, *dst, from});
    }
    // Writeback of every file is started first and waited for after, so the
    // disk sees one batch rather than one flush per file.
    std::vector<int> fds(list.size(), -1);
    for (size_t i = 0; i < list.size(); ++i) {
        fds[i] = ::open(list[i].from.c_str(), O_RDONLY | O_CLOEXEC);
        if (fds[i] >= 0) ::sync_file_range(fds[i], 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    bool ok = true;
    std::string bad, why;
    // The loop runs on after a failure because the remaining open descriptors still have to be
    // closed; ok keeps the first failure's name and reason from being overwritten.
    for (size_t i = 0; i < list.size(); ++i) {
        if (fds[i] < 0) {
            if (ok) bad = list[i].name, why = std::strerror(ENOENT);
            ok = false;
            continue;
        }
        if (ok && ::fdatasync(fds[i]) != 0) {
            bad = list[i].name, why = std::strerror(errno);
            ok = false;
        }
        ::close(fds[i]);
    }
    // No rename has happened up to here. Past this point there is no rollback: when a later move
    // fails, the earlier ones stay done.
    if (!ok) return fail(bad, why);
    for (const auto& m : list) {
        ensureDir(parentOf(m.to));
        if (::rename(m.from.c_str(), m.to.c_str()) == 0) continue;
        if (errno != EXDEV) return fail(m.name, std::strerror(errno));
        // Another file system: copied (written whole, then renamed) and the source removed.
        std::ifstream in(m.from, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        if (!in || in.bad()) return fail(m.name, "cannot read");
        // Cuts the root and its slash back off, as writeFile() wants a relative name: root /d/tmp
        // and target /d/tmp/a/b give a/b.
        std::string rel = m.to.substr(root(toBase).size() + 1);
        if (!writeFile(rel, ss.str(), toBase)) return fail(m.name, "cannot write");
        ::unlink(m.from.c_str());
    }
    return true;
}

// A refused or missing folder gives an empty list, the same as an empty one. The sort is needed
// because a directory iterator promises no order.
std::vector<std::string> list(std::string_view rel, BaseDir base) {
    std::vector<std::string> out;
    auto p = path(rel, base);
    if (!p) return out;
    std::error_code ec;
    for (fs::directory_iterator it(*p, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool makeDir(std::string_view rel, BaseDir base) {
    if (base == BaseDir::Resources) return isDirectory(rel, base);
    auto p = path(rel, base);
    if (!p) return false;
    std::error_code ec;
    fs::create_directories(*p, ec);
    if (ec) {
        llog("cannot create " + std::string(rel) + ": " + ec.message());
        return false;
    }
    return fs::is_directory(*p, ec);
}

bool remove(std::string_view rel, BaseDir base, std::string* reason) {
    auto fail = [&](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    if (base == BaseDir::Resources) return fail("the resources are read-only");
    auto p = path(rel, base);
    if (!p) return fail("path outside its folder");
    if (*p == root(base)) return fail("cannot remove a base folder");
    // The global C function, not this one: it unlinks a file or removes an empty folder, and its
    // errno becomes the reason.
    if (::remove(p->c_str()) != 0) return fail(std::strerror(errno));
    excluded().erase(*p);
    if (reason) reason->clear();
    return true;
}

bool removeTree(std::string_view rel, BaseDir base) {
    if (base == BaseDir::Resources) return false;
    auto p = path(rel, base);
    if (!p) return false;
    std::error_code ec;
    if (*p == root(base)) {
        // The base folder itself stays; only what it holds goes.
        for (const auto& name : list("", base)) fs::remove_all(*p + "/" + name, ec);
        return !ec;
    }
    if (!fs::exists(*p, ec)) return false;
    fs::remove_all(*p, ec);
    if (ec) llog("cannot remove " + std::string(rel) + ": " + ec.message());
    return !ec;
}

bool replaceFolder(std::string_view fromRel, std::string_view toRel, BaseDir base,
                   std::string* reason) {
    auto fail = [&](const std::string& why) {
        if (reason) *reason = why;
        llog("cannot put " + std::string(fromRel) + " in place of " + std::string(toRel) + ": " +
             why);
        return false;
    };
    if (base == BaseDir::Resources) return fail("the resources are read-only");
    auto from = path(fromRel, base), to = path(toRel, base);
    if (!from || !to || *from == root(base) || *to == root(base)) return fail("outside its folder");
    if (!isDirectory(fromRel, base)) return fail("no such folder");
    std::error_code ec;
    if (!fs::exists(*to, ec)) {
        ensureDir(parentOf(*to));
        if (::rename(from->c_str(), to->c_str()) != 0) return fail(std::strerror(errno));
        return true;
    }
    // Exchanged in one step: a reader sees the old folder or the new one, never neither.
    if (::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_EXCHANGE) != 0) {
        // Only these two errors are taken to mean that the exchange is unsupported; with others
        // nothing has changed and the call fails.
        if (errno != EINVAL && errno != ENOSYS) return fail(std::strerror(errno));
        // A file system without the exchange: the old folder steps aside first.
        const std::string aside = *to + ".old~";
        // A leftover from an interrupted run would make the next rename fail, as a folder cannot
        // be renamed onto one that is not empty.
        fs::remove_all(aside, ec);
        if (::rename(to->c_str(), aside.c_str()) != 0) return fail(std::strerror(errno));
        if (::rename(from->c_str(), to->c_str()) != 0) {
            const std::string why = std::strerror(errno);
            ::rename(aside.c_str(), to->c_str());
            return fail(why);
        }
        fs::remove_all(aside, ec);
        return true;
    }
    // The new folder is already in place, so a failure to delete the old one does not change the
    // answer.
    fs::remove_all(*from, ec);  // now the old folder
    return true;
}

long long fileSize(std::string_view rel, BaseDir base) {
    auto p = path(rel, base);
    if (!p) return -1;
    std::error_code ec;
    auto n = fs::file_size(*p, ec);
    // On error file_size() returns its type's largest value, so ec decides and not n.
    return ec ? -1 : static_cast<long long>(n);
}

// The flag belongs to the path and not to the file: the file need not exist, a//b and a/b share
// one flag, and clearing an unset flag does nothing. Flags live in memory only, and remove() drops
// the one of the path it deletes.
void setExcludedFromBackup(std::string_view rel, BaseDir base, bool excludedFlag) {
    auto p = path(rel, base);
    if (!p) return;
    if (excludedFlag)
        excluded().insert(*p);
    else
        excluded().erase(*p);
}

bool isExcludedFromBackup(std::string_view rel, BaseDir base) {
    auto p = path(rel, base);
    return p && excluded().count(*p) > 0;
}

}  // namespace files
}  // namespace engine
