// The layers that stand in for outside services: what they record and how
// they answer.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/analytics.h"
#include "engine/facebook.h"
#include "engine/push.h"
#include "engine/pushwoosh.h"
#include "engine/services.h"

using namespace engine;

namespace {

class RecordersTest : public ::testing::Test {
  protected:
    // The recorders are reached through free functions and keep their state between tests, so the
    // exact call counts below hold only from a cleared start.
    void SetUp() override { services::resetRecorders(); }
    void TearDown() override { services::resetRecorders(); }
};

TEST_F(RecordersTest, PushDeliversInjectedTokenAfterRegistration) {
    std::vector<push::Notification> got;
    push::addListener([&](const push::Notification& n) { got.push_back(n); });
    // The token is injected first to show that it waits: a poll alone does not deliver it,
    // registering does not deliver it at once, and only the poll after registering hands it over.
    push::injectToken("tok123");
    services::poll();
    EXPECT_TRUE(got.empty()) << "no token before the app asks";
    push::registerForRemote();
    EXPECT_TRUE(got.empty()) << "never inside the call";
    services::poll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, "remoteRegistration");
    EXPECT_EQ(got[0].token, "tok123");
    // The token is delivered once per registration here, so a further poll adds nothing.
    services::poll();
    EXPECT_EQ(got.size(), 1u);

    push::Notification remote;
    remote.type = "remote";
    remote.alert = "hello";
    push::injectNotification(remote);
    services::poll();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].alert, "hello");
    push::setBadge(0);
    // Only what the app itself asked for is in the log, in order and with its argument; the
    // injected token and notification leave no entry.
    EXPECT_EQ(push::calls(), (std::vector<std::string>{"registerForRemote", "setBadge 0"}));

    // A notification delivered by poll does not become the launch notification, which has to be
    // set on its own.
    EXPECT_FALSE(push::launchNotification());
    push::setLaunchNotification(remote);
    EXPECT_EQ(push::launchNotification()->alert, "hello");
}

TEST_F(RecordersTest, PushWithoutServiceSendsNothing) {
    int events = 0;
    push::addListener([&](const push::Notification&) { ++events; });
    // With no token injected, registering gets no answer at all, not even an error event; the
    // listener counts every type.
    push::registerForRemote();
    services::poll();
    EXPECT_EQ(events, 0);
}

TEST_F(RecordersTest, FacebookFailsLoginsUnlessScripted) {
    std::vector<facebook::Event> got;
    auto listener = [&](const facebook::Event& e) { got.push_back(e); };
    EXPECT_FALSE(facebook::isActive());
    facebook::login("app1", {"public_profile", "email"}, listener);
    EXPECT_TRUE(got.empty());
    services::poll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].phase, "loginFailed");
    EXPECT_TRUE(got[0].isError);
    EXPECT_FALSE(facebook::currentAccessToken());

    // The access token is put together from two places: the user id set here and the token string
    // of the scripted answer.
    facebook::setUserId("u42");
    facebook::Event ok;
    ok.phase = "login";
    ok.token = "fbtok";
    facebook::scriptLoginAnswer(ok);
    facebook::login("app1", {}, listener);
    services::poll();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].phase, "login");
    ASSERT_TRUE(facebook::currentAccessToken());
    EXPECT_EQ(facebook::currentAccessToken()->token, "fbtok");
    EXPECT_EQ(facebook::currentAccessToken()->userId, "u42");

    facebook::Event logout;
    logout.phase = "logout";
    // No listener is passed here: the event reaches the one given to login. That one was given
    // twice, yet got grows by one, from 2 to 3.
    facebook::injectSessionEvent(logout);
    services::poll();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].phase, "logout");

    facebook::request("me", "GET", listener);
    facebook::publishInstall("app1");
    services::poll();
    EXPECT_TRUE(got.back().isError);
    EXPECT_EQ(got.back().type, "request");
    // The four are two logins, the request and the install; setting the user id, scripting and
    // injecting are not counted.
    ASSERT_EQ(facebook::calls().size(), 4u);
    EXPECT_EQ(facebook::calls()[0].permissions,
              (std::vector<std::string>{"public_profile", "email"}));
    EXPECT_EQ(facebook::calls()[3].op, "publishInstall");
}

TEST_F(RecordersTest, AnalyticsRecordsWithoutKeepingTheSecret) {
    analytics::flurry::init("");
    EXPECT_FALSE(analytics::flurry::started());
    // An event is recorded even though flurry has not started, which makes it the second of the
    // four calls.
    analytics::flurry::logEvent("launched", {{"lang", "fr"}});
    analytics::gameanalytics::init("game", "very-secret", "1.0");
    analytics::gameanalytics::newEvent("design", {{"event_id", "video:Wbk:12"}});
    const auto& calls = analytics::calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].name, "launched");
    EXPECT_EQ(calls[1].params, (analytics::Params{{"lang", "fr"}}));
    EXPECT_EQ(calls[3].params[0].second, "video:Wbk:12");
    // The gameanalytics init is among the four calls, so its parameters are searched too.
    for (const auto& c : calls)
        for (const auto& [k, v] : c.params) EXPECT_NE(v, "very-secret");
    // Checked when the test is compiled, so enabling either service breaks the build.
    static_assert(!analytics::amplitudeEnabled && !analytics::parseEnabled);
}

TEST_F(RecordersTest, PushwooshAnswersAsAnUnreachableService) {
    std::vector<pushwoosh::Result> got;
    pushwoosh::Registration r;
    r.application = "APP";
    r.pushToken = "tok";
    r.deviceType = 1;
    pushwoosh::registerDevice(r, [&](const pushwoosh::Result& res) { got.push_back(res); });
    EXPECT_TRUE(got.empty());
    services::poll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].isError);
    // The registration is kept although its answer is an error.
    ASSERT_EQ(pushwoosh::registrations().size(), 1u);
    EXPECT_EQ(pushwoosh::registrations()[0].pushToken, "tok");
}

TEST_F(RecordersTest, AThrowingListenerCostsNoOtherAnswerOfThePoll) {
    int answered = 0, facebookAnswers = 0;
    // In each service the throwing listener is queued before the counting one, so an exception
    // that ended the loop would leave a count at 0. One that escaped poll would fail the test
    // before the checks.
    pushwoosh::registerDevice({}, [](const pushwoosh::Result&) { throw std::runtime_error("x"); });
    pushwoosh::registerDevice({}, [&](const pushwoosh::Result&) { ++answered; });
    facebook::request("me", "GET", [](const facebook::Event&) { throw std::runtime_error("y"); });
    facebook::request("me", "GET", [&](const facebook::Event&) { ++facebookAnswers; });
    services::poll();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(facebookAnswers, 1);
}

}  // namespace
