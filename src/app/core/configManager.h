// The server configuration `configManager`: the web service "getconfig" answers
// with `gamedatas`, dotted names and values that this module applies.
// `version.<platform code>` and `gameConf.<key>` may be set, except keys that move
// where the app connects or writes, carry a credential or switch debugging on; those
// and every other name are logged and ignored.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "engine/value.h"

namespace app {

class ConfigManager {
  public:
    using Callback = std::function<void(const engine::Value&)>;
    struct Hooks {
        std::function<bool()> connexionIsUp;
        // netCore.ws(name, params, ok, fail)
        std::function<void(const std::string& name, const engine::Value& params, Callback ok,
                           Callback fail)>
            ws;
    };
    static constexpr double kRefreshSeconds = 3600;

    static ConfigManager& instance();
    // A configuration key that the server may not set.
    static bool isGuardedGameConfKey(const std::string& key);

    void setHooks(Hooks h);
    void init();  // CONFIG_INIT_FROM_SERVER false, CONFIG_LAST_INIT_FROM_SERVER 0
    void testUpdateConfig();
    void setConfig(const engine::Value& payload);
    void getConfig(const std::string& name);
    // Applies one dotted name; false (and a log line) when it is not allowed.
    bool setfield(const std::string& name, const engine::Value& value);

    void reset();  // tests

  private:
    ConfigManager();
    Hooks hooks_;
};

inline ConfigManager& configManager() { return ConfigManager::instance(); }

}  // namespace app
