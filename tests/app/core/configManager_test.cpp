// The server configuration: which dotted names it may set, and when it asks.
#include "app/core/configManager.h"

#include <gtest/gtest.h>

#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "support/appHarness.h"

using engine::Table;
using engine::Value;

TEST(ConfigManager, OnlyVersionsAndListedPresentationKeysAreSet) {
    testsupport::AppHarness h;
    auto& cm = app::configManager();
    std::string root = app::gameConf().get("contentPath").asString();
    Value datas(Table::object({{"gameConf.autoSkip", true},
                               {"version.ios", 3},
                               {"version.android", 4},
                               {"gameConf.http_root", "http://evil.example/"},
                               {"gameConf.contentPath", "/etc"},
                               {"gameConf.s3Bucket", "evil"},
                               {"debugUser", true},
                               {"version..x", 1},
                               {"gameConf.a.b", 1}}));
    cm.setConfig(Value(Table::object({{"gamedatas", datas}})));
    EXPECT_TRUE(app::gameConf().get("autoSkip").asBool());
    EXPECT_EQ(app::globals().version.get("ios").asNumber(), 3);
    EXPECT_EQ(app::globals().version.get("android").asNumber(), 4);
    EXPECT_EQ(app::gameConf().get("contentPath").asString(), root);
    EXPECT_TRUE(app::gameConf().get("http_root").isNil());
    EXPECT_EQ(app::gameConf().get("s3Bucket").asString(), "");
    EXPECT_FALSE(app::globals().debugUser);
    EXPECT_TRUE(h.logged("server configuration may not set gameConf.http_root, ignored"));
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
    hooks.connexionIsUp = [&] { return up; };
    hooks.ws = [&](const std::string& name, const Value&, auto ok, auto) {
        EXPECT_EQ(name, "getconfig");
        ++asked;
        ok(Value(Table::make()));
    };
    cm.setHooks(hooks);
    cm.testUpdateConfig();
    EXPECT_EQ(asked, 0);  // no connection, nothing asked
    up = true;
    cm.testUpdateConfig();
    cm.testUpdateConfig();
    EXPECT_EQ(asked, 1);
    h.advance(3600 * 1000.0 + 2000);
    cm.testUpdateConfig();
    EXPECT_EQ(asked, 2);
}
