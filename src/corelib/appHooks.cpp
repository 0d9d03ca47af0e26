/*
 * Keeps one process-wide table of functions in which every member can be called at any time. The
 * first use builds the table from the defaults, and an install fills its own gaps before replacing
 * the whole table. Gaps are filled from the defaults, not from the table in force, so installing
 * only `font` resets the other members.
 */
#include "corelib/appHooks.h"

#include "corelib/coreutils.h"

namespace corelib {

namespace {

using engine::Value;

// The answers of an app with nothing configured: an empty configuration, the
// keys as their own texts, no languages or preferences, the resources' content.
void fillDefaults(AppHooks& h) {
    if (!h.conf) h.conf = [] { return Value(engine::Table::make()); };
    if (!h.getConf)
        h.getConf = [](const std::string&, const Value& override) {
            // With no named configuration to lay it over, a table override is the whole answer,
            // copied so that the caller's record is not shared.
            return override.isTable() ? deepcopy(override) : Value(engine::Table::make());
        };
    if (!h.getSubConf)
        h.getSubConf = [](const std::string&, const std::string&, const std::string&) {
            return Value();
        };
    if (!h.screenW) h.screenW = [] { return 1200.0; };
    if (!h.screenH) h.screenH = [] { return 800.0; };
    if (!h.text) h.text = [](std::string_view key) { return std::string(key); };
    if (!h.upperText) h.upperText = [](std::string_view key) { return upper(key); };
    if (!h.language) h.language = [](const std::string& def) { return def; };
    if (!h.contextLanguage)
        h.contextLanguage = [](const std::string&, const std::string& def) { return def; };
    if (!h.secondaryLanguage) h.secondaryLanguage = [](const std::string& def) { return def; };
    if (!h.preference) h.preference = [](const std::string&) { return Value(); };
    if (!h.setPreference) h.setPreference = [](const std::string&, const Value&) {};
    if (!h.contentDir) h.contentDir = [] { return engine::BaseDir::Resources; };
    if (!h.font) h.font = [] { return std::string("Comic Neue"); };
    if (!h.storeRef)
        h.storeRef = [](const std::string&, const engine::DisplayObjectRef&, const std::string&) {};
    if (!h.getRef)
        h.getRef = [](const std::string&, const std::string&) {
            // Null even for a name just stored, as the default storeRef keeps nothing.
            return engine::DisplayObjectRef();
        };
    if (!h.cleanRef) h.cleanRef = [](const std::string&, const std::string&) {};
}

// Built on first use, so code running before main can install or read hooks whatever the order of
// static initialization.
AppHooks& table() {
    static AppHooks hooks = [] {
        AppHooks h;
        fillDefaults(h);
        return h;
    }();
    return hooks;
}

}  // namespace

// The reference outlives an install, which assigns into the same object.
const AppHooks& appHooks() { return table(); }

void setAppHooks(AppHooks hooks) {
    fillDefaults(hooks);
    table() = std::move(hooks);
}

}  // namespace corelib
