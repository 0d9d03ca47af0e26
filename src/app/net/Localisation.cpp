/*
 * Turns a requested language, or else the device's, into a code the configuration lists, with "en"
 * as the last resort. One process-wide string can replace the platform's answer, and the lookup
 * tables are built anew on each call.
 */
#include "app/net/Localisation.h"

#include "app/gameConf/gameConf.h"
#include "engine/device.h"

namespace app::Localisation {

using engine::Table;
using engine::Value;

namespace {
// Empty: ask the platform each time.
std::string& override() {
    static std::string lang;
    return lang;
}
}  // namespace

Value orderedTable() { return Value(Table::array({EN, FR, DE, ES, IT})); }

Value codeTable() { return Value(Table::object({{"1036", FR}, {"1033", EN}, {"1031", DE}})); }

Value nameTable() {
    return Value(Table::object({{"French", FR},
                                {"français", FR},
                                {"Français", FR},
                                {"English", EN},
                                {"english", EN},
                                {"German", DE},
                                {"Deutsch", DE},
                                {"deutsch", DE},
                                {"Spanish", ES}}));
}

void setDeviceLanguage(std::string lang) { override() = std::move(lang); }
std::string deviceLanguage() {
    return override().empty() ? engine::device::interfaceLanguage() : override();
}

std::string getValidLanguage(const std::string& given) {
    std::string lang = given.empty() ? deviceLanguage() : given;
    // Regional codes match on their language part: "fr-CA" is cut to "fr". Letter case is kept, so
    // "FR" does not match a listed "fr".
    if (lang.size() > 2) lang = lang.substr(0, 2);
    Value available = gameConf().path("languages.available");
    // The list counts from 1, and an entry that is not a string is passed over.
    for (size_t i = 1; i <= available.size(); ++i)
        if (available.at(i).isString() && available.at(i).strRef() == lang) return lang;
    return "en";
}

}  // namespace app::Localisation
