/*
 * Builds and serves the library's shared modules. Loaders are registered by name in a table that
 * lives outside the CoreApp object. init fixes the prefix and the configuration, hands the
 * configuration to the sink, then pulls a fixed list of modules through require, which runs a
 * loader on first demand and caches its result. visitCounter passes events to the usage log once
 * init has finished. The sink has to be installed before init, which calls it a single time.
 */
#include "corelib/coreapp.h"

#include "corelib/coreutils.h"
#include "engine/log.h"

namespace corelib {

namespace {
// A function-local static is built on first use, so registrations made by static initialisers in
// other source files find the map ready, whatever order those files start in.
std::map<std::string, CoreApp::Loader, std::less<>>& loaders() {
    static std::map<std::string, CoreApp::Loader, std::less<>> m;
    return m;
}
std::function<void(const Value&)>& confSink() {
    static std::function<void(const Value&)> sink;
    return sink;
}
const engine::Logger llogCore("COREAPP");

// A member that is not a function gives nil, so a module may leave out init, appStart or
// appResume.
Value callMember(const Value& module, const char* fn, const engine::Args& args) {
    Value f = module.get(fn);
    if (f.isFunction()) return f.call(args);
    return Value();
}
}  // namespace

// A second registration under the same name replaces the loader, but a module already in loaded_
// is still served from there.
void CoreApp::registerModule(const std::string& name, Loader loader) {
    loaders()[name] = std::move(loader);
}

bool CoreApp::hasModule(const std::string& name) { return loaders().count(name) > 0; }

const std::vector<std::pair<std::string, std::string>>& CoreApp::initModules() {
    static const std::vector<std::pair<std::string, std::string>> order = {
        {"core.playerBehaviorLog", "pbl"}, {"core.ratings", "ratings"}, {"net.push", "pushManager"},
        {"tools.Utilities", "utilities"},  {"tools.Debug", "debug"},    {"net.netCore", "netCore"},
        {"net.coreUser", "coreUser"},
    };
    return order;
}

CoreApp& coreapp() {
    static CoreApp app;
    return app;
}

void setGameConfSink(std::function<void(const Value&)> sink) { confSink() = std::move(sink); }

void CoreApp::init(Value c, const std::string& path) {
    if (initialised_) {
        llogCore("init called again; ignored");
        return;
    }
    // Set before any module loads, so a loader that calls init again is turned away instead of
    // starting a second round.
    initialised_ = true;
    selfPath = path.empty() ? "corelib" : path;
    // A missing final dot is added: "game" becomes "game.", while "game." stays as it is.
    if (!selfPath.empty() && selfPath.back() != '.') selfPath += '.';

    conf = c.isTable() ? c : defaultCoreConf();
    conf.set("selfPath", selfPath);
    // The configuration is settled before the sink and the modules see it; pushManager gets it as
    // the argument of its own init.
    if (confSink()) confSink()(conf);

    for (const auto& [module, field] : initModules()) {
        Value m = require(module);
        if (field == "pbl")
            pbl = m;
        else if (field == "ratings")
            ratings = m;
        else if (field == "pushManager") {
            pushManager = m;
            callMember(m, "init", {conf});
        } else if (field == "utilities")
            utilities = m;
        else if (field == "debug")
            debug = m;
        else if (field == "netCore")
            netCore = m;
        else if (field == "coreUser")
            coreUser = m;
    }
    visitCounterInstalled_ = true;
}

// The lookup uses the bare name; selfPath shows only in the log line. An unregistered name is not
// cached, so a later registration can still succeed, whereas a nil returned by a loader is cached
// and that loader does not run again.
Value CoreApp::require(std::string_view name) {
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    auto& l = loaders();
    auto it = l.find(name);
    if (it == l.end()) {
        llogCore("no module " + selfPath + std::string(name));
        return Value();
    }
    // Marked before loading so a module that requires itself gets nil, not a loop.
    loaded_.emplace(std::string(name), Value());
    Value m = it->second();
    loaded_[std::string(name)] = m;
    return m;
}

bool CoreApp::isLoaded(std::string_view name) const { return loaded_.count(name) > 0; }

// The module is stored before its init runs, so a nested call gets it back without a second init.
// The id counts on the first successful call; later ids are ignored.
Value CoreApp::getAnalyticsManager(const Value& id) {
    if (analyticsManager.isNil()) {
        Value m = require(kAnalyticsModule);
        if (m.isNil()) return m;
        analyticsManager = m;
        callMember(m, "init", {conf, id});
    }
    return analyticsManager;
}

bool CoreApp::usesExternelService(std::string_view name) const {
    return conf.get("external").get(name).get("active").asBool(false);
}

Value CoreApp::getParse() const { return Value(engine::Table::make()); }

void CoreApp::visitCounter(std::string_view eventType) {
    // The flag is raised after the module loop of init, so events that arrive earlier are dropped.
    if (!visitCounterInstalled_) return;
    if (eventType == "applicationStart")
        callMember(pbl, "appStart", {});
    else if (eventType == "applicationResume")
        callMember(pbl, "appResume", {});
}

// The loaders and the sink are function statics, not members, so assigning a fresh object leaves
// both in place.
void CoreApp::resetForTests() { *this = CoreApp(); }

Value defaultCoreConf() {
    using engine::Table;
    // Turns channels of 0 to 255 into fractions: 94, 149, 240 gives about 0.369, 0.584, 0.941.
    auto colour = [](double r, double g, double b) {
        return Value(Table::array({r / 255, g / 255, b / 255}));
    };
    // Store identifiers and analytics keys are settings of the product; these
    // stand-ins only give the record its shape.
    const char* gameKey = "00000000000000000000000000000000";
    const char* secretKey = "0000000000000000000000000000000000000000";
    auto conf = Table::make();
    conf->set("font", "Comic Neue");
    conf->set("cn", "SimSun");
    conf->set("QuillPushAppname", "Tamaroo");
    conf->set("appversion", "1");
    conf->set("useAmplitude", false);
    conf->set("useParse", false);
    conf->set("ios_id", "0");
    conf->set("pushWooshKey", "00000-00000");
    conf->set("GA_game_key", gameKey);
    conf->set("GA_secret_key", secretKey);
    conf->set("internal",
              Value(Table::object(
                  {{"font", Value(Table::object({{"basic", "Comic Neue"}, {"cn", "SimSun"}}))},
                   {"colors", Value(Table::object({{"textcolor", colour(94, 149, 240)},
                                                   {"linecolor", colour(255, 209, 0)}}))}})));
    conf->set("textcolor", colour(94, 149, 240));
    // The same fractions that colour(255, 209, 0) gives, about 1, 0.82 and 0.
    conf->set("linecolor", Value(Table::array({1, 209.0 / 255, 0})));
    auto ext = Table::make();
    ext->set("Facebook",
             Value(Table::object({{"active", true}, {"app_id", ""}, {"canvas_name", ""}})));
    ext->set("iOS", Value(Table::object({{"id", "0"}})));
    ext->set("gPlay", Value(Table::object({{"id", ""}})));
    ext->set("Flurry", Value(Table::object({{"active", true},
                                            {"iOS", "AAAAAAAAAAAAAAAAAAAA"},
                                            {"android", "AAAAAAAAAAAAAAAAAAAA"}})));
    ext->set("Quillbrook", Value(Table::object({{"active", true}, {"app_name", "Tamaroo"}})));
    ext->set("pushWoosh", Value(Table::object({{"active", true}, {"key", "00000-00000"}})));
    ext->set("gameAnalytics", Value(Table::object({{"active", true},
                                                   {"custom_id", false},
                                                   {"game_key", gameKey},
                                                   {"secret_key", secretKey},
                                                   {"appversion", "0.5"}})));
    ext->set("amplitude", Value(Table::object({{"active", false}})));
    ext->set("parse", Value(Table::object({{"active", false}, {"useAnalytics", false}})));
    conf->set("external", Value(ext));
    conf->set("gplay_id", "");
    conf->set("facebook_id", "");
    conf->set("bundle_id", "org.example.kidsapp");
    return Value(conf);
}

}  // namespace corelib
