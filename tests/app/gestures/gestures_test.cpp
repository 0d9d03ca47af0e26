// The stroke recogniser, driven by touches on the whole app.
#include "app/gestures/gestures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/gameConf/gameConf.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "support/appHarness.h"

namespace {

using engine::Point;
namespace g = app::gestures;

// An empty screen, so that no object takes the touches.
class Blank : public engine::Scene {};
const bool blankRegistered =
    (engine::registerScene("test.gestures.blank", [] { return std::make_unique<Blank>(); }), true);

class Gestures : public ::testing::Test {
  protected:
    void SetUp() override {
        o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        h = std::make_unique<testsupport::AppHarness>(o);
        ASSERT_TRUE(h->runUntil(
            [] { return engine::composer().currentName() == app::gameConfLoader().HOMESCREEN(); }));
        engine::composer().gotoScene("test.gestures.blank", "", 0, engine::Value());
        h->frames(2);
        g::load();
    }
    // A stroke of `steps` steps of (dx, dy) from (x, y).
    static std::vector<Point> line(double x, double y, double dx, double dy, int steps) {
        std::vector<Point> pts{{x, y}};
        for (int i = 0; i < steps; ++i) pts.push_back({x += dx, y += dy});
        return pts;
    }
    std::string result() { return g::GestureResult().asString(); }

    testsupport::AppOptions o;
    std::unique_ptr<testsupport::AppHarness> h;
};

TEST_F(Gestures, StrokesAreNamedByTheirDirections) {
    EXPECT_TRUE(g::GestureResult().isNumber());
    EXPECT_EQ(g::GestureResult().asNumber(), 0);

    struct Case {
        const char* what;
        std::vector<Point> points;
        const char* label;
    };
    std::vector<Point> turn = line(200, 300, 30, 0, 3);  // right, one step down-right, right
    for (const Point& p : line(290 + 30, 330, 30, 0, 3)) turn.push_back(p);
    const Case cases[] = {
        {"left", line(700, 300, -30, 0, 6), "SwipeL"},
        {"down", line(600, 150, 0, 30, 6), "SwipeD"},
        {"up", line(600, 500, 0, -30, 6), "I"},
        {"right", line(300, 300, 30, 0, 6), "SwipeR"},
        // Points within the tolerance of the first: no code, whatever the direction.
        {"short upward", {{600, 400}, {600, 390}, {600, 380}, {600, 376}}, "SwipeR"},
        // "010" is one substitution from "030".
        {"turn", turn, "Z"},
    };
    for (const auto& c : cases) {
        h->drag(c.points);
        EXPECT_EQ(result(), c.label) << c.what;
    }
    h->tap(500, 400);
    EXPECT_EQ(result(), "SwipeR") << "a tap has no code: the first one-code reference";
}

TEST_F(Gestures, CodesThinningAndTies) {
    // The turning stroke's own codes.
    g::Gestures rec;
    rec.LowPointsToMatch({{200, 300}, {230, 300}, {260, 300}, {290, 330}, {320, 330}, {350, 330}},
                         20);
    EXPECT_EQ(rec.anglesMap, (std::vector<int>{0, 1, 0}));

    // Steps leaning from the vertical: up to 28 degrees left and 30 right still go up;
    // a step on a bound or in a gap between two ranges gives nothing.
    auto at = [](double d) {  // the step whose angle D is d
        const double a = (d + 90) * M_PI / 180;
        return g::directionCode(std::sin(a) * 50, std::cos(a) * 50);
    };
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(-90), 2);
    EXPECT_EQ(at(-243), 6);
    EXPECT_EQ(at(61), 6);
    EXPECT_EQ(at(40), 7);
    EXPECT_EQ(at(-40), 1);
    EXPECT_EQ(at(22.5), std::nullopt);
    EXPECT_EQ(at(-241.5), std::nullopt);

    // The last-but-one point closes a stroke whose walk stopped before it.
    auto kept = g::thin({{0, 0}, {30, 0}, {35, 0}, {38, 0}, {40, 0}}, 20);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].x, 38);
    EXPECT_EQ(g::thin({{0, 0}, {30, 0}, {35, 0}}, 20).size(), 2u);

    // Equal distances go to the earlier reference.
    for (auto [codes, label] : {std::pair{"", "SwipeR"},
                                {"3", "A"},
                                {"60", "SwipeR"},
                                {"01", "T"},
                                {"0246", "Square"},
                                {"305", "Triangle"}})
        EXPECT_EQ(g::match(codes), label) << codes;
    EXPECT_EQ(g::editDistance("kitten", "sitting"), 3);
}

TEST_F(Gestures, TwoFingersMakeOneStrokeAndExitStopsListening) {
    auto& in = engine::runtime().input();
    in.setMultitouch(true);
    in.touch(engine::TouchPhase::Began, 1, 700, 300);
    in.touch(engine::TouchPhase::Began, 2, 100, 100);
    for (int i = 1; i <= 6; ++i) in.touch(engine::TouchPhase::Moved, 1, 700 - 30 * i, 300);
    EXPECT_EQ(g::load().linePoints.size(), 8u) << "both fingers feed the one stroke";
    in.touch(engine::TouchPhase::Ended, 2, 100, 100);
    EXPECT_TRUE(g::load().linePoints.empty()) << "the first finger lifted ends the stroke";
    // Up-left to the second finger, back right, then left: "504", nearest "53".
    EXPECT_EQ(result(), "A");
    in.touch(engine::TouchPhase::Ended, 1, 520, 300);
    in.setMultitouch(false);
    h->frames(1);

    h->drag(line(700, 300, -30, 0, 6));
    EXPECT_EQ(result(), "SwipeL");
    g::EnableDebug(engine::Value(true));
    h->clearLog();
    g::Exit();
    EXPECT_TRUE(h->logged("--> GESTURE.CleanUp(): FINISHED."));
    h->drag(line(600, 150, 0, 30, 6));
    EXPECT_EQ(result(), "SwipeL") << "no touch reaches the recogniser after Exit";
    EXPECT_TRUE(g::load().linePoints.empty());
}

}  // namespace
