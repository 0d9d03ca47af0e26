/*
 * Holds the settings in one in-memory record and moves them to and from a JSON file in the
 * documents folder. The record starts from the configured defaults; a load lays the file's usable
 * values over it, and a save writes the six listed keys back. The set of keys that the last load
 * found usable tells a stored choice from a default. The user record is a separate table, but
 * creating it triggers the preferences load, so code that needs the stored values must have
 * touched the user first or load them itself.
 */
#include "app/core/Preferences.h"

#include "app/gameConf/gameConf.h"
#include "app/net/Localisation.h"
#include "corelib/coreutils.h"
#include "engine/files.h"
#include "engine/log.h"

namespace app {

using engine::Table;
using engine::Value;

namespace {
const engine::Logger llog("PREFS");
}

Preferences& Preferences::instance() {
    static Preferences p;
    return p;
}

const std::array<const char*, 6>& Preferences::keys() {
    static const std::array<const char*, 6> k = {
        "pushNotificationEnabled", "soundEnabled",      "localisation",
        "primaryLanguage",         "secondaryLanguage", "activityLanguage"};
    return k;
}

// The four language entries share one value: the configured text at languages.default, or "en"
// when that is missing, empty or not a string.
Value Preferences::defaults() {
    Value d = gameConf().path("languages.default");
    std::string lang = d.isString() && !d.strRef().empty() ? d.strRef() : "en";
    return Value(Table::object({{"pushNotificationEnabled", true},
                                {"soundEnabled", true},
                                {"localisation", lang},
                                {"primaryLanguage", lang},
                                {"secondaryLanguage", lang},
                                {"activityLanguage", lang}}));
}

void Preferences::resetToDefaults() {
    // The whole record is replaced, so keys added through set that are not among the six go too.
    record_ = defaults();
    saved_.clear();
}

// A missing key yields visible text, so asking for "foo" gives "#foo"; get answers nil for the
// same key.
Value Preferences::byName(const std::string& key) const {
    Value v = record_.get(key);
    if (v.isNil()) {
        llog("[Preferences] : no entry for " + key);
        return Value("#" + key);
    }
    llog("calling key " + key);
    return v;
}

void Preferences::set(const std::string& key, Value v) { record_.set(key, std::move(v)); }

Value Preferences::get(const std::string& key) {
    Value v = record_.get(key);
    if (v.isNil()) {
        llog("No such pref key : " + key);
        return Value();
    }
    if (key == "primaryLanguage" || key == "secondaryLanguage") {
        // An empty text is a saved value, not "ask the device".
        std::string valid =
            Localisation::getValidLanguage(v.isString() && !v.strRef().empty() ? v.strRef() : "#");
        // Reading changes the record: the validated language replaces the stored one, and a later
        // save writes it. A missing or non-string value never reaches this point as such, since
        // nil returned above and other kinds were passed on as "#".
        record_.set(key, valid);
        return Value(valid);
    }
    return v;
}

void Preferences::save(const std::string& file) {
    auto out = Table::make();
    out->preferObject = true;
    Value d;
    for (const char* k : keys()) {
        llog(std::string("saving property") + k);
        Value v = record_.get(k);
        // A placeholder saved would stay for good: a key without a value saves its default.
        if (v.isNil()) {
            // The defaults are built at most once per save, and only when some key has no value.
            if (d.isNil()) d = defaults();
            v = d.get(k);
            llog(std::string("no value for ") + k + ", its default is saved");
        }
        out->set(k, v);
    }
    if (!engine::files::writeFile(file, engine::toJson(Value(out)), engine::BaseDir::Documents,
                                  true))
        llog("Save: Failed to open file '" + file + "'");
}

void Preferences::loadFromFile(const std::string& file) {
    auto text = engine::files::readFile(file, engine::BaseDir::Documents);
    if (!text) {
        llog("LoadFromFile: Failed to open file '" + file + "'");
        // Without a file, neither the record nor the set of saved keys changes, so earlier values
        // stay in memory.
        return;
    }
    std::string err;
    Value data = engine::parseJson(*text, &err);
    if (!data.isTable()) {
        llog("LoadFromFile: '" + file + "' is not a JSON object" +
             (err.empty() ? "" : ": " + corelib::jsonErrorForLog(err)));
        // With an empty table every key fails the test below, so a broken file puts all six keys
        // back to their defaults.
        data = Value(Table::make());
    }
    // A key the file lacks, or holds as the wrong kind of value, keeps its default.
    Value d = defaults();
    saved_.clear();
    std::string kept;
    for (const char* k : keys()) {
        Value v = data.get(k);
        // The default's own kind decides what is accepted. For example, soundEnabled given as the
        // text "yes" is refused and stays true, while an empty text for a language passes as a
        // string.
        const bool isSwitch = d.get(k).isBool();
        if (isSwitch ? v.isBool() : v.isString()) {
            record_.set(k, v);
            saved_.insert(k);
        } else {
            record_.set(k, d.get(k));
            kept += std::string(kept.empty() ? "" : ", ") + k;
        }
    }
    if (!kept.empty()) llog("'" + file + "' has no usable " + kept + ": the defaults are kept");
}

bool Preferences::saved(const std::string& key) const { return saved_.count(key) > 0; }

bool Preferences::exists(const std::string& file) const {
    return engine::files::readFile(file, engine::BaseDir::Documents).has_value();
}

User& User::instance() {
    static User u;
    // The second static makes create run once, after the object exists; later calls skip it.
    static const bool made = (u.create(), true);
    (void)made;
    return u;
}

void User::create() {
    record_ = Value(Table::make());
    Preferences::instance().loadFromFile();
}

// Merges into the record: given keys overwrite, others stay, and a value that is not a table
// changes nothing.
void User::createFromStream(const Value& info) {
    auto t = info.asTable();
    if (!t) return;
    for (const auto& [k, v] : t->entries()) record_.set(k, v);
}

}  // namespace app
