/*
 * Checks how the application core loads its modules, shares them and forwards visit events to
 * them. Fake modules write each load and call into one list, so the order of start-up can be
 * compared as a whole. The core is a process-wide object; the second test therefore resets it
 * before running init again with different arguments. Analytics is loaded apart from the start-up
 * modules, at the first request for it.
 */
#include "corelib/coreapp.h"

#include <gtest/gtest.h>

#include "../app/conf_fixture.h"

using corelib::Value;
using engine::Table;

class CoreAppTest : public ConfFixture {
  protected:
    // Fakes for every module init loads, recording the order of loading and calls.
    void registerFakes() {
        for (const auto& [name, field] : corelib::CoreApp::initModules()) {
            // A structured binding cannot be captured by a lambda before C++20, hence the named
            // copy.
            std::string n = name;
            // The loader runs when the module is first required, not here. It holds this, so it
            // may be run only while the fixture object exists.
            corelib::CoreApp::registerModule(n, [this, n] {
                events.push_back("load " + n);
                auto m = Table::make();
                m->set("name", n);
                m->set(
                    "init", Value([this, n](const engine::Args& a) {
                        // The first argument is the configuration. Recording its selfPath shows
                        // that init stored the prefix there before calling the module.
                        events.push_back("init " + n + " selfPath=" + a[0]["selfPath"].asString());
                        return Value();
                    }));
                // Every fake offers appStart and appResume, so an event forwarded to more than one
                // module would show up as an extra entry.
                m->set("appStart", Value([this](const engine::Args&) {
                           events.push_back("appStart");
                           return Value();
                       }));
                m->set("appResume", Value([this](const engine::Args&) {
                           events.push_back("appResume");
                           return Value();
                       }));
                return Value(m);
            });
        }
    }
    std::vector<std::string> events;
};

TEST_F(CoreAppTest, InitLoadsTheModulesInOrder) {
    registerFakes();
    Value conf = Value(Table::object({{"k", 1}}));
    auto& app = corelib::coreapp();
    app.init(conf, "corelib");
    // A missing final dot is added to the prefix; "lib.x." in the next test already has one and
    // stays unchanged.
    EXPECT_EQ(app.selfPath, "corelib.");
    EXPECT_EQ(app.getGameConf(), conf);
    EXPECT_EQ(conf["selfPath"].strRef(), "corelib.");
    EXPECT_EQ(app::gameConf(), conf);  // it became the process-wide configuration
    // net.push is the one module whose init is called, directly after its load and before the next
    // module is loaded.
    EXPECT_EQ(events, (std::vector<std::string>{"load core.playerBehaviorLog", "load core.ratings",
                                                "load net.push", "init net.push selfPath=corelib.",
                                                "load tools.Utilities", "load tools.Debug",
                                                "load net.netCore", "load net.coreUser"}));
    EXPECT_EQ(app.pbl["name"].strRef(), "core.playerBehaviorLog");
    EXPECT_EQ(app.coreUser["name"].strRef(), "net.coreUser");
    EXPECT_EQ(app.getPushManager(), app.pushManager);
    EXPECT_EQ(app.require("net.netCore"), app.netCore);  // loaded once, shared
    EXPECT_EQ(std::count(events.begin(), events.end(), "load net.netCore"), 1);

    events.clear();
    app.visitCounter("applicationStart");
    app.visitCounter("applicationResume");
    // A suspend is not forwarded, so the list ends with the resume.
    app.visitCounter("applicationSuspend");
    EXPECT_EQ(events, (std::vector<std::string>{"appStart", "appResume"}));
}

TEST_F(CoreAppTest, DefaultsAndServices) {
    auto& app = corelib::coreapp();
    // An unknown module gives nil instead of an exception, and the log names it with the prefix in
    // front.
    EXPECT_TRUE(app.require("no.such.module").isNil());
    EXPECT_TRUE(engine::logcapture::contains("no module corelib.no.such.module"));
    app.resetForTests();
    // With a nil configuration the built-in defaults apply, which the checks below read back.
    app.init(Value(), "lib.x.");
    EXPECT_EQ(app.selfPath, "lib.x.");
    EXPECT_EQ(app.conf["QuillPushAppname"].strRef(), "Tamaroo");
    EXPECT_TRUE(app.usesExternelService("Facebook"));
    EXPECT_FALSE(app.usesExternelService("amplitude"));
    EXPECT_FALSE(app.usesExternelService("nothing"));
    EXPECT_TRUE(app.getParse().isTable());
    EXPECT_TRUE(app.isFeatureOn("a", "b").isNil());

    int inits = 0;
    corelib::CoreApp::registerModule(corelib::CoreApp::kAnalyticsModule, [&] {
        auto m = Table::make();
        m->set("init", Value([&](const engine::Args& a) {
                   ++inits;
                   // The user id is the second argument. A repeated init for "other" would fail
                   // here as well as in the count of inits.
                   EXPECT_EQ(a[1].strRef(), "user-1");
                   return Value();
               }));
        return Value(m);
    });
    Value am = app.getAnalyticsManager("user-1");
    EXPECT_TRUE(am.isTable());
    // A later call returns the module already made and ignores the new user id.
    EXPECT_EQ(app.getAnalyticsManager("other"), am);
    EXPECT_EQ(inits, 1);
}
