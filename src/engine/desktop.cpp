/*
 * Starts helper programs to open an address or to let the user pick a picture, and collects them
 * when they end. Both are located with findProgram and started with spawn. An opener is waited for
 * briefly, then left on a list that reap clears; the chooser is polled from a frame hook, which
 * drains its pipe and passes the result to the callback. The settings and the running processes
 * sit in one State without a lock, so calls must not overlap between threads.
 */
#include "engine/desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services.h"

extern char** environ;

namespace engine::desktop {

namespace {

const Logger llog("DESKTOP");
namespace fs = std::filesystem;

constexpr size_t kMaxChooserOutput = 64 * 1024;

struct Chooser {
    pid_t pid = -1;
    int out = -1;
    std::string text;
    std::function<void(std::optional<std::string>)> done;
};

struct State {
    bool enabled = false;
    std::vector<std::string> opener{"xdg-open"};
    std::vector<std::string> choosers{"zenity", "kdialog"};
    // Openers that outlived the wait in openAddress, kept so that reap can collect them and they
    // do not stay behind as zombies.
    std::vector<pid_t> unreaped;
    // Set from a successful spawn until finishChooser; its presence is what refuses a second
    // chooser.
    std::optional<Chooser> chooser;
};

State& st() {
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static auto* s = new State;
    return *s;
}

bool executableFile(const std::string& p) {
    struct stat sb {};
    return ::stat(p.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// Starts the program with argv as they are: stdin and stderr on /dev/null, stdout
// on a pipe (out) or /dev/null, and no other descriptor of ours.
pid_t spawn(const std::string& program, const std::vector<std::string>& argv, int* out) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    int fds[2] = {-1, -1};
    if (out) {
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&fa);
            return -1;
        }
        // Both pipe ends are close-on-exec, but the copy dup2 makes is not, so the child keeps
        // only its stdout.
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The network's sockets and the app's files stay ours.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
#endif
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so program must already be a resolved path; argv[0] may
    // still be the short name.
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The child has its own copy of the write end; while ours stayed open, the pipe could never
    // report its end.
    if (out) {
        ::close(fds[1]);
        // On success the caller owns the read end, made non-blocking so that drain can run in the
        // frame loop. On failure both ends are closed and *out keeps its value.
        if (rc != 0) {
            ::close(fds[0]);
        } else {
            ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
            *out = fds[0];
        }
    }
    return rc == 0 ? pid : -1;
}

void reap() {
    std::erase_if(st().unreaped, [](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is nothing left to wait for, so the entry goes too; a result of 0
        // means still running and keeps it.
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

// Reads what the chooser has written so far (the pipe does not block).
void drain(Chooser& c) {
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(c.out, buf, sizeof buf);
        if (n > 0) {
            // Past the limit the output is still read but dropped, so a talkative chooser does not
            // block on a full pipe. The size is checked before appending, so the text can pass the
            // limit by up to one buffer.
            if (c.text.size() < kMaxChooserOutput) c.text.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // the end, or nothing more for now
    }
}

void finishChooser(int status) {
    auto& s = st();
    // Moved out and cleared before the callback runs, so that done sees no chooser open and may
    // start another.
    Chooser c = std::move(*s.chooser);
    s.chooser.reset();
    ::close(c.out);
    std::optional<std::string> chosen;
    std::string text = c.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // A non-zero exit, such as a cancelled dialog, passes nullopt without a log line. On success
    // only a single absolute path is accepted: "/home/a/b.png\n" becomes "/home/a/b.png", while
    // two lines give nullopt.
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ok && !text.empty() && text.front() == '/' && text.find('\n') == std::string::npos)
        chosen = text;
    else if (ok)
        llog("the file chooser gave no usable path");
    if (c.done) c.done(chosen);
}

std::optional<std::string> chooserProgram() {
    // The list is in order of preference: the first program found wins.
    for (const auto& name : st().choosers)
        if (auto p = findProgram(name)) return p;
    return std::nullopt;
}

}  // namespace

// Only stored here: the functions below do not consult it, so callers have to.
void setEnabled(bool on) { st().enabled = on; }
bool enabled() { return st().enabled; }

std::optional<std::string> findProgram(const std::string& name) {
    if (name.empty()) return std::nullopt;
    // A name with a slash is taken as a path and not looked up in PATH.
    if (name.find('/') != std::string::npos)
        return executableFile(name) ? std::optional<std::string>(name) : std::nullopt;
    const char* env = std::getenv("PATH");
    std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // With "/a:/b" (length 5) the entries start at 0 and 3, then start becomes 6 and the loop
    // ends.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        // An empty or relative entry would make the working folder a source of programs.
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate = dir + "/" + name;
            if (executableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

void setOpener(std::vector<std::string> command) { st().opener = std::move(command); }

bool hasOpener() { return !st().opener.empty() && findProgram(st().opener.front()).has_value(); }

// Blocks the calling thread for up to about waitMs. An opener that ends in that time is judged by
// its exit status; one still running counts as success.
bool openAddress(const std::string& url, int waitMs) {
    auto& s = st();
    reap();
    auto program = s.opener.empty() ? std::nullopt : findProgram(s.opener.front());
    if (!program) {
        llog("no program to open addresses (" +
             (s.opener.empty() ? std::string("none set") : s.opener.front()) + ")");
        return false;
    }
    std::vector<std::string> argv = s.opener;
    // The address is one argument of its own and no shell is involved, so spaces or & in it need
    // no quoting.
    argv.push_back(url);
    pid_t pid = spawn(*program, argv, nullptr);
    if (pid < 0) {
        llog("cannot start " + *program);
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!ok)
                llog("the opener refused the address (status " +
                     std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
            return ok;
        }
        if (r < 0 && errno != EINTR) return false;
        // Tested after the waitpid, so even a waitMs of 0 looks at the child once.
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Still running: a handler that stays in the foreground took the address.
    s.unreaped.push_back(pid);
    return true;
}

void setChoosers(std::vector<std::string> programs) { st().choosers = std::move(programs); }

std::string chooserName() {
    auto p = chooserProgram();
    return p ? fs::path(*p).filename().string() : std::string();
}

bool choosing() { return st().chooser.has_value(); }

// True means only that the chooser has started; done is called later from the frame hook, with the
// path or nullopt. When this returns false, done is not called.
bool choosePicture(const std::string& title, const std::string& startFolder,
                   std::function<void(std::optional<std::string>)> done) {
    auto& s = st();
    if (s.chooser) {
        llog("a file chooser is already open");
        return false;
    }
    auto program = chooserProgram();
    if (!program) return false;
    const std::string folder =
        !startFolder.empty() && startFolder.front() == '/' ? startFolder : std::string("/");
    const std::string patterns = "*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG";
    std::vector<std::string> argv{*program};
    // kdialog takes the folder and a "patterns|label" filter as plain arguments, while the other
    // form uses --name=value options and "label | patterns". The trailing slash there makes the
    // path name a folder to open rather than a file to select.
    if (fs::path(*program).filename().string().find("kdialog") != std::string::npos)
        argv.insert(argv.end(),
                    {"--title", title, "--getopenfilename", folder, patterns + "|" + title});
    else
        argv.insert(argv.end(), {"--file-selection", "--title=" + title,
                                 "--filename=" + (folder.back() == '/' ? folder : folder + "/"),
                                 "--file-filter=" + title + " | " + patterns});
    Chooser c;
    c.pid = spawn(*program, argv, &c.out);
    if (c.pid < 0) {
        llog("cannot start " + *program);
        return false;
    }
    c.done = std::move(done);
    s.chooser = std::move(c);
    // Answered from the frame loop, so the window keeps drawing while the chooser is up.
    ensureFrameHook("desktop.chooser", FramePhase::Network, [](double) {
        auto& s = st();
        if (!s.chooser) return;
        // Emptied every frame while the chooser runs, so that it cannot stall on a full pipe.
        drain(*s.chooser);
        int status = 0;
        if (::waitpid(s.chooser->pid, &status, WNOHANG) != s.chooser->pid) return;
        drain(*s.chooser);  // what it wrote just before it ended
        finishChooser(status);
    });
    return true;
}

std::optional<std::string> picturesFolder() {
    const char* homeEnv = std::getenv("HOME");
    const std::string home = homeEnv && *homeEnv == '/' ? homeEnv : "";
    const char* cfgEnv = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as a relative HOME is above; with neither usable, the
    // file is not looked for.
    std::string config = cfgEnv && *cfgEnv == '/' ? cfgEnv : home.empty() ? "" : home + "/.config";
    std::error_code ec;
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::string line;
        while (std::getline(in, line)) {
            const std::string key = "XDG_PICTURES_DIR=\"";
            if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
            std::string v = line.substr(key.size(), line.size() - key.size() - 1);
            // With HOME at /home/a, "$HOME/Bilder" loses its first 5 characters and becomes
            // /home/a/Bilder.
            if (v.rfind("$HOME", 0) == 0 && !home.empty()) v = home + v.substr(5);
            // The error_code form does not throw; a folder that is missing or unreadable leads on
            // to the next line, and in the end to Pictures under HOME.
            if (!v.empty() && v.front() == '/' && fs::is_directory(v, ec)) return v;
        }
    }
    if (!home.empty() && fs::is_directory(home + "/Pictures", ec)) return home + "/Pictures";
    return std::nullopt;
}

int running() {
    // Reaping first keeps openers that have ended out of the count; a chooser counts until the
    // frame hook has finished it.
    reap();
    return int(st().unreaped.size()) + (st().chooser ? 1 : 0);
}

}  // namespace engine::desktop
