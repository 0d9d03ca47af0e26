// The feedback screen: rating in the store and the support e-mail with its
// technical information, as the e-mail layer records it.
#include <gtest/gtest.h>

#include "app/net/netManager.h"
#include "app/ui/parents.h"
#include "corelib/core/playerBehaviorLog.h"
#include "engine/device.h"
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

    ASSERT_NE(corelib::pbl().getRatingStatus(), "yes");
    const size_t pages = engine::native::storePages().size();
    ASSERT_TRUE(a.press("feedback_rate_app"));
    EXPECT_EQ(corelib::pbl().getRatingStatus(), "yes");
    EXPECT_EQ(engine::native::storePages().size(), pages + 1);
}

}  // namespace
