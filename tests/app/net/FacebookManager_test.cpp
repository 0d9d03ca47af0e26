/*
 * Checks that the app reports its install to Facebook once in a run, a set time after the account
 * client is created and only with the interface active and the configuration switch on. Creating
 * the client loads the reader that does the reporting, so the wait counts from there. The tests
 * advance a simulated clock and count the recorded "publishInstall" calls.
 */
#include "app/net/FacebookManager.h"

#include "app/net/netManager.h"
#include "corelib/net/websvcFixture.h"

namespace {

namespace fb = engine::facebook;
using app::networkManager;
using engine::Value;

class FacebookInstallTest : public websvc_test::WebsvcTest {
  protected:
    static size_t installs() {
        size_t n = 0;
        for (const auto& c : fb::calls())
            if (c.op == "publishInstall") {
                EXPECT_EQ(c.appId, "fbapp");
                ++n;
            }
        return n;
    }
    void advance(double ms) { engine::runtime().advance(ms); }
};

#ifdef WEBSVC_HAVE_DEVSERVER

TEST_F(FacebookInstallTest, PublishedOnceInARunThatLogsInByDevice) {
    startServer();
    fb::setActive(true);
    bool done = false;
    networkManager().forceAutoLogin([&](const Value&) { done = true; },
                                    [&](const Value&) { done = true; });
    ASSERT_TRUE(pump([&] { return done; }));
    settle();
    EXPECT_EQ(networkManager().getConnexionMode(), "device");
    advance(5400);
    EXPECT_EQ(installs(), 0u);
    advance(200);  // 5500 ms after the account client loaded
    EXPECT_EQ(installs(), 1u);
    EXPECT_TRUE(app::installpublished());
    advance(20000);
    EXPECT_EQ(installs(), 1u);
}

#endif

TEST_F(FacebookInstallTest, WaitsForTheInterfaceAndHonoursTheSwitch) {
    goOffline();
    networkManager();  // loads the Facebook reader with it
    advance(5600);
    EXPECT_EQ(installs(), 0u);  // not active: looked at again every 5000 ms
    fb::setActive(true);
    // 5600 + 4800 = 10400 ms, still short of the second look.
    advance(4800);
    EXPECT_EQ(installs(), 0u);
    advance(200);  // the next look, 10500 ms after the load
    EXPECT_EQ(installs(), 1u);

    websvc_test::resetAll();
    // Set before the client is created; 30000 ms then cover several looks.
    conf_.set("fbRegisterInstall", false);
    fb::setActive(true);
    networkManager();
    advance(30000);
    EXPECT_EQ(installs(), 0u);
}

}  // namespace
