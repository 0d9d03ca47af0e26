// The multi-touch measures: angles of points and the short way between two
// angles, at the quadrant edges and across 0/360.
#include "app/game/multiTouch.h"

#include <gtest/gtest.h>

namespace {

using namespace app::multitouch;

// Checks the angle, tracking and turning measures against results worked by hand. The y axis
// points down the screen, so a growing angle turns clockwise and {0, 1} lies at 90. Tracking is
// tested as a sequence: updateTracking runs twice on the same dots before the averages are read.
TEST(MultiTouch, AngleOfPointCoversZeroTo360ClockwiseOnScreen) {
    const struct {
        engine::Point p;
        double deg;
    } cases[] = {{{1, 0}, 0},    {{1, 1}, 45},   {{0, 1}, 90},   {{-1, 0}, 180},
                 {{0, -1}, 270}, {{1, -1}, 315}, {{-1, -1}, 225}};
    for (const auto& c : cases)
        EXPECT_NEAR(angleOfPoint(c.p), c.deg, 1e-9) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(angleBetweenPoints({10, 10}, {10, 20}), 90, 1e-9);
}

// The sign gives the way to turn from source to target: 350 from 10 is -20, not 340. An exact half
// turn keeps the sign of the plain difference.
TEST(MultiTouch, SmallestAngleDiffTakesTheShortWayRound) {
    const struct {
        double target, source, diff;
    } cases[] = {{30, 0, 30},   {0, 30, -30},   {350, 10, -20}, {10, 350, 20},
                 {180, 0, 180}, {0, 180, -180}, {181, 0, -179}, {0, 181, 179}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(smallestAngleDiff(c.target, c.source), c.diff)
            << c.target << " from " << c.source;
}

TEST(MultiTouch, ScalingOfAFingerThatSatOnTheCentreStaysFinite) {
    auto a = std::make_shared<TrackDot>(), b = std::make_shared<TrackDot>();
    Dots dots{a, b};
    // Both fingers on one point: each is at distance 0 from the centre.
    a->x = b->x = 100;
    a->y = b->y = 100;
    updateTracking(calcAvgCentre(dots), dots);
    b->x = 200;
    // With the centre held at {100, 100}, b goes from distance 0 to 100, so a plain ratio would
    // divide by zero.
    updateTracking({100, 100}, dots);
    EXPECT_DOUBLE_EQ(calcAverageScaling(dots), 1);
    EXPECT_DOUBLE_EQ(calcAverageScaling({}), 1);
    EXPECT_DOUBLE_EQ(calcAverageRotation({}), 0);
}

TEST(MultiTouch, RotateAboutPointTurnsClockwiseAndRoundsOnRequest) {
    auto p = rotateAboutPoint({110, 100}, {100, 100}, 90);
    EXPECT_NEAR(p.x, 100, 1e-9);
    EXPECT_NEAR(p.y, 110, 1e-9);
    // 10.4 * cos 30 is about 9.007 and 10.4 * sin 30 is 5.2, which round to 109 and 105.
    auto q = rotateAboutPoint({110.4, 100}, {100, 100}, 30, true);
    EXPECT_EQ(q.x, 109);
    EXPECT_EQ(q.y, 105);
}

}  // namespace
