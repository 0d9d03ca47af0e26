// The process-wide configuration record, built from the JSON files of the
// resources' conf folder: branch overlays, screen-derived constants, the
// loader's own keys, and further configurations loaded on first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corelib/coreutils.h"
#include "engine/files.h"
#include "engine/value.h"

namespace app {

using engine::Value;

// Values the product sets outside its configuration files. The web-service
// root is "<wsScheme>://<servtype>.<serv>.<wsDomain>/ws/" (empty words left out);
// the base configuration may also give `wsScheme` and `wsDomain`, which these
// override when set.
struct GameConfSettings {
    std::optional<std::string> wsScheme;  // default "https"
    std::optional<std::string> wsDomain;  // default "kidsapp.example"
    std::string handwritingFont = "Comic Neue";
    std::string flurryIosKey = "KIDSAPPFLURRYIOS0000";
    std::string flurryAndroidKey = "KIDSAPPFLURRYAND0000";
    // Top-level keys set over the files' values (a record; nil for none): the
    // addresses of a server whose port is known only at run time.
    Value keys;
};

class GameConf {
  public:
    static GameConf& instance();

    // Before the first load: the content area in content units (default 1200 x 800).
    void setScreenMetrics(double w, double h);
    void setSettings(GameConfSettings s) { settings_ = std::move(s); }
    // Branch folders in place of conf/local.json (the --branch option).
    void setBranches(std::vector<std::string> branches) { branchOverride_ = std::move(branches); }

    // Builds the record once; later calls give the same record.
    Value load();
    bool loaded() const { return loaded_; }
    // The record itself (loaded on first use). Callers read it by key.
    Value record();
    // Makes the given record the process-wide one (the core library's default).
    void adopt(const Value& conf);

    Value getConf(const std::string& name, const Value& override = Value());
    Value getMultiConf(const std::string& name);
    Value getSubConf(const std::string& name, const std::string& sub, const std::string& defaults);

    // The names a string value may hold, with their values (built at load).
    Value constants() const { return constants_; }
    const std::vector<std::string>& branches() const { return branches_; }
    // Home scene: `home` of `scenes`, else "scenes.licences.licenses2". A name that
    // no scene is registered under gives the default (logged once).
    const std::string& HOMESCREEN() const;
    double screenW() const { return screenW_; }
    double screenH() const { return screenH_; }

    // Forgets the record and the settings (tests only).
    void reset();

  private:
    Value loadOne(const std::string& name);
    // found: whether anything is at the path (a file, or something unreadable).
    Value readConfFile(const std::string& rel, bool* found = nullptr) const;
    // `languages` of a wrong shape is logged and dropped, so readers see its defaults.
    void checkLanguages();
    void buildConstants();
    void addOwnKeys();

    bool loaded_ = false;
    double screenW_ = 1200, screenH_ = 800;
    GameConfSettings settings_;
    std::optional<std::vector<std::string>> branchOverride_;
    std::vector<std::string> branches_;
    Value record_;
    Value constants_;
    std::string homescreen_ = "scenes.licences.licenses2";
    mutable std::string refusedHome_;  // the unregistered home already logged
};

// The process-wide configuration record (`gameConf`).
Value gameConf();
inline GameConf& gameConfLoader() { return GameConf::instance(); }

// A base folder named in configuration: the kit reads the names.
using corelib::baseDirOf;

}  // namespace app
