// Global helpers every module uses: logging, platform codes, the activity
// indicator, debug and upgrade alerts, text splitting, record copying,
// merging, inheriting and translating, and JSON files.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/value.h"

namespace corelib {

using engine::Value;

// One console line; llog prefixes "[DEFAULT] ".
void log(std::string_view text);
void llog(std::string_view message);

// The text form of a value: numbers as JSON writes them, "true", "nil", "table", ...
std::string tostring(const Value& v);

// Does nothing; the default callback.
Value noop(const engine::Args& = {});
Value noopFunction();  // noop as a function value

// Platform of the device ("Linux" on the desktop) and its short code.
const std::string& platformName();
const std::string& platformCode();       // "osx", "win", "ios", "android", else "none"
void setPlatformName(std::string name);  // the device layer sets it once
std::string platformCodeOf(std::string_view name);
Value PlatformName();  // the four names, each keyed by itself
Value PlatformCode();  // name -> code

// Hooks to the platform's native UI and timers. A hook left empty uses the
// platform's own (indicator, timer, alert, store page); the text falls back to
// the text source below, and without a debug-user check no one is a debug user.
struct UiHooks {
    std::function<void(bool)> showActivityIndicator;
    std::function<void(int ms, std::function<void()>)> startTimer;
    // title, message, buttons, called with the 1-based index of the chosen button
    std::function<void(const std::string&, const std::string&, const std::vector<std::string>&,
                       std::function<void(int)>)>
        showAlert;
    // store id, Android package name (may be empty); the store is "google" on Android.
    // True when a page was opened.
    std::function<bool(const std::string&, const std::string&)> openStorePage;
    std::function<bool()> isDebugUser;
    // Text of a key (the text table sits above this layer); the key itself without it.
    std::function<std::string(const std::string&)> text;
};
void setUiHooks(UiHooks hooks);
UiHooks& uiHooks();
// The text table installs itself here, so alert texts are translated whatever the hooks.
void setTextSource(std::function<std::string(const std::string&)> source);
// The platform's store page for an app-store id (and an Android package), store "google".
// True when a page was opened.
bool openStorePage(const std::string& id, const std::string& androidPackage = "");

// Shows or hides the activity indicator (never on Android); once shown it
// switches itself off after 4000 ms.
void spinner(bool on = false);
bool spinnerShown();

void debugPopup(const std::string& text);
void upgradePopup(const std::string& text = "");

// One byte per character of a UTF-8 text (Latin-1 range); larger characters are dropped.
std::string utf8_decode(std::string_view text);
// Capitals of a text: a-z, and the accented small letters of French folded to
// their plain capitals (é è ê to E, ç to C, ...); other bytes as they stand.
std::string upper(std::string_view text);

// Pieces between matches of a pattern ("%." a point, "." any character, other
// characters literal). A leading empty piece and an empty rest are dropped.
std::vector<std::string> split(std::string_view text, std::string_view separator);
Value splitToList(std::string_view text, std::string_view separator);

Value deepcopy(const Value& v);  // engine::deepCopy
Value deepcopy_simple(const Value& v);
// Copy with every value named by the map replaced and "nil" values dropped.
Value deeptranslate(const Value& v, const Value& map);
// Merges second into first in place and gives first.
Value tableMerge(const Value& first, const Value& second);
// Fills second from first in place (list positions aside) and gives second.
Value tableInherit(const Value& first, const Value& second);
std::array<Value, 4> splitA(const Value& list);

// A JSON reader's error fit for the log: the position and the reason, without
// the text it last read (which may be a token or a key of the file).
std::string jsonErrorForLog(std::string_view error);

// A base folder named in configuration ("DocumentsDirectory", "CacheDirectory",
// ...) or given as the constants' handle.
std::optional<engine::BaseDir> baseDirOf(const Value& v);

// JSON files of a base folder, documents by default.
Value loadJson(std::string_view file, engine::BaseDir dir = engine::BaseDir::Documents);
void saveJson(const Value& data, std::string_view file,
              engine::BaseDir dir = engine::BaseDir::Documents, bool userPrivate = false);

}  // namespace corelib
