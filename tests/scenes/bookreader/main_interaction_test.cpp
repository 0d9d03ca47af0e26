// The interaction engine, driven through the story reader with taps, flicks
// and a microphone level: which interaction answers a touch, the animation
// cycles, popups, the blow detector's timing and the mini-game's tap counter.
#include "scenes/bookreader/main_interaction.h"

#include <cmath>
#include <deque>
#include <numeric>

#include "reader_fixture.h"

namespace {

using scenes::bookreader::mainInteraction;
using scenes::bookreader::MainInteraction;

std::string storyOf(const std::vector<std::string>& pages) {
    std::string s = R"({"mainInfo": {"number": 1, "maxPage": )" + std::to_string(pages.size()) +
                    R"(, "topRightIcon": "next.png"}, "pagesInfo": [)";
    for (size_t i = 0; i < pages.size(); ++i) s += (i ? "," : "") + pages[i];
    return s + "]}";
}

// Five long-lived animations of "dot.png" on layer 1 (positions 1 to 5).
std::string dots(const std::string& moreOn1 = "") {
    std::string list;
    for (int i = 1; i <= 5; ++i)
        list += std::string(i > 1 ? "," : "") + R"({"asset": "dot.png", "layer": 1, "startpos":
            {"x": )" +
                std::to_string(100 * i) + R"(, "y": 450}, "time": 10000)" +
                (i == 1 ? moreOn1 : "") + "}";
    return list;
}

std::string page(const std::string& interactions, const std::string& animations = dots()) {
    return R"({"textContent": ["a", "b", "c"], "animationList": [)" + animations +
           R"(], "interactionList": [)" + interactions + "]}";
}

std::string touchPos(double x, double y, const std::string& events, int layer = 1) {
    return R"({"interactiontype": "touchPos", "layer": )" + std::to_string(layer) +
           R"(, "position": {"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) +
           R"(}, "startevent": [)" + events + "]}";
}

std::string anim(const std::string& ids, const std::string& more = "") {
    return R"({"eventType": "animation", "id": [)" + ids + "]" + more + "}";
}

class InteractionTest : public readertest::ReaderFixture {
  protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        picture(std::string(kStoryFolder) + "/Animation/dot.png", 20, 20);
        picture(std::string(kStoryFolder) + "/Icon/next.png", 68, 69);
    }
    // A tap on the point (x, y) of the page as it is drawn (scaled to the window).
    void tapPage(double x, double y) {
        const auto& p = *story()->group(2)->group;
        h->tap(p.x + x * p.xScale, p.y + y * p.yScale);
    }
    // Which of the page's five animations show.
    std::string shown() {
        std::string out;
        auto g = story()->group(2);
        for (int i = 1; i <= 5; ++i)
            if (g->animationArray.at(size_t(i - 1))->displayObject) out += std::to_string(i);
        return out;
    }
};

TEST_F(InteractionTest, TheNearestTouchPosWithinReachAnswersAndATouchTakesAll) {
    // Layer 1 shows its pixels as they are; a touch counts where the page is drawn.
    struct Case {
        std::string interactions;
        double x;
        std::string shown;
    };
    const std::string twoPoints =
        touchPos(500, 200, anim("1")) + "," + touchPos(650, 200, anim("2"));
    const std::string touch = R"({"interactiontype": "touch", "startevent": [)" + anim("3") + "]}";
    const Case cases[] = {
        {twoPoints, 549.9, "1"},
        {twoPoints, 550, ""},  // exactly the reach: too far
        {twoPoints, 450.1, "1"},
        {twoPoints, 620, "2"},
        // On equal distances the earlier one stays the candidate.
        {touchPos(500, 200, anim("1")) + "," + touchPos(540, 200, anim("2")), 520, "1"},
        // A "touch" answers every touch, even on a touchPos point found before it.
        {touchPos(500, 200, anim("1")) + "," + touch, 500, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + c.interactions);
        engine::composer().gotoScene("scenes.endGame");
        h->frames(1);
        engine::composer().removeScene(scenes::bookreader::StoryMain::kName);
        ASSERT_TRUE(openStory(storyOf({page(c.interactions)})));
        tapPage(c.x, 200);
        EXPECT_EQ(shown(), c.shown);
    }
}

TEST_F(InteractionTest, AnimationEventsCycleRemoveAndKeep) {
    ASSERT_TRUE(openStory(storyOf({page(touchPos(100, 100, anim("3, 5")) + "," +
                                        touchPos(300, 100, anim("1, 2", R"(, "showAll": true)")) +
                                        "," + touchPos(500, 100, anim("4")))})));
    std::vector<std::string> cycle;
    for (int i = 0; i < 3; ++i) {
        tapPage(100, 100);
        cycle.push_back(shown());
    }
    EXPECT_EQ(cycle, (std::vector<std::string>{"3", "5", "3"}));
    tapPage(300, 100);
    tapPage(300, 100);
    EXPECT_EQ(shown(), "123");  // showAll: the one launched before stays
    tapPage(500, 100);
    h->clearLog();
    tapPage(500, 100);
    EXPECT_TRUE(h->logged("anim is already launched"));
    EXPECT_EQ(shown(), "1234");
}

TEST_F(InteractionTest, APopupLastsUntilATouchAnswersNothingOrAnotherInteractionRuns) {
    const std::string popup = anim("1", R"(, "ispopup": true)");
    ASSERT_TRUE(openStory(
        storyOf({page(touchPos(100, 100, popup) + "," + touchPos(300, 100, anim("2")) + "," +
                      touchPos(500, 100, anim("4", R"(, "ispopup": true)") + "," + anim("0")))})));
    tapPage(100, 100);
    EXPECT_EQ(shown(), "1");
    EXPECT_EQ(mainInteraction().popUp().interactionIndex, 1);
    tapPage(100, 100);  // the same interaction: the popup stays
    EXPECT_EQ(shown(), "1");
    tapPage(900, 300);  // nothing answers: closed
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(mainInteraction().popUp().interactionIndex, -1);
    tapPage(100, 100);
    tapPage(300, 100);  // another interaction: closed before its events run
    EXPECT_EQ(shown(), "2");
    // A chosen 0 forgets the popup just launched and leaves it on screen.
    tapPage(500, 100);
    EXPECT_EQ(shown(), "24");
    EXPECT_TRUE(mainInteraction().popUp().animIndex.empty());
    tapPage(900, 300);
    EXPECT_EQ(shown(), "24");
}

TEST_F(InteractionTest, APageTurnForgetsThePopupOfThePageLeft) {
    // Page 2's first animation runs from its display on, at the position that
    // page 1's popup used.
    ASSERT_TRUE(
        openStory(storyOf({page(touchPos(100, 100, anim("1", R"(, "ispopup": true)"))),
                           page(touchPos(900, 50, anim("2")), dots(R"(, "startevent": false)"))})));
    tapPage(100, 100);
    ASSERT_EQ(mainInteraction().popUp().animIndex, std::vector<int>{1});
    auto next = in(story()->group(2), "story.topRightIcon")->contentBounds();
    h->tap((next.xMin + next.xMax) / 2, (next.yMin + next.yMax) / 2);
    h->advance(700);
    ASSERT_EQ(story()->currentPage(), 2);
    EXPECT_EQ(shown(), "1");
    EXPECT_EQ(mainInteraction().popUp().interactionIndex, -1);
    tapPage(600, 300);  // answers nothing: closes the popup, of which there is none now
    EXPECT_EQ(shown(), "1");
}

TEST_F(InteractionTest, ATouchPosOnALayerThatDoesNotExistStopsTheSearch) {
    ASSERT_TRUE(openStory(
        storyOf({page(touchPos(100, 100, anim("1"), 9) + "," +
                      R"({"interactiontype": "touch", "startevent": [)" + anim("2") + "]}")})));
    tapPage(100, 100);
    EXPECT_TRUE(h->logged("FATAL ERROR : no layer 9 for a touchPos interaction"));
    EXPECT_EQ(shown(), "");
}

// A microphone whose averaged level (in dB) follows a plan frame by frame:
// each sample is chosen so that the average of the last 51 is the target.
class PlannedLevel {
  public:
    void add(double target, int frames) {
        for (int i = 0; i < frames; ++i) plan_.push_back(target);
    }
    std::pair<double, double> next() {
        const double target = i_ < plan_.size() ? plan_[i_] : plan_.back();
        ++i_;
        double s = target;
        if (win_.size() == MainInteraction::windowSize)
            s = double(MainInteraction::windowSize) * target -
                (std::accumulate(win_.begin(), win_.end(), 0.0) - win_.front());
        win_.push_back(s);
        if (win_.size() > MainInteraction::windowSize) win_.pop_front();
        EXPECT_TRUE(std::isfinite(std::exp(s / 10)));
        return {std::exp(s / 10), 440};
    }

    size_t used() const { return i_; }

  private:
    std::vector<double> plan_;
    std::deque<double> win_;
    size_t i_ = 0;
};

TEST_F(InteractionTest, BlowingGathersTimeAndAPauseTakesHalfOfItsLengthOff) {
    const double T = -39, above = T + 10, below = T - 10;
    PlannedLevel mic;
    mic.add(below, 51);  // a full window, below the threshold
    mic.add(above, 45);  // 1500 ms
    mic.add(below, 30);  // 1000 ms: takes 500 ms off
    mic.add(above, 48);  // 1600 ms: passes 2000 ms after 1033 ms
    mainInteraction().setLevelSource([&mic] { return mic.next(); });
    ASSERT_TRUE(openStory(storyOf({page(R"({"interactiontype": "blow", "showhelp": true,
        "startevent": [)" + anim("1") + "]}")})));
    EXPECT_TRUE(mainInteraction().blowDetection());
    EXPECT_EQ(mainInteraction().threshold(), T);
    EXPECT_TRUE(in(story()->group(2), "reader.blowHelp"));
    h->frames(int(51 - mic.used()) + 45);
    EXPECT_NEAR(mainInteraction().blowTime(), 1500, 1e-6);
    h->frames(30);
    EXPECT_NEAR(mainInteraction().blowTime(), 1000, 1e-6);
    h->frames(30);
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(mainInteraction().blowDetection());
    h->frames(1);
    EXPECT_TRUE(h->logged("[MAIN INTERACTION] blow success"));
    EXPECT_FALSE(mainInteraction().blowDetection());  // no second blow on this page
    EXPECT_EQ(shown(), "1");
    EXPECT_FALSE(in(story()->group(2), "reader.blowHelp"));
}

TEST_F(InteractionTest, SilenceOfLevelZeroHoldsTheAverageDownUntilItLeavesTheWindow) {
    int calls = 0;
    mainInteraction().setLevelSource([&calls] {
        return std::pair<double, double>{calls++ == 0 ? 0.0 : 1.0, 0};
    });
    ASSERT_TRUE(openStory(storyOf({page(R"({"interactiontype": "blow", "startevent": []})")})));
    h->frames(51 - calls);
    EXPECT_EQ(mainInteraction().blowTime(), 0);  // minus infinity in every average so far
    h->frames(3);
    EXPECT_GT(mainInteraction().blowTime(), 0);
}

TEST_F(InteractionTest, BlowingIntoTheMicrophoneTriggersTheBlow) {
    engine::recording::test::useFedInput(true);
    ASSERT_TRUE(openStory(
        storyOf({page(R"({"interactiontype": "blow", "startevent": [)" + anim("2") + "]}")})));
    std::vector<float> wind(735);
    for (size_t i = 0; i < wind.size(); ++i)
        wind[i] = float(0.5 * std::sin(2 * M_PI * 300 * double(i) / 22050));
    for (int f = 0; f < 200 && shown().empty(); ++f) {
        engine::recording::test::feed(wind.data(), wind.size());
        h->frames(1);
    }
    EXPECT_EQ(shown(), "2");
}

TEST_F(InteractionTest, SixQuickTapsWinAFirstMiniGameAndSevenALaterOne) {
    picture(std::string(kStoryFolder) + "/Game/drum.png", 100, 100);
    const std::string game = R"({"interactiontype": "endGame", "layer": 1,
        "gameinfo": {"mainAsset": "drum.png"}, "startevent": [)" +
                             anim("1") + "]}";
    ASSERT_TRUE(openStory(storyOf({page(game), page(game)})));
    auto taps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            tapPage(600, 300);
            h->advance(400);  // each within 500 ms of the one before
        }
    };
    taps(5);
    EXPECT_TRUE(story()->playMiniGame());
    taps(1);
    EXPECT_FALSE(story()->playMiniGame());
    EXPECT_EQ(shown(), "1");
    // Page 2: its first tap lies more than 500 ms after the last one counted, so
    // it only restarts the count.
    auto next = in(story()->group(2), "story.topRightIcon")->contentBounds();
    h->tap((next.xMin + next.xMax) / 2, (next.yMin + next.yMax) / 2);
    h->advance(700);
    ASSERT_EQ(story()->currentPage(), 2);
    ASSERT_TRUE(story()->playMiniGame());
    taps(6);
    EXPECT_TRUE(story()->playMiniGame());
    taps(1);
    EXPECT_FALSE(story()->playMiniGame());
}

}  // namespace
