/*
 * Keeps the app's texts in a table of key, then language, then text, and answers lookups with a
 * fallback to English and at last to "&" plus the key. The single instance loads the built-in JSON
 * when first used, and setText and setTexts later add to it or overwrite it. Keys pass through
 * formatKey both when stored and when looked up, so spellings that differ in case or a leading "#"
 * meet. getText uses language_, while the other contexts have their languages in context_. Gaps
 * met by getText go to the reporter; call and getLocText do not report.
 */
#include "app/Languages/translations.h"

#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "engine/files.h"
#include "engine/log.h"

namespace app {

using engine::Table;
using engine::Value;

namespace {
const engine::Logger llog("TRANS");
const char* kBuiltinFile = "Languages/builtin.json";

std::string defaultLanguage() {
    // Asked again on each call instead of being cached; a missing, empty or non-string setting
    // gives "en".
    Value d = gameConf().path("languages.default");
    return d.isString() && !d.strRef().empty() ? d.strRef() : std::string("en");
}

void reportToAnalytics(const std::string& name, const std::string& message,
                       const std::string& level) {
    Value am = corelib::coreapp().analyticsManager;
    // Looked up at the time of each report, so reports made before the manager has a logError
    // function are dropped.
    Value logError = am.get("logError");
    if (logError.isFunction()) logError(name, message, level);
}
// The core library's alerts take their texts from this table.
const bool textSourceInstalled = [] {
    // Runs during static initialisation but only hands over a function. The table is not built
    // until a text is asked for, which leaves the file reading out of that phase.
    corelib::setTextSource([](const std::string& key) { return _t(key); });
    return true;
}();
}  // namespace

Translations& Translations::instance() {
    static Translations t;
    return t;
}

Translations& translations() { return Translations::instance(); }

Translations::Translations() : reporter_(reportToAnalytics) { create(); }

void Translations::create() {
    context_.clear();
    language_.reset();
    // A fresh table also drops texts added by setText. It is put in place before anything can
    // fail, so has() finds a table even when the built-in file is missing or broken. The reporter
    // is left as it was.
    data_ = Value(Table::make());
    auto text = engine::files::readFile(kBuiltinFile, engine::BaseDir::Resources);
    if (!text) {
        llog(std::string("no built-in texts (") + kBuiltinFile + ")");
        return;
    }
    std::string err;
    Value builtin = engine::parseJson(*text, &err);
    if (!builtin.isTable()) {
        llog(std::string(kBuiltinFile) + " is not valid JSON: " + err);
        return;
    }
    for (const auto& [key, langs] : builtin.asTable()->entries()) {
        auto lt = langs.asTable();
        // An entry that is not a table of languages is skipped, and so is a text that is not a
        // string; the rest still loads.
        if (!lt) continue;
        for (const auto& [lang, t] : lt->entries())
            if (t.isString()) setText(key, lang, t.strRef());
    }
}

std::string Translations::formatKey(std::string_view key) {
    std::string k(key);
    // Only ASCII letters change, so the bytes of UTF-8 characters stay intact. "#Hello_World"
    // becomes "hello_world", and "##a" becomes "#a".
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!k.empty() && k[0] == '#') k.erase(0, 1);
    return k;
}

void Translations::report(const std::string& message) {
    if (reporter_) reporter_("loc_error", message, "error");
}

bool Translations::has(const std::string& key) const {
    return data_.asTable()->has(formatKey(key));
}

std::string Translations::lookup(const std::string& language, const std::string& rawKey) {
    const std::string key = formatKey(rawKey);
    Value entry = data_.get(key);
    if (!entry.isTable()) {
        llog("Error Translation : no entry for " + key);
        report("no such loc key : " + key);
        // The "&" makes a missing text visible on screen: an unknown "#Play" shows as "&play".
        return "&" + key;
    }
    Value text = entry.get(language);
    if (!text.isString()) {
        report("no loc in " + getLanguage(defaultLanguage()) + " for key " + key);
        // The gap is reported even when English fills it: asked for "fr" with only "en" present,
        // the caller gets the English text.
        Value en = entry.get("en");
        return en.isString() ? en.strRef() : "&" + key;
    }
    return text.strRef();
}

std::string Translations::getText(const std::string& key) {
    return lookup(getLanguage(defaultLanguage()), key);
}

std::string Translations::getText(const std::string& language, const std::string& key) {
    return lookup(language, key);
}

std::string Translations::getConText(const std::string& context, const std::string& key) {
    // A context without a language gives English, not the interface language.
    return getText(getContextLanguage(context, "en"), key);
}

std::string Translations::byName(const std::string& key) {
    llog("Translation : calling key " + key);
    return getText(key);
}

// The result is empty only when the key exists but has neither the current language nor English.
// An unknown key still gives "&" plus the key.
std::optional<std::string> Translations::call(const std::string& rawKey) {
    const std::string key = formatKey(rawKey);
    Value entry = data_.get(key);
    if (!entry.isTable()) {
        llog("Error Translation : no entry for " + key);
        return "&" + key;
    }
    const std::string lang = getLanguage(defaultLanguage());
    Value text = entry.get(lang);
    if (text.isString()) return text.strRef();
    llog("No translation for " + key + " in " + lang + ", using en");
    Value en = entry.get("en");
    if (en.isString()) return en.strRef();
    return std::nullopt;
}

void Translations::setText(const std::string& key, const std::string& language,
                           const std::string& text) {
    const std::string k = formatKey(key);
    Value entry = data_.get(k);
    if (!entry.isTable()) {
        entry = Value(Table::make());
        // The text is set through entry after it is stored, so this relies on entry and the stored
        // value being the same table.
        data_.set(k, entry);
    }
    entry.set(language, text);
}

void Translations::setTexts(const std::string& language, const Value& textTable) {
    auto t = textTable.asTable();
    if (!t) return;
    // Numbers are stored as their text and other kinds of value are skipped. Texts already there
    // under other keys or languages remain.
    for (const auto& [k, v] : t->entries())
        if (v.isString() || v.isNumber()) setText(k, language, v.asString());
}

void Translations::setSecondaryLanguage(const std::string& lang) {
    // "interface" is left out, so the interface language does not change.
    for (const char* c : {"games", "videos", "books"}) context_[c] = lang;
}

void Translations::setContextLanguage(const std::string& context, const std::string& lang) {
    context_[context] = lang;
    // getText reads language_ and getConText reads the map, so the interface language has to be
    // written to both.
    if (context == "interface") language_ = lang;
}

std::string Translations::getSecondaryLanguage(const std::string& def) const {
    // "videos" stands for all three contexts that setSecondaryLanguage fills, so setting that
    // context alone also changes the answer here.
    return getContextLanguage("videos", def);
}

std::string Translations::getContextLanguage(const std::string& context,
                                             const std::string& def) const {
    auto it = context_.find(context);
    return it == context_.end() ? def : it->second;
}

std::string Translations::getItemAudioPath(const std::string& name) const {
    // A name that could leave the voices' folder has no voice.
    if (!safeComponent(name)) {
        // The log takes at most 60 bytes of the name, so a huge one cannot flood it.
        engine::log("[TRANSLATIONS] item name refused for a voice: \"" + name.substr(0, 60) +
                    (name.size() > 60 ? "...\"" : "\""));
        return "";
    }
    // With content path "content", secondary language "fr" and name "cat" this is
    // "content/loc/common/fr/cat.mp3". Whether the file exists is not checked.
    return gameConf().get("contentPath").asString() + "/loc/common/" + getSecondaryLanguage() +
           "/" + name + ".mp3";
}

std::string Translations::getLocText(const Value& tab, const Value& languageTable,
                                     const std::optional<std::string>& defaultString) const {
    std::string lang;
    if (languageTable.isString()) {
        lang = languageTable.strRef();
    } else {
        Value list = languageTable;
        if (list.isNil()) {
            list = Value(Table::make());
            if (auto it = context_.find("books"); it != context_.end()) list.push(it->second);
        }
        // Positions count from 1, so this takes the last code: a list of "fr" and "de" gives "de".
        // An empty list, or nil without a "books" language, gives "en".
        lang = list.size() > 0 ? list.at(list.size()).asString() : "en";
    }
    Value text = tab.get(lang);
    if (text.isString()) return text.strRef();
    // English is not tried here: without a text in lang, the caller's default or a message naming
    // the language comes back.
    return defaultString.value_or("no " + lang + " string in loc table");
}

std::string Translations::upper(std::string_view str) { return corelib::upper(str); }

std::string _t(std::string_view id) { return translations().getText(Translations::formatKey(id)); }

std::string _T(std::string_view id) {
    const std::string key = Translations::formatKey(id);
    std::string text = Translations::upper(translations().getText(key));
    llog("getting upper text for " + key + " : " + text);
    return text;
}

}  // namespace app
