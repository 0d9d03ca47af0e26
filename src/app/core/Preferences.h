// The few settings that outlive a run, kept in preferences.json in the documents folder.
#pragma once

#include <array>
#include <set>
#include <string>

#include "engine/value.h"

namespace app {

class Preferences {
  public:
    static Preferences& instance();
    // The six keys, in the order they are saved.
    static const std::array<const char*, 6>& keys();

    // The record's value; primaryLanguage and secondaryLanguage come back made
    // valid (and are stored so). A key the record lacks logs and gives nil.
    engine::Value get(const std::string& key);
    void save(const std::string& file = "preferences.json");
    // A key the file lacks or holds as the wrong kind of value keeps its default
    // (with a log line); a broken or unreadable file keeps every default.
    void loadFromFile(const std::string& file = "preferences.json");
    bool exists(const std::string& file = "preferences.json") const;
    // Whether the file last loaded held a usable value for the key.
    bool saved(const std::string& key) const;

    // Reading and setting by name: a key the record lacks reads as "#" + key
    // (never saved so: save writes the key's default).
    engine::Value byName(const std::string& key) const;
    void set(const std::string& key, engine::Value v);
    engine::Value record() const { return record_; }

    // Back to the defaults, with the configured default language read again.
    void resetToDefaults();
    static engine::Value defaults();

  private:
    Preferences() { resetToDefaults(); }
    engine::Value record_;
    std::set<std::string> saved_;
};

inline Preferences& preferences() { return Preferences::instance(); }

// The small process-wide user record; making it loads the preferences.
class User {
  public:
    static User& instance();  // made by create on first use
    void create();
    void createFromStream(const engine::Value& info);
    engine::Value record() const { return record_; }

  private:
    User() = default;
    engine::Value record_;
};

}  // namespace app
