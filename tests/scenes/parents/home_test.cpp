// The parents' home: which menu a user sees, disconnecting in place, the admin
// button, and the Facebook login's popups; offline and against the local web
// service.
#include "scenes/parents/home.h"

#include <gtest/gtest.h>

#include "app/net/netManager.h"
#include "corelib/net/netCore.h"
#include "engine/facebook.h"
#include "parentsApp.h"

namespace {

using engine::Table;
using engine::Value;
using parentstest::kHome;
using parentstest::kParentsHome;
using parentstest::ParentsApp;
using scenes::parents::ParentsHome;

// Looked up afresh at each call, so it follows the scene currently registered under that name. It
// gives null when there is none or it has another type, and the tests dereference it directly, so
// the home has to be opened first.
ParentsHome* home() { return dynamic_cast<ParentsHome*>(engine::composer().find(kParentsHome)); }

std::string greeting(const ParentsApp& a) {
    auto* t = dynamic_cast<engine::Text*>(a.h->find("parentsGreeting").get());
    return t ? t->text() : "<none>";
}

TEST(ParentsHome, TheMenuFollowsTheUserRecord) {
    ParentsApp a;
    // Offline, no account: the login menu.
    ASSERT_TRUE(a.open(kParentsHome));
    EXPECT_STREQ(home()->menuShown(), "login");
    for (const char* b :
         {"parentsMenu_fb_connect", "parentsMenu_create_account", "parentsMenu_connect"})
        EXPECT_TRUE(a.h->find(b)) << b;

    struct Case {
        const char* json;
        const char* menu;
        std::string hello;
        bool admin;
    };
    // The trailing space belongs to the expected text: user 4 has neither nickname nor name, so
    // its greeting must be the welcome word and that space alone.
    const std::string welcome = app::_t("welcome") + " ";
    // An empty e-mail with fb_id "0" counts as no account, even with a nickname, while either an
    // e-mail or a real fb_id is enough for the account menu. Fiona has no nickname, so her name is
    // greeted. The admin row has to stay last, because the steps after the loop press its button
    // and then disconnect that user.
    for (const auto& c :
         {Case{R"({"user_id": "1", "email": "", "fb_id": "0", "nickname": "utilisateur1"})",
               "login", "", false},
          Case{R"({"user_id": "2", "email": "a@b.cd", "nickname": "Mum"})", "account",
               welcome + "Mum", false},
          Case{R"({"user_id": "3", "fb_id": "77", "name": "Fiona"})", "account", welcome + "Fiona",
               false},
          Case{R"({"user_id": "4", "email": "x@y.zz"})", "account", welcome, false},
          Case{R"({"user_id": "5", "email": "b@c.de", "nickname": "Boss", "admin": true})",
               "account", welcome + "Boss", true}}) {
        corelib::netCore().userReceived(engine::parseJson(c.json));
        // Passing through another scene makes the home be entered again with the record just
        // received.
        ASSERT_TRUE(a.open("scenes.barrier.equation"));
        ASSERT_TRUE(a.open(kParentsHome));
        EXPECT_STREQ(home()->menuShown(), c.menu) << c.json;
        // The greeting is compared for account rows only, so the empty hello of the login row is
        // never checked.
        if (std::string(c.menu) == "account") {
            EXPECT_EQ(greeting(a), c.hello) << c.json;
        }
        // The space at the end is part of the button's name, and every lookup here has to include
        // it.
        EXPECT_EQ(bool(a.h->find("parentsMenu_admin_panel ")), c.admin) << c.json;
    }

    // The admin panel opens the admin menu.
    ASSERT_TRUE(a.press("parentsMenu_admin_panel "));
    EXPECT_TRUE(a.waitFor("scenes.admin.home"));
    ASSERT_TRUE(a.open(kParentsHome));

    // Disconnect: the login menu at once, in the same scene.
    auto* before = home();
    ASSERT_TRUE(a.press("parentsMenu_disconnect"));
    // The earlier pointer is only compared, never dereferenced: equal addresses show that the
    // scene object was kept.
    EXPECT_EQ(home(), before);
    EXPECT_STREQ(home()->menuShown(), "login");
    EXPECT_FALSE(a.h->find("parentsAccountMenu"));
}

// The Facebook layer's state outlives a test, so it is reset on both sides: a scripted answer,
// user id or availability set by one test must not reach the next.
class OnlineParents : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::localService().running());
        engine::facebook::reset();
    }
    void TearDown() override { engine::facebook::reset(); }
    devserver::Server& server() { return testsupport::localService(); }
};

// Logs in on the e-mail login screen and closes the welcome.
void emailLogin(ParentsApp& a, const std::string& email, const std::string& password,
                const std::string& nickname) {
    // Needs the parents' home with its login menu on screen. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_TRUE(a.press("parentsMenu_connect"));
    ASSERT_TRUE(a.waitFor("scenes.parents.emailConnectScreen"));
    a.type("fieldEmail", email);
    a.type("fieldPassword", password);
    ASSERT_TRUE(a.press("accountOk"));
    ASSERT_TRUE(a.h->runUntil([&] { return !a.popupText().empty(); }, 10000));
    EXPECT_EQ(a.popupText(), app::_t("welcome") + " " + nickname);
    ASSERT_TRUE(a.closePopup());
    ASSERT_TRUE(a.waitFor(kParentsHome, 20000));
}

TEST_F(OnlineParents, ADeviceAccountSeesTheLoginMenuAndAnEmailLoginTheAccountMenu) {
    ParentsApp a(parentstest::online());
    ASSERT_TRUE(a.gateFromHome());
    ASSERT_TRUE(a.open(kParentsHome));
    EXPECT_STREQ(home()->menuShown(), "login");

    // The credentials come from the server's own options, so the test and the seeded accounts
    // can't drift apart.
    const auto& o = server().options();
    emailLogin(a, o.testEmail, o.testPassword, o.testNickname);
    EXPECT_STREQ(home()->menuShown(), "account");
    EXPECT_EQ(greeting(a), app::_t("welcome") + " " + o.testNickname);
    EXPECT_FALSE(a.h->find("parentsMenu_admin_panel "));

    // Disconnected, then the seeded admin: the admin button.
    ASSERT_TRUE(a.press("parentsMenu_disconnect"));
    EXPECT_STREQ(home()->menuShown(), "login");
    emailLogin(a, o.adminEmail, o.adminPassword, o.adminNickname);
    EXPECT_TRUE(app::networkManager().isAdminUser());
    EXPECT_TRUE(a.h->find("parentsMenu_admin_panel "));
}

TEST_F(OnlineParents, FacebookLoginSuccessAndFailurePopups) {
    ParentsApp a(parentstest::online());
    // The token and id given here must match the scripted login further down, which presents
    // "fb-parents-token" for user "4242".
    server().addFacebookAccount("fb-parents-token", "4242", "Fiona");
    ASSERT_TRUE(a.open(kParentsHome));

    // This desktop has no Facebook login: the button is greyed and says why, and no
    // login starts that could only fail.
    ASSERT_TRUE(a.h->find("parentsMenu_fb_connect"));
    EXPECT_LT(a.h->find("parentsMenu_fb_connect")->alpha, 1);
    ASSERT_TRUE(a.press("parentsMenu_fb_connect"));
    EXPECT_EQ(a.popupText(), app::_t("fb_unavailable"));
    // The popup alone would not prove that no login was started; the empty call record does.
    EXPECT_TRUE(engine::facebook::calls().empty());
    ASSERT_TRUE(a.closePopup());
    EXPECT_STREQ(home()->menuShown(), "login");

    // Where the platform has one and refuses: the problem, an empty line, then the
    // menu of the user record, which is still the login menu.
    engine::facebook::setLoginAvailable(true);
    // The home is left and entered again so that its button reflects the new availability.
    ASSERT_TRUE(a.open("scenes.barrier.equation"));
    ASSERT_TRUE(a.open(kParentsHome));
    EXPECT_EQ(a.h->find("parentsMenu_fb_connect")->alpha, 1);
    // Kept for comparison: the menu is "login" both before and after the refusal, so menuShown()
    // can't reveal the redraw, but a different menu object can.
    const auto loginMenu = a.h->find("parentsLoginMenu");
    ASSERT_TRUE(a.press("parentsMenu_fb_connect"));
    ASSERT_TRUE(a.h->runUntil([&] { return !a.popupText().empty(); }, 10000));
    EXPECT_EQ(a.popupText(), app::_t("login_problem") + "\n");
    ASSERT_TRUE(a.closePopup());
    ASSERT_TRUE(a.h->runUntil([&] { return a.h->find("parentsLoginMenu") != loginMenu; }, 20000))
        << "drawn again once the set-up is done";
    EXPECT_STREQ(home()->menuShown(), "login");
    EXPECT_FALSE(a.h->find("parentsAccountMenu"));
    EXPECT_FALSE(a.h->find("parentsGreeting"));

    // Accepted: the congratulations at once, the account menu after the set-up.
    ASSERT_TRUE(a.open(kHome));
    // The user is cleared while another scene is showing, so the home then opens from an empty
    // record and offers the Facebook button again.
    corelib::netCore().clearUser();
    ASSERT_TRUE(a.open(kParentsHome));
    ASSERT_STREQ(home()->menuShown(), "login");
    engine::facebook::Event ok;
    ok.phase = "login";
    ok.token = "fb-parents-token";
    engine::facebook::setUserId("4242");
    // The answer has to be in place before the press that starts the login.
    engine::facebook::scriptLoginAnswer(ok);
    ASSERT_TRUE(a.press("parentsMenu_fb_connect"));
    ASSERT_TRUE(a.h->runUntil([&] { return !a.popupText().empty(); }, 10000));
    EXPECT_EQ(a.popupText(), app::_t("congrats_you_have_loggedin"));
    // The congratulations popup is still open during this wait, so the set-up must finish behind
    // it. menuShown() gives a C string, and the conversion makes the comparison one of text, not
    // of addresses.
    ASSERT_TRUE(
        a.h->runUntil([&] { return std::string(home()->menuShown()) == "account"; }, 20000));
    // The account menu has appeared by now, so the latest startup request is the one to inspect; a
    // missing mode reads as "" and fails.
    EXPECT_EQ(server().lastRequest("startup")->params.value("mode", ""), "fb");
    ASSERT_TRUE(a.closePopup());
    // Empty text after closing shows that no second popup was waiting behind the first.
    EXPECT_EQ(a.popupText(), "");
}

}  // namespace
