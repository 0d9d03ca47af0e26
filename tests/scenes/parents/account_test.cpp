// The account screens: the creation checks in their order, the login's checks,
// the reset road, and what reaches the web service (and what never does).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/net/netManager.h"
#include "corelib/net/coreUser.h"
#include "devserver/server.h"
#include "engine/digest.h"
#include "parentsApp.h"
#include "support/windowMouse.h"

namespace {

using parentstest::kParentsHome;
using parentstest::ParentsApp;

constexpr const char* kCreate = "scenes.parents.createAccountScreen";
constexpr const char* kLogin = "scenes.parents.emailConnectScreen";
constexpr const char* kForgot = "scenes.parents.emailForgotScreen";

// Fields whose x has left its rest (x = 0 of the form) just after OK.
std::vector<std::string> shaking(ParentsApp& a, const std::vector<std::string>& fields) {
    // The fields are sampled 60 ms after OK, in the middle of the shake. The 600 ms afterwards let
    // it end, so a later call doesn't pick up a field still moving from this one.
    a.h->advance(60);
    std::vector<std::string> out;
    for (const auto& f : fields)
        if (auto* fld = a.field(f); fld && fld->x != 0) out.push_back(f);
    a.h->advance(600);
    return out;
}

std::string uniqueMail(const char* stem) {
    static std::atomic<int> n{0};
    return std::string(stem) + std::to_string(::getpid()) + "x" + std::to_string(++n) +
           "@Mail.TEST";
}

// The checks run as e-mail, nickname, password, confirmation, and the first that fails ends them.
// Several rows are wrong in more than one field to prove this: with "2024" as nickname and "x"
// against "y" as passwords, only the nickname is reported.
TEST(AccountCreation, ChecksInOrderShakeOneFieldAndSayWhy) {
    ParentsApp a;
    const std::vector<std::string> fields{"fieldEmail", "fieldNickname", "fieldPassword",
                                          "fieldConfirm"};
    struct Case {
        std::vector<std::string> typed;  // in field order; missing ones untouched
        const char* key;
        const char* field;
    };
    for (const auto& c : std::vector<Case>{
             {{}, "account_invalid_email", "fieldEmail"},
             {{"not@an-email", "Mum", "pw", "pw"}, "account_invalid_email", "fieldEmail"},
             {{"a@b.cd", "2024", "x", "y"}, "account_invalid_nickname", "fieldNickname"},
             {{"a@b.cd", "Jean-Paul"}, "account_invalid_nickname", "fieldNickname"},
             {{"a@b.cd", "Mum"}, "account_invalid_password", "fieldPassword"},
             {{"a@b.cd", "Mum", "pw"}, "account_invalid_confirmation_password", "fieldConfirm"},
             {{"a@b.cd", "Mum", "pw", "pW"},
              "account_invalid_confirmation_password",
              "fieldConfirm"}}) {
        // Going through another scene first makes each case enter the form anew, so text typed for
        // the previous case doesn't count for this one.
        ASSERT_TRUE(a.open("scenes.barrier.equation"));
        ASSERT_TRUE(a.open(kCreate));
        for (size_t i = 0; i < c.typed.size(); ++i) a.type(fields[i], c.typed[i]);
        a.tapObject(a.h->find("accountOk"));
        // Comparing the whole list also proves that no other field shook.
        EXPECT_EQ(shaking(a, fields), std::vector<std::string>{c.field}) << c.key;
        EXPECT_EQ(a.popupText(), app::_t(c.key));
        if (std::string(c.field) == "fieldConfirm") {
            EXPECT_EQ(a.popupText(), "Passwords don't match")
                << "the passwords differ, not e-mails";
        }
        ASSERT_TRUE(a.closePopup());
        // Closing the message leaves the parent on the form to correct it, whereas the reset
        // screen goes on to the login.
        EXPECT_TRUE(a.settled(kCreate));
    }
    // Cancel goes back to the parents' home.
    ASSERT_TRUE(a.press("accountCancel"));
    EXPECT_TRUE(a.waitFor(kParentsHome));
}

// Even a refused address leads back to the login once its message is closed; the parent does not
// stay on the reset screen.
TEST(AccountLogin, TheResetRoadLeadsBackToTheLoginScreen) {
    ParentsApp a;
    ASSERT_TRUE(a.open(kLogin));
    ASSERT_TRUE(a.press("accountForgot"));
    ASSERT_TRUE(a.waitFor(kForgot));
    // Nothing was typed on the login screen, so there is no address to pass on and the field
    // starts empty.
    EXPECT_EQ(a.field("fieldEmail")->text->text(), "");
    a.tapObject(a.h->find("accountOk"));
    EXPECT_EQ(shaking(a, {"fieldEmail"}), std::vector<std::string>{"fieldEmail"});
    EXPECT_EQ(a.popupText(), app::_t("account_email_malformed"));
    ASSERT_TRUE(a.closePopup());
    EXPECT_TRUE(a.waitFor(kLogin));
}

// Clicks go through the window's mouse here instead of the harness's tap, so they take the route
// of a real click and the popup has its chance to catch them first.
TEST(AccountLogin, AnOpenPopupTakesTheMouseClicksMeantForTheFormBeneath) {
    ParentsApp a;
    testsupport::WindowMouse mouse;
    auto click = [&](const engine::DisplayObjectRef& obj) {
        // The click goes to the middle of what is drawn, and the half second after it lets a popup
        // or a change of scene begin.
        auto b = obj->contentBounds();
        mouse.click((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        a.h->advance(500);
    };
    ASSERT_TRUE(a.open(kParentsHome));
    click(a.h->find("parentsMenu_connect"));
    ASSERT_TRUE(a.waitFor(kLogin));
    click(a.h->find("accountForgot"));
    ASSERT_TRUE(a.waitFor(kForgot));
    click(a.h->find("accountOk"));  // no address: the popup says so
    ASSERT_EQ(a.popupText(), app::_t("account_email_malformed"));

    // Cancel lies under the popup's panel; a click there is the popup's.
    auto cancel = a.h->find("accountCancel");
    ASSERT_TRUE(cancel);
    auto under = cancel->contentBounds();
    auto panel = app::popup::current()->contentBounds();
    // The button must lie wholly inside the panel. Otherwise the click below might miss the popup,
    // and the test would say nothing about who gets it.
    ASSERT_TRUE(under.xMin > panel.xMin && under.xMax < panel.xMax && under.yMin > panel.yMin &&
                under.yMax < panel.yMax);
    click(cancel);
    // Cancel would change the scene, which takes time, so another second passes before the screen
    // is checked.
    a.h->advance(1000);
    EXPECT_TRUE(a.settled(kForgot)) << "on " << a.h->currentScene();
    // The same text shows that the click neither closed the popup nor replaced it.
    EXPECT_EQ(a.popupText(), app::_t("account_email_malformed"));

    // Its OK still closes it and goes on to the login screen.
    click(app::popup::okButton());
    EXPECT_TRUE(a.waitFor(kLogin));
    EXPECT_EQ(a.popupText(), "");
}

// The tests share one local service, so faults are cleared before and after each of them and none
// reaches the next. Its request counts are not reset: a test that needs one compares it with a
// count taken beforehand.
class OnlineAccount : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test waits on a service
        // that isn't there.
        ASSERT_TRUE(testsupport::localService().running());
        server().clearFaults();
    }
    void TearDown() override { server().clearFaults(); }
    devserver::Server& server() { return testsupport::localService(); }
};

// Unlike the creation form, the login marks both empty fields at once and shows no message.
TEST_F(OnlineAccount, ALoginChecksBothFieldsAndTheResetSendsTheAddressPassedOn) {
    ParentsApp a(parentstest::online());
    ASSERT_TRUE(a.open(kLogin));
    // Both empty: both shake, no message, nothing sent.
    size_t sent = server().requestCount("startup");
    a.tapObject(a.h->find("accountOk"));
    EXPECT_EQ(shaking(a, {"fieldEmail", "fieldPassword"}),
              (std::vector<std::string>{"fieldEmail", "fieldPassword"}));
    // A request sent late would still be counted after this half second.
    a.h->advance(500);
    EXPECT_EQ(a.popupText(), "");
    EXPECT_EQ(server().requestCount("startup"), sent);
    EXPECT_TRUE(a.settled(kLogin));

    const std::string mail = "Parent@KidsApp.TEST";  // the seeded test account, in capitals
    a.type("fieldEmail", mail);
    ASSERT_TRUE(a.press("accountForgot"));
    ASSERT_TRUE(a.waitFor(kForgot));
    // The address moves to the reset screen exactly as typed; it is lower-cased only when it is
    // sent.
    EXPECT_EQ(a.field("fieldEmail")->text->text(), mail);
    ASSERT_TRUE(a.press("accountOk"));
    ASSERT_TRUE(a.h->runUntil([&] { return !a.popupText().empty(); }, 10000));
    EXPECT_EQ(a.popupText(), app::_t("account_password_sent"));
    EXPECT_EQ(server().lastRequest("resetpassword")->params.value("email", ""),
              "parent@kidsapp.test");
    ASSERT_TRUE(a.closePopup());
    EXPECT_TRUE(a.waitFor(kLogin));
}

// Joins the contents of the regular files below a folder, so that one search covers them all.
// Files of 1 MiB (1 << 20 bytes) or more are left out to keep the text small.
std::string filesUnder(const std::string& dir) {
    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.file_size() < (1 << 20)) {
            // Binary mode keeps the bytes as they are on disk, with no line ends translated.
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            all += ss.str();
        }
    return all;
}

// The password may leave the form only inside the token, so it is looked for in the request, the
// log and the data folder.
TEST_F(OnlineAccount, AnUpperCaseEmailIsSentLowerCasedWithItsTokenAndNeverThePassword) {
    ParentsApp a(parentstest::online());
    const std::string mail = uniqueMail("New.Parent");
    const std::string lower = devserver::lower(mail);
    // The phrase is unusual enough that finding it in a log line or a file can only mean the
    // password itself, which "pw" would not ensure.
    const std::string password = "Pass-phrase-9137";
    ASSERT_TRUE(a.open(kCreate));
    a.type("fieldEmail", mail);
    a.type("fieldNickname", "Grandma");
    a.type("fieldPassword", password);
    a.type("fieldConfirm", password);
    ASSERT_TRUE(a.press("accountOk"));
    ASSERT_TRUE(a.h->runUntil([&] { return !a.popupText().empty(); }, 10000));
    EXPECT_EQ(a.popupText(), app::_t("account_created"));

    auto req = server().lastRequest("startup");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->params.value("email", ""), lower);
    EXPECT_EQ(req->params.value("nickname", ""), "Grandma");
    EXPECT_EQ(req->params.value("mode", ""), "email");
    // The token is the SHA-1 of the lower-cased address followed directly by the password. Hashing
    // the address as typed would give another token for the same parent once the capitals differ.
    EXPECT_EQ(req->params.value("user_token", ""), engine::digest::sha1Hex(lower + password));
    // The whole set of parameters is searched as text, so the password would be found under any
    // name.
    EXPECT_EQ(req->params.dump().find(password), std::string::npos);
    EXPECT_TRUE(server().userByEmail(lower).has_value());

    ASSERT_TRUE(a.closePopup());
    ASSERT_TRUE(a.waitFor(kParentsHome));
    auto* hello = dynamic_cast<engine::Text*>(a.h->find("parentsGreeting").get());
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->text(), app::_t("welcome") + " Grandma");

    for (const auto& line : a.h->logLines())
        EXPECT_EQ(line.find(password), std::string::npos) << line;
    // This runs after the account is made and the home is back, so what the app saved along the
    // way is included.
    EXPECT_EQ(filesUnder(a.h->dataDir()).find(password), std::string::npos);
}

TEST_F(OnlineAccount, ARefusedCreationAddsTheConnectionProblemAndGoesBackToTheParentsHome) {
    ParentsApp a(parentstest::online());
    ASSERT_TRUE(a.open(kCreate));
    // A new address would simply be accepted; the seeded one with a different password is what
    // makes the service refuse.
    a.type("fieldEmail", server().options().testEmail);  // taken, with another password
    a.type("fieldNickname", "Other");
    a.type("fieldPassword", "other-pw");
    a.type("fieldConfirm", "other-pw");
    ASSERT_TRUE(a.press("accountOk"));
    ASSERT_TRUE(a.h->runUntil([&] { return !a.popupText().empty(); }, 10000));
    // The server's own message first, then the screen's.
    EXPECT_EQ(a.popupText(), app::_t("email_already_used"));
    ASSERT_TRUE(a.closePopup());
    // The second message is there as soon as the first is closed, with no time passing between
    // them.
    EXPECT_EQ(a.popupText(), app::_t("problem_cnx"));
    ASSERT_TRUE(a.closePopup());
    EXPECT_TRUE(a.waitFor(kParentsHome));
}

}  // namespace

namespace {

using engine::Value;

// Every popup until none is left (each closed), in order.
std::vector<std::string> popupsUntilDone(ParentsApp& a) {
    // Up to 10 seconds are allowed for the first popup, since it may depend on a reply. If none
    // comes, the list is empty and the caller's comparison fails.
    std::vector<std::string> seen;
    if (!a.h->runUntil([&] { return !a.popupText().empty(); }, 10000)) return seen;
    while (!a.popupText().empty()) {
        seen.push_back(a.popupText());
        // A popup that can't be closed would keep the loop going for ever, so it ends here with
        // that text already noted.
        if (!a.closePopup()) break;
        // The next popup may take a moment to open. The result isn't needed, because the loop's
        // condition looks at the text again; 300 ms of silence end it.
        a.h->runUntil([&] { return !a.popupText().empty(); }, 300);
    }
    return seen;
}

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is never scanned.
bool startsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

TEST_F(OnlineAccount, AFailedLoginSaysSoAndKeepsTheChildsAccount) {
    ParentsApp a(parentstest::online());
    const Value before = app::networkManager().getUserId();
    // Without an account here, the later comparison could hold between two empty ids and prove
    // nothing.
    ASSERT_TRUE(before.truthy()) << "the device account";
    const auto& o = server().options();
    devserver::Fault noUser;  // a success that carries no user
    noUser.replyPatch = {{"user", nullptr}};
    struct Case {
        const char* what;
        std::string password;
        std::optional<devserver::Fault> fault;
        std::vector<std::string> popups;
    };
    // Only the wrong password brings two messages, the service's reason and then the screen's. A
    // server fault and a reply without a user give no reason, so the screen's message stands
    // alone.
    for (auto& c : std::vector<Case>{{"a wrong password",
                                      "wrong",
                                      {},
                                      {app::_t("incorrect_password"), app::_t("login_problem")}},
                                     {"a server fault",
                                      o.testPassword,
                                      devserver::Fault::httpStatus(500).only(1),
                                      {app::_t("login_problem")}},
                                     {"a success without its user",
                                      o.testPassword,
                                      noUser.only(1),
                                      {app::_t("login_problem")}}}) {
        if (c.fault) server().setFault("startup", *c.fault);
        ASSERT_TRUE(a.open(kLogin));
        a.type("fieldEmail", o.testEmail);
        a.type("fieldPassword", c.password);
        ASSERT_TRUE(a.press("accountOk"));
        const auto seen = popupsUntilDone(a);
        EXPECT_EQ(seen, c.popups) << c.what;
        // The greeting may have a name after it, so its start is compared and not the whole text.
        for (const auto& p : seen) EXPECT_FALSE(startsWith(p, app::_t("welcome"))) << c.what;
        // Three more seconds give a login wrongly taken as good the time to leave the screen.
        a.h->advance(3000);
        EXPECT_TRUE(a.settled(kLogin)) << c.what << ": on " << a.h->currentScene();
        // The id is still the device's, so a failed attempt has not replaced the account the child
        // plays with.
        EXPECT_EQ(app::networkManager().getUserId(), before) << c.what;
        EXPECT_FALSE(corelib::coreUser().isExplicitLogin()) << c.what;
        ASSERT_TRUE(a.open(kParentsHome));
        // The home's menu must agree with the account state: it offers the login and not the
        // management of an account.
        EXPECT_TRUE(a.h->find("parentsLoginMenu")) << c.what;
        EXPECT_FALSE(a.h->find("parentsAccountMenu")) << c.what;
        // Cleared at the end of each case so that the next one meets only its own fault. If an
        // assertion leaves the loop early, TearDown clears them.
        server().clearFaults();
    }
}

TEST_F(OnlineAccount, AFailedCreationOrUpdateNeverShowsAnAccountItDidNotMake) {
    ParentsApp a(parentstest::online());
    const auto& o = server().options();
    // A creation whose reply carries no user made nothing.
    devserver::Fault noUser;
    noUser.replyPatch = {{"user", nullptr}};
    server().setFault("startup", noUser.only(1));
    ASSERT_TRUE(a.open(kCreate));
    a.type("fieldEmail", uniqueMail("Nobody"));
    a.type("fieldNickname", "Nobody");
    a.type("fieldPassword", "pw-1");
    a.type("fieldConfirm", "pw-1");
    ASSERT_TRUE(a.press("accountOk"));
    // The service itself refused nothing, so only the screen's own message appears and none comes
    // before it.
    EXPECT_EQ(popupsUntilDone(a), std::vector<std::string>{app::_t("problem_cnx")});
    ASSERT_TRUE(a.waitFor(kParentsHome));
    EXPECT_TRUE(a.h->find("parentsLoginMenu"));

    // A parent logged in by e-mail whose update is refused stays logged in,
    // for the menu and for the account client alike.
    ASSERT_TRUE(a.press("parentsMenu_connect"));
    ASSERT_TRUE(a.waitFor(kLogin));
    a.type("fieldEmail", o.testEmail);
    a.type("fieldPassword", o.testPassword);
    ASSERT_TRUE(a.press("accountOk"));
    ASSERT_EQ(popupsUntilDone(a),
              std::vector<std::string>{app::_t("welcome") + " " + o.testNickname});
    ASSERT_TRUE(a.waitFor(kParentsHome, 20000));
    // Taken after the login, so this is the parent's id and no longer the device's; the refused
    // update is measured against it.
    const Value parent = app::networkManager().getUserId();
    // An update uses the same form as a creation, so its fields are filled in the same way below.
    ASSERT_TRUE(a.press("parentsMenu_update_account"));
    ASSERT_TRUE(a.waitFor(kCreate));
    a.type("fieldEmail", o.adminEmail);  // another parent's, with another password
    a.type("fieldNickname", "Other");
    a.type("fieldPassword", "other-pw");
    a.type("fieldConfirm", "other-pw");
    ASSERT_TRUE(a.press("accountOk"));
    EXPECT_EQ(popupsUntilDone(a),
              (std::vector<std::string>{app::_t("email_already_used"), app::_t("problem_cnx")}));
    ASSERT_TRUE(a.waitFor(kParentsHome));
    auto* hello = dynamic_cast<engine::Text*>(a.h->find("parentsGreeting").get());
    ASSERT_TRUE(hello);
    // The greeting must keep the old nickname: "Other" was typed but never accepted.
    EXPECT_EQ(hello->text(), app::_t("welcome") + " " + o.testNickname);
    EXPECT_EQ(app::networkManager().getUserId(), parent);
    // The id is held in two places, by the network manager and by the account client. Both are
    // checked, since a refused update that reset just one would leave the menu and later requests
    // with different users.
    EXPECT_EQ(corelib::coreUser().field("user_id").asString(), parent.asString());
}

}  // namespace
