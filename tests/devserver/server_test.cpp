// The local web service, driven over loopback as the app's clients drive it.
#include "devserver/server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

using devserver::Fault;
using devserver::Json;
using devserver::Server;
using devserver::sha1Hex;

namespace {

// The app's form encoding: letters and digits stay, a blank becomes "+", a
// line feed a CR LF, every other byte "%XX".
std::string formEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned so that bytes above 127 stay positive for isalnum and for the index into
    // hex. The two bytes of é, C3 and A9, become %C3%A9.
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else if (c == '\n') {
            out += "%0D%0A";
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// What a test gets to see of an answer. When transportError is set no answer arrived, and the
// other fields keep their defaults, with status 0.
struct Reply {
    bool transportError = false;
    int status = 0;
    std::string body;
    Json json;  // discarded when the body is not JSON
};

// Sends one POST with a client of its own, so no connection is carried over between calls. After 3
// seconds without data the read gives up, and that is reported as a transport error.
Reply postBody(Server& s, const std::string& urlPath, const std::string& body,
               const std::string& contentType = "application/x-www-form-urlencoded") {
    httplib::Client cli(s.baseUrl());
    cli.set_read_timeout(3, 0);
    auto res = cli.Post(urlPath.c_str(), body, contentType.c_str());
    Reply r;
    if (!res) {
        r.transportError = true;
        return r;
    }
    r.status = res->status;
    r.body = res->body;
    // The false turns exceptions off: a body that is not JSON gives a discarded value, which tests
    // can ask for, instead of ending the test.
    r.json = Json::parse(res->body, nullptr, false);
    return r;
}

// Cuts the base address off the root address and leaves the path part, for example /api/v1/ with
// its slashes.
std::string rootPath(Server& s) { return s.rootUrl().substr(s.baseUrl().size()); }

// Goes the way of a real client: the service name is turned into its path, and the parameters
// travel as JSON text in the form field "json".
Reply post(Server& s, const std::string& service, const Json& params = Json::object()) {
    return postBody(s, rootPath(s) + s.pathOf(service), "json=" + formEncode(params.dump()));
}

// The address goes into the hash as it is written, so callers must pass it in lower case, the form
// the server compares with.
std::string loginToken(const std::string& email, const std::string& password) {
    return sha1Hex(email + password);
}

// Each test gets a server of its own with default options, so accounts, switches and recorded
// requests start afresh.
class DevServer : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no test talks to a server that
    // did not start.
    void SetUp() override { ASSERT_TRUE(server.start()); }
    Server server{devserver::Options{}};

    // A device login as the app sends it; gives the reply's user record.
    Json deviceLogin(const std::string& deviceid = "a1b2c3") {
        // A device proves itself with the hash of its id written twice; there is no password.
        auto r = post(server, "startup",
                      {{"mode", "device"},
                       {"deviceid", deviceid},
                       {"user_token", sha1Hex(deviceid + deviceid)},
                       {"cv", "1.0"},
                       {"mos", "none"}});
        EXPECT_EQ(r.status, 200);
        // Gives null if the reply has no user, so callers should test it before reading fields.
        return r.json.value("user", Json());
    }
};

// ------------------------------------------------------------------ logins

TEST_F(DevServer, DeviceLoginMakesOneAccountPerDeviceAndChecksItsToken) {
    Json first = deviceLogin("dev1");
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first["mode"], "device");
    EXPECT_EQ(first["user_token"], sha1Hex("dev1dev1"));
    EXPECT_EQ(first["fb_id"], "0");
    EXPECT_TRUE(first["items"].is_array());
    EXPECT_TRUE(first["user_id"].is_string());

    // The device id decides the account: the same id finds the first one again, another id makes a
    // new one.
    Json again = deviceLogin("dev1");
    EXPECT_EQ(again["user_id"], first["user_id"]);
    EXPECT_NE(deviceLogin("dev2")["user_id"], first["user_id"]);

    auto wrong =
        post(server, "startup", {{"mode", "device"}, {"deviceid", "dev1"}, {"user_token", "0000"}});
    // A refused login is still HTTP 200. The refusal is told by error_codes and by the absence of
    // a user.
    EXPECT_EQ(wrong.status, 200);
    EXPECT_EQ(wrong.json["error_codes"], Json::array({"incorrect_password"}));
    EXPECT_FALSE(wrong.json.contains("user"));
}

// A nickname in the request marks it as a creation; without one it is a plain login. Both use the
// same service and differ only in these fields.
TEST_F(DevServer, EmailStartupLogsInCreatesAndRefuses) {
    const auto& o = server.options();
    const std::string good = loginToken(o.testEmail, o.testPassword);
    struct Case {
        const char* what;
        Json params;
        std::string errorCode;  // empty: a login
        bool created;
    };
    // The rows run in order against one server, so "creation again" depends on the row before it.
    // Creating with a known address logs in if the password matches and is refused with
    // email_already_used if it does not.
    std::vector<Case> cases = {
        {"right password", {{"email", o.testEmail}, {"user_token", good}}, "", false},
        {"address in capitals",
         {{"email", "PARENT@KidsApp.test"}, {"user_token", good}},
         "",
         false},
        {"wrong password",
         {{"email", o.testEmail}, {"user_token", loginToken(o.testEmail, "nope")}},
         "incorrect_password",
         false},
        {"no token", {{"email", o.testEmail}}, "incorrect_password", false},
        {"unknown address",
         {{"email", "who@x.test"}, {"user_token", loginToken("who@x.test", "p")}},
         "email_doesnt_exist",
         false},
        {"creation",
         {{"email", "new@x.test"},
          {"nickname", "Newbie"},
          {"user_token", loginToken("new@x.test", "pw")}},
         "",
         true},
        {"creation again, same password",
         {{"email", "new@x.test"},
          {"nickname", "Newbie"},
          {"user_token", loginToken("new@x.test", "pw")}},
         "",
         false},
        {"creation of a used address",
         {{"email", o.testEmail},
          {"nickname", "Other"},
          {"user_token", loginToken(o.testEmail, "x")}},
         "email_already_used",
         false},
    };
    // Taken by reference and not const, because the mode is added to each row's parameters.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.params["mode"] = "email";
        auto r = post(server, "startup", c.params);
        ASSERT_EQ(r.status, 200);
        if (c.errorCode.empty()) {
            EXPECT_FALSE(r.json.contains("error_codes"));
            EXPECT_EQ(r.json["user"]["mode"], "email");
            // The address comes back in lower case however it was typed, which is why the row in
            // capitals can use the same token.
            EXPECT_EQ(r.json["user"]["email"],
                      devserver::lower(c.params["email"].get<std::string>()));
            // Tells a new account from a login to an existing one; only the first creation row
            // expects true.
            EXPECT_EQ(r.json["response"]["created"], c.created);
            EXPECT_EQ(r.json["response"]["nickname"], r.json["user"]["nickname"]);
        } else {
            EXPECT_EQ(r.json["error_codes"], Json::array({c.errorCode}));
            EXPECT_FALSE(r.json.contains("user"));
        }
    }
}

TEST_F(DevServer, EmailReloginWithTheSessionTokenEvenWithoutAddress) {
    const auto& o = server.options();
    auto first = post(server, "startup",
                      {{"mode", "email"},
                       {"email", o.testEmail},
                       {"user_token", loginToken(o.testEmail, o.testPassword)}});
    // This token comes from the server and serves as the credential for later logins in place of
    // the one made from the password.
    std::string session = first.json["user"]["user_token"];
    // The session token is not derived from the password.
    EXPECT_NE(session, loginToken(o.testEmail, o.testPassword));

    auto saved = post(server, "startup",
                      {{"mode", "email"}, {"email", o.testEmail}, {"user_token", session}});
    EXPECT_EQ(saved.json["user"]["user_id"], first.json["user"]["user_id"]);
    // After a logout the client sends no address, only the core's token.
    auto bare = post(server, "startup", {{"mode", "email"}, {"user_token", session}});
    EXPECT_EQ(bare.json["user"]["user_id"], first.json["user"]["user_id"]);
    // With neither an address nor a known token there is no account to compare with, so the answer
    // is email_doesnt_exist and not incorrect_password.
    auto stranger = post(server, "startup", {{"mode", "email"}, {"user_token", "xyz"}});
    EXPECT_EQ(stranger.json["error_codes"], Json::array({"email_doesnt_exist"}));
    // A device token does not open an e-mail account.
    Json dev = deviceLogin("d9");
    // Tokens are tied to the mode they were given for: this one is valid, but belongs to a device
    // account.
    auto devAsMail =
        post(server, "startup", {{"mode", "email"}, {"user_token", dev["user_token"]}});
    EXPECT_TRUE(devAsMail.json.contains("error_codes"));
}

TEST_F(DevServer, FacebookLoginAcceptsOnlyKnownTokens) {
    // Links the token "fbtok" to the Facebook id 777. Tokens that were not added this way are
    // refused.
    server.addFacebookAccount("fbtok", "777", "Fiona");
    auto refused = post(server, "startup", {{"mode", "fb"}, {"fb_token", "other"}});
    EXPECT_EQ(refused.json["error_codes"], Json::array({"facebook_error"}));
    auto ok = post(server, "startup", {{"mode", "fb"}, {"fb_token", "fbtok"}, {"fgId", "1001"}});
    ASSERT_TRUE(ok.json.contains("user"));
    EXPECT_EQ(ok.json["user"]["fb_id"], "777");
    EXPECT_EQ(ok.json["user"]["mode"], "fb");
    // A placeholder nickname, so that the client reads the Facebook name.
    EXPECT_EQ(ok.json["user"]["nickname"].get<std::string>().rfind("utilisateur", 0), 0u);
    // The second login with the token finds the account made by the first instead of making
    // another.
    auto again = post(server, "startup", {{"mode", "fb"}, {"fb_token", "fbtok"}});
    EXPECT_EQ(again.json["user"]["user_id"], ok.json["user"]["user_id"]);
}

TEST(DevServerSeed, UsersFileSeedsAccountsAndABadFileFallsBack) {
    // The process id in the name keeps runs that go on at the same time out of each other's
    // folder.
    auto dir =
        std::filesystem::temp_directory_path() / ("devserver_seed_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The address is seeded with capitals and no tokens are given. The server works them out
    // itself, from the lower-case address and the password or from the device id.
    std::ofstream(dir / "users.json") << R"({"accounts": [
        {"email": "Kid@Home.test", "password": "pw", "nickname": "Kid",
         "record": {"items": ["items.lic.pack.apple"], "debugUser": true, "ab": {"voice": "b"}}},
        {"deviceid": "seeded-device"}],
      "gamedatas": {"gameConf.autoSkip": true}})";
    std::ofstream(dir / "broken.json") << "{ not json";

    devserver::Options opt;
    opt.usersFile = (dir / "users.json").string();
    Server s(opt);
    ASSERT_TRUE(s.start());
    // The seed replaces both built-in accounts.
    EXPECT_FALSE(s.userByEmail(opt.testEmail));
    EXPECT_FALSE(s.userByEmail(opt.adminEmail));
    // Fields of the seeded record, such as debugUser and ab, come back in the user as they were
    // written.
    auto r = post(s, "startup",
                  {{"mode", "email"},
                   {"email", "kid@home.test"},
                   {"user_token", sha1Hex("kid@home.testpw")}});
    EXPECT_EQ(r.json["user"]["items"], Json::array({"items.lic.pack.apple"}));
    EXPECT_EQ(r.json["user"]["debugUser"], true);
    EXPECT_EQ(r.json["user"]["ab"]["voice"], "b");
    // The seed's gamedatas take the place of the default ones and are not mixed with them.
    EXPECT_EQ(post(s, "getconfig").json["response"]["gamedatas"],
              Json({{"gameConf.autoSkip", true}}));
    auto dev = post(s, "startup",
                    {{"mode", "device"},
                     {"deviceid", "seeded-device"},
                     {"user_token", sha1Hex("seeded-deviceseeded-device")}});
    // The device id was known from the file, so its first login finds an account instead of making
    // one.
    EXPECT_EQ(dev.json["response"]["created"], false);

    opt.usersFile = (dir / "broken.json").string();
    // A users file that cannot be parsed does not stop the server: it starts with the built-in
    // accounts.
    Server fallback(opt);
    ASSERT_TRUE(fallback.start());
    EXPECT_TRUE(fallback.userByEmail(opt.testEmail));
    // The built-in seed's admin logs in with its record's admin flag.
    auto admin = post(fallback, "startup",
                      {{"mode", "email"},
                       {"email", opt.adminEmail},
                       {"user_token", sha1Hex(opt.adminEmail + opt.adminPassword)}});
    EXPECT_EQ(admin.json["user"]["admin"], true);
    // The admin flag is present in ordinary accounts too, with the value false.
    EXPECT_EQ(fallback.userByEmail(opt.testEmail)->at("admin"), false);
    std::filesystem::remove_all(dir);
}

// ------------------------------------------------------------------ protocol

TEST(DevServerProtocol, FormFieldJsonIsDecodedUnderTheRootPath) {
    devserver::Options opt;
    opt.rootPath = "api/v1";  // slashes added
    Server s(opt);
    ASSERT_TRUE(s.start());
    EXPECT_EQ(s.rootUrl(), s.baseUrl() + "/api/v1/");
    // The text holds the characters that have a meaning in a form, a blank, a letter of two bytes
    // and a line feed. The feed travels as CR LF and must be a single one again for the comparison
    // below to hold.
    Json params = {{"text", "a b+c&d=e%f é\nnext"}, {"n", 12.5}, {"list", {1, "x"}}};
    auto r = post(s, "logevent", params);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json["response"], Json::object());
    auto rec = s.lastRequest("logevent");
    ASSERT_TRUE(rec);
    // Services are recorded by their path below the root, without a leading slash, so the record
    // does not depend on the root setting.
    EXPECT_EQ(rec->path, "log/event");
    EXPECT_TRUE(rec->decoded);
    EXPECT_EQ(rec->params, params);
    EXPECT_EQ(s.events().size(), 1u);

    // The same path outside the root is not a service.
    auto outside = postBody(s, "/log/event", "json=%7B%7D");
    EXPECT_EQ(outside.status, 404);
}

// A request is recorded before it is known to be usable, so a test can see what a client sent even
// if it was refused.
TEST_F(DevServer, BadBodiesAreRefusedAndStillRecorded) {
    // The last two bodies decode to {not json and [1,2]: the first does not parse, the second
    // parses but is no object.
    struct Case {
        const char* body;
        const char* why;
    } cases[] = {
        {"", "missing form field json"},
        {"other=1", "missing form field json"},
        {"json=%7Bnot+json", "form field json is not JSON"},
        {"json=%5B1%2C2%5D", "form field json is not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto r = postBody(server, "/users/startup", c.body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.json["error_msg"], std::string("bad request: ") + c.why);
        auto rec = server.lastRequest("startup");
        ASSERT_TRUE(rec);
        // Tells a request whose parameters could not be read from one that had none.
        EXPECT_FALSE(rec->decoded);
        EXPECT_EQ(rec->replyStatus, 400);
    }
    // No Content-Type at all, as the core sends it: still a form.
    auto bare = postBody(server, "/config/retrieve", "json=%7B%7D", "");
    EXPECT_EQ(bare.status, 200);
}

// With no service to name it, the request is kept under its path, and its parameters are decoded
// even though the answer is 404.
TEST_F(DevServer, UnknownServicePathsAreRecordedUnderTheirPath) {
    auto r = post(server, "default", {{"x", 1}});
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.json["error_msg"], "unknown service default");
    EXPECT_EQ(server.requestCount("default"), 1u);
    EXPECT_EQ(server.lastRequest("default")->params, Json({{"x", 1}}));
}

// ------------------------------------------------------------------ services

TEST_F(DevServer, ActivityEndAwardsUnownedStickersAndUpdatesTheUser) {
    Json user = deviceLogin();
    std::string token = user["user_token"];
    // The middle entry does not have the form of a sticker name, so the second win has to pass
    // over it to reach the pear.
    Json items = {"items.lic.pack.apple", "not a sticker", "items.lic.pack.pear"};
    // Reports the end of an activity with the given offer of stickers; only the endtype "win" can
    // earn one.
    auto win = [&](const Json& list, const char* endtype = "win") {
        return post(server, "activityend",
                    {{"user_token", token},
                     {"items", list},
                     {"activity", "games.lic.memory"},
                     {"endtype", endtype}});
    };
    // The first offered sticker that the user does not own yet is given, so the same list yields
    // the apple, then the pear, then nothing.
    auto first = win(items);
    EXPECT_EQ(first.json["response"]["item_won"], "items.lic.pack.apple");
    EXPECT_EQ(first.json["user"]["items"], Json::array({"items.lic.pack.apple"}));
    auto second = win(items);
    EXPECT_EQ(second.json["response"]["item_won"], "items.lic.pack.pear");
    auto third = win(items);
    EXPECT_FALSE(third.json["response"].contains("item_won"));
    EXPECT_EQ(third.json["user"]["items"].size(), 2u);
    // Three ways to get nothing: an activity that was left, an empty offer, and an offer that is a
    // text instead of an array.
    EXPECT_FALSE(win({"items.lic.pack.fig"}, "back").json["response"].contains("item_won"));
    EXPECT_FALSE(win(Json::array()).json["response"].contains("item_won"));
    EXPECT_FALSE(win("items.lic.pack.fig").json["response"].contains("item_won"));
    // The stored account has kept both stickers; they are not just part of the reply.
    EXPECT_EQ(server.user(user["user_id"])->at("items").size(), 2u);

    // A token that belongs to nobody is answered with an error message before any award is
    // considered.
    auto stranger = post(server, "activityend", {{"user_token", "nobody"}, {"endtype", "win"}});
    EXPECT_EQ(stranger.json["error_msg"], "not authenticated");
}

TEST(DevServerStickers, StickerEveryNWins) {
    devserver::Options opt;
    // With 2, every second win earns a sticker: the first post below gets none, the second gets
    // the one on offer.
    opt.stickerEvery = 2;
    Server s(opt);
    ASSERT_TRUE(s.start());
    // Makes the account directly on the server and takes the token from its record, without a
    // login request.
    Json user = s.addDeviceAccount("d");
    Json p = {{"user_token", user["user_token"]}, {"items", {"items.a.b.c"}}, {"endtype", "win"}};
    EXPECT_FALSE(post(s, "activityend", p).json["response"].contains("item_won"));
    EXPECT_EQ(post(s, "activityend", p).json["response"]["item_won"], "items.a.b.c");
}

TEST_F(DevServer, ConfigPushResetNameAndLogs) {
    EXPECT_EQ(post(server, "getconfig").json["response"]["gamedatas"]["version.ios"], 1);
    // Replaces the whole table: version.ios, which was there a moment ago, is no longer in the
    // next answer.
    server.setGameDatas({{"version.none", 3}, {"gameConf.autoSkip", true}});
    EXPECT_EQ(post(server, "getconfig").json["response"]["gamedatas"],
              Json({{"version.none", 3}, {"gameConf.autoSkip", true}}));

    Json user = deviceLogin();
    Json token = user["user_token"];
    auto push = post(server, "registerpush",
                     {{"user_token", token},
                      {"devicetoken", "tok"},
                      {"primary", "fr"},
                      {"secondary", "en"},
                      {"os", "ios"}});
    EXPECT_EQ(push.json["response"]["registered"], true);
    // Without a device token there is nothing to register, and the call is refused with a message.
    EXPECT_TRUE(post(server, "registerpush", {{"user_token", token}}).json.contains("error_msg"));

    EXPECT_EQ(
        post(server, "resetpassword", {{"email", "PARENT@kidsapp.test"}}).json["response"]["sent"],
        true);
    // The request is noted under the account's lower-case address, though it was sent with
    // capitals.
    EXPECT_EQ(server.passwordResets(), Json::array({"parent@kidsapp.test"}));
    EXPECT_EQ(post(server, "resetpassword", {{"email", "x@y.z"}}).json["error_codes"],
              Json::array({"email_doesnt_exist"}));

    auto named = post(server, "updatefbname", {{"user_token", token}, {"nickname", "Zoé"}});
    // The new name is in the reply's user and, as the next check shows, in the stored account as
    // well.
    EXPECT_EQ(named.json["user"]["nickname"], "Zoé");
    EXPECT_EQ(server.user(user["user_id"])->at("nickname"), "Zoé");

    post(server, "log", {{"log", "hello"}});
    EXPECT_EQ(server.serverLogs(), Json::array({"hello"}));
}

// Asks that each service answers a logged-in user with a payload and without an error message.
// Only the presence of one telling key is checked, not its value.
TEST_F(DevServer, GameAndSocialServicesAnswer) {
    Json token = deviceLogin()["user_token"];
    // The rows run in order on one account. The check after the loop needs this, as it counts on
    // the first row having started a session with seed "42".
    struct Case {
        const char* service;
        Json params;
        const char* key;  // expected in the payload (empty: just a payload)
    } cases[] = {
        {"startsession", {{"seed", "42"}}, "seed"},
        {"startsessionanswer", {{"answer", 1}}, "seed"},
        {"endsession", {{"sequence", {{"seed", "42"}}}}, "seed"},
        {"leaderboard", Json::object(), "global"},
        {"getstats", Json::object(), "stats"},
        {"challenges", Json::object(), "challenges"},
        {"launchchallenge", {{"challenge", "c"}, {"data", "{}"}}, "challenge"},
        {"challengeanswer", {{"challenger", 2}, {"answer", 0}, {"data", "{}"}}, "previous_data"},
        {"challengeover", {{"challenger", 2}}, ""},
        {"challengeseen", {{"challenge", "c"}}, ""},
        {"invitebyemail", {{"email", "parent@kidsapp.test"}}, "user_exists"},
        {"accountdataupdate", {{"nickname", "Max"}}, "user_token"},
        {"updateuser", Json::object(), ""},
        {"testsequence", Json::object(), ""},
        {"testsequencestart", Json::object(), ""},
        {"options", Json::object(), ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.service);
        c.params["user_token"] = token;
        auto r = post(server, c.service, c.params);
        EXPECT_EQ(r.status, 200);
        EXPECT_FALSE(r.json.contains("error_msg"));
        ASSERT_TRUE(r.json.contains("response"));
        // An empty key text means that the row only asks for a payload.
        if (*c.key) {
            EXPECT_TRUE(r.json["response"].contains(c.key));
        }
    }
    // The same seed again keeps the session: "-1".
    EXPECT_EQ(post(server, "startsession", {{"user_token", token}, {"seed", "42"}})
                  .json["response"]["seed"],
              "-1");
}

// ------------------------------------------------------------------ switches

TEST_F(DevServer, StatusSwitchKeepsTheJsonBodyAndExtras) {
    // A Fault describes how a service's answer is changed. The add calls return the fault itself,
    // so they can be chained, and nothing happens until setFault ties it to a service.
    Fault f = Fault::httpStatus(500);
    f.addMessage("hello").addErrorCode("e1").addDebugMessage("dbg").withErrorMsg("");
    server.setFault("getconfig", f);
    auto r = post(server, "getconfig");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.json["messages"], Json::array({"hello"}));
    EXPECT_EQ(r.json["error_codes"], Json::array({"e1"}));
    EXPECT_EQ(r.json["debugMessages"], Json::array({"dbg"}));
    // An empty message is still sent as a field, which is not the same as having none.
    EXPECT_EQ(r.json["error_msg"], "");
    // The service did its work as usual; only the status and the added fields differ from the
    // normal reply.
    EXPECT_TRUE(r.json["response"].contains("gamedatas"));
    EXPECT_EQ(server.lastRequest("getconfig")->replyStatus, 500);
    // Other services are not switched.
    EXPECT_EQ(post(server, "logevent").status, 200);
}

// Each setFault takes the place of the switch set before it for that service, so nothing needs
// clearing in between.
TEST_F(DevServer, BodySwitches) {
    server.setFault("getconfig", Fault::emptyBody());
    auto empty = post(server, "getconfig");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "");

    server.setFault("getconfig", Fault::garbageBody());
    auto garbage = post(server, "getconfig");
    EXPECT_EQ(garbage.status, 200);
    // Two checks are needed here: an empty body is not JSON either, and would pass the second one
    // alone.
    EXPECT_FALSE(garbage.body.empty());
    EXPECT_TRUE(garbage.json.is_discarded());

    server.setFault("getconfig", Fault::dropConnection());
    EXPECT_TRUE(post(server, "getconfig").transportError);
    // The request was received and recorded, but no reply was sent, and 0 stands for that.
    EXPECT_EQ(server.lastRequest("getconfig")->replyStatus, 0);

    server.clearFault("getconfig");
    EXPECT_EQ(post(server, "getconfig").status, 200);
}

TEST_F(DevServer, InjectedCallbacksByName) {
    for (const char* name : {"fbpopup", "clearsession", "refreshConfig", "maintenance",
                             "refreshfbtoken", "updateclient"}) {
        SCOPED_TRACE(name);
        // The switch has no count, so it stays on for both logins that follow.
        server.setFault("startup", Fault::callback(name));
        Json user = deviceLogin();
        EXPECT_TRUE(user.is_object());  // the normal reply stays
        auto r = post(server, "startup",
                      {{"mode", "device"}, {"deviceid", "z"}, {"user_token", sha1Hex("zz")}});
        // A callback without parameters carries its name alone, with no null field beside it.
        EXPECT_EQ(r.json["callbacks"], Json::array({{{"name", name}}}));
    }
    Fault two = Fault::callback("updateclient", "Please update");
    two.addCallback("maintenance");
    server.setFault("activityend", two);
    // The token is unknown, so the service itself refuses the call; callbacks are added to such a
    // reply too.
    auto r = post(server, "activityend", {{"user_token", "nobody"}});
    EXPECT_EQ(r.json["callbacks"],
              Json::parse(R"([{"name":"updateclient","parameters":"Please update"},
                              {"name":"maintenance"}])"));
}

TEST_F(DevServer, SwitchesCountDownAndTheWildcardCoversTheRest) {
    // The count goes down with each answer that is changed, and after the second the service is
    // back to normal by itself.
    server.setFault("getconfig", Fault::httpStatus(503).only(2));
    EXPECT_EQ(post(server, "getconfig").status, 503);
    EXPECT_EQ(post(server, "getconfig").status, 503);
    EXPECT_EQ(post(server, "getconfig").status, 200);

    // The star stands for services that have no switch of their own.
    server.setFault("*", Fault::httpStatus(502));
    server.setFault("log", Fault::emptyBody());
    EXPECT_EQ(post(server, "getconfig").status, 502);
    EXPECT_EQ(post(server, "log").body, "");  // its own switch wins
    server.clearFaults();
    EXPECT_EQ(post(server, "getconfig").status, 200);
}

TEST_F(DevServer, ReplyPatchReplacesPartsOfTheReply) {
    Fault f;
    // A null takes the field out of the reply, while a nested table replaces only the fields it
    // names. That puts a sticker into the response although none was offered.
    f.replyPatch = {{"user", nullptr}, {"response", {{"item_won", "items.x.y.z"}}}};
    server.setFault("activityend", f);
    Json token = deviceLogin()["user_token"];
    auto r = post(server, "activityend", {{"user_token", token}, {"endtype", "win"}});
    EXPECT_FALSE(r.json.contains("user"));
    EXPECT_EQ(r.json["response"]["item_won"], "items.x.y.z");
}

TEST_F(DevServer, SlowSwitchDelaysByItsSettingAndStopEndsTheWait) {
    server.setFault("getconfig", Fault::slow(150));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(post(server, "getconfig").status, 200);
    // Only a lower limit is checked, since a busy machine may take longer but must not answer
    // sooner.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));

    // A reply held for long is cut short by stop(); the request is recorded at once.
    server.setFault("getconfig", Fault::slow(60000));
    // Runs on its own thread because post does not return while the reply is held, and this thread
    // has to call stop().
    std::thread client([&] { post(server, "getconfig"); });
    // The count includes the request answered above, so 2 means that the held one has arrived.
    // Without this wait, stop() could come before the request was there.
    ASSERT_TRUE(server.waitForRequests("getconfig", 2));
    t0 = std::chrono::steady_clock::now();
    server.stop();
    // Must happen before the thread object goes out of scope, as destroying one that is still
    // joinable ends the program.
    client.join();
    // Far below the 60 seconds of the switch, so the wait was ended early and not sat out.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_FALSE(server.running());
}

// Switches can also be set over HTTP, for a client that runs in another process. The query names
// the service and gives the same settings as a Fault in code.
TEST_F(DevServer, ControlRouteSetsAndClearsSwitches) {
    httplib::Client cli(server.baseUrl());
    auto set = cli.Get(
        "/_devserver/fault?service=getconfig&status=500&callbacks=maintenance,fbpopup"
        "&messages=m1&times=1");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    // times=1 limits the switch to one answer, so this call gets it and the second one is normal
    // again.
    auto r = post(server, "getconfig");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.json["callbacks"].size(), 2u);
    EXPECT_EQ(r.json["messages"], Json::array({"m1"}));
    EXPECT_EQ(post(server, "getconfig").status, 200);

    // A body kind that does not exist and a switch without a service are both refused with 400.
    EXPECT_EQ(cli.Get("/_devserver/fault?service=getconfig&body=sideways")->status, 400);
    EXPECT_EQ(cli.Get("/_devserver/fault?status=500")->status, 400);
    cli.Get("/_devserver/fault?service=log&body=drop");
    // Clears without naming a service, so the drop just set for "log" is gone before it is used.
    cli.Get("/_devserver/fault/clear");
    EXPECT_EQ(post(server, "log").status, 200);

    auto listed = cli.Get("/_devserver/requests");
    ASSERT_TRUE(listed);
    Json list = Json::parse(listed->body);
    // Two calls of getconfig and one of log. The calls to the control routes themselves are not
    // recorded.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["service"], "getconfig");
    EXPECT_EQ(list[0]["status"], 500);
}

TEST(DevServerFaults, ParseFaultReadsEverySetting) {
    // Takes the settings as text pairs, the form in which a query delivers them.
    std::multimap<std::string, std::string> s = {
        {"status", "503"},    {"body", "garbage"},   {"delay", "20"},
        {"callbacks", "a,b"}, {"messages", "m"},     {"error_codes", "e"},
        {"debug", "d"},       {"error_msg", "boom"}, {"times", "3"}};
    auto f = devserver::parseFault(s);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status, 503);
    EXPECT_EQ(f->body, Fault::Body::Garbage);
    EXPECT_EQ(f->delayMs, 20);
    // The names are split at the comma and each becomes an entry of its own, without parameters.
    EXPECT_EQ(f->callbacks, Json::parse(R"([{"name":"a"},{"name":"b"}])"));
    EXPECT_EQ(f->messages, Json::array({"m"}));
    EXPECT_EQ(f->errorCodes, Json::array({"e"}));
    EXPECT_EQ(f->debugMessages, Json::array({"d"}));
    EXPECT_EQ(f->errorMsg, Json("boom"));
    EXPECT_EQ(f->times, 3);
    std::string err;
    // The whole text must be a number, so the leading 5 does not count. The reason is written to
    // err when one is passed; the call above does without.
    EXPECT_FALSE(devserver::parseFault({{"status", "5x"}}, &err));
    EXPECT_EQ(err, "bad number for status");
    // A setting that is not known makes the whole fault invalid instead of being ignored.
    EXPECT_FALSE(devserver::parseFault({{"colour", "red"}}, &err));
}

// ------------------------------------------------------------------ routes

TEST_F(DevServer, RawRoutesStaticFilesAndTheirSwitches) {
    // The first argument is the name under which the route is recorded and switched; the path is a
    // regular expression, and matches[1] is its first group, here the pack's name.
    server.addRoute("pack", "GET", "/packs/([a-z.]+)\\.zip", [](const devserver::RawRequest& r) {
        return devserver::RawResponse{200, "application/zip", "ZIP:" + r.matches[1], {}};
    });
    httplib::Client cli(server.baseUrl());
    auto got = cli.Get("/packs/games.lic.memory.zip");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, "ZIP:games.lic.memory");
    EXPECT_EQ(server.lastRequest("pack")->path, "/packs/games.lic.memory.zip");

    // Range requests are served from the body.
    auto part = cli.Get("/packs/games.lic.memory.zip", {{"Range", "bytes=0-3"}});
    ASSERT_TRUE(part);
    // Both ends of a range are included, so 0-3 asks for four bytes. The handler gave the full
    // body and the server cut it.
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "ZIP:");

    // Switches work on raw routes as they do on services: one dropped connection, then a normal
    // answer.
    server.setFault("pack", Fault::dropConnection().only(1));
    EXPECT_FALSE(cli.Get("/packs/games.lic.memory.zip"));
    EXPECT_TRUE(cli.Get("/packs/games.lic.memory.zip"));

    auto dir =
        std::filesystem::temp_directory_path() / ("devserver_static_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "a.png") << "PNGDATA";
    // Files below the folder are served under the /bucket prefix, subfolders included.
    server.addStaticDir("bucket", "/bucket", dir.string());
    auto file = cli.Get("/bucket/sub/a.png");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, "PNGDATA");
    // The type follows from the file's ending; the content here is no real picture.
    EXPECT_EQ(file->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(cli.Get("/bucket/missing.png")->status, 404);
    // The encoded parts decode to "..", and a path with such steps is refused with 400, whereas a
    // file that is not there gives 404.
    EXPECT_EQ(cli.Get("/bucket/sub/%2E%2E/%2E%2E/etc/passwd")->status, 400);
    std::filesystem::remove_all(dir);
}

TEST(DevServerExtensions, RegisteredExtensionsInstallOnEveryServer) {
    // An extension is registered for the process and not for one server, and it is run for servers
    // made afterwards, such as the one below.
    devserver::registerExtension("test-ext", [](Server& s) {
        // Gives the service's name, its path and its handler. What the handler passes to respond
        // is found under "response" in the reply.
        s.addService("catalog", "content/available", [](devserver::Call& c) {
            c.respond({{"data", {{"games.a.b", {{"ts", 5}}}}}});
        });
    });
    Server s;
    ASSERT_TRUE(s.start());
    EXPECT_EQ(post(s, "catalog").json["response"]["data"]["games.a.b"]["ts"], 5);
    // The registration outlives this test, so the same name is given an extension that does
    // nothing, and servers in later tests are left without the catalogue service.
    devserver::registerExtension("test-ext", [](Server&) {});
}

TEST_F(DevServer, RecordingKeepsOrderAndClears) {
    deviceLogin();
    post(server, "getconfig");
    post(server, "logevent", {{"event_id", "video:Wbk:12"}});
    // Requests are listed oldest first, whichever service they went to; with a service name, only
    // those of that service are given.
    auto all = server.requests();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].service, "startup");
    EXPECT_EQ(all[0].path, "users/startup");
    EXPECT_EQ(all[0].method, "POST");
    EXPECT_EQ(all[0].params["mode"], "device");
    EXPECT_EQ(all[1].service, "getconfig");
    EXPECT_EQ(all[2].params["event_id"], "video:Wbk:12");
    EXPECT_EQ(server.requests("getconfig").size(), 1u);
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
    // With no request on record, lastRequest gives an empty result, so it has to be tested before
    // it is used.
    EXPECT_FALSE(server.lastRequest("startup"));
}

TEST(DevServerLifecycle, StartsOnFreePortsAndRestarts) {
    Server a, b;
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    // With default options the server looks for a free port itself, so two can run side by side.
    EXPECT_NE(a.port(), b.port());
    devserver::Options taken;
    // A fixed port that is already in use makes start() return false; the server does not move to
    // another one.
    taken.port = a.port();
    Server c(taken);
    EXPECT_FALSE(c.start());
    a.stop();
    EXPECT_FALSE(a.running());
    // A stopped server can be started again and still knows its services.
    ASSERT_TRUE(a.start());
    EXPECT_EQ(post(a, "getconfig").status, 200);
}

}  // namespace
