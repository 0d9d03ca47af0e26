// The core library's registry: initialises the library in a fixed order, holds
// its shared services and loads its modules by their path under the library root.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"

namespace corelib {

using engine::Value;

class CoreApp {
  public:
    // A module's loader runs once, on the first require of its path ("tools.Utilities"),
    // and gives the module (usually a record of functions, or a handle).
    using Loader = std::function<Value()>;
    static void registerModule(const std::string& name, Loader loader);
    static bool hasModule(const std::string& name);

    // The modules init loads, in its order, with the field each one fills.
    static const std::vector<std::pair<std::string, std::string>>& initModules();
    static constexpr const char* kAnalyticsModule = "core.analyticsManager";

    // Once per run: prefix, configuration (the library default when nil), the
    // modules above, then the visit counter.
    void init(Value conf = Value(), const std::string& selfPath = "");
    bool initialised() const { return initialised_; }

    // Loads "<selfPath><name>" once and gives the shared module; nil (with a log
    // line) for a path that nothing registered.
    Value require(std::string_view name);
    bool isLoaded(std::string_view name) const;

    Value getGameConf() const { return conf; }
    Value getAnalyticsManager(const Value& id = Value());
    Value getPushManager() const { return pushManager; }
    bool usesExternelService(std::string_view name) const;
    Value getParse() const;
    Value isFeatureOn(std::string_view provider, std::string_view name) const { return Value(); }
    Value isFeatureActive(std::string_view name) const { return Value(); }

    // System events: "applicationStart" calls appStart of the usage log,
    // "applicationResume" appResume. The entry point forwards the platform's events here.
    void visitCounter(std::string_view eventType);
    bool visitCounterInstalled() const { return visitCounterInstalled_; }

    // Forgets everything (tests only; registered loaders stay).
    void resetForTests();

    std::string selfPath = "corelib.";
    Value conf;
    Value pbl, ratings, pushManager, utilities, debug, netCore, coreUser, analyticsManager;
    Value rights = Value(engine::Table::make());

  private:
    bool initialised_ = false;
    bool visitCounterInstalled_ = false;
    std::map<std::string, Value, std::less<>> loaded_;
};

// The one registry of the process.
CoreApp& coreapp();

// The library's own default configuration, used when init is given none.
Value defaultCoreConf();

// Called with the configuration when init makes it the process-wide one, so
// the configuration loader can adopt it without this layer knowing it.
void setGameConfSink(std::function<void(const Value&)> sink);

// Registers a module's loader from a static initialiser:
//   static corelib::ModuleRegistration reg("tools.Utilities", [] { ... });
struct ModuleRegistration {
    ModuleRegistration(const std::string& name, CoreApp::Loader loader) {
        CoreApp::registerModule(name, std::move(loader));
    }
};

}  // namespace corelib
