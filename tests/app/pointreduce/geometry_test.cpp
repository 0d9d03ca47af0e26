// The curve geometry: points and vectors, the cubic sampler and de Casteljau,
// the stroke fitter (with repeated end points and one-point strokes) and the
// two Douglas-Peucker reductions with their two measures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/pointreduce/beizer.h"
#include "app/pointreduce/curveFitter.h"
#include "app/pointreduce/point2d.h"
#include "app/pointreduce/pointReduce.h"
#include "app/tools/pointReduce.h"
#include "engine/display.h"

namespace {

using app::pointreduce::beizer;
using app::pointreduce::point2d;
using app::pointreduce::vector2d;
namespace fitter = app::pointreduce::curveFitter;
namespace reduce1 = app::pointreduce::pointReduce;
namespace reduce2 = app::tools::pointReduce;

using Pts = std::vector<point2d>;

std::string str(const Pts& pts) {
    std::string s;
    for (auto& p : pts) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

TEST(Geometry, PointsAndVectors) {
    const point2d o(0, 0), p(3, 4);
    EXPECT_EQ(o.sqDistance(p), 25);
    EXPECT_EQ(o.distance(p), 5);
    EXPECT_DOUBLE_EQ(point2d(5, 7).dToLine({0, 0}, {10, 0}), 7);
    EXPECT_DOUBLE_EQ(point2d(1, 1).dToLine({0, 0}, {2, 2}), 0);

    const vector2d x(1, 0), y(0, 1);
    EXPECT_EQ(x.cross(y), 1);
    EXPECT_EQ(y.cross(x), -1);
    EXPECT_EQ(x.dot(y), 0);
    const vector2d v(3, 4);
    EXPECT_EQ(v.getSqLength(), 25);
    EXPECT_EQ(v.getLength(), 5);
    EXPECT_DOUBLE_EQ(v.unit().x, 0.6);
    EXPECT_DOUBLE_EQ(v.unit().y, 0.8);
    EXPECT_EQ(v.negate().x, -3);
    EXPECT_EQ(v.add(1, 2).y, 6);
    EXPECT_EQ(v.addVector(x).x, 4);
    EXPECT_EQ(v.mul(2).y, 8);
    EXPECT_EQ(v.x, 3) << "operations make new vectors";
}

TEST(Geometry, CubicSamplesLeaveOutTheEndAndDeCasteljauInterpolates) {
    const beizer b({0, 0}, {0, 100}, {100, 100}, {100, 0}, 20);
    const Pts s = b.computeSegments();
    ASSERT_EQ(s.size(), 20u);
    EXPECT_EQ(s[0], point2d(0, 0));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / 20;
        const point2d q = beizer::computeParam(3, {b.p1, b.p2, b.p3, b.p4}, t);
        EXPECT_NEAR(s[i].x, q.x, 1e-9) << i;
        EXPECT_NEAR(s[i].y, q.y, 1e-9) << i;
    }
    EXPECT_NEAR(s[19].x, beizer::computeParam(3, {b.p1, b.p2, b.p3, b.p4}, 0.95).x, 1e-9);
    const point2d lin = beizer::computeParam(1, {{10, 20}, {30, 60}}, 0.25);
    EXPECT_DOUBLE_EQ(lin.x, 15);
    EXPECT_DOUBLE_EQ(lin.y, 30);

    auto g = engine::display::newGroup();
    b.draw(g.get());
    EXPECT_EQ(g->numChildren(), 19u);
    g->removeSelf();
}

TEST(Geometry, FitCurveCases) {
    struct Case {
        const char* name;
        Pts stroke;
        size_t resultSize;  // 0: empty
    };
    const Case cases[] = {
        {"two points", {{0, 0}, {30, 0}}, 3},
        {"last two points coincide", {{0, 0}, {30, 0}, {30, 0}}, 3},
        {"first two points coincide", {{0, 0}, {0, 0}, {30, 0}}, 3},
        {"one point", {{5, 5}}, 0},
        {"one point repeated", {{5, 5}, {5, 5}, {5, 5}}, 0},
        {"no point", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = engine::display::newGroup();
        const Pts out = fitter::fitCurve(c.stroke, 4, g.get());
        ASSERT_EQ(out.size(), c.resultSize) << str(out);
        EXPECT_EQ(g->numChildren(), c.resultSize / 3 * 19) << "each segment is drawn";
        for (auto& p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << str(out);
        if (c.resultSize == 3) {
            // The inner control points lie a third of the chord from each end.
            EXPECT_DOUBLE_EQ(out[0].x, 10);
            EXPECT_DOUBLE_EQ(out[1].x, 20);
            EXPECT_DOUBLE_EQ(out[0].y, 0);
            EXPECT_EQ(out[2], point2d(30, 0));
        }
        g->removeSelf();
    }
}

TEST(Geometry, FitCurveFollowsABentStrokeWithinTheError) {
    // A quarter circle of 40 points, with an inner repeat: the fit passes
    // every point within the error and ends on the last point.
    Pts arc;
    for (int i = 0; i < 40; ++i) {
        const double a = M_PI / 2 * i / 39;
        arc.push_back({100 * std::cos(a), 100 * std::sin(a)});
        if (i == 20) arc.push_back(arc.back());
    }
    // An S turn needs more than one segment at a small error.
    Pts s;
    for (int i = 0; i <= 60; ++i) {
        const double t = i / 60.0;
        s.push_back({200 * t, 50 * std::sin(2 * M_PI * t)});
    }
    for (const Pts* stroke : {&arc, &s}) {
        auto g = engine::display::newGroup();
        const Pts out = fitter::fitCurve(*stroke, 2, g.get());
        ASSERT_GE(out.size(), 3u);
        ASSERT_EQ(out.size() % 3, 0u);
        EXPECT_EQ(out.back(), stroke->back());
        // Sample the chain densely; each stroke point is near some sample.
        Pts chain;
        point2d start = stroke->front();
        for (size_t k = 0; k < out.size(); k += 3) {
            const beizer b(start, out[k], out[k + 1], out[k + 2], 200);
            for (auto& p : b.computeSegments()) chain.push_back(p);
            start = out[k + 2];
        }
        for (auto& p : *stroke) {
            double best = 1e9;
            for (auto& q : chain) best = std::min(best, p.sqDistance(q));
            EXPECT_LT(best, 2.5) << p.x << "," << p.y;
        }
        if (stroke == &s) {
            EXPECT_GT(out.size(), 3u) << "the S turn is split";
        }
        g->removeSelf();
    }
}

TEST(Geometry, DouglasPeuckerCases) {
    struct Case {
        const char* name;
        Pts points;
        double tolerance;
        Pts first, second;  // kept by the line measure, by the tools' measure
    };
    const Pts straight = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    const Pts closed = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    const Case cases[] = {
        {"no point", {}, 1, {}, {}},
        {"two points", {{0, 0}, {5, 5}}, 0, {{0, 0}, {5, 5}}, {{0, 0}, {5, 5}}},
        // The middle of ab measures |ab| / 8 with the tools' measure.
        {"straight run", straight, 0.01, {{0, 0}, {4, 4}}, straight},
        {"straight run, tolerance above |ab| / 8",
         straight,
         0.8,
         {{0, 0}, {4, 4}},
         {{0, 0}, {4, 4}}},
        // Reduced over (0, 0)..(10, 10), whose end is not kept; the repeated end is.
        {"closed stroke", closed, 1, {{0, 0}, {10, 0}, {0, 0}}, {{0, 0}, {0, 0}}},
        {"all points equal the first",
         {{2, 2}, {2, 2}, {2, 2}},
         0,
         {{2, 2}, {2, 2}},
         {{2, 2}, {2, 2}}},
        // (5, 3) and (15, 3) lie equally far from the line: the earlier is kept.
        {"earliest of equals",
         {{0, 0}, {5, 3}, {10, 0}, {15, 3}, {20, 0}},
         2.9,
         {{0, 0}, {5, 3}, {20, 0}},
         {{0, 0}, {20, 0}}},
        // A point off the line but seeing the ends at a right angle measures 0.
        {"right angle",
         {{0, 0}, {5, 5}, {10, 0}},
         0.1,
         {{0, 0}, {5, 5}, {10, 0}},
         {{0, 0}, {10, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(str(reduce1::dpReduction(c.points, c.tolerance)), str(c.first));
        EXPECT_EQ(str(reduce2::dpReduction(c.points, c.tolerance)), str(c.second));
    }
    // The earliest of equals, seen on one range: the first of two equal points wins.
    std::vector<size_t> kept;
    reduce1::douglaspeucker({{0, 0}, {5, 3}, {10, 3}, {15, 0}}, 0, 3, 1, kept);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), 1u);

    EXPECT_DOUBLE_EQ(reduce1::dPointLine({5, 7}, {0, 0}, {10, 0}), 7);
    EXPECT_DOUBLE_EQ(reduce2::dPointLine({5, 0}, {0, 0}, {10, 0}), 10.0 / 8);
    EXPECT_DOUBLE_EQ(reduce2::dPointLine({0, 0}, {0, 0}, {10, 0}), 0);
    EXPECT_DOUBLE_EQ(reduce2::dPointLine({20, 0}, {0, 0}, {10, 0}), 10);
}

}  // namespace
