// Constants and the process-wide state that the entry point sets first: browsing
// context, mode flags, the content folders and the server configuration's marks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/files.h"
#include "engine/value.h"

namespace corelib {
bool& debugUser();  // corelib/net/netHooks.h
}

namespace app {

// `debugUser` of the process-wide state is the core library's flag itself, so
// the popup queue, the native debug alerts and the screens read one value,
// the one the user record sets.
struct DebugUserFlag {
    DebugUserFlag() = default;
    DebugUserFlag(const DebugUserFlag&) = default;
    // A fresh state (the entry point's first step) switches the flag off.
    DebugUserFlag& operator=(const DebugUserFlag&) {
        corelib::debugUser() = false;
        return *this;
    }
    DebugUserFlag& operator=(bool on) {
        corelib::debugUser() = on;
        return *this;
    }
    operator bool() const { return corelib::debugUser(); }
};

inline constexpr const char* ASSET_FOLDER = "Assets/";
inline constexpr const char* MAG_FOLDER = "Assets/assets_mag/";
inline constexpr const char* soupOfJusticeFont = "Soup of Justice";

// The paper sheet picture (ASSET_FOLDER "game/back_sheet.png", 900 x 650): the part a
// 4:3 drawing takes, on the paper and clear of its turned top-right corner, as a
// size and an offset of its centre from the sheet's, in the sheet's units.
inline constexpr double kSheetDrawingW = 768, kSheetDrawingH = 576, kSheetDrawingDX = -36;

// The built-in series list: records with `id`, `folder`, `pic` and, for the
// series with a background picture, `bg` = true.
engine::Value LICENCES();
// Named colours of 0..255 components: `royalBlue` {0, 59, 117}, `orange` {225, 79, 0}.
engine::Value COLORS();

struct Globals {
    std::string specialContext = "none";
    engine::Value gameContext;
    DebugUserFlag debugUser;
    bool magMode = false;
    engine::Value animationData;  // new-content marks
    engine::Value myData;         // currentWord
    std::function<void()> logMemory = [] {};
    std::function<void()> backButtonCallback;
    engine::Value pushManager;  // the core library's push registration
    std::string fawnFont = "Comic Neue";
    // While true (as the constants set it), the runner game starts without its countdown.
    bool DEBUG_NO_COUNTDOWN = true;
    // The platform's app name and version (none on the simulator) and Android version code.
    std::string appName = "kidsapp";
    std::optional<std::string> appVersion;
    std::optional<std::string> versionCode;

    engine::BaseDir CONTENT_DIR = engine::BaseDir::Caches;
    engine::BaseDir USER_CONTENT_DIR = engine::BaseDir::Documents;

    bool CONFIG_INIT_FROM_SERVER = false;
    double CONFIG_LAST_INIT_FROM_SERVER = -1;
    // Platform code -> highest content version the app may show; set by the
    // server configuration only.
    engine::Value version;
};

Globals& globals();
// Back to the first values (the entry point's step 1; tests).
void resetGlobals();

// A screen's `backButtonCallback`, in force while `owner` lives. Clearing it
// leaves alone a callback that another screen has set since (the next screen
// may set its own before this one hides).
void setBackButtonCallback(const std::shared_ptr<void>& owner, std::function<void()> fn);
void clearBackButtonCallback(const std::shared_ptr<void>& owner);

}  // namespace app
