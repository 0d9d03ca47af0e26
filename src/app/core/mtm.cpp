/*
 * Measures each image or text by reading the texture memory before and after its making, and keeps
 * the records in one State shared by four engine hooks. The begin hook stores the reading, the
 * create hook turns it into a record, the remove hook clears the record's held flag, and the
 * download hook remembers where pictures came from. A download must be noted before its picture is
 * created, or the record keeps the file path as its label.
 */
#include "app/core/mtm.h"

#include <cmath>
#include <cstdio>

#include "corelib/coreapp.h"
#include "engine/device.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/net.h"

namespace app::mtm {

namespace {

constexpr const char* kModule = "scripts.core.mtm";

struct State {
    std::vector<ObjectRecord> objects;
    std::vector<RemoteImage> remote;
    long long memBefore = 0;
    int texts = 0;
};

// The state of the last load; the hooks hold it too, so a hook left behind by
// a registry that was reset never writes into freed memory.
std::shared_ptr<State>& current() {
    static std::shared_ptr<State> s;
    return s;
}

// Whole numbers are printed without exponent or decimals. The finite check and the 1e15 limit come
// before the cast, which would be undefined for NaN, infinity or values too large for long long.
std::string numberText(double n) {
    if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
        return buf;
    }
    return engine::Value(n).asString();
}

std::string describe(const ObjectRecord& r) {
    std::string line;
    if (kShowAddresses) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(r.texRef.lock().get()));
        line += buf;
    }
    return line + " " + formatNumber(double(r.memUsed)) + " " + r.texName.value_or("nil");
}

void onCreated(State& s, engine::DisplayObject& obj, const engine::display::Creation& c) {
    const std::string_view factory = c.factory;
    const bool image = factory == "newImage" || factory == "newImageFromSheet";
    const bool imageRect = factory == "newImageRect";
    const bool text = factory == "newText";
    // Objects from other factories get no record and so never appear in the report.
    if (!image && !imageRect && !text) return;
    ObjectRecord r;
    r.texRef = obj.shared_from_this();
    // A difference of two readings, so 5000 before and 4000 after gives -1000.
    r.memUsed = engine::device::textureMemoryUsed() - s.memBefore;
    if (text) {
        // Counts up before use, so the first text is "Text 1"; the counter belongs to State and
        // starts over with each load.
        r.texName = "Text " + std::to_string(++s.texts);
    } else if (!c.path.empty()) {
        r.texName = c.path;
        // A picture saved by a remote load is named by its web address.
        if (image) {
            // Downloads are noted by absolute path, so the picture's path is resolved before
            // comparing. The first match in download order wins.
            auto file = engine::files::path(c.path, c.base);
            for (const auto& remote : s.remote)
                if (file && remote.userName == *file) {
                    r.texName = remote.url;
                    break;
                }
        }
    }
    if (kVerbose) engine::log("+ " + describe(r));
    s.objects.push_back(std::move(r));
}

void onRemoved(State& s, engine::DisplayObject& obj) {
    for (auto& r : s.objects) {
        // Released records stay in the list, so they are passed over first; a record whose object
        // is gone locks to null and cannot match.
        if (!r.held || r.texRef.lock().get() != &obj) continue;
        r.held = false;
        if (kVerbose) engine::log("- " + describe(r));
        return;
    }
}

const corelib::ModuleRegistration reg(kModule, [] {
    auto s = std::make_shared<State>();
    // current() is the lasting owner, and the hooks below carry only weak pointers. Replacing it
    // on a new load frees the earlier State and turns hooks still bound to that one into no-ops.
    current() = s;
    if (!kMonitoring) return engine::Value(true);
    std::weak_ptr<State> weak = s;
    // There is a single slot for the reading, so a creation is measured from the most recent begin
    // event.
    engine::display::setCreateBeginHook([weak](const engine::display::Creation&) {
        if (auto st = weak.lock()) st->memBefore = engine::device::textureMemoryUsed();
    });
    engine::display::setCreateHook(
        [weak](engine::DisplayObject& o, const engine::display::Creation& c) {
            if (auto st = weak.lock()) onCreated(*st, o, c);
        });
    engine::display::setRemoveHook([weak](engine::DisplayObject& o) {
        if (auto st = weak.lock()) onRemoved(*st, o);
    });
    engine::net::setDownloadHook([weak](const std::string& url, const std::string& path) {
        if (auto st = weak.lock()) st->remote.push_back({url, path});
    });
    return engine::Value(true);
});

// Lets records() and remoteImages() return a reference even before the first load.
const std::vector<ObjectRecord> kNoObjects;
const std::vector<RemoteImage> kNoRemote;

}  // namespace

void load() { corelib::coreapp().require(kModule); }

std::string addCommas(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Counts the characters still to come: in "12345" three follow the "2", giving "12,345".
        // The test for more than zero prevents a comma at the end.
        size_t after = text.size() - i - 1;
        if (after > 0 && after % 3 == 0) out += ',';
    }
    return out;
}

std::string formatNumber(double n) {
    std::string s = addCommas(numberText(n));
    // The size test also guards the unsigned subtraction, which would wrap for longer text. 1024
    // becomes "1,024" with four blanks in front.
    if (s.size() < 9) s.insert(0, 9 - s.size(), ' ');
    return s + " bytes ";
}

// Logs nothing before the first load. Released records are left out of the sum: 2048 and 1024 held
// with 512 released give "3,072".
void report() {
    auto s = current();
    if (!kMonitoring || !s) return;
    engine::log("");
    engine::log("--- Unreleased Texture Memory ---");
    long long total = 0;
    for (const auto& r : s->objects) {
        if (!r.held) continue;
        engine::log(". " + describe(r));
        total += r.memUsed;
    }
    engine::log("--- Total " + addCommas(std::to_string(total)));
    engine::log("--- Sys   " + addCommas(std::to_string(engine::device::textureMemoryUsed())));
}

// The reference points into the current State, so it must not be kept across another load.
const std::vector<ObjectRecord>& records() { return current() ? current()->objects : kNoObjects; }
const std::vector<RemoteImage>& remoteImages() { return current() ? current()->remote : kNoRemote; }

}  // namespace app::mtm
