// The feedback screen: rating in the store and the support e-mail with its
// technical information, as the e-mail layer records it and, in a window, as the
// desktop's opener receives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/net/netManager.h"
#include "app/ui/parents.h"
#include "corelib/core/playerBehaviorLog.h"
#include "engine/desktop.h"
#include "engine/device.h"
#include "engine/nativeui.h"
#include "parentsApp.h"

namespace {

using engine::Value;
using parentstest::ParentsApp;

constexpr const char* kFeedback = "scenes.parents.feedback";

std::string expectedBody(const std::string& userLine) {
    using engine::device::info;
    return std::string(11, '\n') + "_TECHNICAL INFO_" + userLine +
           "\nbuild   : " + info("appVersionString") + "\nos      : " + info("platformName") +
           " (" + info("platformVersion") + ")" + "\ndevice  : " + info("architectureInfo") + "/" +
           info("model");
}

TEST(Feedback, TheMailCarriesTheTechnicalInformationBuiltAtEachTap) {
    ParentsApp a;
    ASSERT_TRUE(a.open(kFeedback));
    ASSERT_FALSE(app::networkManager().getUserId().truthy());
    const auto& forms = engine::native::mailForms();

    // No user id: straight from the heading to the build line.
    ASSERT_TRUE(a.press("feedback_send_email"));
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].to, std::vector<std::string>{"support@kidsapp.example"});
    EXPECT_EQ(forms[0].subject, app::_t("app_feedback"));
    EXPECT_EQ(forms[0].body, expectedBody(""));
    EXPECT_EQ(engine::device::info("platformName"), "Linux");

    // A numeric id is written as a whole number; the second tap reads it afresh.
    app::networkManager().setUserId(Value(12345));
    ASSERT_TRUE(a.press("feedback_send_email"));
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[1].body, expectedBody("\nuser id : 12345"));

    // The address is a setting.
    app::gameConf().set("supportEmail", "help@example.org");
    ASSERT_TRUE(a.press("feedback_send_email"));
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[2].to, std::vector<std::string>{"help@example.org"});
}

TEST(Feedback, RatingOpensTheStorePageAndRecordsYes) {
    ParentsApp a;
    ASSERT_TRUE(a.open(kFeedback));
    auto rate = a.h->find("feedback_rate_app"), mail = a.h->find("feedback_send_email");
    ASSERT_TRUE(rate && mail);
    // The mail button right under the rating one, both in the free area's middle.
    EXPECT_DOUBLE_EQ(mail->y - rate->y, rate->height() + 10);
    auto b = a.h->find("feedbackButtons")->contentBounds();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, app::parentsUI::offsetCenter(), 0.01);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, engine::display::contentHeight() / 2, 0.01);

    // The app's page is its web page, a setting per app: nothing to open, not rated.
    const std::string before = corelib::pbl().getRatingStatus();
    ASSERT_NE(before, "yes");
    app::gameConf().set("storePageUrls", Value());
    ASSERT_TRUE(a.press("feedback_rate_app"));
    EXPECT_EQ(corelib::pbl().getRatingStatus(), before);
    ASSERT_TRUE(engine::native::alertOpen());
    EXPECT_EQ(engine::native::alerts().back().message, app::_t("no_store_page"));
    ASSERT_TRUE(a.press("alertButton1"));

    app::gameConf().set("storePageUrls", engine::parseJson(R"({"0": "https://kidsapp.example/"})"));
    const size_t pages = engine::native::storePages().size();
    ASSERT_TRUE(a.press("feedback_rate_app"));
    EXPECT_EQ(corelib::pbl().getRatingStatus(), "yes");
    ASSERT_EQ(engine::native::storePages().size(), pages + 1);
    EXPECT_EQ(engine::native::storePages().back().iOSAppId, "0");
    EXPECT_EQ(engine::native::storePages().back().webPage, "https://kidsapp.example/");
}

// In a window: the desktop's opener, a script here that notes the address and
// answers with the status the test gives it.
struct DesktopFeedback : ::testing::Test {
    void SetUp() override { engine::desktop::setEnabled(true); }
    void TearDown() override {
        engine::desktop::setEnabled(false);
        engine::desktop::setOpener({"xdg-open"});
    }
    void opener(int status) {
        const std::string p = a.h->dataDir() + "/opener";
        std::ofstream(p) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << a.h->dataDir()
                         << "/opened'\nexit " << status << "\n";
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
        std::filesystem::remove(a.h->dataDir() + "/opened");
        engine::desktop::setOpener({p});
    }
    std::string opened() {
        std::ifstream in(a.h->dataDir() + "/opened");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ParentsApp a;
};

TEST_F(DesktopFeedback, TheMailOpensTheEmailProgramOrSaysWhereToWrite) {
    ASSERT_TRUE(a.open(kFeedback));
    opener(0);
    ASSERT_TRUE(a.press("feedback_send_email"));
    const std::string url = opened();
    EXPECT_EQ(url.rfind("mailto:support@kidsapp.example?subject=", 0), 0u) << url;
    EXPECT_NE(url.find("&body=%0D%0A%0D%0A"), std::string::npos) << "CRLF line breaks: " << url;
    EXPECT_NE(url.find("_TECHNICAL%20INFO_"), std::string::npos) << url;
    EXPECT_FALSE(engine::native::alertOpen());

    // No e-mail program took it: an alert names the address instead.
    opener(3);
    ASSERT_TRUE(a.press("feedback_send_email"));
    ASSERT_TRUE(engine::native::alertOpen());
    EXPECT_EQ(engine::native::alerts().back().message,
              app::_t("no_mail_program") + "\nsupport@kidsapp.example");
}

TEST_F(DesktopFeedback, RatedOnlyWhenTheBrowserOpenedTheAppsPage) {
    ASSERT_TRUE(a.open(kFeedback));
    const std::string before = corelib::pbl().getRatingStatus();
    opener(4);  // xdg-open's "the action failed"
    ASSERT_TRUE(a.press("feedback_rate_app"));
    EXPECT_EQ(opened(), "https://kidsapp.example/");
    EXPECT_EQ(corelib::pbl().getRatingStatus(), before);
    EXPECT_TRUE(engine::native::alertOpen());
    ASSERT_TRUE(a.press("alertButton1"));
    opener(0);
    ASSERT_TRUE(a.press("feedback_rate_app"));
    EXPECT_EQ(opened(), "https://kidsapp.example/");
    EXPECT_EQ(corelib::pbl().getRatingStatus(), "yes");
}

}  // namespace
