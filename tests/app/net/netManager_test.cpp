/*
 * Drives the account client through its logins by device id, e-mail and Facebook, its logout, the
 * callbacks a server reply can name, and the game services. Most tests start a local development
 * server, script a fault for one service where they need one, run a call to its end and then look
 * at the recorded request, the saved "netUsers" document, the popups or the log. The account
 * client and the core network object live on between calls, so a test that plays a second start of
 * the app resets both, while the saved document stays.
 */
#include "app/net/netManager.h"

#include "corelib/net/websvcFixture.h"
#include "corelib/tools/loadSave.h"
#include "engine/digest.h"

namespace {

using app::networkManager;
using corelib::netCore;
using engine::Value;

class NetManagerTest : public websvc_test::WebsvcTest {
  protected:
    // Runs a login to its end; gives "ok:<arg>" or "fail" (or "" when none came).
    template <class Start>
    std::string login(Start start) {
        // The callbacks hold references to these two locals, so they must have run before the
        // function returns; settle() below gives a second, unwanted callback the time to show up
        // in the count.
        std::string result;
        int calls = 0;
        // The argument's text follows "ok:", so a login that reports "mail" gives "ok:mail" and
        // one that reports no text gives "ok:".
        start([&](const Value& arg) { result = "ok:" + arg.asString(), calls++; },
              [&](const Value&) { result = "fail", calls++; });
        // The outcome of the wait is not checked here: a login that never answers leaves the
        // result empty, and the caller's comparison reports it.
        pump([&] { return calls > 0; });
        settle();
        EXPECT_LE(calls, 1) << "both callbacks or one twice";
        return result;
    }
};

TEST_F(NetManagerTest, OfflineWithoutSavedUserOnlyFails) {
    goOffline();
    // Offline play needs a saved user. With none there is nobody to play as, and the failure comes
    // without a popup.
    EXPECT_EQ(login([](auto s, auto f) { networkManager().forceAutoLogin(s, f); }), "fail");
    EXPECT_TRUE(popups.empty());
}

#ifdef WEBSVC_HAVE_DEVSERVER

TEST_F(NetManagerTest, FirstStartLogsInByDeviceIdAndSavesTheUser) {
    auto& s = startServer();
    EXPECT_EQ(login([](auto ok, auto f) { networkManager().forceAutoLogin(ok, f); }), "ok:");
    auto req = s.lastRequest("startup");
    ASSERT_TRUE(req);
    std::string id = netCore().getDeviceid();
    EXPECT_EQ(req->params["mode"], "device");
    // A device login has no address or password, so the id stands in for both: the token is the
    // SHA-1 of the id written twice.
    EXPECT_EQ(req->params["user_token"], engine::digest::sha1Hex(id + id));
    EXPECT_EQ(req->params["versionNb"], "1.0");
    Value saved = corelib::loadSave::loadTableAndCheck("netUsers");
    std::string uid = saved.get("current_user_id").asString();
    ASSERT_FALSE(uid.empty());
    // The first login makes the new user both the current and the backup one, and gives the id its
    // own table under "users".
    EXPECT_EQ(saved.get("backup_user_id").asString(), uid);
    EXPECT_TRUE(saved.get("users").get(uid).isTable());
    EXPECT_TRUE(networkManager().loggedIn());

    // Next start, offline: the saved user plays at once, nothing is sent.
    size_t sent = s.requestCount("startup");
    // Both objects are dropped to play a new start of the app; what the next login knows of the
    // user can then come only from the saved document.
    app::resetNetworkManager();
    corelib::resetNetCore();
    goOffline();
    EXPECT_EQ(login([](auto ok, auto f) { networkManager().forceAutoLogin(ok, f); }), "ok:");
    EXPECT_EQ(s.requestCount("startup"), sent);
    // Success does not mean logged in: offline, the login reports ok and the user id is set, yet
    // loggedIn() stays false. Code that needs the server has to ask loggedIn().
    EXPECT_FALSE(networkManager().loggedIn());
    EXPECT_EQ(networkManager().getUserId().asString(), uid);
}

TEST_F(NetManagerTest, EmailAccountLoginAndWrongPassword) {
    auto& s = startServer();
    auto createdWith = [&](const char* pass) {
        return login([&](auto ok, auto f) {
            // The address has capitals on purpose. The checks below expect it lower-cased in the
            // server's account, in the token and in the saved data, so that any spelling leads to
            // the same account.
            networkManager().emailStartup(ok, Value("Parent@Mail.Test"), Value(pass), Value("Mum"),
                                          Value(), f);
        });
    };
    EXPECT_EQ(createdWith("secret").substr(0, 3), "ok:");
    EXPECT_EQ(networkManager().getConnexionMode(), "email");
    EXPECT_TRUE(s.userByEmail("parent@mail.test").has_value());
    // The two literals join into one string, the lower-cased address directly followed by the
    // password, with no separator.
    EXPECT_EQ(s.lastRequest("startup")->params["user_token"],
              engine::digest::sha1Hex("parent@mail.test"
                                      "secret"));
    EXPECT_EQ(networkManager().data().get("current_email").asString(), "parent@mail.test");

    // The account exists: the wrong password is refused with the server's popup.
    popups.clear();
    EXPECT_EQ(login([&](auto ok, auto f) {
                  networkManager().emailStartup(ok, Value("parent@mail.test"), Value("nope"),
                                                Value(), Value(), f);
              }),
              "fail");
    EXPECT_EQ(popups, std::vector<std::string>{"incorrect_password"});

    // The saved e-mail user logs in again with the saved token.
    EXPECT_EQ(createdWith("secret").substr(0, 3), "ok:");
    // No password is passed here; the saved token is enough, and the callback's "mail" tells which
    // kind of login ran.
    EXPECT_EQ(login([](auto ok, auto f) { networkManager().loginCurrentUser(ok, f); }), "ok:mail");
    // The saved document must not hold the password in clear, so its whole text is searched.
    EXPECT_TRUE(documents("netUsers").find("secret") == std::string::npos);
}

TEST_F(NetManagerTest, EmptyFieldsStopTheEmailStartUpWithOneFailure) {
    startServer();
    struct Case {
        const char* email;
        const char* pass;
        Value nick;
        const char* popup;
    };
    // Each case breaks one field only. A nil nickname is not an empty one: the first two cases
    // pass nil and stop at the address or the password, and just the empty string brings up the
    // nickname popup.
    for (auto c : {Case{"", "p", Value(), "ERROR : You need to select an email"},
                   Case{"a@b.c", "", Value(), "ERROR : You need to select a password"},
                   Case{"a@b.c", "p", Value(""), "ERROR : You need to select a nickname"}}) {
        popups.clear();
        EXPECT_EQ(login([&](auto ok, auto f) {
                      networkManager().emailStartup(ok, Value(c.email), Value(c.pass), c.nick,
                                                    Value(), f);
                  }),
                  "fail");
        EXPECT_EQ(popups, std::vector<std::string>{c.popup});
    }
    // The fields are checked before anything is sent, so the server has seen no login at all.
    EXPECT_EQ(server->requestCount("startup"), 0u);
}

TEST_F(NetManagerTest, ExplicitLogoutDoesNotLogTheParentBackIn) {
    auto& s = startServer();
    ASSERT_EQ(login([&](auto ok, auto f) {
                  networkManager().emailStartup(ok, Value("out@x.y"), Value("pw"), Value("P"),
                                                Value(), f);
              }).substr(0, 3),
              "ok:");
    networkManager().logout();
    EXPECT_TRUE(netCore().currentUser().isNil());
    // The token must leave the default parameters too, or later requests would still go out in the
    // parent's name.
    EXPECT_TRUE(netCore().setDefaultParameters(Value()).get("user_token").isNil());

    // Next start: by device, no error popup.
    app::resetNetworkManager();
    corelib::resetNetCore();
    popups.clear();
    // The login now reports "device", where a first start reports an empty text: the saved e-mail
    // account is still in the document, but the logout keeps it from being used.
    EXPECT_EQ(login([](auto ok, auto f) { networkManager().forceAutoLogin(ok, f); }), "ok:device");
    EXPECT_TRUE(popups.empty()) << popups.front();
    EXPECT_EQ(s.lastRequest("startup")->params["mode"], "device");
}

TEST_F(NetManagerTest, AReplyWithoutUserIdEndsTheLoginWithItsFailure) {
    auto& s = startServer();
    devserver::Fault f;
    // The patch empties just the user id in the reply, so the failure comes from that field and
    // not from an error code or a status.
    f.replyPatch = {{"user", {{"user_id", nullptr}}}};
    s.setFault("startup", f);
    EXPECT_EQ(login([](auto ok, auto f) { networkManager().connectWithDeviceId(ok, f); }), "fail");
}

// With a saved user, a server that faults at login (any status of 500 or above,
// whatever its body says) is as one that cannot be reached: the child plays on. A
// login the server refuses (a 4xx, or a reply with codes or a message) stays a failure,
// and without a saved user there is nobody to play as.
TEST_F(NetManagerTest, AServerFaultAtLoginLetsTheSavedUserPlayButARefusalDoesNot) {
    auto& s = startServer();
    auto force = [](auto ok, auto f) { networkManager().forceAutoLogin(ok, f); };
    struct Case {
        const char* what;
        devserver::Fault fault;
        bool savedUser;
        const char* result;
    };
    const Case cases[] = {
        {"500", devserver::Fault::httpStatus(500), true, "ok:"},
        {"503", devserver::Fault::httpStatus(503), true, "ok:"},
        {"not JSON", devserver::Fault::garbageBody(), true, "ok:"},
        {"empty body", devserver::Fault::emptyBody(), true, "ok:"},
        {"dropped", devserver::Fault::dropConnection(), true, "ok:"},
        {"500 with a code and a message",
         devserver::Fault::httpStatus(500).addErrorCode("banned").withErrorMsg("db down"), true,
         "ok:"},
        {"refused", devserver::Fault{}.addErrorCode("unknown_user"), true, "fail"},
        {"refused by message", devserver::Fault{}.withErrorMsg("no such user"), true, "fail"},
        {"403 with a message", devserver::Fault::httpStatus(403).withErrorMsg("gone"), true,
         "fail"},
        {"500, first start", devserver::Fault::httpStatus(500), false, "fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        websvc_test::resetAll();
        // The document outlives the reset. Left in place, the user of the case before would be
        // found again, and the last case, which expects a failure without a saved user, would play
        // on with "ok:".
        engine::files::remove("netUsers", engine::BaseDir::Documents);
        // The fault of the case before must go first, as the login that makes the saved user has
        // to succeed.
        s.clearFaults();
        std::string uid;
        if (c.savedUser) {
            // The saved user comes from a real login; the two resets after it leave only the
            // document, as at a new start.
            ASSERT_EQ(login(force), "ok:");
            uid = networkManager().getUserId().asString();
            app::resetNetworkManager();
            corelib::resetNetCore();
        }
        s.setFault("startup", c.fault);
        // Cleared so that the line looked for below can come only from the login under the fault.
        engine::logcapture::clear();
        EXPECT_EQ(login(force), c.result);
        if (c.savedUser && std::string(c.result) == "ok:") {
            EXPECT_EQ(networkManager().getUserId().asString(), uid);
            EXPECT_FALSE(networkManager().loggedIn());
            EXPECT_TRUE(engine::logcapture::contains("the saved user plays on without it"));
        }
    }
}

// A reply that is not JSON is said so in the log, by its size: never its text.
TEST_F(NetManagerTest, AReplyThatIsNotJsonIsLoggedBySize) {
    auto& s = startServer();
    s.setFault("startup", devserver::Fault::garbageBody());
    EXPECT_EQ(login([](auto ok, auto f) { networkManager().connectWithDeviceId(ok, f); }), "fail");
    bool found = false;
    // Only the fixed parts of the message are matched, and both must stand in the same line.
    for (const auto& l : engine::logcapture::lines())
        if (l.find("[NET] reply from") != std::string::npos &&
            l.find("is not JSON (") != std::string::npos)
            found = true;
    EXPECT_TRUE(found);
}

// A saved account whose login mode this client does not know logs in by the device
// id, with a line, instead of starting no login on every start.
TEST_F(NetManagerTest, AnUnknownSavedLoginModeLogsInByTheDeviceId) {
    auto& s = startServer();
    // One mode is an unknown text and one is not a text at all. The number is logged in its text
    // form, so 5 appears as "5" in quotes.
    for (Value mode : {Value("tablet"), Value(5)}) {
        SCOPED_TRACE(mode.asString());
        websvc_test::resetAll();
        // The document is written by hand, as no login would save such a mode. It has a current
        // and a backup id but an empty "users" table.
        Value saved(engine::newTable());
        saved.set("users", Value(engine::newTable()));
        saved.set("current_user_id", "u1");
        saved.set("backup_user_id", "u1");
        saved.set("current_mode", mode);
        corelib::loadSave::saveTableAndEncryptedVersion(saved, "netUsers");
        // Without this, lastRequest could return the request of the round before and hide a login
        // that was never sent.
        s.clearRequests();
        engine::logcapture::clear();
        EXPECT_EQ(login([](auto ok, auto f) { networkManager().forceAutoLogin(ok, f); }),
                  "ok:device");
        auto req = s.lastRequest("startup");
        ASSERT_TRUE(req);
        EXPECT_EQ(req->params["mode"], "device");
        EXPECT_TRUE(engine::logcapture::contains("unknown login mode \"" + mode.asString() +
                                                 "\" in the saved account"));
    }
}

TEST_F(NetManagerTest, FacebookLoginsEndWithOneCallback) {
    startServer();
    namespace fb = engine::facebook;
    // Only the phase is filled in. The token stays empty, which is what the "login" event further
    // down relies on to reach the empty-token alert.
    auto session = [](const char* phase) {
        fb::Event e;
        e.phase = phase;
        return e;
    };
    // No session on the device: the platform login; a cancelled one fails.
    fb::scriptLoginAnswer(session("loginCancelled"));
    EXPECT_EQ(login([&](auto ok, auto f) { networkManager().facebookLogin(ok, f); }), "fail");
    ASSERT_EQ(fb::calls().size(), 1u);
    EXPECT_EQ(fb::calls()[0].op, "login");
    EXPECT_EQ(fb::calls()[0].appId, "fbapp");
    // One that never answers fails after the wait (its late answer changes nothing).
    EXPECT_EQ(login([&](auto ok, auto f) {
                  networkManager().facebookLogin(ok, f);
                  // The clock moves on inside the start function, so the wait for the platform is
                  // already over when the helper begins to pump. 61000 ms are enough for it to run
                  // out.
                  engine::runtime().advance(61000);
              }),
              "fail");
    // An empty token: the alert and the failure.
    fb::scriptLoginAnswer(session("login"));
    EXPECT_EQ(login([&](auto ok, auto f) { networkManager().facebookLogin(ok, f); }), "fail");
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().message, "fb_token = nill, FAIL");
    // A session on the device with a token logs in.
    fb::setAccessToken(fb::AccessToken{"fbtok", "55"});
    // With a token on the device the login needs no answer from the platform; none is scripted for
    // this call.
    EXPECT_EQ(login([&](auto ok, auto f) { networkManager().facebookLogin(ok, f); }), "ok:");
    EXPECT_TRUE(networkManager().isFacebookUser());
    EXPECT_EQ(networkManager().getConnexionMode(), "fb");
}

TEST_F(NetManagerTest, AFacebookLoginLeftBehindCannotEndALaterOne) {
    startServer();
    namespace fb = engine::facebook;
    int ok = 0, failed = 0;
    // Gives a callback that counts into the variable it is handed. The counters must outlive the
    // logins, late answers included.
    auto count = [&](int& n) { return [&n](const Value&) { ++n; }; };
    fb::Event late;
    late.phase = "login";
    late.token = "fbtok";

    // Timed out, then the platform answers after all: the login stays failed.
    networkManager().facebookLogin(count(ok), count(failed));
    engine::runtime().advance(61000);
    EXPECT_EQ(failed, 1);
    // A token on the device and a "login" event are all that a waiting login would need to
    // succeed, so only its having ended already keeps the success count at 0.
    fb::setAccessToken(fb::AccessToken{"fbtok", "55"});
    fb::injectSessionEvent(late);
    engine::services::poll(5);
    settle();
    EXPECT_EQ(ok, 0);

    // A login waiting for the platform, replaced by one that finds a session:
    // the first one's wait and answer do not reach the new pair.
    fb::setAccessToken(std::nullopt);
    ok = failed = 0;
    networkManager().facebookLogin(count(ok), count(failed));
    // The token appears between the two calls: the first login is already waiting for the
    // platform, while the second finds a session and goes on at once.
    fb::setAccessToken(fb::AccessToken{"fbtok", "55"});
    int ok2 = 0, failed2 = 0;
    networkManager().facebookLogin(count(ok2), count(failed2));
    pump([&] { return ok2 + failed2 > 0; });
    settle();
    // Both ways in which the first login could still end are tried, the late answer and then the
    // end of its wait.
    fb::injectSessionEvent(late);
    engine::runtime().advance(61000);
    engine::services::poll(5);
    settle();
    EXPECT_EQ(ok2, 1);
    EXPECT_EQ(failed2, 0);
    // A replaced login gets neither callback. A caller that starts a second one must not wait for
    // the first to report.
    EXPECT_EQ(ok + failed, 0);
}

TEST_F(NetManagerTest, ServerCallbacksOfTheAccountClient) {
    auto& s = startServer();
    ASSERT_EQ(login([](auto ok, auto f) { networkManager().connectWithDeviceId(ok, f); }), "ok:");
    // Gives the session something to lose, so that the count of 0 after "clearsession" comes from
    // the clearing.
    app::sessionManager().addBuyAction(Value(3));
    auto reply = [&](devserver::Fault fault) {
        // The callback rides on the reply to an ordinary log request and only once, so each step
        // acts on its own callback and a later request is answered normally.
        s.setFault("log", fault.only(1));
        networkManager().log("hello");
        settle();
    };
    reply(devserver::Fault::callback("fbpopup"));
    EXPECT_TRUE(popupShown("fb popup callback test done"));
    reply(devserver::Fault::callback("clearsession"));
    EXPECT_EQ(app::sessionManager().getCount(), 0);
    size_t configs = s.requestCount("getconfig");
    reply(devserver::Fault::callback("refreshConfig"));
    EXPECT_EQ(s.requestCount("getconfig"), configs + 1);
    reply(devserver::Fault::callback("updateclient", "please update"));
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().message, "please update");
    // "maintenance" opens the gate and also drops the user: no login and no user id are left. The
    // two steps after it therefore run without a user, and their callbacks are still carried out.
    reply(devserver::Fault::callback("maintenance"));
    EXPECT_EQ(gateOpened, 1);
    EXPECT_FALSE(networkManager().loggedIn());
    EXPECT_TRUE(networkManager().getUserId().isNil());
    reply(devserver::Fault::callback("refreshfbtoken"));
    // The gate count runs on from "maintenance", so 2 means one more opening.
    EXPECT_EQ(gateOpened, 2);
    EXPECT_TRUE(popupShown("facebook_error"));
    reply(devserver::Fault::callback("nosuch"));
    EXPECT_TRUE(engine::logcapture::contains("undefined callback nosuch"));
}

TEST_F(NetManagerTest, ErrorRepliesOfTheRequestLayer) {
    auto& s = startServer();
    int fails = 0, oks = 0;
    // The counters are never reset, so each step expects exactly one failure more than the step
    // before.
    auto call = [&] {
        networkManager().ws(
            "getconfig", Value(), [&](const Value&) { oks++; }, [&](const Value&) { fails++; });
        settle();
    };
    s.setFault("getconfig", devserver::Fault::httpStatus(500).addMessage("m1").only(1));
    call();
    EXPECT_EQ(fails, 1);
    EXPECT_TRUE(popupShown("m1"));
    // The same code twice in one reply still makes one failure: the total goes from 1 to 2, not to
    // 3.
    s.setFault("getconfig", devserver::Fault{}.addErrorCode("dup").addErrorCode("dup").only(1));
    call();
    EXPECT_EQ(fails, 2);
    // Switched on before the empty and the unreadable reply, whose "ERROR" popups are checked with
    // a debug user.
    corelib::debugUser() = true;
    popups.clear();
    s.setFault("getconfig", devserver::Fault::emptyBody().only(1));
    call();
    EXPECT_EQ(fails, 3);
    ASSERT_EQ(popups.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the text is left open.
    EXPECT_EQ(popups[0].rfind("ERROR : empty response from ", 0), 0u);
    s.setFault("getconfig", devserver::Fault::garbageBody().only(1));
    call();
    EXPECT_EQ(fails, 4);
    EXPECT_EQ(popups.back().rfind("ERROR :<", 0), 0u);
    // No fault is left, so this call succeeds. The total of 1 also shows that none of the four
    // faulty replies reached the success callback.
    call();
    EXPECT_EQ(oks, 1);
}

TEST_F(NetManagerTest, AccountUpdateHashesTheLowerCasedAddress) {
    auto& s = startServer();
    ASSERT_EQ(login([&](auto ok, auto f) {
                  networkManager().emailStartup(ok, Value("p@x.y"), Value("pw"), Value("P"),
                                                Value(), f);
              }).substr(0, 3),
              "ok:");
    bool done = false;
    networkManager().accountDataUpdate([&](const Value&) { done = true; }, Value("P@X.Y"),
                                       Value("new"), Value("Pat"));
    // (the account was made as p@x.y; the address is sent lower-cased)
    ASSERT_TRUE(pump([&] { return done; }));
    auto req = s.lastRequest("accountdataupdate");
    EXPECT_EQ(req->params["email"], "p@x.y");
    EXPECT_EQ(req->params["token"], engine::digest::sha1Hex("p@x.ynew"));
}

TEST_F(NetManagerTest, PushRegistrationAfterLoginWithTokenAndLanguage) {
    auto& s = startServer();
    corelib::netHooks().preference = [](const std::string& k) {
        return k == "primaryLanguage" ? Value("fr") : Value("en");
    };
    networkManager().tryRegisterPush();  // before any login: nothing
    // The device token has to be there before the login, because the registration follows the
    // login by itself; the test does not ask for it again.
    netCore().setDeviceToken(Value("devtok"));
    ASSERT_EQ(login([](auto ok, auto f) { networkManager().connectWithDeviceId(ok, f); }), "ok:");
    settle();
    auto req = s.lastRequest("registerpush");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->params["devicetoken"], "devtok");
    EXPECT_EQ(req->params["primary"], "fr");
    EXPECT_EQ(req->params["os"], "ios");
    EXPECT_TRUE(networkManager().data().get("push_registered").truthy());
}

TEST_F(NetManagerTest, GameServicesAnswerThroughTheirSlots) {
    auto& s = startServer();
    ASSERT_EQ(login([](auto ok, auto f) { networkManager().connectWithDeviceId(ok, f); }), "ok:");
    auto& nm = networkManager();
    std::vector<std::string> got;
    Value last;
    // Makes a slot that records its tag and keeps the value it was called with, so a test sees
    // which slot ran and what it got.
    auto note = [&](const char* tag) {
        return [&got, &last, tag](const Value& v) {
            got.push_back(tag);
            last = v;
        };
    };
    auto run = [&](auto call) {
        // Emptied before each call, so the list holds just the slots of this call, in order; a
        // service that called both its slots would show two tags.
        got.clear();
        last = Value();
        call();
        settle();
        return got;
    };
    using L = std::vector<std::string>;

    EXPECT_EQ(run([&] { nm.startGameSessionAnswer(note("start"), Value(3)); }), L{"start"});
    EXPECT_TRUE(last.isNil());
    EXPECT_EQ(run([&] { nm.endGameSession(note("end"), note("endFail")); }), L{"end"});
    EXPECT_EQ(last, Value(true));

    Value data = engine::parseJson(R"({"a":1})");
    EXPECT_EQ(
        run([&] { nm.launchChallenge(note("launch"), Value("7"), Value("c1"), Value(""), data); }),
        L{"launch"});
    // The data goes to the server as the player's result and comes back inside the challenge as
    // "previous_data".
    EXPECT_EQ(last.get("challenge").get("previous_data").get("a").asNumber(), 1);
    // The empty string passed above is left out of the request rather than sent as an empty "bet".
    EXPECT_FALSE(s.lastRequest("launchchallenge")->params.contains("bet"));

    EXPECT_EQ(run([&] { nm.challengeAnswer(note("answer"), Value(""), Value(), data); }),
              L{"answer"});
    EXPECT_EQ(last.get("previous_data").get("a").asNumber(), 1);
    auto answered = s.lastRequest("challengeanswer");
    // Neither argument carries a value, yet the request has numbers for both: challenger 2 and
    // answer 0. challengeOver with nil sends challenger 2 as well.
    EXPECT_EQ(answered->params["challenger"], 2);
    EXPECT_EQ(answered->params["answer"], 0);
    EXPECT_EQ(run([&] { nm.challengeOver(note("over"), Value()); }), L{"over"});
    EXPECT_EQ(s.lastRequest("challengeover")->params["challenger"], 2);

    // A failed reply calls the failure slot alone, with no argument.
    for (const char* service : {"leaderboard", "getstats", "challenges", "startsession"})
        s.setFault(service, devserver::Fault::httpStatus(500).only(1));
    EXPECT_EQ(run([&] { nm.getLeaderboards(note("lb"), note("lbFail")); }), L{"lbFail"});
    EXPECT_EQ(run([&] { nm.getStats(note("stats"), note("statsFail")); }), L{"statsFail"});
    EXPECT_EQ(run([&] { nm.getChallenges(note("ch"), note("chFail")); }), L{"chFail"});
    EXPECT_EQ(run([&] { nm.startGameSession(note("start"), note("startFail")); }), L{"startFail"});
    EXPECT_TRUE(last.isNil());
    // The fault held for one reply only, so the same call now reaches the success slot.
    EXPECT_EQ(run([&] { nm.getLeaderboards(note("lb"), note("lbFail")); }), L{"lb"});
    EXPECT_TRUE(last.get("global").isTable());
}

#endif

TEST(NetManagerLists, SortingAndLevels) {
    // The rows mix a number, a number written as text and an absent field. Sorted by score from
    // high to low they come out as "7", 5 and the row without a score, which gets a number too.
    Value list = engine::parseJson(R"([{"score":5,"xp":3},{"score":"7"},{"xp":"2"}])");
    app::NetworkManager::sortFriendsList(list, "score");
    EXPECT_EQ(list.at(1).get("score").asNumber(), 7);
    EXPECT_EQ(list.at(2).get("score").asNumber(), 5);
    EXPECT_TRUE(list.at(3).get("score").isNumber());
    app::NetworkManager::setLevels(list);
    // The levels follow xp in the sorted order: the row with score 7 has no xp and gets 0, the
    // next has 3, and the last has "2" as text and gets the number 2.
    EXPECT_EQ(list.at(1).get("level").asNumber(), 0);
    EXPECT_EQ(list.at(2).get("level").asNumber(), 3);
    EXPECT_EQ(list.at(3).get("level").asNumber(), 2);
    // An empty list gives nil and not an empty list, so a caller has to test the result before
    // using it.
    EXPECT_TRUE(app::NetworkManager::sortFriendsList(engine::parseJson("[]"), "score").isNil());
}

}  // namespace
