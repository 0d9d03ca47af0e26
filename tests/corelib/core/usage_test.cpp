/*
 * Follows the usage record from system events to askData.json and on to the rating prompt. Starts
 * and resumes raise the visit count, which is saved and later decides whether a prompt appears.
 * The record lives in one shared object, so tests that need a given count call resetPbl, write the
 * file, and let the next pbl() load it. Time is moved by hand through the runtime and its clock.
 */
#include "corelib/core/playerBehaviorLog.h"
#include "corelib/core/ratings.h"
#include "corelib/coreapp.h"
#include "corelib/net/websvcFixture.h"

namespace {

using corelib::pbl;
using engine::Value;

class UsageTest : public websvc_test::WebsvcTest {};

TEST_F(UsageTest, VisitsCountStartsAsWholeNumbersAndResumesAsQuarters) {
    pbl().appStart();
    EXPECT_EQ(pbl().getVisits(), 1);
    Value saved = engine::parseJson(documents("askData.json"));
    EXPECT_EQ(saved.get("launches").asNumber(), 1);
    EXPECT_EQ(saved.get("rated").asString(), "no");

    struct Case {
        double before;
        int resumes;
        bool start;
        double after;
    };
    // A start moves to a whole number: 2.75 becomes 4, not 3.75. Each resume adds 0.25, so three
    // lead from 2 to 2.75 and four to 3. Quarters are exact in binary, which allows comparing with
    // EXPECT_EQ.
    for (auto c : {Case{2.75, 0, true, 4}, Case{2, 3, false, 2.75}, Case{2, 4, false, 3}}) {
        corelib::resetPbl();
        engine::files::writeFile("askData.json",
                                 "{\"visits\":" + Value(c.before).asString() + ",\"extra\":1}",
                                 engine::BaseDir::Documents);
        if (c.start) pbl().appStart();
        for (int i = 0; i < c.resumes; ++i) pbl().appResume();
        EXPECT_EQ(pbl().getVisits(), c.after);
        EXPECT_EQ(pbl().record().get("extra").asNumber(), 1);  // keys of the file are kept
    }
}

TEST_F(UsageTest, TheRuntimesStartAndResumeEventsCountVisits) {
    corelib::listenToSystemEvents();
    auto& rt = engine::runtime();
    rt.dispatchSystem(engine::SystemEventType::Start);  // before coreapp's init: not counted
    EXPECT_EQ(pbl().getVisits(), 0);
    corelib::coreapp().resetForTests();
    corelib::coreapp().init(conf_);
    rt.dispatchSystem(engine::SystemEventType::Start);
    rt.dispatchSystem(engine::SystemEventType::Resume);
    rt.dispatchSystem(engine::SystemEventType::Suspend);
    rt.dispatchSystem(engine::SystemEventType::Resume);
    // One start and two resumes give 1 + 2 * 0.25 = 1.5; the suspend adds nothing.
    EXPECT_EQ(pbl().getVisits(), 1.5);
    Value saved = engine::parseJson(documents("askData.json"));
    EXPECT_EQ(saved.get("visits").asNumber(), 1.5);
    EXPECT_EQ(saved.get("launches").asNumber(), 1);
    EXPECT_EQ(saved.get("resumes").asNumber(), 2);
    corelib::coreapp().resetForTests();
}

TEST_F(UsageTest, PlayingTimeAndDailyReportTiming) {
    // Brings the record into being before time passes, so that the 20000 ms below are counted, as
    // 20 seconds.
    pbl();
    engine::runtime().advance(20000);
    EXPECT_EQ(pbl().record().get("totalplayingTime").asNumber(), 20);
    pbl().Sent();
    EXPECT_FALSE(pbl().ShouldSend());
    // Exactly one day after Sent is still too early; one second more makes a report due.
    engine::runtime().clock().advance(86400 * 1000.0);
    EXPECT_FALSE(pbl().ShouldSend());
    engine::runtime().clock().advance(1000);
    EXPECT_TRUE(pbl().ShouldSend());
}

TEST_F(UsageTest, RatingPromptOnIosAtMilestones) {
    // The file written here has no "rated" key, so an earlier answer such as "never" is forgotten
    // along with the old count.
    auto visitsTo = [&](double v) {
        corelib::resetPbl();
        engine::files::writeFile("askData.json", "{\"visits\":" + Value(v).asString() + "}",
                                 engine::BaseDir::Documents);
        alerts.clear();
    };
    visitsTo(3);
    corelib::ratings().ratingPrompt(false);
    EXPECT_TRUE(alerts.empty());  // not iOS
    corelib::platform::testing::device().platformName = "iPhone OS";
    corelib::ratings().ratingPrompt(false);
    EXPECT_EQ(alerts.size(), 1u);
    corelib::ratings().ratingPrompt(true);
    EXPECT_EQ(alerts.size(), 1u);  // always: only above 3
    // With true a prompt may appear between milestones, here at 3.25. The third button stores
    // "never", which then silences even that mode.
    visitsTo(3.25);
    corelib::ratings().ratingPrompt(true);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].buttons.size(), 3u);
    alerts[0].onClick(3);
    EXPECT_EQ(pbl().getRatingStatus(), "never");
    corelib::ratings().ratingPrompt(true);
    EXPECT_EQ(alerts.size(), 1u);
    visitsTo(6);
    int stores = 0;
    // Counts the openings of the store page and reports success, since the incremented count is
    // above 0.
    corelib::netHooks().appStore = [&] { return ++stores > 0; };
    corelib::ratings().ratingPrompt(false);
    ASSERT_EQ(alerts.size(), 1u);
    // Buttons are numbered from 1. The first opens the store and stores "yes", so the same
    // milestone of 6 visits prompts no more.
    alerts[0].onClick(1);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(pbl().getRatingStatus(), "yes");
    alerts.clear();
    corelib::ratings().ratingPrompt(false);
    EXPECT_TRUE(alerts.empty());
}

}  // namespace
