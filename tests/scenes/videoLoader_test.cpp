// The intro video loader on the virtual clock: registering, the sample intro
// video playing to its end, the tap once the content is ready, and the roads
// that end the intro without a video (none named, a missing file).
#include <gtest/gtest.h>

#include "app/Languages/translations.h"
#include "app/core/introVideo.h"
#include "app/gameConf/gameConf.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/scene.h"
#include "engine/videoview.h"
#include "support/harness.h"

using engine::Table;
using engine::Value;

namespace {

// Stands in for the start-up machine and talks to the intro loader through its callback. open()
// shows the loader, records each event it sends and keeps the handler it registers; send() speaks
// through that handler, so open() has to come first. The tests then move the harness clock or tap,
// and count the "video_done" reports. The last test needs no scene: it puts the driver between a
// fake machine and a fake loader to check how messages are translated, and then which scene
// requests are redirected.
class VideoLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app::GameConf::instance().reset();
        app::translations().setPrimaryLanguage("en");
        // Three situations come from this table: "en" names a video that plays, "fr" names a file
        // that is missing, and "de" has no entry at all.
        files(R"({"en": "intro_en.mp4", "fr": "missing_fr.mp4"})");
    }
    // Configuration and language are shared by the whole process, so a language left at "fr" would
    // reach the tests that follow.
    void TearDown() override {
        app::GameConf::instance().reset();
        app::translations().setPrimaryLanguage("en");
    }
    void files(const std::string& json) {
        app::gameConf().set("introVideoFiles", engine::parseJson(json));
    }
    // Opens the loader with a callback that records what it sends.
    void open() {
        Value cb([this](const engine::Args& a) -> Value {
            Value ev = a.empty() ? Value() : a[0];
            sent.push_back(ev);
            // Only an event that carries a function replaces the handler, so later status events
            // leave it in place.
            if (ev.get("callback").isFunction()) handler = ev.get("callback");
            return Value();
        });
        engine::composer().gotoScene(app::kVideoLoaderScene, "", 0,
                                     Value(Table::object({{"callback", cb}})));
        h.advance(100);
    }
    void send(std::initializer_list<std::pair<std::string, Value>> f) {
        handler(Value(Table::object(f)));
    }
    int done() const {
        int n = 0;
        // Counts the reports instead of noting that one came, so a second report of the same end
        // would show.
        for (const auto& e : sent) n += e.get("status").asString() == "video_done";
        return n;
    }
    std::shared_ptr<engine::VideoView> view() const {
        // Null both when nothing has this name and when the object is no video view, so the result
        // also serves as a presence check.
        return std::dynamic_pointer_cast<engine::VideoView>(h.find("introVideo"));
    }
    testsupport::Harness h;
    std::vector<Value> sent;
    Value handler;
};

TEST_F(VideoLoaderTest, PlaysTheLanguagesVideoAndReportsItsEnd) {
    open();
    // Opening sends the registration and nothing else; playback waits for the "playVideo" action.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].get("name").asString(), "setStatusCallback");
    ASSERT_TRUE(view());
    // 854 x 480 widened to the content area, keeping its shape
    const double W = engine::display::contentWidth();
    EXPECT_NEAR(view()->width(), W, 0.5);
    // The height follows the width by the same factor: a width of 427 would give 240.
    EXPECT_NEAR(view()->height(), 480 * W / 854, 0.5);
    send({{"action", "playVideo"}, {"status", "Loading"}, {"pct", 0.3}});
    EXPECT_TRUE(view()->isPlaying());
    // One second in, the video is still running; at 2.5 s its end has been reported once, and the
    // further half second must not add another.
    h.advance(1000);
    EXPECT_EQ(done(), 0);
    h.advance(1500);  // the sample intro is 2 s long
    EXPECT_EQ(done(), 1);
    h.advance(500);
    EXPECT_EQ(done(), 1);
}

TEST_F(VideoLoaderTest, TapOnTheReadyBarPausesAndReports) {
    open();
    send({{"action", "playVideo"}});
    // Well short of the video's 2 s, so the report below can only come from the tap.
    h.advance(300);
    send({{"pct", 1}});
    // The bar covers 10 to 50 above the bottom edge, so 30 above it is the middle.
    h.tap(600, 800 - 30);  // the bar: bottom 10 above the edge, 40 high
    EXPECT_EQ(done(), 1);
    // The view may be gone or merely stopped; either is accepted.
    EXPECT_FALSE(view() && view()->isPlaying());
    engine::composer().gotoScene("scenes.demo");
    h.advance(600);
    EXPECT_FALSE(engine::composer().find(app::kVideoLoaderScene));
    EXPECT_EQ(done(), 1);
}

// No video named for the language ends the intro at once; a named one that is
// missing shows "Error!" (as one that cannot play) and waits for the ready bar.
TEST_F(VideoLoaderTest, NoVideoEndsTheIntroAndAFailingOneWaitsForTheBar) {
    struct Case {
        const char* lang;
        const char* log;
        bool error;
    };
    for (const Case& c : {Case{"de", "no intro video for de", false},
                          Case{"fr", "missing intro video Assets/video/missing_fr.mp4", true}}) {
        SCOPED_TRACE(c.lang);
        // Both cases run in one fixture, so the events and the log of the first are dropped. The
        // alerts are not cleared, hence the count taken below to compare against.
        sent.clear();
        h.clearLog();
        const size_t alerts = engine::native::alerts().size();
        app::translations().setPrimaryLanguage(c.lang);
        open();
        send({{"action", "playVideo"}});
        h.advance(500);
        EXPECT_TRUE(h.logged(c.log));
        if (!c.error) {
            EXPECT_EQ(done(), 1);
        } else {
            EXPECT_EQ(done(), 0);
            ASSERT_EQ(engine::native::alerts().size(), alerts + 1);
            EXPECT_EQ(engine::native::alerts().back().title, "Error!");
            // Longer than a whole sample video: the failed intro does not end by itself as time
            // passes.
            h.advance(3000);
            EXPECT_EQ(done(), 0);
            send({{"pct", 1}});
            auto ok = h.find("alertButton1");
            ASSERT_TRUE(ok);
            auto b = ok->contentBounds();
            // The alert is closed by its own button before the bar is tapped.
            h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
            h.tap(600, 800 - 30);
            EXPECT_EQ(done(), 1);
        }
        engine::composer().gotoScene("scenes.demo");
        h.advance(100);
    }
}

TEST(IntroVideoDriver, SpeaksTheSplashProtocolToTheMachine) {
    std::vector<Value> toMachine, toLoader;
    Value machine([&](const engine::Args& a) -> Value {
        toMachine.push_back(a.empty() ? Value() : a[0]);
        Value cb = toMachine.back().get("callback");
        // The answer is given inside the registering call itself, so the loader's handler has its
        // message by the time loaderCb returns.
        if (cb.isFunction()) cb(Value(Table::object({{"action", "playAnim"}, {"status", "Hi"}})));
        return Value();
    });
    Value loaderCb = app::introVideoParams(machine).get("callback");
    ASSERT_TRUE(loaderCb.isFunction());
    Value handler([&](const engine::Args& a) -> Value {
        toLoader.push_back(a[0]);
        return Value();
    });
    loaderCb(Value(Table::object({{"name", "setStatusCallback"}, {"callback", handler}})));
    ASSERT_EQ(toLoader.size(), 1u);
    EXPECT_EQ(toLoader[0].get("action").asString(), "playVideo");
    EXPECT_EQ(toLoader[0].get("status").asString(), "Hi");
    // The loader's end becomes the splash's "anim_done". It is the machine's second event, after
    // the registration.
    loaderCb(Value(Table::object({{"name", "setStatus"}, {"status", "video_done"}})));
    ASSERT_EQ(toMachine.size(), 2u);
    EXPECT_EQ(toMachine[1].get("status").asString(), "anim_done");

    // the splash is replaced only when the configuration asks for the video
    app::GameConf::instance().reset();
    std::vector<std::string> asked;
    app::StartupServices s;
    s.gotoScene = [&](const std::string& n, const std::string&, double, const Value&) {
        asked.push_back(n);
    };
    s.currentScene = [] { return std::string(app::kVideoLoaderScene); };
    auto wrapped = app::withIntroVideo(s);
    wrapped.gotoScene("scenes.splashScreen", "", 0, Value());
    // The first request went out before this setting and keeps its name; the next one, for the
    // same splash, becomes the loader. The home is passed on unchanged even with the video asked
    // for.
    app::gameConf().set("introType", "video");
    wrapped.gotoScene("scenes.splashScreen", "", 0, Value());
    wrapped.gotoScene("scenes.home", "", 0, Value());
    EXPECT_EQ(asked, (std::vector<std::string>{"scenes.splashScreen", app::kVideoLoaderScene,
                                               "scenes.home"}));
    // The inner service reports the loader, yet the caller is told the splash.
    EXPECT_EQ(wrapped.currentScene(), "scenes.splashScreen");
    app::GameConf::instance().reset();
}

}  // namespace
