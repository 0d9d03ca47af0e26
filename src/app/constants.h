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
namespace commonUI {
bool& magMode();  // corelib/ui/tiles.h
}
}  // namespace corelib

namespace app {

// A flag of the process-wide state that the core library owns: it reads and
// writes the library's one value (`debugUser` is the one the user record sets,
// read by the popup queue, the native debug alerts and the screens), and a
// fresh state (the entry point's first step) switches it off.
template <bool& (*Flag)()>
struct KitFlag {
    KitFlag() = default;
    KitFlag(const KitFlag&) = default;
    KitFlag& operator=(const KitFlag&) {
        Flag() = false;
        return *this;
    }
    KitFlag& operator=(bool on) {
        Flag() = on;
        return *this;
    }
    operator bool() const { return Flag(); }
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
    KitFlag<&corelib::debugUser> debugUser;
    KitFlag<&corelib::commonUI::magMode> magMode;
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
