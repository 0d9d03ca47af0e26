// The texture-memory monitor ("scripts.core.mtm"), a development tool that finds
// display objects whose texture memory was never given back. Once loaded it
// watches the display engine's creation and removal hooks: every image, image
// rectangle and text made is recorded with the change of the texture memory in
// use across its making and a label (the picture's file, the web address it was
// downloaded from, or "Text <n>"); an object removed from its group is marked
// released. report() logs the objects still held, with the totals. The app never
// loads it; loading it once (require through the core registry) starts recording.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display.h"

namespace app::mtm {

// Switches, fixed when the module is built.
inline constexpr bool kMonitoring = true;
inline constexpr bool kVerbose = false;
inline constexpr bool kShowAddresses = false;

struct ObjectRecord {
    std::weak_ptr<engine::DisplayObject> texRef;  // the object made
    bool held = true;                             // cleared when it is removed
    long long memUsed = 0;                        // bytes; negative when memory fell meanwhile
    std::optional<std::string> texName;           // absent for a sheet frame
};
struct RemoteImage {
    std::string url;
    std::string userName;  // the file the picture was saved to (absolute path)
};

// Loads the module (once per registry) and gives nothing; recording has begun.
void load();
// Logs "", "--- Unreleased Texture Memory ---", one line per object still held
// (". ", formatNumber of its memory, a blank and its label, "nil" when none),
// "--- Total " and addCommas of their sum, "--- Sys   " and addCommas of the
// texture memory in use now.
void report();
// A comma after every character that is followed by a positive multiple of three
// characters: "1234567" -> "1,234,567", "-123" -> "-,123".
std::string addCommas(std::string_view text);
// addCommas of n, blanks in front up to nine characters, then " bytes ".
std::string formatNumber(double n);

// What was recorded (for tests).
const std::vector<ObjectRecord>& records();
const std::vector<RemoteImage>& remoteImages();

}  // namespace app::mtm
