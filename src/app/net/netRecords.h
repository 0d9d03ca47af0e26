// Small record types of the account layer and the network constants.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/value.h"

namespace app {

// The app's data version, kept in "appdata.json".
struct ApplicationData {
    static constexpr const char* fileName = "appdata.json";
    engine::Value majorVersion = engine::Value(1);
    engine::Value minorVersion = engine::Value(0);
    std::string notificationId;

    static ApplicationData loadFromFile(const std::string& name = fileName);
    void save(const std::string& name = fileName) const;
    // Versions 1 and 0, saved; only while the debug logger is enabled.
    void reset();
    engine::Value getSerializableObject() const;
};

// The last connection's e-mail, token and method, kept in "connectdata.json".
struct ConnectionData {
    static constexpr const char* fileName = "connectdata.json";
    engine::Value email = engine::Value("");
    engine::Value user_token = engine::Value("");
    std::string fb_token;
    engine::Value connectionMethods = engine::Value(0);
    bool connected = false;

    static std::string createToken(const std::string& email, const std::string& password);
    static ConnectionData loadFromFile(const std::string& name = fileName);
    void save(const std::string& name = fileName) const;
    // No e-mail, token or method, saved; only while the debug logger is enabled.
    void reset();
};

namespace ConnectionMethods {
inline constexpr const char* UNKNWON_KEY = "None";
inline constexpr const char* EMAIL_KEY = "Email";
inline constexpr const char* FB_KEY = "FB";
inline constexpr int UNKNWON_VALUE = 0;
inline constexpr int EMAIL_VALUE = 1;
inline constexpr int FB_VALUE = 2;
engine::Value keyValueEnum();  // "None" -> 0, "Email" -> 1, "FB" -> 2
engine::Value valueKeyEnum();  // 0 -> "None", ...
}  // namespace ConnectionMethods

// A content-update reply read into a record.
struct ContentUpdate {
    engine::Value majorVersion = engine::Value(0);
    engine::Value minorVersion = engine::Value(0);
    std::map<double, double> energyPrices;
    std::map<double, engine::Value> bonuses;

    static std::optional<ContentUpdate> createFromStream(const engine::Value& reply);
};

// Filled once from the configuration record `fb` on first use.
struct NetworkConstants {
    std::string httpRoot;
    std::string fbRoot;
    std::string APP_ID;
    engine::Value APP_PERMISSIONS;
    std::string FAKE_TOKEN;
};
const NetworkConstants& networkConstants();
void resetNetworkConstants();
// Set once the Facebook reader has published the app install in this run.
bool& installpublished();

}  // namespace app
