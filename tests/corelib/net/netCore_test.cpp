/*
 * Checks the web-service core from the outside: the device id, the parameters added to requests,
 * the user record, the offline path and the reading of replies. The conf_ record prepared by the
 * fixture is the main control, since changing http_root there leads calls to a refusing port, a
 * local server or no configured root. Replies arrive while pump polls the services, so a test
 * starts a call, pumps until a callback sets a flag, then inspects the popups, the log or the
 * server's record of requests. Tests that need the local server compile only when its header is
 * present.
 */
#include "corelib/net/netCore.h"

#include "corelib/net/websvcFixture.h"
#include "engine/digest.h"

namespace {

using corelib::netCore;
using engine::Value;

class NetCoreTest : public websvc_test::WebsvcTest {};

TEST_F(NetCoreTest, DeviceIdIsTheDigestOfThePrefixAndTheInstallId) {
    std::string install = engine::device::deviceId();
    ASSERT_EQ(install.size(), 32u);
    std::string id = netCore().getDeviceid();
    EXPECT_EQ(id, engine::digest::sha1Hex("kidsappdev" + install));
    // The id has to depend on the install id; a fixed suffix would give every install the same
    // one.
    EXPECT_NE(id, engine::digest::sha1Hex("kidsappdevsim"));

    // A later run on the same data folder is the same device.
    corelib::resetNetCore();
    // Both resets drop what is held in memory, so an equal id can only come back through the
    // documents folder. The folder is set again after the reset, in the same order as in SetUp.
    engine::device::reset();
    engine::device::setDocumentsDir(engine::files::root(engine::BaseDir::Documents));
    EXPECT_EQ(netCore().getDeviceid(), id);

    // Another install (another data folder) is another device.
    auto other = base_ / "other";
    // It lies under base_, so TearDown removes it with the rest.
    std::filesystem::create_directories(other);
    corelib::resetNetCore();
    engine::device::reset();
    engine::device::setDocumentsDir(other.string());
    std::string otherId = netCore().getDeviceid();
    EXPECT_EQ(otherId.size(), 40u);
    EXPECT_NE(otherId, id);
    EXPECT_EQ(otherId, engine::digest::sha1Hex("kidsappdev" + engine::device::deviceId()));
}

TEST_F(NetCoreTest, DefaultParametersFillOnlyWhatIsMissing) {
    Value own = Value(engine::Table::object({{"deviceid", "mine"}, {"cv", false}}));
    // The return value is ignored on purpose: the caller's own table is filled in place, and the
    // reads below go through it.
    netCore().setDefaultParameters(own);
    EXPECT_EQ(own.get("deviceid").asString(), "mine");
    EXPECT_EQ(own.get("cv").asString(), "3.2");  // false counts as absent
    EXPECT_EQ(own.get("mos").asString(), "none");
    // With no user received the key stays absent; it is not sent as an empty string.
    EXPECT_TRUE(own.get("user_token").isNil());
    // A nil argument has no table to fill, so here the result must be taken from the return value.
    Value fresh = netCore().setDefaultParameters(Value());
    EXPECT_EQ(fresh.get("deviceid").asString(), netCore().getDeviceid());

    struct Case {
        const char* name;
        const char* code;
    };
    // Linux shows the fallback: a name without a code of its own gives "none".
    for (auto c : {Case{"Mac OS X", "mac"}, Case{"Win", "win"}, Case{"WinPhone", "wph"},
                   Case{"iPhone OS", "ios"}, Case{"Android", "and"}, Case{"Linux", "none"}})
        EXPECT_EQ(corelib::osCode(c.name), c.code);
}

TEST_F(NetCoreTest, ReceivedUserSetsOwnedItemsFlagsAndSavedState) {
    EXPECT_FALSE(netCore().isItemOwned("items.a.b.c"));
    Value user = engine::parseJson(R"({"user_id":"7","user_token":"tok","fb_id":"0",
        "items":["items.a.b.c"],"collections":["c1"],"debugUser":"true","nickname":"Zoé",
        "ab":{"voice":"b"},"mode":"email","email":"a@b.c"})");
    netCore().userReceived(user);
    EXPECT_TRUE(netCore().isItemOwned("items.a.b.c"));
    EXPECT_TRUE(netCore().isCollectionOwned("c1"));
    // An fb_id of "0" means no Facebook account. It is erased from the caller's record, and the
    // saved current_user_is_fb below is false accordingly.
    EXPECT_TRUE(user.get("fb_id").isNil());
    EXPECT_TRUE(corelib::debugUser());
    EXPECT_EQ(corelib::coreUser().getName(), "Zoé");
    EXPECT_TRUE(corelib::coreUser().isExplicitLogin());
    EXPECT_EQ(netCore().getAb("voice"), "a");  // A/B tests are off unless exactly true
    // The manager sees this change without a reset, because conf_ shares its table with the
    // configuration handed over in SetUp.
    conf_.set("abTests", true);
    EXPECT_EQ(netCore().getAb("voice"), "b");
    // The user's "ab" table names only "voice", so another test falls back to "a".
    EXPECT_EQ(netCore().getAb("home"), "a");
    // userReceived has already written the state to disk; no separate save is called.
    Value saved = corelib::loadSave::loadTableAndCheck("netCore");
    EXPECT_EQ(saved.get("current_token").asString(), "tok");
    EXPECT_FALSE(saved.get("current_user_is_fb").truthy());
    EXPECT_EQ(netCore().setDefaultParameters(Value()).get("user_token").asString(), "tok");

    // Only the flag's text differs in kind here: "yes" does not count as "true", and the flag set
    // by the first record is gone afterwards.
    netCore().userReceived(engine::parseJson(R"({"user_id":"7","debugUser":"yes"})"));
    EXPECT_FALSE(corelib::debugUser());
}

TEST_F(NetCoreTest, WithoutConnectionTheFailureRunsAtOnceAndCriticalServicesWarn) {
    goOffline();
    int failures = 0;
    // The failure callback runs inside this call, which is why the counter is checked with no
    // pump. It gets a table even though no reply exists.
    netCore().ws("getconfig", Value(), nullptr, [&](const Value& p) {
        EXPECT_TRUE(p.isTable());
        failures++;
    });
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(popups.empty());
    // The same failure on a critical service adds the "problem_cnx" popup, where getconfig above
    // showed none.
    netCore().ws("s3file", Value(), nullptr, [&](const Value&) { failures++; });
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(popups, std::vector<std::string>{"problem_cnx"});
}

TEST_F(NetCoreTest, WithoutAConfiguredRootTheAppIsOfflineWithoutAskingTheResolver) {
    // The built-in root is under ".invalid": a resolver that never answers must not
    // stall the frame that asks (every few seconds, on each analytics event).
    conf_.set("http_root", Value());
    corelib::resetNetCore();
    // Measured on the real clock, since a blocked resolver would hold up the thread without moving
    // the runtime's virtual time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(netCore().connexionIsUp());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

#ifdef WEBSVC_HAVE_DEVSERVER

TEST_F(NetCoreTest, ProbeIsCachedForFiveSeconds) {
    // The server shared by startServer must outlive this test, so one that can be stopped is made
    // here.
    devserver::Server own;  // stopped below, before any request reaches it
    ASSERT_TRUE(own.start());
    conf_.set("http_root", own.rootUrl());
    EXPECT_TRUE(netCore().connexionIsUp());
    own.stop();
    EXPECT_TRUE(netCore().connexionIsUp());  // the last answer, no new probe
    // Exactly five seconds on the virtual clock: an answer aged 5000 ms is already too old, so the
    // next call probes the stopped server.
    engine::runtime().advance(5000);
    EXPECT_FALSE(netCore().connexionIsUp());
}

TEST_F(NetCoreTest, RepliesAreReadByOneRule) {
    auto& s = startServer();
    struct Case {
        const char* name;
        devserver::Fault fault;
        bool error;
        // Compared as a whole, so an extra popup or a different order fails as well.
        std::vector<std::string> popups;
    };
    std::vector<Case> cases;
    // A failing status does not hide the body: its message is still shown.
    cases.push_back({"503 with messages",
                     devserver::Fault::httpStatus(503).addMessage("hello"),
                     true,
                     {"hello"}});
    cases.push_back({"empty error codes", devserver::Fault{}, false, {}});
    cases.push_back({"one error code", devserver::Fault{}.addErrorCode("e1"), true, {"e1"}});
    // An error_msg counts by its presence. Even empty it makes the call fail, though nothing is
    // shown to an ordinary user.
    cases.push_back({"empty error_msg", devserver::Fault{}.withErrorMsg(""), true, {}});
    cases.push_back({"garbage", devserver::Fault::garbageBody(), true, {}});
    cases.push_back({"empty body", devserver::Fault::emptyBody(), true, {}});
    cases.push_back({"dropped", devserver::Fault::dropConnection(), true, {}});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        popups.clear();
        s.setFault("getconfig", c.fault);
        int ok = 0, fail = 0;
        netCore().ws(
            "getconfig", Value(), [&](const Value&) { ok++; },
            [&](const Value& p) {
                EXPECT_TRUE(p.isTable());
                fail++;
            });
        // Waits for either outcome, so a reply read the wrong way fails on the counts below and
        // not on the timeout.
        ASSERT_TRUE(pump([&] { return ok + fail > 0; }));
        EXPECT_EQ(fail, c.error ? 1 : 0);
        EXPECT_EQ(ok, c.error ? 0 : 1);
        EXPECT_EQ(popups, c.popups);
    }
    // A debug user also sees error messages.
    corelib::debugUser() = true;
    popups.clear();
    s.setFault("getconfig", devserver::Fault{}.withErrorMsg("broken"));
    bool done = false;
    netCore().ws("getconfig", Value(), nullptr, [&](const Value&) { done = true; });
    ASSERT_TRUE(pump([&] { return done; }));
    EXPECT_EQ(popups, std::vector<std::string>{"broken"});
}

TEST_F(NetCoreTest, RequestsCarryTheConventionAndUnknownNamesAreTheirPath) {
    auto& s = startServer();
    bool done = false;
    // The space, ampersand, equals sign and newline would split or alter the parameters if they
    // were sent unescaped; the server must decode the same text.
    Value params = Value(engine::Table::object({{"note", "a b&c=d\nx"}}));
    // Either outcome ends the wait, since only the request that reached the server matters.
    netCore().ws(
        "nosuchservice", params, [&](const Value&) { done = true; },
        [&](const Value&) { done = true; });
    ASSERT_TRUE(pump([&] { return done; }));
    auto req = s.lastRequest("nosuchservice");
    // Fatal on purpose: reading through an empty optional below would be undefined.
    ASSERT_TRUE(req.has_value());
    EXPECT_EQ(req->path, "nosuchservice");
    ASSERT_TRUE(req->decoded);
    EXPECT_EQ(req->params["note"], "a b&c=d\nx");
    EXPECT_EQ(req->params["deviceid"], netCore().getDeviceid());
    EXPECT_EQ(req->params["cv"], "3.2");
    EXPECT_EQ(req->params["mos"], "none");
    EXPECT_EQ(params.get("mos").asString(), "none");  // the caller's record is filled
}

TEST_F(NetCoreTest, ServerCallbacksRunInOrderAndUnknownOnesAreSkipped) {
    auto& s = startServer();
    std::vector<std::string> seen;
    netCore().addCallback("a", [&](const Value& p) { seen.push_back("a" + p.asString()); });
    netCore().addCallback("b", [&](const Value&) { seen.push_back("b"); });
    // The reply names a, zzz and b in that order. The first passes its argument 1 and yields "a1";
    // zzz has no handler, so it is logged and b still runs.
    s.setFault("getconfig", devserver::Fault::callback("a", 1).addCallback("zzz").addCallback("b"));
    bool done = false;
    netCore().ws(
        "getconfig", Value(), [&](const Value&) { done = true; }, nullptr);
    ASSERT_TRUE(pump([&] { return done; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b"}));
    EXPECT_TRUE(engine::logcapture::contains("undefined callback zzz"));
}

#endif

#ifdef WEBSVC_HAVE_DEVSERVER
TEST_F(NetCoreTest, AServerStopsSoonAfterServingAKeptAliveClient) {
    devserver::Server own;
    ASSERT_TRUE(own.start());
    conf_.set("http_root", own.rootUrl());
    for (int i = 0; i < 2; ++i) {  // the second request may reuse the connection
        bool done = false;
        // Success or failure both end the wait; what counts is that the server has served this
        // client.
        netCore().ws(
            "getconfig", Value(), [&](const Value&) { done = true; },
            [&](const Value&) { done = true; });
        ASSERT_TRUE(pump([&] { return done; }));
    }
    // The timer covers the stop alone. A server that waited for the idle client to hang up would
    // exceed the limit.
    auto t0 = std::chrono::steady_clock::now();
    own.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
}
#endif

}  // namespace
