/*
 * Answers what the app asks about its machine: fixed names, kernel facts, the host name, the
 * locale from environment variables, and a random device id kept on disk. Values set from outside,
 * the cached id and the accelerometer's listeners and queue share one static State, used without a
 * lock. info() maps text keys to the same functions that callers can use directly. The documents
 * folder must be set before deviceId() is asked, or the id is not kept; injected readings wait
 * until poll() hands them to the listeners.
 */
#include "engine/device.h"

#include <openssl/rand.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <vector>

#include "engine/digest.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace engine::device {
namespace {

namespace fs = std::filesystem;
const Logger llog("DEVICE");
constexpr const char* kIdFile = ".deviceid";

// reset() replaces all of this at once, so a new field needs a default that suits a fresh start.
// An empty `id` means not yet loaded.
struct State {
    std::string appName = "kidsapp";
    std::string appVersion = "0.0.0";
    std::string documents;
    std::string id;
    int width = 0, height = 0;
    std::function<long long()> textureMemory;
    std::map<int, std::function<void(const AccelerometerEvent&)>> listeners;
    std::vector<AccelerometerEvent> pending;
    int nextId = 1;
};

State& state() {
    static State s;
    return s;
}

utsname uname() {
    // Zeroed first, so the fields read as empty text should the system call fill nothing in.
    utsname u{};
    ::uname(&u);
    return u;
}

// Takes digits of either case, though randomId() writes lower case. The cast is needed because
// isxdigit is undefined for negative char values.
bool validId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// 16 bytes give the 32 digits validId() asks for. When OpenSSL's generator fails, the low byte of
// each random_device value is used instead.
std::string randomId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::random_device rd;
        for (auto& b : bytes) b = static_cast<unsigned char>(rd());
    }
    return digest::hex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// Why a kept id cannot be used, or empty when it can.
std::string idProblem(const std::string& s) {
    if (s.empty()) return "it is empty";
    if (!validId(s)) return "it does not hold 32 hexadecimal digits";
    return {};
}

// Reads the kept id, or makes and keeps a new one (written whole, flushed and
// renamed into place, so a crash never leaves half an id).
std::string loadOrCreateId(const std::string& dir) {
    fs::path file = fs::path(dir) / kIdFile;
    std::error_code ec;
    // symlink_status does not follow links, so a link to nothing counts as present and is moved
    // aside below. The is_regular_file test does follow them, so a link to a real file is read as
    // usual.
    if (fs::exists(fs::symlink_status(file, ec))) {
        std::ifstream in(file);
        std::string s;
        in >> s;
        std::string why = fs::is_regular_file(file, ec) ? idProblem(s) : "it is not a file";
        if (why.empty()) return s;
        // The account the old id named is out of reach from here: say so, and keep
        // the damaged file aside for whoever looks into it.
        fs::path aside = file;
        aside += ".damaged";
        // Clears an earlier damaged copy first, since a rename cannot replace a folder with a
        // file. Errors go into ec and do not stop the start.
        fs::remove_all(aside, ec);
        fs::rename(file, aside, ec);
        llog("the device id in " + file.string() + " is damaged (" + why + "); kept as " +
             aside.filename().string() + ", and a new id starts a new device account");
    }
    std::string id = randomId();
    // On failure the id is still returned, and deviceId() caches it, so later calls in this run
    // agree.
    if (!files::writeWhole(file.string(), id + "\n", true))
        llog("cannot keep the device id in " + dir + ": it lasts for this run only");
    return id;
}

// The first variable that is set and not empty wins; an empty one counts as unset.
std::string localeText() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "";
}

Locale parseLocale(std::string text) {
    // "fr_FR.UTF-8@euro" -> identifier "fr_FR"
    size_t cut = text.find_first_of(".@");
    if (cut != std::string::npos) text.resize(cut);
    Locale l;
    // Tested after the cut, so "C.UTF-8" gives US English too.
    if (text.empty() || text == "C" || text == "POSIX") return {"US", "en_US", "en"};
    l.identifier = text;
    size_t us = text.find('_');
    // Without a '_', us is npos and substr takes the whole text: "fr" gives language "fr" and an
    // empty country.
    l.language = text.substr(0, us);
    if (us != std::string::npos) l.country = text.substr(us + 1);
    return l;
}

}  // namespace

std::string platformName() { return "Linux"; }
std::string platformVersion() { return uname().release; }
std::string model() { return "Desktop"; }
std::string name() {
    char host[256] = {};
    // One byte less than the buffer is offered, so a host name that is cut short still ends in a
    // zero.
    if (::gethostname(host, sizeof host - 1) != 0) return "Desktop";
    return host;
}
std::string architecture() { return uname().machine; }
bool isSimulator() { return false; }
// Pointing with a mouse is what the development simulator does: screens that ask for
// several fingers take one.
std::string environment() {
    return runtime().input().pointer() == Input::Pointer::Mouse ? "simulator" : "device";
}
std::string orientation() { return "landscapeRight"; }

void setAppInfo(std::string appName, std::string appVersion) {
    state().appName = std::move(appName);
    state().appVersion = std::move(appVersion);
}
std::string appName() { return state().appName; }
std::string appVersion() { return state().appVersion; }

// Dropping the cached id makes the next deviceId() read or create the one in the new folder.
void setDocumentsDir(std::string absolutePath) {
    state().documents = std::move(absolutePath);
    state().id.clear();
}

// Goes to the disk only while the cache is empty; later calls return the same id until the folder
// is set again or reset() runs.
std::string deviceId() {
    auto& s = state();
    if (s.id.empty()) {
        if (s.documents.empty()) {
            llog("no documents folder: the device id lasts for this run only");
            s.id = randomId();
        } else {
            s.id = loadOrCreateId(s.documents);
        }
    }
    return s.id;
}

void setPixelSize(int width, int height) {
    state().width = width;
    state().height = height;
}
int pixelWidth() { return state().width; }
int pixelHeight() { return state().height; }

void setTextureMemoryProvider(std::function<long long()> provider) {
    state().textureMemory = std::move(provider);
}
long long textureMemoryUsed() {
    auto& p = state().textureMemory;
    return p ? p() : 0;
}

Locale locale() { return parseLocale(localeText()); }

std::string interfaceLanguage() {
    // LANGUAGE is a preference list ("fr:en"); its first entry wins.
    const char* list = std::getenv("LANGUAGE");
    if (list && *list) {
        std::string first(list);
        // With no ':' find gives npos and the whole text is kept. "fr_CA:en" becomes "fr_CA",
        // which parses to "fr".
        first = first.substr(0, first.find(':'));
        auto l = parseLocale(first);
        if (!l.language.empty()) return l.language;
    }
    auto l = locale();
    return l.language.empty() ? "en" : l.language;
}

// Numbers come back as decimal text. Asking for "deviceID" may create the id file, as deviceId()
// does.
std::string info(std::string_view key) {
    if (key == "platformName" || key == "platform") return platformName();
    if (key == "platformVersion") return platformVersion();
    if (key == "model") return model();
    if (key == "name") return name();
    if (key == "architectureInfo") return architecture();
    if (key == "environment") return environment();
    if (key == "appName") return appName();
    if (key == "appVersionString") return appVersion();
    if (key == "deviceID") return deviceId();
    if (key == "textureMemoryUsed") return std::to_string(textureMemoryUsed());
    if (key == "orientation") return orientation();
    return "";
}

// Ids rise from 1 and are not reused before reset(). The map is sorted by id, so listeners are
// called in the order they were added.
int addAccelerometerListener(std::function<void(const AccelerometerEvent&)> listener) {
    int id = state().nextId++;
    state().listeners[id] = std::move(listener);
    return id;
}
void removeAccelerometerListener(int id) { state().listeners.erase(id); }
size_t accelerometerListenerCount() { return state().listeners.size(); }
void injectAccelerometer(const AccelerometerEvent& event) { state().pending.push_back(event); }

void poll() {
    auto& s = state();
    // The queue is taken out first: a reading injected by a listener waits for the next poll()
    // instead of growing the list being walked.
    auto events = std::move(s.pending);
    s.pending.clear();
    for (const auto& ev : events) {
        // A listener may remove itself or others while the event goes round.
        std::vector<int> ids;
        for (const auto& [id, l] : s.listeners) ids.push_back(id);
        for (int id : ids) {
            // Looked up again because an earlier listener may have removed this one. One added
            // meanwhile starts with the next event.
            auto it = s.listeners.find(id);
            if (it != s.listeners.end()) {
                // Called through a copy, so a listener that removes itself does not destroy the
                // function it is running in.
                auto l = it->second;
                guardCall("accelerometer", [&] { l(ev); });
            }
        }
    }
}

// Also forgets the documents folder and the app's name and version; the id file stays on disk.
void reset() { state() = State(); }

}  // namespace engine::device
