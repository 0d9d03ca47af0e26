/*
 * Checks the plane geometry helpers against results worked out by hand: vector arithmetic,
 * conversion between vectors and angles in degrees, turning by a limited step, and points on
 * Bezier curves. The tests share no state and can run in any order. Results that come out of
 * trigonometry or longer sums are mostly compared within a small tolerance, simple ones directly.
 */
#include <gtest/gtest.h>

#include "engine/bezier.h"
#include "engine/vec.h"

using namespace engine;

TEST(Vec, Arithmetic) {
    using vec::Vec2;
    EXPECT_EQ(vec::sub({5, 7}, {2, 3}), (Vec2{3, 4}));
    EXPECT_EQ(vec::scale({3, -4}, 2), (Vec2{6, -8}));
    EXPECT_DOUBLE_EQ(vec::length({3, 4}), 5);
    auto n = vec::normalize({3, 4});
    EXPECT_DOUBLE_EQ(n.x, 0.6);
    EXPECT_DOUBLE_EQ(n.y, 0.8);
    // A zero vector has no direction, and dividing by its length would give NaN, so zero comes
    // back as zero.
    EXPECT_EQ(vec::normalize({0, 0}), (Vec2{0, 0}));
}

TEST(Vec, Angles) {
    // y points down the screen: 90 degrees is straight down.
    auto down = vec::fromAngle(90);
    EXPECT_NEAR(down.x, 0, 1e-12);
    EXPECT_NEAR(down.y, 1, 1e-12);
    struct Case {
        double x, y, angle;
    } cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, -90}, {1, 1, 45}};
    for (const auto& c : cases) {
        EXPECT_NEAR(vec::toAngle({c.x, c.y}), c.angle, 1e-9) << c.x << "," << c.y;
        // The round trip keeps the direction and loses the length: (1, 1) becomes 45 and returns
        // as about (0.707, 0.707), hence the comparison with the unit vector.
        auto back = vec::fromAngle(vec::toAngle({c.x, c.y}));
        auto unit = vec::normalize({c.x, c.y});
        EXPECT_NEAR(back.x, unit.x, 1e-12);
        EXPECT_NEAR(back.y, unit.y, 1e-12);
    }
    EXPECT_NEAR(vec::angleBetween({1, 0}, {0, 5}), 90, 1e-9);
    EXPECT_NEAR(vec::angleBetween({1, 0}, {-2, 0}), 180, 1e-9);
    EXPECT_NEAR(vec::angleBetween({1, 1}, {2, 2}), 0, 1e-12);
    EXPECT_EQ(vec::angleBetween({0, 0}, {1, 0}), 0);
}

TEST(Vec, TurnTowardsTakesTheShortWay) {
    // From 170 to -170 the short way is +20, so a step of 15 reaches 185, reported as -175. From
    // 10 to 15 only 5 are left, so a step of 10 stops at the target. 350 counts as -10, and 5 more
    // give -5.
    struct Case {
        double from, to, step, expect;
    } cases[] = {
        {0, 90, 10, 10},      {0, -90, 10, -10}, {170, -170, 15, -175},  // across 180
        {-170, 170, 15, 175}, {10, 15, 10, 15},  {350, 10, 5, -5},       // wraps
    };
    for (const auto& c : cases)
        EXPECT_NEAR(vec::turnTowards(c.from, c.to, c.step), c.expect, 1e-9)
            << c.from << " -> " << c.to;
}

TEST(Bezier, EndsAndKnownPoints) {
    auto line = bezier::sampler({0, 10}, {0, 20});
    EXPECT_EQ(line(0.5), std::make_pair(5.0, 10.0));
    // Quadratic over (0,0) (1,2) (2,0): the middle point is (1, 1).
    auto quad = bezier::sampler({0, 1, 2}, {0, 2, 0});
    auto mid = quad(0.5);
    EXPECT_DOUBLE_EQ(mid.first, 1);
    EXPECT_DOUBLE_EQ(mid.second, 1);
    // Cubic against the closed form.
    std::vector<double> xs{0, 1, 3, 4}, ys{0, 5, -2, 1};
    // For xs the closed form gives 0.441 + 0.567 + 0.108 = 1.116.
    double t = 0.3, u = 1 - t;
    auto p = bezier::point(xs, ys, t);
    auto closed = [&](const std::vector<double>& c) {
        return u * u * u * c[0] + 3 * t * u * u * c[1] + 3 * t * t * u * c[2] + t * t * t * c[3];
    };
    EXPECT_NEAR(p.first, closed(xs), 1e-12);
    EXPECT_NEAR(p.second, closed(ys), 1e-12);
    // A curve of degree 5 passes through its first and last points.
    std::vector<double> x6{3, 8, -1, 4, 9, 7}, y6{2, 0, 6, 1, 5, -3};
    EXPECT_EQ(bezier::point(x6, y6, 0), std::make_pair(3.0, 2.0));
    EXPECT_EQ(bezier::point(x6, y6, 1), std::make_pair(7.0, -3.0));
    EXPECT_EQ(bezier::point({4}, {5}, 0.7), std::make_pair(4.0, 5.0));
    // One control point is a curve that stays put; none at all gives the origin.
    EXPECT_EQ(bezier::point({}, {}, 0.5), std::make_pair(0.0, 0.0));
}
