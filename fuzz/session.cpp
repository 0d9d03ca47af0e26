/*
 * Runs the whole app in one long-lived process and lets each fuzz input stand in for one of its
 * files. The first Session::get copies the resources, starts the app and waits for the home. For
 * each input, put and remove record the old state of a file in saved_ before changing it, play
 * drives the screen, and endInput restores the files and goes back to the home, so it has to close
 * every input. Texture references held in kept_ and seen_ spare decoding between inputs. Watchdog
 * scopes share one background thread that aborts the process when the armed deadline passes.
 */
#include "fuzz/session.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "app/tools/popup.h"
#include "app/tools/popupManager.h"
#include "engine/events.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "fuzz/fuzz.h"
#include "support/appHarness.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Walks the display tree depth first and collects shared references, which keep the textures alive
// as long as the caller holds them. A texture used by several images is listed several times.
void texturesOf(const engine::DisplayObject& o,
                std::vector<std::shared_ptr<engine::Texture>>& out) {
    if (auto* img = dynamic_cast<const engine::Image*>(&o)) {
        if (img->texture()) out.push_back(img->texture());
        if (img->sheet() && img->sheet()->texture()) out.push_back(img->sheet()->texture());
    }
    if (auto* g = dynamic_cast<const engine::Group*>(&o))
        for (const auto& c : g->children()) texturesOf(*c, out);
}

// Both parts are needed: a scene that is current while a transition still runs does not count as
// settled.
bool settled(const std::string& scene) {
    return engine::composer().currentName() == scene && !engine::composer().inTransition();
}

}  // namespace

std::optional<Header> readHeader(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto eol = all.find('\n');
    // The limit keeps the header to 200 bytes, so a newline far into binary data is not taken for
    // its end.
    if (eol == std::string_view::npos || eol > 200) return std::nullopt;
    std::string_view line = all.substr(0, eol);
    Header h;
    // body points into the fuzzer's buffer and is not a copy, so the Header must not be used after
    // that buffer is gone.
    h.body = all.substr(eol + 1);
    // Only the first space splits the line; further ones stay in the entry. "documents/a.json x"
    // gives the Documents base, file "a.json" and entry "x".
    const auto space = line.find(' ');
    h.file = std::string(line.substr(0, space));
    if (space != std::string_view::npos) h.entry = std::string(line.substr(space + 1));
    if (h.file.rfind("documents/", 0) == 0) {
        h.file = h.file.substr(10);
        h.base = engine::BaseDir::Documents;
    }
    // Checked after the prefix is cut, so "documents/../x" is judged as "../x", the path that will
    // really be used.
    if (!app::safePath(h.file)) return std::nullopt;
    return h;
}

// file must hold no space, because readHeader cuts at the first one. For a file of the user's
// folder the caller includes the "documents/" prefix.
std::string withHeader(const std::string& file, const std::string& entry, std::string_view body) {
    std::string out = file;
    if (!entry.empty()) out += " " + entry;
    out += "\n";
    out.append(body);
    return out;
}

std::string entryOfFile(const std::string& file, std::initializer_list<std::string_view> types) {
    std::vector<std::string> parts;
    for (const auto& p : fs::path(file)) parts.push_back(p.string());
    // Exactly five parts: "content/videos/free/v1/content.json" gives "videos.free.v1" when
    // "videos" is among the types, while a file one folder deeper has six parts and gives "".
    if (parts.size() != 5 || parts[0] != "content") return "";
    for (auto t : types)
        if (parts[1] == t) return parts[1] + "." + parts[2] + "." + parts[3];
    return "";
}

std::map<std::string, engine::Value> sampleEntries(std::string_view type) {
    std::map<std::string, engine::Value> out;
    for (const auto& rel : resourcePaths({"content.json"}, 100000)) {
        const std::string id = entryOfFile(rel, {type});
        if (!id.empty()) out[id] = engine::parseJson(resourceFile(rel));
    }
    return out;
}

Session::Session() = default;
Session::~Session() = default;

Session& Session::get(SessionOptions options) {
    // Never destroyed: the app's singletons outlive any order of static destruction.
    static Session* s = [&] {
        // The static initialiser runs once, so only the first call's options reach start.
        auto* made = new Session();
        made->start(std::move(options));
        return made;
    }();
    return *s;
}

void Session::start(SessionOptions options) {
    // A copy of the resources: an input replaces one of its files.
    const fs::path copy = fs::path(scratch()) / "resources";
    std::error_code ec;
    fs::copy(fuzz::resources(), copy, fs::copy_options::recursive, ec);
    if (ec) fail("cannot copy the resources: " + ec.message());
    resources_ = copy.string();

    testsupport::AppOptions o;
    o.resources = resources_;
    o.dataDir = (fs::path(scratch()) / "data").string();
    fs::create_directories(o.dataDir);
    // Fixed languages make the app start from the same preferences in each run.
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    o.branches = options.branches;
    o.beforeStart = options.beforeStart;
    app_ = std::make_unique<testsupport::AppHarness>(o);
    const std::string home = app::gameConfLoader().HOMESCREEN();
    if (!app_->runUntil([&] { return settled(home); }, 120000)) fail("the home did not open");
    renderer_ = std::make_unique<engine::Renderer>();
    // The home's pictures stay decoded: every input comes back to it.
    render();
    // These references are never dropped, unlike those in seen_, which keepTextures clears when
    // over budget.
    texturesOf(engine::display::stage(), kept_);
    engine::logcapture::clear();
}

void Session::put(const std::string& rel, engine::BaseDir base, std::string_view bytes) {
    auto full = engine::files::path(rel, base);
    if (!full) fail("no path for " + rel);
    std::error_code ec;
    // No bytes means there was no regular file here, and endInput then deletes the path instead of
    // rewriting it. The record is made before the write, while the old content can still be read.
    Saved s{*full, std::nullopt};
    if (fs::is_regular_file(*full, ec)) s.bytes = readAll(*full);
    saved_.push_back(std::move(s));
    fs::create_directories(fs::path(*full).parent_path(), ec);
    std::ofstream(*full, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

void Session::remove(const std::string& rel, engine::BaseDir base) {
    // Unlike put, a name without a path is simply ignored: there is nothing to remove.
    auto full = engine::files::path(rel, base);
    if (!full) return;
    std::error_code ec;
    Saved s{*full, std::nullopt};
    if (fs::is_regular_file(*full, ec)) s.bytes = readAll(*full);
    saved_.push_back(std::move(s));
    fs::remove(*full, ec);
}

std::optional<std::string> Session::original(const std::string& rel) const {
    // Reads from the source folder, not from the copy in resources_, so changes made by put do not
    // show here.
    const fs::path p = fs::path(fuzz::resources()) / rel;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    return readAll(p);
}

void Session::frames(int n, bool render) {
    app_->frames(n);
    if (render) this->render();
}

void Session::render() { renderer_->render(); }

void Session::tap(double x, double y) { app_->tap(x, y); }

void Session::drag(const std::vector<std::pair<double, double>>& points) {
    std::vector<engine::Point> pts;
    for (auto [x, y] : points) pts.push_back({x, y});
    app_->drag(pts);
}

void Session::backKey() {
    // Press and release are both dispatched before the single frame runs.
    engine::KeyEvent down{"down", "back"}, up{"up", "back"};
    engine::runtime().dispatchKey(down);
    engine::runtime().dispatchKey(up);
    frames(1);
}

void Session::play(int n) {
    const double W = app::gameConfLoader().screenW(), H = app::gameConfLoader().screenH();
    frames(1, true);
    // Taps over a grid and a drag across, spread over the frames given.
    const double spots[][2] = {{0.5, 0.5},  {0.25, 0.3},  {0.75, 0.3}, {0.25, 0.7},
                               {0.75, 0.7}, {0.5, 0.2},   {0.5, 0.8},  {0.1, 0.5},
                               {0.9, 0.5},  {0.35, 0.55}, {0.65, 0.45}};
    // The 11 spots plus 2 more waits share the frames: n = 130 gives 10 frames before each tap, 10
    // after the drag and 10 at the end. Below 26 each wait is one frame, so n is a guide and not
    // an exact total.
    const int each = std::max(1, n / int(std::size(spots) + 2));
    for (const auto& s : spots) {
        frames(each);
        tap(W * s[0], H * s[1]);
    }
    // Done before the back key, which may leave the screen whose pictures are wanted.
    keepTextures();
    drag({{W * 0.2, H * 0.5},
          {W * 0.35, H * 0.45},
          {W * 0.5, H * 0.5},
          {W * 0.65, H * 0.55},
          {W * 0.8, H * 0.5}});
    frames(each, true);
    backKey();
    // The frame's back button is held for its press time.
    if (app_->tapNamed("backBtn")) frames(30);
    frames(each, true);
}

void Session::keepTextures() {
    // Pictures stay decoded from one input to the next, up to a budget: decoding
    // them again for every input would be most of the work.
    constexpr size_t kBudget = size_t(384) << 20;
    // The budget is 384 MiB of all texture memory in use. Above it the references in seen_ are
    // dropped and nothing is added this time; collecting starts again at a later call, once use is
    // within the budget.
    if (engine::textures::memoryInUse() > kBudget) {
        seen_.clear();
        return;
    }
    std::vector<std::shared_ptr<engine::Texture>> now;
    texturesOf(engine::display::stage(), now);
    for (auto& t : now) seen_.insert(std::move(t));
}

bool Session::home() {
    const std::string home = app::gameConfLoader().HOMESCREEN();
    // A popup left over sits above every scene: it is answered as a child would.
    for (int i = 0; i < 8 && app::popup::current(); ++i) {
        // A popup without an OK button only gets the 30 frames to go away. After eight rounds the
        // code goes on to the scene check regardless.
        if (auto ok = app::popup::okButton()) {
            auto b = ok->contentBounds();
            tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        }
        frames(30);
    }
    if (settled(home)) return true;
    // A transition already running gets up to 200 frames to finish before a new scene is asked
    // for.
    for (int i = 0; i < 200 && engine::composer().inTransition(); ++i) frames(1);
    engine::Value p(engine::Table::make());
    p.set("activity", "videos");
    engine::composer().gotoScene(home, "", 0, p);
    for (int i = 0; i < 200 && !settled(home); ++i) frames(1);
    return settled(home);
}

void Session::endInput() {
    std::error_code ec;
    // Newest first, because a file may be changed twice: the second record holds the first
    // replacement and the first record the earlier content, which must be written last. This also
    // comes before home(), so the home reopens on the restored files.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->bytes) {
            std::ofstream(it->path, std::ios::binary | std::ios::trunc) << *it->bytes;
        } else {
            fs::remove(it->path, ec);
        }
    }
    saved_.clear();
    if (!home()) fail("the home did not come back after the input");
    // KIDSAPP_FUZZ_LOG=1 shows what each input left in the log (reading a finding).
    static const bool show = std::getenv("KIDSAPP_FUZZ_LOG") != nullptr;
    if (show) {
        // Set on the first call that prints, so the first time shown is close to 0 ms; later ones
        // span from one endInput to the next.
        static auto last = std::chrono::steady_clock::now();
        const auto now = std::chrono::steady_clock::now();
        for (const auto& l : engine::logcapture::lines()) std::fprintf(stderr, "%s\n", l.c_str());
        std::fprintf(stderr, "---- end of input, %.0f ms, %zu MiB of pictures\n",
                     std::chrono::duration<double, std::milli>(now - last).count(),
                     engine::textures::memoryInUse() >> 20);
        last = now;
    }
    done();
}

// ---------------------------------------------------------------- watchdog

namespace {

struct Dog {
    // Guards all the fields below. The thread holds it except while waiting on cv.
    std::mutex mu;
    std::condition_variable cv;
    bool armed = false;
    std::chrono::steady_clock::time_point deadline;
    std::string what;
    double seconds = 0;
    pthread_t owner{};  // the thread that armed it

    Dog() {
        std::thread([this] {
            std::unique_lock lock(mu);
            for (;;) {
                // The loop rechecks armed after every wake, so a spurious one does no harm.
                if (!armed) {
                    cv.wait(lock);
                    continue;
                }
                // A timeout alone is not enough: while the thread was getting the lock back, the
                // scope may have ended or a new one may have set a later deadline, so both are
                // read again.
                if (cv.wait_until(lock, deadline) == std::cv_status::timeout && armed &&
                    std::chrono::steady_clock::now() >= deadline) {
                    std::fprintf(stderr, "fuzz property broken: %s took more than %g s\n",
                                 what.c_str(), seconds);
                    // Stopped where it hangs, so the report shows that place.
                    ::pthread_kill(owner, SIGABRT);
                    // Reached only while the signal has not yet ended the process; abort is the
                    // fallback after five seconds.
                    std::this_thread::sleep_for(std::chrono::seconds(5));
                    std::abort();
                }
            }
        }).detach();
    }
};

Dog& dog() {
    static Dog* d = new Dog();  // its thread runs to the end of the process
    return *d;
}

}  // namespace

Watchdog::Watchdog(double seconds, std::string what) {
    // There is one Dog for the process, so scopes must not nest or overlap: a second one replaces
    // the deadline of the first, and its end disarms both.
    auto& d = dog();
    std::lock_guard lock(d.mu);
    d.armed = true;
    d.owner = ::pthread_self();
    d.seconds = seconds;
    d.what = std::move(what);
    // Whole milliseconds, the rest cut off: 2.5 s becomes 2500 ms.
    d.deadline = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    d.cv.notify_all();
}

Watchdog::~Watchdog() {
    auto& d = dog();
    std::lock_guard lock(d.mu);
    d.armed = false;
    // Wakes the thread from its timed wait so that it goes back to waiting without a deadline.
    d.cv.notify_all();
}

}  // namespace fuzz
