/*
 * Lists and unpacks zip archives, either directly on the calling thread or as jobs on one
 * background thread. Both routes begin with scan, which checks the names, kinds, sizes and layout
 * of the entries before anything is written. Extraction then fills a staging folder and merges it
 * into the target only when all entries have come out whole. Jobs run one at a time in order of
 * submission, and their results queue up until poll() hands them to the listeners. The listener
 * map and the id counter are not under the mutex, so submitting, poll() and busy() belong on one
 * thread.
 */
#include "engine/archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/log.h"
#include "engine/runtime.h"

namespace engine::archive {
namespace {

namespace fs = std::filesystem;
const Logger llog("ZIP");

// Owns the open archive, so an early return closes it too. Discarding is enough because the
// archive is only read. Do not copy a filled handle: both copies would discard it.
struct ZipHandle {
    zip_t* z = nullptr;
    ~ZipHandle() {
        if (z) zip_discard(z);
    }
};

// Gives false so that callers can set the message and leave in one statement; a null error drops
// the message.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// An entry name as it can stand in a log line: quoted, control bytes escaped.
std::string shownName(std::string_view name) {
    std::string out = "\"";
    // Unsigned, so bytes from 0x80 up do not turn negative and fall under the 0x20 test; UTF-8
    // names pass unchanged. The name a"b is shown as "a\x22b".
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '"') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string refused(std::string_view name, const std::string& cause) {
    return "refused entry " + shownName(name) + ": " + cause;
}

// The parts of a name that become path components ("a//./b/" gives a, b).
std::vector<std::string_view> partsOf(std::string_view name) {
    // The views point into name, whose characters must outlive the result.
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        auto part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Joins the first count parts, so a, b, c with count 2 gives "a/b"; count must not exceed the
// number of parts.
std::string joined(const std::vector<std::string_view>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

// A file entry whose path another entry needs as a folder ("a" beside "a/b",
// or beside the folder entry "a/") cannot come out; nor can a file entry whose
// name ends in a "." part. Gives the refusal, or empty.
std::string layoutProblem(const std::vector<Entry>& entries) {
    std::unordered_map<std::string, const std::string*> folders;  // path -> an entry needing it
    for (const auto& e : entries) {
        auto parts = partsOf(e.name);
        // A folder entry needs all its parts as folders, a file entry all but the last: "a/b/c"
        // registers "a" and "a/b", and so does "a/b/".
        size_t n = e.isDirectory ? parts.size() : (parts.empty() ? 0 : parts.size() - 1);
        for (size_t i = 1; i <= n; ++i) folders.emplace(joined(parts, i), &e.name);
    }
    // A second pass, because the entry that needs the folder may come after the file that blocks
    // it.
    for (const auto& e : entries) {
        if (e.isDirectory) continue;
        auto parts = partsOf(e.name);
        auto slash = e.name.find_last_of('/');
        std::string_view last = slash == std::string::npos
                                    ? std::string_view(e.name)
                                    : std::string_view(e.name).substr(slash + 1);
        if (parts.empty() || last == ".") return refused(e.name, "names a folder, not a file");
        if (auto it = folders.find(joined(parts, parts.size())); it != folders.end())
            return refused(e.name,
                           "a file where entry " + shownName(*it->second) + " needs a folder");
    }
    return {};
}

// Opens the archive and checks every entry; fills entries on success.
bool scan(const std::string& zipPath, ZipHandle& h, std::vector<Entry>& entries, std::string* error,
          const Limits& limits) {
    int code = 0;
    h.z = zip_open(zipPath.c_str(), ZIP_RDONLY, &code);
    if (!h.z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        std::string msg = std::string("cannot open archive: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return fail(error, msg);
    }
    zip_int64_t n = zip_get_num_entries(h.z, 0);
    // Comes before the reserve below, so the count in the archive cannot ask for more room than
    // maxEntries.
    if (n < 0 || static_cast<uint64_t>(n) > limits.maxEntries)
        return fail(error, "too many entries: " + std::to_string(n) + ", at most " +
                               std::to_string(limits.maxEntries));
    uint64_t total = 0;
    entries.clear();
    entries.reserve(static_cast<size_t>(n));
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(h.z, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME))
            return fail(error, "unreadable entry number " + std::to_string(i + 1));
        std::string name = st.name;
        if (auto why = entryNameProblem(name); !why.empty()) return fail(error, refused(name, why));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(h.z, static_cast<zip_uint64_t>(i), 0, &opsys,
                                             &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // Unix archives keep the file mode in the upper 16 bits. For 0xA1FF0000 the shift
            // gives 0xA1FF and the mask 0xA000, a symbolic link, which is refused. Type 0 means
            // that no kind was recorded and is accepted.
            unsigned type = (attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return fail(error, refused(name, "a link or special file"));
        }
        Entry e;
        e.name = name;
        e.isDirectory = !name.empty() && name.back() == '/';
        // An entry without a recorded size counts as 0 bytes, so writeEntry fails as soon as any
        // data comes out of it.
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (e.size > limits.maxEntryBytes)
            return fail(error, refused(name, std::to_string(e.size) + " bytes, at most " +
                                                 std::to_string(limits.maxEntryBytes)));
        // Before each addition total is within maxTotalBytes and e.size within maxEntryBytes, so
        // the sum can wrap only if those two limits together exceed 64 bits.
        total += e.size;
        if (total > limits.maxTotalBytes)
            return fail(error,
                        refused(name, "the archive passes " + std::to_string(limits.maxTotalBytes) +
                                          " bytes unpacked"));
        entries.push_back(std::move(e));
    }
    if (auto why = layoutProblem(entries); !why.empty()) return fail(error, why);
    return true;
}

// Unpacks one file entry to out. total carries the bytes written across the whole archive, so the
// caller must pass the same variable for each entry.
bool writeEntry(zip_t* z, zip_uint64_t index, const Entry& e, const fs::path& out, uint64_t& total,
                const Limits& limits, std::string* error) {
    std::error_code ec;
    // An archive need not contain entries for its folders, so the parents are made here.
    fs::create_directories(out.parent_path(), ec);
    if (ec) return fail(error, "cannot write entry " + shownName(e.name) + ": " + ec.message());
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f) return fail(error, "cannot read entry " + shownName(e.name) + ": " + zip_strerror(z));
    // When two entries lead to the same path, the later one replaces the contents of the earlier.
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    // A failed open only clears ok instead of returning, so that f still reaches zip_fclose.
    bool ok = static_cast<bool>(file) ||
              fail(error, "cannot write entry " + shownName(e.name) + ": " + std::strerror(errno));
    uint64_t written = 0;
    char buf[65536];
    while (ok) {
        zip_int64_t got = zip_fread(f, buf, sizeof buf);
        if (got < 0) {
            ok = fail(error, "broken entry " + shownName(e.name) + ": " + zip_file_strerror(f));
            break;
        }
        if (got == 0) break;
        written += static_cast<uint64_t>(got);
        total += static_cast<uint64_t>(got);
        // The sizes in the directory may lie; count what really comes out.
        if (written > e.size || written > limits.maxEntryBytes || total > limits.maxTotalBytes) {
            ok = fail(error, "entry " + shownName(e.name) + " is larger than announced");
            break;
        }
        if (!file.write(buf, got))
            ok = fail(error,
                      "cannot write entry " + shownName(e.name) + ": " + std::strerror(errno));
    }
    zip_fclose(f);
    // Together with the check in the loop this demands the exact size: with 100 bytes announced, a
    // 101st fails above and a total of 99 fails here.
    if (ok && written != e.size) ok = fail(error, "truncated entry " + shownName(e.name));
    if (ok) {
        // Closing flushes the stream's buffer, so a full disk may show up only now; hence the test
        // after it.
        file.close();
        if (!file)
            ok = fail(error,
                      "cannot write entry " + shownName(e.name) + ": " + std::strerror(errno));
    }
    return ok;
}

// Moves everything under src into dst, replacing files (and links) already there.
bool merge(const fs::path& src, const fs::path& dst, std::string* error) {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(src, ec)) {
        fs::path target = dst / item.path().filename();
        // Looks at the link itself, not at what it points to. A link in dst to a folder therefore
        // does not count as a folder and is replaced below, rather than followed to a place
        // outside dst.
        auto existing = fs::symlink_status(target, ec);
        if (item.is_directory()) {
            if (fs::exists(existing) && !fs::is_directory(existing)) fs::remove(target, ec);
            fs::create_directory(target, ec);
            // Tests the outcome instead of ec, since a folder that was already there is fine. Its
            // other contents stay, and the recursion merges into it.
            if (!fs::is_directory(fs::symlink_status(target)))
                return fail(error, "cannot create " + target.string());
            if (!merge(item.path(), target, error)) return false;
        } else {
            // A rename cannot put a file in place of a folder, so the folder goes first, with all
            // it holds.
            if (fs::is_directory(existing)) fs::remove_all(target, ec);
            fs::rename(item.path(), target, ec);
            // Stops at the first failure; items moved before it stay in dst.
            if (ec) return fail(error, "cannot move into " + target.string());
        }
    }
    // If src cannot be opened, the loop has no items and ec holds the reason.
    return !ec || fail(error, "cannot read staging folder");
}

// ---- asynchronous jobs ----

struct Job {
    int id;
    bool extract;
    std::string zip, dest;
    Limits limits;
};

// The mutex guards jobs, done, running and stop. The worker thread waits on wake, callers of
// waitIdle() on idle.
struct Worker {
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<Job> jobs;
    std::deque<Result> done;
    bool running = false;  // a job is being worked on
    bool stop = false;
    std::thread thread;

    // Main-thread side.
    std::map<int, Listener> listeners;
    int nextId = 1;

    ~Worker() {
        {
            // Setting stop under the lock keeps the notification from falling between the worker's
            // test and its wait, which would leave join() hanging.
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    void loop() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || !jobs.empty(); });
            // Tested before a job is taken, so at shutdown the current job finishes and the queued
            // ones are dropped without a result.
            if (stop) return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            running = true;
            // The archive work runs unlocked, so submit and poll() need not wait for a long
            // extraction.
            lock.unlock();
            Result r;
            r.id = job.id;
            std::string error;
            bool ok;
            if (job.extract) {
                ok = extractNow(job.zip, job.dest, &r.entries, &error, job.limits);
            } else {
                std::vector<Entry> entries;
                ok = list(job.zip, entries, &error, job.limits);
                for (auto& e : entries) r.entries.push_back(std::move(e.name));
            }
            r.isError = !ok;
            r.errorMessage = error;
            if (!ok) r.entries.clear();
            lock.lock();
            // Queuing the result and clearing running happen under one lock, so once waitIdle()
            // returns, the results are there for the next poll().
            done.push_back(std::move(r));
            running = false;
            idle.notify_all();
        }
    }

    int submit(Job job, Listener listener) {
        job.id = nextId++;
        // An empty listener becomes one that does nothing, so poll() can call it and the job still
        // counts for busy().
        listeners[job.id] = listener ? std::move(listener) : [](const Result&) {};
        int id = job.id;
        {
            std::lock_guard lock(mutex);
            // The thread starts with the first job; its loop waits for the mutex until that job is
            // queued.
            if (!thread.joinable()) thread = std::thread([this] { loop(); });
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
        return id;
    }
};

Worker& worker() {
    static Worker w;
    return w;
}

}  // namespace

std::string entryNameProblem(std::string_view name) {
    if (name.empty()) return "an empty name";
    if (name.front() == '/') return "an absolute path";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return "a control character";
        if (c == '\\') return "a backslash";
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        // Only a whole part is refused: "a/../b" fails, while "a..b" and "..." pass. Empty parts,
        // as in "a//b", pass too.
        if (name.substr(start, end - start) == "..") return "a \"..\" part";
        start = end + 1;
    }
    return {};
}

bool safeEntryName(std::string_view name) { return entryNameProblem(name).empty(); }

bool list(const std::string& zipPath, std::vector<Entry>& out, std::string* error,
          const Limits& limits) {
    ZipHandle h;
    std::string msg;
    if (!scan(zipPath, h, out, &msg, limits)) {
        // scan may have added entries before it failed; the caller gets none of them.
        out.clear();
        llog("cannot list " + zipPath + ": " + msg);
        return fail(error, msg);
    }
    return true;
}

bool extractNow(const std::string& zipPath, const std::string& destDir,
                std::vector<std::string>* names, std::string* error, const Limits& limits) {
    std::string msg;
    auto report = [&](std::string m) {
        llog("cannot extract " + zipPath + ": " + m);
        return fail(error, std::move(m));
    };
    ZipHandle h;
    std::vector<Entry> entries;
    // Comes before any folder is made, so a refused archive leaves the target untouched.
    if (!scan(zipPath, h, entries, &msg, limits)) return report(msg);
    if (destDir.empty()) return report("no target folder");

    fs::path dest = fs::path(destDir).lexically_normal();
    // "data/x/" has an empty last component; its parent path is "data/x". Without this step the
    // staging folder would land inside the target and lack its name.
    if (!dest.has_filename()) dest = dest.parent_path();
    std::error_code ec;
    fs::create_directories(dest, ec);
    if (!fs::is_directory(dest)) return report("cannot create " + dest.string());
    // Staging beside the target: same file system, so the final moves are renames.
    std::string tmpl = (dest.parent_path() / ("." + dest.filename().string() + ".unzip-XXXXXX"));
    // mkdtemp replaces the X characters in place, so tmpl then holds the real folder name.
    if (!::mkdtemp(tmpl.data())) return report("cannot create a staging folder");
    fs::path staging = tmpl;

    uint64_t total = 0;
    bool ok = true;
    // scan stores one entry per archive index, in order, so i also serves as the index for libzip.
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        const Entry& e = entries[i];
        fs::path out = staging / e.name;
        if (e.isDirectory) {
            fs::create_directories(out, ec);
            if (!fs::is_directory(out))
                ok = fail(&msg, "cannot create the folder of entry " + shownName(e.name));
        } else {
            ok = writeEntry(h.z, i, e, out, total, limits, &msg);
        }
    }
    if (ok) ok = merge(staging, dest, &msg);
    // Runs after success and failure alike; what could not be removed does not change the outcome.
    fs::remove_all(staging, ec);
    if (!ok) return report(msg);
    // Filled only on success, in archive order and with the folder entries included; after a
    // failure names keeps its old contents.
    if (names) {
        names->clear();
        for (auto& e : entries) names->push_back(e.name);
    }
    return true;
}

int listAsync(std::string zipPath, Listener listener, Limits limits) {
    // The id 0 is a placeholder that submit overwrites.
    return worker().submit({0, false, std::move(zipPath), {}, limits}, std::move(listener));
}

int extract(std::string zipPath, std::string destDir, Listener listener, Limits limits) {
    return worker().submit({0, true, std::move(zipPath), std::move(destDir), limits},
                           std::move(listener));
}

void poll() {
    auto& w = worker();
    std::deque<Result> ready;
    {
        std::lock_guard lock(w.mutex);
        // Taking the whole queue at once lets the listeners run without the lock, so they may
        // submit new jobs; results finished meanwhile wait for the next poll.
        ready.swap(w.done);
    }
    for (auto& r : ready) {
        auto it = w.listeners.find(r.id);
        if (it == w.listeners.end()) continue;
        Listener l = std::move(it->second);
        // Erased before the call, so within the last outstanding listener busy() is already false.
        w.listeners.erase(it);
        guardCall("archive listener", [&] { l(r); });
    }
}

// Counts jobs whose listener has not been called yet, so it stays true after waitIdle() until
// poll() has delivered the results.
bool busy() { return !worker().listeners.empty(); }

// Blocks until the queue is empty and no job is running, and returns at once if that holds
// already. It calls no listeners; poll() must follow for that.
void waitIdle() {
    auto& w = worker();
    std::unique_lock lock(w.mutex);
    w.idle.wait(lock, [&] { return w.jobs.empty() && !w.running; });
}

}  // namespace engine::archive
