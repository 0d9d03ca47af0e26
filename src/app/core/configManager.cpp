/*
 * Asks the server for configuration values and applies those it is allowed to change. A check
 * first looks at the connection and the age of the last answer, then calls the web service through
 * a replaceable hook; the answer is stamped with the time and its entries are applied one by one.
 * The flag and the time live in the shared globals, so they must be initialised before the first
 * check.
 */
#include "app/core/configManager.h"

#include <cctype>

#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "corelib/coreutils.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace app {

namespace {
engine::Logger llog("CONFIG");

bool isWord(const std::string& w) {
    if (w.empty()) return false;
    // The cast matters: std::isalnum is undefined for negative char values, which non-ASCII bytes
    // can be.
    for (char c : w)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

ConfigManager::Hooks defaultHooks() {
    ConfigManager::Hooks h;
    // Until a host sets its own hooks the connection counts as down, so testUpdateConfig returns
    // at once.
    h.connexionIsUp = [] { return false; };
    h.ws = [](const std::string& name, const engine::Value&, ConfigManager::Callback,
              ConfigManager::Callback) { llog("no web-service core to call " + name); };
    return h;
}
}  // namespace

ConfigManager::ConfigManager() : hooks_(defaultHooks()) {}

ConfigManager& ConfigManager::instance() {
    static ConfigManager m;
    return m;
}

bool ConfigManager::isGuardedGameConfKey(const std::string& key) {
    // Where the app connects (the root, scheme and domain, bucket, video host and
    // store id), where it writes (content and other folders and paths), credentials
    // (test accounts, tokens, service keys) and debug switches stay as the files set them.
    static const std::set<std::string> names{"online", "serv",     "servtype",      "ios_id",
                                             "fb",     "external", "deviceIdPrefix"};
    static const char* const words[] = {"root",   "scheme", "domain",    "host",     "url",
                                        "bucket", "server", "path",      "dir",      "folder",
                                        "token",  "key",    "secret",    "password", "account",
                                        "debug",  "login",  "credential"};
    // These names must match exactly, including case; the word list below is matched anywhere in
    // the lowered key. So "contentPath" becomes "contentpath" and is guarded by "path". A new key
    // containing one of those words cannot be set by the server.
    if (names.count(key)) return true;
    std::string low;
    for (char c : key) low += char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* w : words)
        if (low.find(w) != std::string::npos) return true;
    return false;
}

void ConfigManager::setHooks(Hooks h) {
    Hooks d = defaultHooks();
    // An empty hook gets its default, so the callers here can invoke both without testing them.
    if (!h.connexionIsUp) h.connexionIsUp = d.connexionIsUp;
    if (!h.ws) h.ws = d.ws;
    hooks_ = std::move(h);
}

void ConfigManager::init() {
    globals().CONFIG_INIT_FROM_SERVER = false;
    globals().CONFIG_LAST_INIT_FROM_SERVER = 0;
}

void ConfigManager::reset() {
    hooks_ = defaultHooks();
    globals().CONFIG_INIT_FROM_SERVER = false;
    // Unlike init, this leaves -1 as the time and also drops the host's hooks.
    globals().CONFIG_LAST_INIT_FROM_SERVER = -1;
}

void ConfigManager::testUpdateConfig() {
    if (!hooks_.connexionIsUp()) return;
    auto& g = globals();
    double now = engine::runtime().unixTime();
    // With the last answer at 1000, a check at 4600 is exactly 3600 seconds later and is skipped;
    // at 4601 it asks again.
    if (g.CONFIG_INIT_FROM_SERVER && now - g.CONFIG_LAST_INIT_FROM_SERVER <= kRefreshSeconds)
        return;
    // No failure handler is passed. The flag and time change only in setConfig, so an unanswered
    // request leaves the next check free to ask again.
    hooks_.ws(
        "getconfig", engine::Value(engine::Table::make()),
        [this](const engine::Value& payload) { setConfig(payload); }, nullptr);
}

void ConfigManager::setConfig(const engine::Value& payload) {
    auto& g = globals();
    // Recorded before the content is looked at, so an answer without gamedatas still starts a new
    // waiting period.
    g.CONFIG_INIT_FROM_SERVER = true;
    g.CONFIG_LAST_INIT_FROM_SERVER = std::floor(engine::runtime().unixTime());
    auto datas = payload.get("gamedatas").asTable();
    if (!datas) return;
    // A refused entry is logged and the remaining ones are still applied.
    for (const auto& [name, value] : datas->entries()) setfield(name, value);
}

bool ConfigManager::setfield(const std::string& name, const engine::Value& value) {
    // The separator is a pattern in which % escapes the dot, so it means a literal dot.
    auto words = corelib::split(name, "%.");
    // Rejoining the two words and comparing catches names with surplus dots, whatever the split
    // does with empty pieces.
    bool wellFormed = words.size() == 2 && isWord(words[0]) && isWord(words[1]) &&
                      name == words[0] + "." + words[1];
    if (wellFormed && words[0] == "version") {
        auto& g = globals();
        // The version table is made on demand, so the first version entry has somewhere to go.
        if (!g.version.isTable()) g.version = engine::Value(engine::Table::make());
        g.version.set(words[1], value);
        return true;
    }
    // The configuration's own operations (getConf and the rest) are not values.
    if (wellFormed && words[0] == "gameConf" && !isGuardedGameConfKey(words[1]) &&
        !gameConf().get(words[1]).isFunction()) {
        gameConf().set(words[1], value);
        return true;
    }
    llog("server configuration may not set " + name + ", ignored");
    return false;
}

void ConfigManager::getConfig(const std::string& name) {
    // Only logs the parts of the name; nothing is read or returned.
    for (const auto& w : corelib::split(name, "%.")) llog("setting " + w);
}

}  // namespace app
