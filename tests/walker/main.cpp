// The road walker: the whole app on the sample product, headless on the virtual
// clock, driven as a person does, failing on every dead end, trap and false success.
// CTest runs it as RoadWalker (1200x800) and RoadWalker_1024x768, RoadWalker_1920x1080.
//
//   kidsapp_walker                  walk every road of every branch
//   kidsapp_walker --branch NAME    only that branch ("default": conf/local.json's)
//   kidsapp_walker --jobs N         child processes walking at once (default 6)
//   kidsapp_walker --size WxH       the window's size in pixels (default 1200x800)
//   kidsapp_walker --layouts        check layouts only (not that every screen is reached)
//   kidsapp_walker --play FULLID    open one entry and let its player play it to the end
//
// Child processes (forked before any app starts) walk one screen or play one game
// at a time, breadth first over every branch; their reports are merged here.
// WALKER_TRACE=1 shows each move on stderr.
// Findings listed in known_findings.txt are expected; any other fails the walk, and
// a listed one that no longer happens fails it too (the list only shrinks).
#include <poll.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "support/appHarness.h"
#ifdef KIDSAPP_WALKER_ONLINE
#include "support/localService.h"
#endif
#include "walker/player.h"
#include "walker/walk.h"

namespace {

using walker::Kind;
using walker::Report;

// A control never brought onto the screen (neither while its screen is walked
// nor when sought at the end) fails like an overlap and the rest.
constexpr bool kOutsideFails = true;

// --layouts: a walk at another window size checks the layouts there; which
// screens a road reaches is the default walk's to check.
bool gLayoutsOnly = false;

const std::vector<std::string> kBranches = {"",      "oldhome",    "magazine",  "magcover",
                                            "words", "keypadgate", "swipegate", "devtools"};
// Branches only started: what differs is what they pass through on the way to
// the home (the intro video in place of the splash).
const std::vector<std::string> kStartOnly = {"introvideo"};

std::vector<std::string> branchList(const std::string& b) {
    return b.empty() ? std::vector<std::string>{} : std::vector<std::string>{b};
}

bool atHome(testsupport::AppHarness& app) {
    const std::string home = app::gameConfLoader().HOMESCREEN();
    if (app.waitFor(home, 120000)) return true;
    std::printf("walker: the home %s never opened (on %s)\n", home.c_str(),
                app.currentScene().c_str());
    return false;
}

// Opens the entry as its tile does, lets the game's player play, and says where the road led.
int playEntry(const std::string& fullid) {
    testsupport::AppHarness app(walker::sampleProduct());
    if (!atHome(app)) return 1;
    const std::string home = app.currentScene();
    app::contentManager().startContent(fullid);
    auto& sm = engine::composer();
    const bool opened = app.runUntil(
        [&] {
            const std::string s = sm.currentName();
            return !sm.inTransition() && s != home && s != "scenes.loadingScreen";
        },
        30000);
    const std::string scene = sm.currentName();
    if (!opened) {
        std::printf("play %s: did not open (on %s)\n", fullid.c_str(), scene.c_str());
        return 1;
    }
    const walker::Player* player = walker::findPlayer(scene);
    if (!player) {
        std::printf("play %s: %s has no player\n", fullid.c_str(), scene.c_str());
        return 1;
    }
    walker::Play play{app, scene, sm.currentParams().get("data"),
                      [&](const std::string& line) { std::printf("  %s\n", line.c_str()); }};
    (*player)(play);
    // A game with its own end panel leaves from it to the screen it was opened from.
    const bool ended = app.runUntil(
        [&] {
            const std::string now = sm.currentName();
            return !sm.inTransition() &&
                   (walker::onEndRoad(now) ||
                    (walker::endsOnItsPanel(scene) && now != scene && !walker::isGameScene(now)));
        },
        60000);
    const std::string endtype = sm.currentParams().get("endtype").asString();
    std::printf("play %s: %s -> %s%s%s\n", fullid.c_str(), scene.c_str(),
                ended ? sm.currentName().c_str() : "no end",
                endtype.empty() ? "" : " endtype=", endtype.c_str());
    return ended ? 0 : 1;
}

// ---------------------------------------------------------------- workers

// One job: a screen to walk or a game to play, in a branch, at the end of a road,
// knowing the ways learned by the jobs before the one that handed it over.
struct Job {
    char kind;  // 'V' visit, 'P' play
    std::string branch, key;
    walker::Road road;
    size_t ways = 0;
};

// A child process, forked before any app starts: it reads jobs, one a line, and
// answers each with its report and a line "END".
struct Worker {
    pid_t pid = -1;
    int in = -1, out = -1;  // job pipe (write end), report pipe (read end)
    std::string buffer;
    bool busy = false;
    Job job;
    size_t job_ = 0;      // its index
    size_t waysSent = 0;  // of the ways learned so far
};

bool writeAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

[[noreturn]] void workerLoop(int in, int out) {
    FILE* jobs = fdopen(in, "r");
    std::vector<std::array<std::string, 3>> ways;
    char* line = nullptr;
    size_t cap = 0;
    while (getline(&line, &cap, jobs) > 0) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        std::vector<std::string> f;
        size_t at = 0;
        for (size_t tab; (tab = l.find('\t', at)) != std::string::npos; at = tab + 1)
            f.push_back(l.substr(at, tab - at));
        f.push_back(l.substr(at));
        if (f[0] == "W" && f.size() >= 4) {
            ways.push_back({f[1], f[2], f[3]});
            continue;
        }
        if (f.size() < 5) break;  // "Q": the walk is over
        // Each job in a process of its own, forked from this one, which never
        // starts an app: no state a job leaves in the process (a cache, a
        // singleton's draw) reaches the next, so a job walks the same whichever
        // worker takes it after whatever it did before.
        int report[2];
        if (pipe(report) != 0) _exit(1);
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) _exit(1);
        if (child == 0) {
            close(report[0]);
            // The data folders of the job's starts, in a folder of its own: gone
            // with it (the job ends without taking its app down).
            std::string own =
                std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/job-XXXXXX";
            if (mkdtemp(own.data())) setenv("TMPDIR", own.c_str(), 1);
            walker::Walker walk(branchList(f[1]));
            const size_t known = std::min(ways.size(), size_t(std::stoul(f[4])));
            for (size_t i = 0; i < known; ++i) walk.learn(ways[i][0], ways[i][1], ways[i][2]);
            const walker::Road road = walker::parseRoad(f[3]);
            Report r = f[0] == "P"   ? walk.play(f[2], road)
                       : f[0] == "S" ? walk.start()
                                     : walk.visit(f[2], road);
            const bool sent = writeAll(report[1], r.serialise() + "END\n");
            std::fflush(stdout);
            std::error_code ec;
            std::filesystem::remove_all(own, ec);
            _exit(sent ? 0 : 1);
        }
        close(report[1]);
        std::string text;
        char buf[65536];
        for (ssize_t n; (n = read(report[0], buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buf, size_t(n));
        }
        close(report[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // A job that died: this worker dies with it, and the walk says so.
        if (text.size() < 4 || text.compare(text.size() - 4, 4, "END\n") != 0) _exit(1);
        if (!writeAll(out, text)) _exit(1);
    }
    _exit(0);
}

bool spawn(Worker& w) {
    int jobs[2], reports[2];
    if (pipe(jobs) != 0 || pipe(reports) != 0) return false;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(jobs[1]);
        close(reports[0]);
        workerLoop(jobs[0], reports[1]);
    }
    close(jobs[0]);
    close(reports[1]);
    w = Worker();
    w.pid = pid;
    w.in = jobs[1];
    w.out = reports[0];
    return true;
}

void stop(Worker& w) {
    if (w.pid < 0) return;
    // The other workers hold copies of this pipe: a word ends it, not its closing.
    if (write(w.in, "Q\n", 2) != 2) kill(w.pid, SIGTERM);
    close(w.in);
    close(w.out);
    waitpid(w.pid, nullptr, 0);
    w.pid = -1;
}

// What the admin walk takes on: the parents' area, its gates and the admin
// menu; the rest is the same as the default branch's.
bool inAdminWalk(const std::string& key) {
    for (const char* area : {"scenes.parents.", "scenes.barrier.", "scenes.admin."})
        if (key.rfind(area, 0) == 0) return true;
    return false;
}
// The editors the admin menu opens: authoring screens without an end, opened
// (and so reached) but not walked control by control.
bool adminEditor(const std::string& key) { return key.rfind("scenes.games.letterreader", 0) == 0; }
std::string adminKey(const std::string& key) { return "admin|" + key; }

std::string tagged(const std::string& branch, const std::string& key) {
    return branch.empty() ? key : "[" + branch + "] " + key;
}

// Breadth first over every branch at once: the homes, then each screen and game
// they lead to, once (a screen walked in one branch is not walked again in
// another). Reports are taken in the order of the jobs, each as soon as those
// before it are in, and a worker takes the next job at once: the walk is the same
// whichever worker finishes first, and no worker waits for a slow one.
Report walkAll(const std::vector<std::string>& branches, const std::vector<std::string>& startOnly,
               int jobs) {
    std::vector<Job> all;  // every job handed out so far, in order
    std::set<std::string> screens, games;
    std::vector<std::array<std::string, 3>> ways;  // learned by the jobs taken in
    for (const auto& b : branches) all.push_back({'V', b, "", {}, 0});
    for (const auto& b : startOnly) all.push_back({'S', b, "", {}, 0});
    std::vector<Worker> workers(size_t(std::max(1, jobs)));
    for (auto& w : workers)
        if (!spawn(w)) return {};
    Report merged;
    std::vector<std::optional<Report>> results(all.size());
    std::deque<size_t> waiting;
    for (size_t i = 0; i < all.size(); ++i) waiting.push_back(i);
    size_t taken = 0;  // reports merged, in order
    bool playedOnline = false;
    auto takeIn = [&] {
        for (; taken < all.size() && results[taken]; ++taken) {
            // Handing out grows both lists: the report and the job are taken out first.
            Report r = std::move(*results[taken]);
            results[taken].reset();
            const Job j = all[taken];
            // The admin walk's ways are its own: its screens show another menu.
            const bool admin = j.branch == walker::kAdminBranch;
            if (!admin) ways.insert(ways.end(), r.ways.begin(), r.ways.end());
            auto handOut = [&](char kind, const std::string& branch, const std::string& key,
                               const walker::Road& road) {
                all.push_back({kind, branch, key, road, ways.size()});
                results.emplace_back();
                waiting.push_back(all.size() - 1);
            };
            for (const auto& [key, road] : r.handed) {
                if (admin) {
                    if (inAdminWalk(key) && screens.insert(adminKey(key)).second)
                        handOut('V', j.branch, key, road);
                    else if (adminEditor(key))
                        merged.screens[tagged(j.branch, key)];
                    continue;
                }
                if (screens.insert(key).second) handOut('V', j.branch, key, road);
                // The admin walk starts at the parents' home, by the road found to it.
                if (walker::gServicePort && j.branch.empty() &&
                    key.rfind("scenes.parents.home", 0) == 0 &&
                    screens.insert(adminKey(key)).second)
                    handOut('V', walker::kAdminBranch, key, road);
            }
            for (const auto& [id, road] : r.plays) {
                if (admin) continue;  // its games are the default branch's
                if (games.insert(id).second) handOut('P', j.branch, id, road);
                // One game is also played over the local web service: its pack is
                // fetched behind the loading screen.
                if (walker::gServicePort && j.branch.empty() && !playedOnline) {
                    playedOnline = true;
                    handOut('P', walker::kAdminBranch, id, road);
                }
            }
            r.handed.clear();
            r.plays.clear();
            r.ways.clear();
            std::map<std::string, Report::Screen> named;
            for (auto& [k, sc] : r.screens) {
                screens.insert(admin ? adminKey(k) : k);  // a home, walked under no key of its own
                named[tagged(j.branch, k)] = sc;
            }
            r.screens = named;
            merged.merge(r);
        }
    };
    while (taken < all.size()) {
        for (auto& w : workers) {
            if (w.busy || waiting.empty()) continue;
            w.job_ = waiting.front();
            waiting.pop_front();
            w.job = all[w.job_];
            std::string line;
            for (; w.waysSent < ways.size(); ++w.waysSent) {
                const auto& way = ways[w.waysSent];
                line += "W\t" + way[0] + "\t" + way[1] + "\t" + way[2] + "\n";
            }
            line += std::string(1, w.job.kind) + "\t" + w.job.branch + "\t" + w.job.key + "\t" +
                    walker::serialiseRoad(w.job.road) + "\t" + std::to_string(w.job.ways) + "\n";
            w.busy = writeAll(w.in, line);
            if (!w.busy) results[w.job_] = Report();
        }
        std::vector<pollfd> fds;
        for (auto& w : workers) fds.push_back({w.out, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
        for (size_t wi = 0; wi < workers.size(); ++wi) {
            Worker& w = workers[wi];
            if (!(fds[wi].revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            ssize_t n = read(w.out, buf, sizeof buf);
            if (n <= 0) {
                // The app died under the walker: a finding of its own, and a new worker.
                int status = 0;
                waitpid(w.pid, &status, 0);
                if (w.busy) {
                    Report r;
                    r.add({Kind::DeadEnd, "dead end: " + w.job.key + ": the app crashed",
                           "status " + std::to_string(status) + " on " +
                               (w.job.kind == 'P' ? "playing " : "walking ") + w.job.key});
                    results[w.job_] = r;
                }
                close(w.in);
                close(w.out);
                const std::string branch = w.job.branch;
                if (!spawn(w)) return merged;
                w.job.branch = branch;
                continue;
            }
            w.buffer.append(buf, size_t(n));
            const auto end = w.buffer.find("END\n");
            if (end == std::string::npos) continue;
            results[w.job_] = Report::parse(w.buffer.substr(0, end));
            w.buffer.erase(0, end + 4);
            w.busy = false;
        }
        takeIn();
    }
    for (auto& w : workers) stop(w);
    return merged;
}

// ---------------------------------------------------------------- known findings

struct Known {
    std::map<std::string, std::string> lines;  // key -> what it waits on
};

Known readKnown() {
    Known k;
    std::ifstream in(std::string(KIDSAPP_SOURCE_DIR) + "/tests/walker/known_findings.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto hash = line.find("  #");
        std::string key = line.substr(0, hash),
                    why = hash == std::string::npos ? "" : line.substr(hash + 3);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        k.lines[key] = why;
    }
    return k;
}

bool fails(Kind k) { return kOutsideFails || k != Kind::Outside; }

int summarise(Report& all, bool whole, double seconds) {
    for (const auto& id : all.expected)
        if (!all.opened.count(id))
            all.add(
                {Kind::NotOpened, "not opened: " + id, "no tile of a reached screen opened it"});
    const Known known = readKnown();
    for (const auto& [key, s] : all.screens)
        std::printf(
            "%s: %d taps%s%s\n", key.c_str(), s.taps, s.findings.empty() ? "" : ", ",
            s.findings.empty() ? "" : (std::to_string(s.findings.size()) + " findings").c_str());
    std::map<Kind, int> count;
    int unexpected = 0;
    for (Kind kind : {Kind::DeadEnd, Kind::Trap, Kind::FalseSuccess, Kind::NotOpened,
                      Kind::NoPlayer, Kind::NoEnd, Kind::Overlap, Kind::Outside}) {
        for (const auto& f : all.findings) {
            if (f.kind != kind) continue;
            ++count[kind];
            const bool listed = known.lines.count(f.key) > 0;
            const bool bad = fails(kind) && !listed;
            unexpected += bad;
            std::printf("%s%s%s\n", fails(kind) ? "" : "warning: ", f.key.c_str(),
                        listed ? "  (known)"
                        : bad  ? "  (NEW)"
                               : "");
            if (!f.detail.empty()) std::printf("    %s\n", f.detail.c_str());
        }
    }
    int mended = 0;
    if (whole)
        for (const auto& [key, why] : known.lines) {
            bool seen = false;
            for (const auto& f : all.findings) seen |= f.key == key;
            if (!seen) {
                ++mended;
                std::printf("mended, remove from the list: %s\n", key.c_str());
            }
        }
    for (const auto& n : all.notes) std::printf("note: %s\n", n.c_str());
    // Every registered scene is walked, passed through on the way, or has the
    // reason it has no road in the list; a whole walk fails on any other, and on
    // a listed one that is reached (the list only shrinks).
    std::set<std::string> reached(all.passed.begin(), all.passed.end());
    for (const auto& [key, s] : all.screens) {
        std::string k = key.rfind("[", 0) == 0 ? key.substr(key.find("] ") + 2) : key;
        reached.insert(k.substr(0, k.find_first_of("[({<")));
    }
    if (!all.passed.empty()) {
        std::string passed;
        for (const auto& p : all.passed) passed += (passed.empty() ? "" : ", ") + p;
        std::printf("walker: %zu screens passed through: %s\n", all.passed.size(), passed.c_str());
    }
    std::string never;
    int unreached = 0, listedReached = 0;
    for (const auto& scene : engine::registeredScenes()) {
        const char* why = walker::unreachedReason(scene);
        if (reached.count(scene) && why && whole) {
            ++listedReached;
            std::printf("walker: %s is reached: remove its reason from the list\n", scene.c_str());
        } else if (!reached.count(scene) && why) {
            std::printf("walker: no road to %s: %s\n", scene.c_str(), why);
        } else if (!reached.count(scene)) {
            never += (unreached++ ? ", " : "") + scene;
        }
    }
    if (unreached)
        std::printf("walker: %d scenes never reached%s: %s\n", unreached,
                    whole && !gLayoutsOnly ? " (NEW)" : "", never.c_str());
    const bool unwalked = whole && !gLayoutsOnly && (unreached || listedReached);
    std::printf(
        "walker: %d overlaps, %d outside the screen (warnings), %d entries not opened, %d "
        "games without a player, %d games without an end, %d known, %d new, %d mended, %.1f s\n",
        count[Kind::Overlap], count[Kind::Outside], count[Kind::NotOpened], count[Kind::NoPlayer],
        count[Kind::NoEnd], int(known.lines.size()) - mended, unexpected, mended, seconds);
    std::printf(
        "walker: %zu screens, %d taps, %zu entries opened, %d dead ends, %d traps, %d false "
        "successes\n",
        all.screens.size(), all.taps, all.opened.size(), count[Kind::DeadEnd], count[Kind::Trap],
        count[Kind::FalseSuccess]);
    return unexpected || mended || unwalked ? 1 : 0;
}

}  // namespace

// The folder every data folder of the walk is made in (TMPDIR for the processes
// after it), removed at the end; one that a killed walk left is removed here.
// In memory where the machine has room there: every start of the app writes its
// files (and syncs some), hundreds of starts a walk.
static std::string walkFolder() {
    std::filesystem::path tmp = std::filesystem::temp_directory_path();
    struct statvfs fs {};
    if (statvfs("/dev/shm", &fs) == 0 && access("/dev/shm", W_OK) == 0 &&
        double(fs.f_bavail) * double(fs.f_frsize) > double(512 << 20))
        tmp = "/dev/shm";
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (auto it = std::filesystem::directory_iterator(tmp, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        int pid = 0;
        const std::string name = it->path().filename().string();
        if (std::sscanf(name.c_str(), "kidsapp-walk-%d-", &pid) == 1 && pid > 0 &&
            kill(pid, 0) != 0 && errno == ESRCH)
            stale.push_back(it->path());
    }
    for (const auto& p : stale) std::filesystem::remove_all(p, ec);
    std::string root = (tmp / ("kidsapp-walk-" + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(root.data())) return "";
    setenv("TMPDIR", root.c_str(), 1);
    return root;
}

int main(int argc, char** argv) {
    engine::useHeadlessPlatform();
    engine::logcapture::setEcho(std::getenv("KIDSAPP_TEST_LOG") != nullptr);
    std::vector<std::string> plays, branches = kBranches;
    bool oneBranch = false;
    int jobs = 6;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--play") && i + 1 < argc) plays.push_back(argv[++i]);
        if (!std::strcmp(argv[i], "--branch") && i + 1 < argc) {
            std::string b = argv[++i];
            branches = {b == "default" ? "" : b};
            oneBranch = true;
        }
        if (!std::strcmp(argv[i], "--jobs") && i + 1 < argc)
            jobs = std::max(1, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--layouts")) gLayoutsOnly = true;
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc &&
            std::sscanf(argv[++i], "%dx%d", &walker::gWidth, &walker::gHeight) != 2) {
            std::fprintf(stderr, "--size wants WxH\n");
            return 2;
        }
    }
    if (!plays.empty()) {
        int rc = 0;
        for (const auto& fullid : plays) rc |= playEntry(fullid);
        engine::shutdownPlatform();
        return rc;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const std::string root = walkFolder();
#ifdef KIDSAPP_WALKER_ONLINE
    // The local web service of the admin walk, served by threads of this process
    // (on a port it owns) for the whole walk; the workers forked after it reach it.
    if (!oneBranch || branches.front() == walker::kAdminBranch) {
        auto& service = testsupport::localService();
        if (service.running()) {
            walker::gServicePort = service.port();
            walker::gAdminLogin = {service.options().adminEmail, service.options().adminPassword};
        } else {
            std::printf("walker: the local web service did not start: no admin walk\n");
        }
    }
#endif
    std::vector<std::string> started = oneBranch ? std::vector<std::string>{} : kStartOnly;
    std::vector<std::string> warm = branches;
    warm.insert(warm.end(), started.begin(), started.end());
    walker::shareDecodedPictures(size_t(768) << 20);
    walker::warmUp(warm);
    if (std::getenv("WALKER_TRACE")) {
        int threads = 0;
        for (auto& e : std::filesystem::directory_iterator("/proc/self/task"))
            threads += !e.path().empty();
        std::fprintf(stderr, "walker: warm-up %.1f s, %d threads after it\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                     threads);
    }
    Report all = walkAll(branches, started, jobs);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (std::getenv("WALKER_TRACE"))
        std::fprintf(stderr, "walker: %zu MiB of pictures shared\n",
                     walker::sharedPicturesBytes() >> 20);
    int rc = summarise(all, !oneBranch, seconds);
    engine::shutdownPlatform();
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
    return rc;
}
