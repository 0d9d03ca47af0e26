/*
 * Checks when the push manager registers the device, what it sends to each back end and how it
 * treats platform events. A test either saves a "notifData" record for a new manager to load or
 * injects a token, then calls tryRegisterPush and pumps until the statuses in the record change.
 * Injected events reach the manager when the services are polled, so a poll has to come between an
 * injection and its checks. Results are read from the manager's data, the saved record, the
 * Pushwoosh recorder, the local server and the alerts.
 */
#include "corelib/net/push.h"

#include "corelib/net/websvcFixture.h"

namespace {

using corelib::pushManager;
using engine::Value;

class PushTest : public websvc_test::WebsvcTest {
  protected:
    // A saved "notifData" as an earlier run left it, then a new run's manager.
    void savedRecord(bool enabled, bool registered, std::optional<double> hoursAgo) {
        Value d = Value(engine::Table::object({{"pushEnabled", enabled}, {"token", "tok-1"}}));
        // The two registration fields are left out when not wanted, not stored as false or zero,
        // so the manager also meets records that lack them.
        if (registered) d.set("pushRegistered", true);
        // unixTime counts seconds: 169 hours ago is 608400 seconds before now.
        if (hoursAgo) d.set("pushRegisteredData", engine::runtime().unixTime() - *hoursAgo * 3600);
        corelib::loadSave::saveTableAndEncryptedVersion(d, "notifData");
        // The record must be on disk before the reset, because the manager created by the next
        // call is the one that loads it.
        corelib::resetPushManager();
        pushManager();
    }
    // Quill and Parse share one base, so a single server, or a single refusing port, stands for
    // both.
    void pointBackEndsAt(const std::string& base) {
        conf_.set("pushWooshKey", "PW-APP");
        conf_.set("QuillPushAppname", "Tama App");
        conf_.set("quillPushHost", base);
        conf_.set("parseHost", base);
    }
};

#ifdef WEBSVC_HAVE_DEVSERVER
TEST_F(PushTest, APassIsDueOnceAWeek) {
    startServer();
    struct Case {
        bool enabled, registered;
        std::optional<double> hoursAgo;
        bool due;
    };
    // A week is 168 hours: a registration 100 hours old is skipped and one 169 hours old is
    // repeated. A record marked registered but without a time is due as well, and a disabled one
    // is not.
    for (auto c :
         {Case{false, false, {}, false}, Case{true, false, {}, true}, Case{true, true, 100, false},
          Case{true, true, 169, true}, Case{true, true, {}, true}}) {
        savedRecord(c.enabled, c.registered, c.hoursAgo);
        EXPECT_EQ(pushManager().mustRegisterPush(), c.due)
            << c.enabled << c.registered << c.hoursAgo.value_or(-1);
    }
    EXPECT_TRUE(engine::logcapture::contains("PUSH NOT ENABLED, RETURNING"));
    EXPECT_TRUE(engine::logcapture::contains("HOURS AGO - SKIP"));
    EXPECT_TRUE(engine::logcapture::contains("HOURS AGO - REREGISTER"));
}

TEST_F(PushTest, TheDeliveredTokenIsRegisteredWithTheThreeBackEnds) {
    auto& s = startServer();
    pointBackEndsAt(s.baseUrl());
    corelib::platform::testing::device().platformName = "Android";
    corelib::platform::testing::device().language = "fr";
    pushManager();
    // Creating the manager is enough to ask the platform for a token.
    EXPECT_EQ(engine::push::calls().front(), "registerForRemote");
    pushManager().tryRegisterPush();  // no token yet: nothing
    EXPECT_TRUE(engine::pushwoosh::registrations().empty());

    engine::push::injectToken("tok-A");
    // Delivers the injected token; the manager then marks push as enabled and saves the record.
    engine::services::poll();
    EXPECT_TRUE(pushManager().data().get("pushEnabled").truthy());
    Value saved = corelib::loadSave::loadTableAndCheck("notifData");
    EXPECT_EQ(saved.get("token").asString(), "tok-A");
    EXPECT_EQ(engine::push::badge(), 0);

    pushManager().tryRegisterPush();
    // The pass also hands the token to the web-service core.
    EXPECT_EQ(corelib::netCore().getDeviceToken().asString(), "tok-A");
    ASSERT_EQ(engine::pushwoosh::registrations().size(), 1u);
    const auto& r = engine::pushwoosh::registrations()[0];
    EXPECT_EQ(r.application, "PW-APP");
    EXPECT_EQ(r.pushToken, "tok-A");
    EXPECT_EQ(r.hwid, engine::device::deviceId());  // unhashed
    EXPECT_EQ(r.language, "fr");
    EXPECT_EQ(r.timezone, 3600);
    // Follows from the Android platform name set above; with the name left at its default, a later
    // test gets 1.
    EXPECT_EQ(r.deviceType, 3);
    // The pass counts at once, whatever the replies say.
    EXPECT_TRUE(pushManager().data().get("pushRegistered").truthy());
    // The time is stored in whole seconds, hence the floor.
    EXPECT_EQ(pushManager().data().get("pushRegisteredData").asNumber(),
              std::floor(engine::runtime().unixTime()));

    // Each status stays "none" until its back end has answered or failed, so all three must change
    // before they are compared.
    ASSERT_TRUE(pump([&] {
        Value st = pushManager().data().get("status");
        return st.get("pw").asString() != "none" && st.get("quill").asString() != "none" &&
               st.get("parse").asString() != "none";
    }));
    // Read back from disk, to show that the replies are saved and not just held in memory.
    Value st = corelib::loadSave::loadTableAndCheck("notifData").get("status");
    EXPECT_EQ(st.get("pw").asString(), "fail");  // no Pushwoosh service answers here
    EXPECT_EQ(st.get("quill").asString(), "ok");
    EXPECT_EQ(st.get("parse").asString(), "ok");
    EXPECT_EQ(st.get("tama").asString(), "none");
    ASSERT_EQ(s.requests("/apns/apns.php").size(), 1u);
    EXPECT_EQ(s.requests("/apns/apns.php")[0].method, "GET");
    int parse = 0;
    // Only POST requests are counted, so another method on the same path would not disturb the
    // result.
    for (auto& q : s.requests())
        if (q.path.find("1/installations") != std::string::npos && q.method == "POST") parse++;
    EXPECT_EQ(parse, 1);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().title, "Notification Registration");

    // Within the week nothing more is sent.
    pushManager().tryRegisterPush();
    EXPECT_EQ(engine::pushwoosh::registrations().size(), 1u);
}

TEST_F(PushTest, ParseFollowsItsSwitchAndAnUnreachableServerAlerts) {
    // http_root stays reachable so that the pass is not deferred as offline; only the back ends
    // below refuse connections.
    startServer();
    pointBackEndsAt("http://127.0.0.1:" + std::to_string(testsupport::refusedPort()));
    // Parse is used unless switched off: the test above leaves this key unset and does reach it.
    conf_.set("useParse", false);
    savedRecord(true, false, {});
    pushManager().tryRegisterPush();
    ASSERT_TRUE(
        pump([&] { return pushManager().data().get("status").get("quill").asString() != "none"; }));
    // Lets any remaining request finish, so a Parse call sent by mistake would have left its
    // status by now.
    settle();
    engine::services::poll();
    Value st = pushManager().data().get("status");
    EXPECT_EQ(st.get("quill").asString(), "fail");
    EXPECT_TRUE(st.get("parse").isNil());  // never sent (the saved record had no statuses)
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().title, "Notification Registration Failed");
    EXPECT_EQ(alerts.back().message, "An Error Contacting the QuillServer has Occurred");
    EXPECT_EQ(engine::pushwoosh::registrations()[0].deviceType, 1);
}
#endif

TEST_F(PushTest, OfflineThePassIsDeferred) {
    goOffline();
    savedRecord(true, false, {});
    pushManager().tryRegisterPush();
    EXPECT_TRUE(engine::logcapture::contains("Connexion down, deferring push registration"));
    EXPECT_TRUE(engine::pushwoosh::registrations().empty());
    // The deferred pass is not marked as done, so it remains due once the connection is back.
    EXPECT_FALSE(pushManager().data().get("pushRegistered").truthy());
    EXPECT_EQ(corelib::netCore().getDeviceToken().asString(), "tok-1");  // handed over all the same
}

TEST_F(PushTest, ARegistrationEventWithoutTokenKeepsTheSavedOne) {
    savedRecord(true, false, {});
    // Two forms of a missing token: nil leaves the field out of the event, and the empty string
    // sends it with no content. Neither may overwrite "tok-1".
    for (Value token : {Value(), Value("")}) {
        auto ev = engine::Table::object({{"type", "remoteRegistration"}});
        if (!token.isNil()) ev->set("token", token);
        pushManager().notificationListener(Value(ev));
        EXPECT_EQ(pushManager().data().get("token").asString(), "tok-1");
    }
    EXPECT_EQ(corelib::loadSave::loadTableAndCheck("notifData").get("token").asString(), "tok-1");
}

TEST_F(PushTest, LaunchNotificationIsShownOnceAndRemoteOnesOnlyClearTheBadge) {
    engine::push::Notification n;
    n.type = "remote";
    n.alert = "new stickers";
    // Has to be set before the manager exists, since the launch notification is picked up when it
    // starts.
    engine::push::setLaunchNotification(n);
    pushManager();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "launchArgs");
    EXPECT_EQ(engine::parseJson(alerts[0].message).get("alert").asString(), "new stickers");
    // A second init must not show the same launch notification again.
    pushManager().init();
    EXPECT_EQ(alerts.size(), 1u);

    // A non-zero badge makes the clearing visible.
    engine::push::setBadge(4);
    engine::push::injectNotification(n);
    engine::services::poll();
    EXPECT_EQ(engine::push::badge(), 0);
    // A notification is not a registration, so it does not enable push.
    EXPECT_FALSE(pushManager().data().get("pushEnabled").truthy());
    EXPECT_EQ(alerts.size(), 1u);

    // A reset manager no longer hears the platform.
    corelib::resetPushManager();
    engine::push::injectToken("late");
    engine::services::poll();
    // With no listener left, the late token is not saved. No record exists at all, as nothing
    // earlier in this test wrote one.
    EXPECT_FALSE(corelib::loadSave::loadTableAndCheck("notifData").isTable());
}

}  // namespace
