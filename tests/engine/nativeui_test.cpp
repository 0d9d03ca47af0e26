#include "engine/nativeui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/desktop.h"
#include "engine/input.h"
#include "support/harness.h"

using namespace engine;

namespace {

// Uses the bounds in stage coordinates, so the point can be tapped wherever the object's parents
// have put it.
Point centreOf(const DisplayObjectRef& o) {
    Bounds b = o->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

class NativeUiTest : public ::testing::Test {
  protected:
    // Runs before the fixture's members are destroyed, so the reset happens while the harness
    // still exists.
    void TearDown() override { native::reset(); }
    void tapOn(const std::string& name) {
        auto o = h.find(name);
        // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its
        // own checks.
        ASSERT_NE(o, nullptr) << name;
        Point p = centreOf(o);
        h.tap(p.x, p.y);
    }
    testsupport::Harness h;
};

TEST_F(NativeUiTest, AlertButtonsAnswerWithTheirIndexAndBlockWhatIsBelow) {
    // Covers 0..1200 by 0..800, so a tap that the alert lets through is bound to be counted.
    auto below = display::newRect(nullptr, 600, 400, 1200, 800);
    int belowTaps = 0;
    onTap(below, [&](const TapEvent&) { return ++belowTaps, true; });
    int answer = -1;
    native::showAlert("Rate us", "Do you like the app?", {"Yes", "Later", "Never", "Extra"},
                      [&](int i) { answer = i; });
    ASSERT_TRUE(native::alertOpen());
    EXPECT_EQ(native::alerts().back().buttons.size(), 3u);  // at most three
    EXPECT_NE(h.find("alertButton3"), nullptr);
    h.tap(50, 50);  // outside the panel: taken by the alert, not the scene
    EXPECT_EQ(belowTaps, 0);
    EXPECT_EQ(answer, -1);
    // Nor by what was put on the stage above the alerts' layer since (a side bar),
    // nor by a listener of the whole runtime.
    auto above = display::newRect(nullptr, 50, 50, 100, 100);
    int aboveTouches = 0, runtimeTaps = 0;
    onTouch(above, [&](const TouchEvent&) { return ++aboveTouches, true; });
    onTap(above, [&](const TapEvent&) { return ++aboveTouches, true; });
    auto anyTap = h.rt().input().addRuntimeTapListener([&](const TapEvent&) {
        ++runtimeTaps;
        return true;
    });
    h.tap(50, 50);
    // Stays inside the rect above, so its moves would be heard there if only taps were blocked.
    h.drag({{50, 50}, {90, 60}});
    EXPECT_EQ(aboveTouches, 0);
    EXPECT_EQ(runtimeTaps, 0);
    EXPECT_EQ(answer, -1);
    // Must go before the last tap at (50, 50), because its listeners take what they hear and the
    // scene below would get nothing.
    above->removeSelf();
    h.rt().input().removeListener(anyTap);
    tapOn("alertButton2");
    // Answers count from 1, in step with the button names.
    EXPECT_EQ(answer, 2);
    EXPECT_FALSE(native::alertOpen());
    EXPECT_EQ(h.find("nativeAlert"), nullptr);
    // The record of a closed alert stays readable, now with its answer.
    EXPECT_EQ(native::alerts().back().answer, 2);
    h.tap(50, 50);
    EXPECT_EQ(belowTaps, 1);

    int cancelled = -1;
    // An empty button list gets a single OK. Cancelling answers 0, which cannot be mistaken for a
    // button.
    int id = native::showAlert("", "Just a note", {}, [&](int i) { cancelled = i; });
    EXPECT_EQ(native::alerts().back().buttons, std::vector<std::string>{"OK"});
    native::cancelAlert(id);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(NativeUiTest, TextFieldTakesFocusByTouchAndReportsTyping) {
    auto f = native::newTextField(600, 200, 400, 50);
    std::vector<std::string> phases;
    std::vector<std::string> added;
    f->setListener([&](const native::TextInputEvent& e) {
        phases.push_back(e.phase);
        if (e.phase == "editing") added.push_back(e.newCharacters);
    });
    // The result says whether a field received the text.
    EXPECT_FALSE(native::typeText("x"));  // no focus yet
    h.tap(600, 200);
    EXPECT_TRUE(f->hasFocus());
    EXPECT_TRUE(native::typeText("Zo"));
    // Two bytes typed in one call are one character and one editing event.
    native::typeText("\xc3\xa9");  // é
    EXPECT_EQ(f->text(), "Zo\xc3\xa9");
    // True means that the key was used. The same key returns false further down, once no field has
    // the focus.
    EXPECT_TRUE(h.rt().dispatchKey({"down", "backspace"}));  // the keyboard's own key
    EXPECT_EQ(f->text(), "Zo");                              // a whole character went
    native::pressKey("return");
    native::setKeyboardFocus(nullptr);
    // The three editing events are Zo, the accented letter and the backspace, which reports an
    // empty newCharacters.
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "editing", "editing", "editing",
                                                "submitted", "ended"}));
    EXPECT_EQ(added, (std::vector<std::string>{"Zo", "\xc3\xa9", ""}));
    EXPECT_FALSE(h.rt().dispatchKey({"down", "backspace"}));  // nobody has the keyboard

    // Input types filter, a box keeps new lines, hidden fields take nothing.
    struct Case {
        native::InputType type;
        std::string typed, kept;
    } cases[] = {{native::InputType::Number, "12a3.4", "1234"},
                 {native::InputType::Decimal, "1a2.5", "12.5"},
                 {native::InputType::Phone, "+33 (1) x", "+33 (1) "},
                 {native::InputType::Email, "a b@c", "ab@c"},
                 {native::InputType::Default, "one\ntwo", "onetwo"}};
    // Each round clears the text before changing the type, and takes the focus again since it was
    // given up above. Number drops the dot as well as the letter, so 12a3.4 becomes 1234, while
    // Decimal keeps it.
    for (auto& c : cases) {
        f->setText("");
        f->inputType = c.type;
        native::setKeyboardFocus(f.get());
        native::typeText(c.typed);
        EXPECT_EQ(f->text(), c.kept) << c.typed;
    }
    auto box = native::newTextBox(600, 400, 400, 200);
    native::setKeyboardFocus(box.get());
    native::typeText("one");
    // In a box this key adds a line break to the text.
    native::pressKey("return");
    native::typeText("two");
    EXPECT_EQ(box->text(), "one\ntwo");
    // Only one field has the focus at a time: giving it to the box took it from f.
    EXPECT_FALSE(f->hasFocus());
    // The box had the focus until now; hiding it is enough to stop the typing.
    box->isVisible = false;
    EXPECT_FALSE(native::typeText("x"));
    f->isSecure = true;
    // A secure field still returns its real text to the program.
    f->setText("secret");
    EXPECT_EQ(f->text(), "secret");
}

TEST_F(NativeUiTest, IndicatorStateAndRecordedRequests) {
    auto below = display::newRect(nullptr, 600, 400, 1200, 800);
    int taps = 0;
    onTap(below, [&](const TapEvent&) { return ++taps, true; });
    native::setActivityIndicator(true);
    EXPECT_TRUE(native::activityIndicatorVisible());
    // While the indicator shows, it takes touches in the same way as an alert does.
    h.tap(600, 400);
    EXPECT_EQ(taps, 0);
    native::setActivityIndicator(false);
    h.tap(600, 400);
    EXPECT_EQ(taps, 1);

    native::setApplicationBadge(3);
    native::setStatusBar("hidden");
    EXPECT_EQ(native::applicationBadge(), 3);
    EXPECT_EQ(native::statusBar(), "hidden");

    native::MailForm m;
    m.to = {"parent@example.org"};
    m.subject = "Drawing";
    m.attachments = {{"drawing.png", BaseDir::Documents, "image/png"}};
    EXPECT_TRUE(native::canShowPopup("mail"));
    // This fixture does not turn desktop mode on, and the form is accepted and recorded for
    // reading back.
    EXPECT_TRUE(native::showMailForm(m));
    ASSERT_EQ(native::mailForms().size(), 1u);
    EXPECT_EQ(native::mailForms()[0].attachments[0].filename, "drawing.png");
    native::showStorePage({"123456", "org.example.app", {"google"}, ""});
    EXPECT_EQ(native::storePages().at(0).iOSAppId, "123456");

    EXPECT_TRUE(native::openURL("https://example.org/help"));
    // Refused without leaving a record: an empty string, other schemes, text that a command would
    // read as an option, and an address with a line break in it.
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "--help",
                            "https://example.org/\n; rm -rf ~"})
        EXPECT_FALSE(native::openURL(bad)) << bad;
    EXPECT_EQ(native::openedURLs(), std::vector<std::string>{"https://example.org/help"});
}

TEST_F(NativeUiTest, AMailFormBecomesAMailtoAddressWithItsAttachmentNamed) {
    native::MailForm m;
    m.to = {"support@kidsapp.example", "a+b@x.org"};
    m.cc = {"copy@x.org"};
    m.subject = "Avis & idées?";
    m.body = "Line 1\nLine 2 = 100%";
    m.attachments = {{"letters.json", BaseDir::Documents, "text/plain"}};
    // A mailto address cannot carry a file, so the body names the attachment's full path.
    const std::string path = *files::path("letters.json", BaseDir::Documents);
    std::string encodedPath;
    // Escapes slashes only. The comparison therefore needs a data folder whose path has no other
    // character that gets encoded, such as a space.
    for (char c : path) encodedPath += c == '/' ? std::string("%2F") : std::string(1, c);
    // The plus in a recipient is encoded while its @ stays, and the comma between recipients stays
    // plain. Each line break in the body becomes CR LF, %0D%0A.
    EXPECT_EQ(native::mailtoAddress(m),
              "mailto:support@kidsapp.example,a%2Bb@x.org?cc=copy@x.org"
              "&subject=Avis%20%26%20id%C3%A9es%3F"
              "&body=Line%201%0D%0ALine%202%20%3D%20100%25%0D%0A%0D%0AAttachment%3A%20" +
                  encodedPath);

    // Outside input cannot add fields or recipients: anything but a plain address is left out.
    native::MailForm odd;
    // The first entry has exactly one @ and is kept, with ? and = encoded so that they remain part
    // of the name. A comma, two @ signs or none at all drop an entry.
    odd.to = {"x?bcc=spy@y.z", "a@b.c,d@e.f", "two@at@signs", "no-at-sign", "ok@fine.org"};
    odd.body = "&bcc=spy@evil.org";
    auto url = native::mailtoAddress(odd);
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, "mailto:x%3Fbcc%3Dspy@y.z,ok@fine.org?body=%26bcc%3Dspy%40evil.org");

    // A long text is shortened to the limit, between characters; the attachment line stays.
    native::MailForm big = m;
    big.body.clear();
    // Each of these letters is six bytes once encoded, %C3%A9, so the body alone would take 18000.
    for (int i = 0; i < 3000; ++i) big.body += "é";
    auto longUrl = native::mailtoAddress(big);
    ASSERT_TRUE(longUrl);
    EXPECT_LE(longUrl->size(), native::kMailtoMaxBytes);
    // Whole letters are kept as long as they fit, so fewer than six bytes of the limit stay
    // unused.
    EXPECT_GT(longUrl->size(), native::kMailtoMaxBytes - 6);
    EXPECT_NE(longUrl->find("%0D%0A%5B...%5D%0D%0A%0D%0AAttachment%3A%20" + encodedPath),
              std::string::npos);
    EXPECT_NE(longUrl->find("%C3%A9%0D%0A%5B"), std::string::npos) << "no character cut in two";
    // When even the fields do not fit there is no address.
    native::MailForm crowded;
    // Only the body is shortened. A subject that is too long leaves no address to return.
    crowded.subject = std::string(3000, 'x');
    EXPECT_FALSE(native::mailtoAddress(crowded));
}

// The desktop's opener, played by a script that writes its argument down and
// exits with a status of the test's choosing.
class DesktopOpenerTest : public NativeUiTest {
  protected:
    void SetUp() override { desktop::setEnabled(true); }
    void TearDown() override {
        // Desktop mode and the opener are settings of the whole process; left as they are, they
        // would carry over into the tests that follow.
        desktop::setEnabled(false);
        desktop::setOpener({"xdg-open"});
        NativeUiTest::TearDown();
    }
    // Installs a script that stores its first argument byte for byte, as printf with %s adds no
    // line break, and then exits with the given status. Calling it again replaces the script but
    // not what was stored.
    void opener(int status) {
        const std::string p = h.dataDir() + "/opener";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is made executable and run.
        std::ofstream(p) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << h.dataDir() << "/opened'\nexit "
                         << status << "\n";
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
        desktop::setOpener({p});
    }
    // Each run of the script overwrites the file, so this is the latest address handed over. If
    // the script has never run, the result is empty.
    std::string opened() {
        std::ifstream in(h.dataDir() + "/opened");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DesktopOpenerTest, AddressesGoToTheOpenerAsOneArgumentAndItsAnswerIsReturned) {
    opener(0);
    EXPECT_TRUE(native::canShowPopup("mail"));
    native::MailForm m;
    m.to = {"support@kidsapp.example"};
    m.subject = "Hello; $(touch pwned)";
    EXPECT_TRUE(native::showMailForm(m));
    EXPECT_EQ(opened(), "mailto:support@kidsapp.example?subject=Hello%3B%20%24%28touch%20pwned%29");
    // If a shell had read the subject, the command inside it would have created this file.
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    EXPECT_TRUE(native::openURL("https://kidsapp.example/a b"));
    EXPECT_EQ(opened(), "https://kidsapp.example/a b") << "one argument, as it is";
    native::StorePage page;
    // The app id alone opens nothing on the desktop: once webPage is cleared below, the same call
    // fails.
    page.iOSAppId = "0";
    page.webPage = "https://kidsapp.example/";
    EXPECT_TRUE(native::showStorePage(page));
    EXPECT_EQ(opened(), "https://kidsapp.example/");
    page.webPage.clear();
    EXPECT_FALSE(native::showStorePage(page)) << "no web page: nothing to open";

    // A handler that refuses (xdg-open's status 3: no program for it) is no success.
    opener(3);
    EXPECT_FALSE(native::showMailForm(m));
    EXPECT_FALSE(native::openURL("https://kidsapp.example/"));
    EXPECT_TRUE(h.logged("no e-mail program took the form"));
    // Nothing installed to open addresses: no e-mail form on offer.
    desktop::setOpener({h.dataDir() + "/missing"});
    EXPECT_FALSE(native::canShowPopup("mail"));
    EXPECT_FALSE(native::showMailForm(m));
    // Neither the successful nor the refused calls leave an opener counted as running.
    EXPECT_EQ(desktop::running(), 0);
}

}  // namespace
