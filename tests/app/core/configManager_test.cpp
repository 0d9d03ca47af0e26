// The server configuration: which dotted names it may set, and when it asks.
#include "app/core/configManager.h"

#include <gtest/gtest.h>

#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "support/appHarness.h"

using engine::Table;
using engine::Value;

// Versions and the configuration's keys are set, A/B keys the service invents among
// them; what moves where the app connects or writes, credentials and debug switches
// are logged and ignored, as is every other process-wide name.
TEST(ConfigManager, VersionsAndConfigurationKeysAreSetButNotAddressesFoldersOrSecrets) {
    testsupport::AppHarness h;
    auto& cm = app::configManager();
    // A deep copy, because setConfig() writes into the live table and would otherwise change the
    // values compared against.
    Value before = engine::deepCopy(app::gameConf());
    const char* guarded[] = {
        "http_root",  "wsScheme",    "wsDomain",     "serv",          "servtype",  "s3Root",
        "s3Bucket",   "videoHost",   "contentPath",  "imagePath",     "videoPath", "videoDir",
        "online",     "testAccount", "pushWooshKey", "GA_secret_key", "fb",        "debugUser",
        "fake_token", "ios_id",      "getConf",      "deviceIdPrefix"};
    // Two-part names under gameConf and version are the accepted form. The last three entries
    // break it: "debugUser" has no prefix, "version..x" has an empty part, and "gameConf.a.b" has
    // one part too many.
    auto datas = Table::object({{"gameConf.autoSkip", true},
                                {"gameConf.abTests", Value(Table::object({{"home", "b"}}))},
                                {"gameConf.newHomeBanner", "spring"},
                                {"gameConf.splitLanguages", false},
                                {"version.ios", 3},
                                {"version.android", 4},
                                {"debugUser", true},
                                {"version..x", 1},
                                {"gameConf.a.b", 1}});
    // Each guarded key gets the same text, even where the current value is a switch or a function,
    // so a write that got through would show in the comparison below.
    for (const char* k : guarded) datas->set(std::string("gameConf.") + k, "http://evil.example/");
    cm.setConfig(Value(Table::object({{"gamedatas", Value(datas)}})));

    EXPECT_TRUE(app::gameConf().get("autoSkip").asBool());
    EXPECT_EQ(app::gameConf().get("abTests").get("home").asString(), "b");
    EXPECT_EQ(app::gameConf().get("newHomeBanner").asString(), "spring");
    // The fallback is true, so a missing key fails here instead of passing as false.
    EXPECT_FALSE(app::gameConf().get("splitLanguages").asBool(true));
    EXPECT_EQ(app::globals().version.get("ios").asNumber(), 3);
    EXPECT_EQ(app::globals().version.get("android").asNumber(), 4);
    for (const char* k : guarded) {
        SCOPED_TRACE(k);
        // Compared as JSON text, which also works for values that are tables.
        EXPECT_EQ(engine::toJson(app::gameConf().get(k)), engine::toJson(before.get(k)));
        EXPECT_TRUE(
            h.logged(std::string("server configuration may not set gameConf.") + k + ", ignored"));
    }
    // A function is checked by its kind as well, not just by its JSON text as in the loop.
    EXPECT_TRUE(app::gameConf().get("getConf").isFunction());
    EXPECT_FALSE(app::globals().debugUser);
    EXPECT_TRUE(h.logged("server configuration may not set debugUser, ignored"));
    EXPECT_TRUE(h.logged("server configuration may not set gameConf.a.b, ignored"));
    EXPECT_TRUE(app::globals().CONFIG_INIT_FROM_SERVER);

    // A payload without gamedatas only sets the flags.
    cm.setConfig(Value(Table::make()));
    EXPECT_TRUE(app::globals().CONFIG_INIT_FROM_SERVER);
}

TEST(ConfigManager, AsksWhenConnectedAndAtMostOnceAnHour) {
    testsupport::AppHarness h;
    auto& cm = app::configManager();
    bool up = false;
    int asked = 0;
    app::ConfigManager::Hooks hooks;
    // The hook reads the local variable at each call, so changing it later takes effect without
    // setting the hooks again.
    hooks.connexionIsUp = [&] { return up; };
    // The fake answers inside the call with an empty table, so each request is complete before
    // testUpdateConfig() returns.
    hooks.ws = [&](const std::string& name, const Value&, auto ok, auto) {
        EXPECT_EQ(name, "getconfig");
        ++asked;
        ok(Value(Table::make()));
    };
    cm.setHooks(hooks);
    cm.testUpdateConfig();
    EXPECT_EQ(asked, 0);  // no connection, nothing asked
    up = true;
    // The first call asks, and the second falls within the same hour, so the count stops at 1.
    cm.testUpdateConfig();
    cm.testUpdateConfig();
    EXPECT_EQ(asked, 1);
    // One hour plus two seconds, 3,602,000 ms in all, which puts the clock just past the limit.
    h.advance(3600 * 1000.0 + 2000);
    cm.testUpdateConfig();
    EXPECT_EQ(asked, 2);
}
