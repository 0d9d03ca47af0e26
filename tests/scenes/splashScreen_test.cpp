// The splash on the virtual clock: the version in the log, the status bar driven by the
// status protocol, the letters started once per showing, the skip by tap.
#include <gtest/gtest.h>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "corelib/net/netPlatform.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "startup_fixture.h"

using engine::Value;
using testsupport::AppHarness;
using testsupport::AppOptions;
using testsupport::ScreenProbe;

namespace {

// The last letter has grown this long after "playAnim".
constexpr double kLettersMs = 560 * 7 + 3500 + 2000;

// Gives null both when nothing has this name and when the object is not a text, so callers check
// it before use.
std::shared_ptr<engine::Text> textNamed(const AppHarness& h, const char* name) {
    return std::dynamic_pointer_cast<engine::Text>(h.find(name));
}

// Looks at direct children only and counts duplicates, which a search by name would hide. This is
// how the tests notice letters that were started twice.
int countNamed(const engine::Group& g, const std::string& name) {
    int n = 0;
    for (const auto& c : g.children()) n += c && c->name == name;
    return n;
}

}  // namespace

// The texts drawn under g, at any depth.
static void collectTexts(const engine::Group& g, std::vector<std::string>& out) {
    // Walks depth first, so texts come out in the order of drawing within each group. Null
    // children fail both casts and are skipped.
    for (const auto& c : g.children()) {
        if (auto t = std::dynamic_pointer_cast<engine::Text>(c)) out.push_back(t->text());
        if (auto sub = std::dynamic_pointer_cast<engine::Group>(c)) collectTexts(*sub, out);
    }
}

// The splash again, as a fresh scene with no callback: the texts it shows.
static std::vector<std::string> reshownTexts(AppHarness& h) {
    // Goes by way of another scene so that the splash is left and shown anew. The log is cleared
    // in between and then holds only the new showing.
    engine::composer().gotoScene("scenes.demo");
    h.advance(100);
    h.clearLog();
    engine::composer().gotoScene("scenes.splashScreen");
    h.advance(100);
    std::vector<std::string> texts;
    collectTexts(*engine::composer().find("scenes.splashScreen")->view, texts);
    return texts;
}

// The version goes to the log, each part once; the child sees none of it.
TEST(SplashScreen, VersionIsLoggedAndNotShown) {
    struct Case {
        std::optional<std::string> version, platform, code;
        bool simulator;
        const char* line;
    };
    // The simulator flag replaces the version with "sim", and an empty version reads "unknown".
    // The build appears only when the platform is "Android" and there is a code: the last case has
    // the code 45 but no platform name, so it is left out.
    const std::vector<Case> cases = {
        {"1.2", std::nullopt, std::nullopt, false, "kidsapp 1.2, configuration 1.0 [DEV]"},
        {"1.2", std::nullopt, std::nullopt, true, "kidsapp sim, configuration 1.0 [DEV]"},
        {"", std::nullopt, std::nullopt, false, "kidsapp unknown, configuration 1.0 [DEV]"},
        {"1.2", "Android", "45", false, "kidsapp 1.2, configuration 1.0, build 45 [DEV]"},
        {"1.2", std::nullopt, "45", false, "kidsapp 1.2, configuration 1.0 [DEV]"},
    };
    // A reference to state shared by the whole test program. The copy taken next is put back at
    // the end, or later tests would run with the version and platform set here.
    auto& dev = corelib::platform::testing::device();
    const auto saved = dev;
    {
        // Declared before the harness and therefore destroyed after it, so the probe is still
        // there while the app shuts down.
        ScreenProbe probe;
        AppHarness h(testsupport::splashOptions(probe));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.line);
            // The values are changed while the app runs and are picked up at the next showing, so
            // one harness serves all the cases.
            dev.appVersion = c.version;
            dev.platformName = c.platform;
            dev.simulator = c.simulator;
            app::globals().versionCode = c.code;
            const auto texts = reshownTexts(h);
            EXPECT_TRUE(h.logged(std::string("[SPLASH] version ") + c.line));
            EXPECT_FALSE(h.find("versionLine"));
            for (const auto& t : texts) {
                EXPECT_EQ(t.find("[DEV]"), std::string::npos) << t;
                EXPECT_EQ(t.find("kidsapp "), std::string::npos) << t;
            }
        }
    }
    {
        // A server type other than "dev" marks the line as production.
        dev.appVersion = "1.2";
        dev.simulator = false;
        ScreenProbe probe;
        AppOptions o = testsupport::splashOptions(probe);
        o.branches = std::vector<std::string>{"online"};
        // The services are answered on the spot: no connection, a fixed user id, and analytics
        // that do nothing.
        o.services.connexionIsUp = [] { return false; };
        o.services.getUserId = [] { return Value("1"); };
        o.services.launchAnalytics = [](const Value&) {};
        AppHarness h(o);
        EXPECT_TRUE(h.logged("[SPLASH] version kidsapp 1.2, configuration 1.0 [PROD]"));
        EXPECT_FALSE(h.find("versionLine"));
    }
    dev = saved;
}

TEST(SplashScreen, RegistersOnceShownAndPlaysTheLettersOncePerShowing) {
    ScreenProbe probe;
    AppHarness h(testsupport::splashOptions(probe));
    ASSERT_EQ(h.currentScene(), "scenes.splashScreen");
    // Registering the handler must be the first message sent, since the probe can drive the splash
    // only through the handler it receives.
    ASSERT_FALSE(probe.sent.empty());
    EXPECT_EQ(probe.sent[0].get("name").asString(), "setStatusCallback");
    ASSERT_TRUE(probe.handler.isFunction());
    // The machine's answer started the letters and set the status.
    auto view = engine::composer().find("scenes.splashScreen")->view;
    EXPECT_EQ(countNamed(*view, "letter1"), 1);
    EXPECT_EQ(textNamed(h, "statusBarText")->text(), app::_t("updating_content"));

    auto letter7 = h.find("letter7");
    ASSERT_TRUE(letter7);
    double startY = letter7->y;
    // The letters start below the lower edge of the screen and rise from there.
    EXPECT_GT(startY, engine::display::contentHeight());
    h.advance(3000);
    // A second "playAnim" (and the content set-up's own) changes nothing.
    probe.send({{"action", "playAnim"}});
    probe.send({{"action", "dance"}});
    EXPECT_TRUE(h.logged("[SPLASH] "));
    EXPECT_EQ(countNamed(*view, "letter1"), 1);
    EXPECT_EQ(countNamed(*view, "letter7"), 1);

    // kLettersMs is 3920 + 3500 + 2000 = 9420. With 3000 already gone, this step of 6320 stops at
    // 9320, 100 ms before the end, when nothing may have been reported. The next 200 ms pass the
    // end and bring exactly one report.
    h.advance(kLettersMs - 3000 - 100);
    EXPECT_EQ(probe.animDoneCount(), 0);
    EXPECT_NEAR(letter7->y, engine::display::contentHeight() / 2, 1);
    h.advance(200);
    EXPECT_EQ(probe.animDoneCount(), 1);
    testsupport::keepShot("splash");
    // The letters have grown to full size in their groups.
    auto* g7 = dynamic_cast<engine::Group*>(letter7.get());
    ASSERT_TRUE(g7);
    ASSERT_GE(g7->numChildren(), 1u);
    // The group carries the movement while the picture inside it grows, so the scale is read from
    // the child.
    EXPECT_NEAR(g7->children()[0]->xScale, 1, 0.01);
    // Nothing of the animation was left on the stage itself.
    for (const auto& c : engine::display::stage().children())
        EXPECT_FALSE(dynamic_cast<engine::Image*>(c.get())) << c->name;
}

// The bubbles rise at whole pixels (drawn so from their copies at their size,
// not resampled every frame), each still on its way.
TEST(SplashScreen, BubblesRiseAtWholePixels) {
    ScreenProbe probe;
    AppHarness h(testsupport::splashOptions(probe));
    // Bounds are in content units, and whole pixels appear only after multiplying by this. At 2
    // pixels per unit an edge at 10.5 is pixel 21 and passes, while 10.3 gives 20.6 and fails.
    const double s = engine::display::pixelsPerUnit();
    // Eight entries let the letter's number, 1 to 7, serve as the index; entry 0 is not used.
    std::vector<double> lastY(8, 0);
    // Uneven steps, stopping at 1500, 2100, 2600 and 3200 ms, so the positions are sampled at
    // different points of the rise.
    for (double step : {1500.0, 600.0, 500.0, 600.0}) {
        h.advance(step);
        for (int i = 1; i <= 7; ++i) {
            SCOPED_TRACE(testing::Message() << "letter" << i);
            auto g = std::dynamic_pointer_cast<engine::Group>(h.find("letter" + std::to_string(i)));
            ASSERT_TRUE(g);
            std::shared_ptr<engine::Sprite> bubble;
            // Runs through all the children, so if there are several sprites the last one is kept.
            for (const auto& c : g->children())
                if (auto sp = std::dynamic_pointer_cast<engine::Sprite>(c)) bubble = sp;
            ASSERT_TRUE(bubble);
            const engine::Bounds b = bubble->contentBounds();
            EXPECT_NEAR(b.xMin * s, std::round(b.xMin * s), 1e-6);
            EXPECT_NEAR(b.yMin * s, std::round(b.yMin * s), 1e-6);
            // The letters set off one after another. One still below the screen may not have
            // started, so only those already in view must have moved since the last step.
            if (g->y < engine::display::contentHeight()) {
                EXPECT_NE(g->y, lastY[size_t(i)]);
            }
            lastY[size_t(i)] = g->y;
        }
    }
}

TEST(SplashScreen, BarFillsByPctAndOffersTheSkipWhenFull) {
    ScreenProbe probe;
    AppHarness h(testsupport::splashOptions(probe));
    auto bg = h.find("statusBarBackground");
    auto fill = h.find("statusBarFill");
    auto text = textNamed(h, "statusBarText");
    ASSERT_TRUE(bg && fill && text);
    double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    // The bar keeps a margin of 10 on the left, on the right and below.
    EXPECT_NEAR(bg->width(), W - 20, 0.5);
    EXPECT_NEAR(bg->contentBounds().yMax, H - 10, 0.5);
    // The fill starts at one hundredth of the bar and not at zero: a bar 1000 wide begins with 10.
    EXPECT_NEAR(fill->width(), bg->width() * 0.01, 0.5);

    probe.send({{"status", "Fetching"}});
    probe.send({{"pct", 0.5}});
    EXPECT_EQ(text->text(), "Fetching");
    EXPECT_NEAR(fill->width(), bg->width() / 2, 0.5);
    // The left edges stay together, so the fill grows to the right only.
    EXPECT_NEAR(fill->contentBounds().xMin, bg->contentBounds().xMin, 0.5);
    // Not full yet: a tap on the bar does nothing.
    ASSERT_TRUE(h.tapNamed("statusBarBackground"));
    EXPECT_EQ(probe.animDoneCount(), 0);

    // Both fields come in one message, and the offer to skip wins over the status text "Done" once
    // the bar is full.
    probe.send({{"pct", 1}, {"status", "Done"}});
    EXPECT_EQ(text->text(), app::_t("press_to_skip"));
    EXPECT_NEAR(fill->width(), bg->width(), 0.5);
    // A full bar does not report by itself here; only the tap that follows does.
    EXPECT_EQ(probe.animDoneCount(), 0);
    ASSERT_TRUE(h.tapNamed("statusBarBackground"));
    EXPECT_EQ(probe.animDoneCount(), 1);
    // Each tap reports; a second full report does not stack a second listener.
    probe.send({{"pct", 1}});
    // The second full report must not add a listener: with two of them this tap would bring the
    // count to 3 instead of 2.
    h.tapNamed("statusBarText");
    EXPECT_EQ(probe.animDoneCount(), 2);
}

TEST(SplashScreen, AutoSkipReportsAtFullBarAndNotAtTheLettersEnd) {
    ScreenProbe probe;
    AppOptions o = testsupport::splashOptions(probe);
    o.branches = std::vector<std::string>{"autoskip"};
    AppHarness h(o);
    auto text = textNamed(h, "statusBarText");
    ASSERT_TRUE(text);
    // Well past the end of the letters, which would have reported by now without the autoskip
    // branch.
    h.advance(kLettersMs + 500);
    EXPECT_EQ(probe.animDoneCount(), 0);
    // With autoskip the full bar reports at once, with no tap, and so the text never turns into
    // the offer to skip.
    probe.send({{"pct", 1}});
    EXPECT_EQ(probe.animDoneCount(), 1);
    EXPECT_NE(text->text(), app::_t("press_to_skip"));
}

TEST(SplashScreen, LogoFadeInPlaceOfTheLetters) {
    ScreenProbe probe;
    AppOptions o = testsupport::splashOptions(probe);
    o.branches = std::vector<std::string>{"introsplash"};
    AppHarness h(o);
    auto logo = h.find("logo");
    ASSERT_TRUE(logo);
    EXPECT_FALSE(h.find("letter1"));
    // Roughly half way through the fade. The wide limits leave the exact curve open; by 4100 ms
    // the logo must be opaque and the end reported once.
    h.advance(2000);
    EXPECT_GT(logo->alpha, 0.2);
    EXPECT_LT(logo->alpha, 0.8);
    h.advance(2100);
    EXPECT_NEAR(logo->alpha, 1, 1e-6);
    EXPECT_EQ(probe.animDoneCount(), 1);
}

TEST(SplashScreen, LeavingFadesTheLettersAndRemovesTheSplash) {
    ScreenProbe probe;
    AppHarness h(testsupport::splashOptions(probe));
    // Waits until the letters have finished, so that a change of alpha afterwards comes from
    // leaving the scene.
    h.advance(kLettersMs + 100);
    auto letter3 = h.find("letter3");
    ASSERT_TRUE(letter3);
    // Kept in a variable because it is called again below, when the splash itself no longer
    // exists.
    Value handler = probe.handler;
    engine::composer().gotoScene("scenes.demo", "fade", 1000);
    h.advance(500);
    EXPECT_LT(letter3->alpha, 1);
    EXPECT_GT(letter3->alpha, 0);
    // 1500 ms after the change began, the fade of 1000 ms is over and the old scene must be gone.
    h.advance(1000);
    EXPECT_EQ(engine::composer().find("scenes.splashScreen"), nullptr);
    // Events that still reach the old handler are ignored.
    handler(Value(engine::Table::object({{"pct", 1}, {"action", "playAnim"}})));
    EXPECT_EQ(h.currentScene(), "scenes.demo");
}

TEST(SplashScreen, WithoutCallbackRegistersNothing) {
    ScreenProbe probe;
    AppHarness h(testsupport::splashOptions(probe));
    // Leaves the splash of the start first, which had a callback and has already started its
    // letters.
    engine::composer().gotoScene("scenes.demo");
    h.advance(100);
    h.clearLog();
    // Without parameters there is no callback, so nobody is told of the handler and no "playAnim"
    // comes back. That is why no letter is created.
    engine::composer().gotoScene("scenes.splashScreen");
    h.advance(100);
    EXPECT_TRUE(h.logged("[SPLASH] "));
    EXPECT_FALSE(h.find("letter1"));
}
