// What the content services need of their neighbours: the web-service client,
// the start-up machine, the scene manager, popups, analytics, timers and the
// engine's transfers. Each hook has a default wired to the real service once it
// exists; tests replace them with fakes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/value.h"

namespace app {

using engine::Value;

// One event of a file transfer, in the engine's phases.
struct TransferEvent {
    enum class Phase { Began, Progress, Ended };
    Phase phase = Phase::Began;
    bool isError = false;  // transport failure, or a target that could not be formed
    long status = 0;
    long long bytesTransferred = 0;
    long long bytesEstimated = -1;  // -1 when the server announced none
    std::string errorMessage;
    bool refused = false;  // never sent: the address was refused (errorMessage says why)
};

struct ContentServices {
    using Callback = std::function<void(const Value&)>;

    // Build and connection.
    std::function<bool()> online;         // configuration key `online`
    std::function<bool()> connexionIsUp;  // the web-service client's probe
    std::function<Value()> getUserId;     // nil without a user

    // Web services: "catalog" (payload to ok, anything else to fail) and "s3file".
    std::function<void(Callback ok, Callback fail)> getCatalog;
    std::function<void(const std::string& fullid, Callback done)> getFile;

    // Start-up machine and screens.
    std::function<void(const Value& event)> screenUpdate;  // `update` of `screenManager`
    // Opens a scene; false when no scene of that name exists (nothing happens then).
    std::function<bool(const std::string& name, const Value& params)> gotoScene;
    std::function<std::string()> currentScene;
    std::function<void(const std::string& text, std::function<void()> ok, int w, int h)> addPopup;
    std::function<void(const std::string& title, const std::string& message,
                       const std::string& button)>
        alert;
    std::function<void(const Value& params)> fadeToHome;
    std::function<void(const std::string& event, const std::string& label)> logEvent;

    // Clock and timers (engine clock in the app, a virtual one in tests).
    std::function<double()> nowSeconds;
    std::function<void(double ms, std::function<void()>)> after;

    // Transfers. A download writes to a temporary name beside the target and
    // renames it only when whole; events arrive later, from the main loop.
    std::function<void(const std::string& url, const std::string& name, engine::BaseDir base,
                       std::function<void(const TransferEvent&)> listener)>
        download;
    // Checked extraction of an archive into a folder (refuses unsafe names);
    // done(ok, entry names, error).
    std::function<void(
        const std::string& zip, engine::BaseDir zipBase, const std::string& dest,
        engine::BaseDir destBase,
        std::function<void(bool, const std::vector<std::string>&, const std::string&)> done)>
        extract;

    // Full-screen video playback (path or URL, from a base folder or remote);
    // `done` hears whether it played (false: it could not be opened or decoded).
    std::function<void(const std::string& source, std::optional<engine::BaseDir> base,
                       std::function<void(bool played)> done)>
        playVideo;
    std::function<std::string()> platformName;
};

// The process-wide hooks (defaults filled on first use).
ContentServices& contentServices();
// Puts the defaults back (tests).
void resetContentServices();

// Folders: `CONTENT_DIR` (caches online, resources offline) and `USER_CONTENT_DIR`.
engine::BaseDir contentDir();
engine::BaseDir userContentDir();
// Configuration key `contentPath`, "content" by default.
std::string contentPath();

// The one check of every name from outside data that becomes part of a path (an
// item, a sticker id's parts, a picture or voice file). One component: not empty,
// at most kMaxNameLength bytes, no "/", "\\", "..", NUL or control character, no
// leading ".".
inline constexpr size_t kMaxNameLength = 128;
inline constexpr size_t kMaxPathLength = 1024;
bool safeComponent(std::string_view part);
// A relative path of at most kMaxPathLength bytes made only of safe components.
bool safePath(std::string_view path);

}  // namespace app
