// The language codes the app knows, and the choice of a valid language.
#pragma once

#include <string>

#include "engine/value.h"

namespace app::Localisation {

inline constexpr const char* EN = "en";
inline constexpr const char* FR = "fr";
inline constexpr const char* DE = "de";
inline constexpr const char* ES = "es";
inline constexpr const char* IT = "it";
inline constexpr const char* CN = "cn";

engine::Value orderedTable();  // "en", "fr", "de", "es", "it"
engine::Value codeTable();     // 1036 -> "fr", 1033 -> "en", 1031 -> "de" (keys as text)
engine::Value nameTable();     // "French", "français", ... -> code

// The device's interface language: the platform's, unless one was set (tests);
// setting "" goes back to the platform's.
void setDeviceLanguage(std::string lang);
std::string deviceLanguage();

// A code the configuration lists under languages.available: the given one (or
// the device's), cut to two characters, else "en".
std::string getValidLanguage(const std::string& lang = "");

}  // namespace app::Localisation
