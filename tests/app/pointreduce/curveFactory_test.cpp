// Editable Bezier curves: the record's defaults and colours, the one-point dot,
// the measured length and getData, adding and removing points, the handles,
// dragging a point, and a curve emptied point by point taking every operation.
#include "app/pointreduce/curveFactory.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/bezier.h"
#include "engine/log.h"
#include "support/harness.h"

namespace {

using app::curveFactory::Curve;
using app::curveFactory::setupCurve;
using engine::Table;
using engine::Value;

// Builds the table setupCurve takes, with the points in the given order under "points". Colour and
// line width are left out, so a test that does not set them gets the defaults.
Value record(std::vector<std::pair<double, double>> pts) {
    Value rec(Table::make()), list(Table::make());
    for (auto [x, y] : pts) {
        Value p(Table::make());
        p.set("x", x);
        p.set("y", y);
        list.push(p);
    }
    rec.set("points", list);
    return rec;
}

// Reads the live control points in order, not the record, so comparisons see what an operation
// really did to the curve.
std::vector<std::pair<double, double>> positions(const Curve& c) {
    std::vector<std::pair<double, double>> out;
    for (auto& p : c.ctrlPoints) out.push_back({p->x(), p->y()});
    return out;
}

class CurveFactory : public ::testing::Test {
  protected:
    void SetUp() override {
        h = std::make_unique<testsupport::Harness>();
        layer = engine::display::newGroup();
    }
    // The layer is taken down before the harness, the reverse of SetUp, so no display object
    // outlives the environment it was made in.
    void TearDown() override {
        layer->removeSelf();
        layer.reset();
        h.reset();
    }
    std::unique_ptr<testsupport::Harness> h;
    std::shared_ptr<engine::Group> layer;
};

TEST_F(CurveFactory, RecordsBecomeCurves) {
    struct Case {
        const char* name;
        Value rec;
        std::vector<std::pair<double, double>> points;
        engine::Color colour;
        double width;
    };
    Value blue = record({{0, 0}, {100, 0}});
    blue.set("r", 0);
    blue.set("g", 0);
    blue.set("b", 1);
    blue.set("a", 0.5);
    blue.set("lineWidth", 4);
    const Case cases[] = {
        {"no points", Value(Table::make()), {{10, 10}, {110, 120}, {310, 200}}, {1, 0, 0, 1}, 10},
        {"half-transparent blue", blue, {{0, 0}, {100, 0}}, {0, 0, 1, 0.5}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto curve = setupCurve(c.rec, false, layer.get());
        // The flag holds even though setupCurve was called with false as its second argument.
        EXPECT_TRUE(curve->editable) << "every new curve is editable";
        EXPECT_EQ(positions(*curve), c.points);
        auto line = std::dynamic_pointer_cast<engine::Line>(curve->line);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->parent(), layer.get());
        EXPECT_EQ(line->points().size(), 100u) << "t = 0.01 and one unit on, then 0.02 .. 0.99";
        EXPECT_EQ(line->strokeWidth, c.width);
        EXPECT_EQ(line->stroke.color.r, c.colour.r);
        EXPECT_EQ(line->stroke.color.b, c.colour.b);
        EXPECT_EQ(line->stroke.color.a, c.colour.a);
        // In the first case the table went in empty, so setupCurve must have written its three
        // default points into the caller's own table.
        EXPECT_EQ(c.rec.get("points").size(), c.points.size()) << "the record holds the points";
        curve->clean();
    }

    // Hundreds of points (a damaged file) keep the first 64, read at once.
    std::vector<std::pair<double, double>> many;
    // The points run along rows of 500, so the first 64 all have y = 0 and the last one kept is
    // (63, 0).
    for (int i = 0; i < 5000; ++i) many.push_back({double(i % 500), double(i / 500)});
    auto crowded = setupCurve(record(many), false, layer.get());
    ASSERT_EQ(crowded->ctrlPoints.size(), 64u);
    EXPECT_EQ(positions(*crowded).back(), many[63]);
    EXPECT_TRUE(engine::logcapture::contains("[CURVE] a curve of 5000 points: the first 64 kept"));
    crowded->clean();

    // One point: a dot of radius 10 in the curve's colour, no length.
    Value one = record({{50, 60}});
    one.set("g", 1);
    auto dot = setupCurve(one, true, layer.get());
    auto circle = std::dynamic_pointer_cast<engine::Circle>(dot->line);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->radius(), 10);
    EXPECT_EQ(circle->x, 50);
    EXPECT_EQ(dot->length, 0);
    // A sampler needs at least two points, so none is built for the dot.
    EXPECT_FALSE(dot->bezier);
}

TEST_F(CurveFactory, LengthIsThePolylineFromOneToNinetyNineHundredthsAndGetDataTruncatesIt) {
    // A straight two-point curve of 1000: the samples span 0.98 of it.
    auto c = setupCurve(record({{0, 0}, {1000, 0}}), true, layer.get());
    // The first sample lies at x = 10 and the last at x = 990, which leaves 980.
    EXPECT_NEAR(c->length, 980, 1e-9);
    // The length is overwritten by hand to tell cutting from rounding: 123.456 must give 123.45,
    // where rounding would give 123.46.
    c->length = 123.456;
    Value d = c->getData();
    EXPECT_DOUBLE_EQ(d.get("length").asNumber(), 123.45);
    ASSERT_EQ(d.get("points").size(), 2u);
    // Tables count from 1, so at(2) is the second point.
    EXPECT_EQ(d.get("points").at(2).get("x").asNumber(), 1000);

    // A bent curve: the sum of the 98 distances between the samples.
    auto bent = setupCurve(record({{0, 0}, {100, 200}, {300, 0}}), true, layer.get());
    auto f = engine::bezier::sampler({0, 100, 300}, {0, 200, 0});
    double expected = 0;
    // Only the regular samples are summed. The extra point one unit after the first sample belongs
    // to the drawn line but adds nothing to the measured length.
    for (int k = 2; k <= 99; ++k) {
        auto [x0, y0] = f((k - 1) / 100.0);
        auto [x1, y1] = f(k / 100.0);
        expected += std::hypot(x1 - x0, y1 - y0);
    }
    EXPECT_NEAR(bent->length, expected, 1e-9);
}

TEST_F(CurveFactory, AddingAndRemovingPoints) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> start;
        std::function<void(Curve&)> op;
        // Positions passed to the operations count from 1, so removePoint(3) takes the third point
        // and addPoint(7, 8, 2) puts the new one second.
        std::vector<std::pair<double, double>> after;
    };
    // New points come from the curve itself. With three points at t = 0.5 the weights are 0.25,
    // 0.5 and 0.25, so x = 0.5 * 100 + 0.25 * 200 = 100 and y = 0.5 * 100 = 50. On the straight
    // curve t = 0.1 gives (10, 0).
    const Case cases[] = {
        {"removePoint on three points takes the first",
         {{0, 0}, {10, 0}, {20, 0}},
         [](Curve& c) { c.removePoint(); },
         {{10, 0}, {20, 0}}},
        {"removePoint on four points takes the second",
         {{0, 0}, {10, 0}, {20, 0}, {30, 0}},
         [](Curve& c) { c.removePoint(); },
         {{0, 0}, {20, 0}, {30, 0}}},
        {"removePoint at a position",
         {{0, 0}, {10, 0}, {20, 0}},
         [](Curve& c) { c.removePoint(3); },
         {{0, 0}, {10, 0}}},
        {"addCurvePoint on two points makes the midpoint the start",
         {{0, 0}, {100, 0}},
         [](Curve& c) { c.addCurvePoint(); },
         {{50, 0}, {0, 0}, {100, 0}}},
        {"addCurvePoint on three points inserts second",
         {{0, 0}, {100, 100}, {200, 0}},
         [](Curve& c) { c.addCurvePoint(0.5); },
         {{0, 0}, {100, 50}, {100, 100}, {200, 0}}},
        {"addCurvePoint near the start appends",
         {{0, 0}, {100, 0}},
         [](Curve& c) { c.addCurvePoint(0.1); },
         {{0, 0}, {100, 0}, {10, 0}}},
        {"addPoint at a position",
         {{0, 0}, {100, 0}},
         [](Curve& c) { c.addPoint(7, 8, 2); },
         {{0, 0}, {7, 8}, {100, 0}}},
        {"addPoint past the end appends",
         {{0, 0}},
         [](Curve& c) { c.addPoint(7, 8, 5); },
         {{0, 0}, {7, 8}}},
        {"setEdges moves the ends",
         {{0, 0}, {5, 5}, {100, 0}},
         [](Curve& c) {
             c.setEdges({1, 2}, {3, 4});
         },
         {{1, 2}, {5, 5}, {3, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto curve = setupCurve(record(c.start), true, layer.get());
        c.op(*curve);
        EXPECT_EQ(positions(*curve), c.after);
        EXPECT_EQ(curve->getEdges().first->dot, curve->ctrlPoints.front()->dot);
        // A single point is drawn as a circle and an empty curve has no line, so the cast can hold
        // only from two points on.
        if (c.after.size() >= 2) {
            EXPECT_TRUE(std::dynamic_pointer_cast<engine::Line>(curve->line));
        }
        curve->clean();
        EXPECT_EQ(layer->numChildren(), 0u) << "clean leaves nothing behind";
    }
}

TEST_F(CurveFactory, PointsAndHandles) {
    struct Case {
        const char* name;
        size_t points;
        bool editable;
        std::function<void(Curve&)> op;
        // The expected visibility of each control point's dot, in point order.
        std::vector<bool> shown;
        size_t lines;
    };
    // showDebug shows only the inner points, never the two ends: three points give {0, 1, 0}, four
    // give {0, 1, 1, 0}, and two have no inner point and so no handle lines.
    const Case cases[] = {
        {"showPoints", 3, true, [](Curve& c) { c.showPoints(true); }, {1, 1, 1}, 0},
        {"showPoints off", 3, true, [](Curve& c) { c.showPoints(false); }, {0, 0, 0}, 0},
        {"showDebug on three points", 3, true, [](Curve& c) { c.showDebug(true); }, {0, 1, 0}, 2},
        {"showDebug on four points", 4, true, [](Curve& c) { c.showDebug(true); }, {0, 1, 1, 0}, 2},
        {"showDebug on two points", 2, true, [](Curve& c) { c.showDebug(true); }, {0, 0}, 0},
        {"showDebug off keeps the mark",
         3,
         true,
         [](Curve& c) {
             // Switching off removes the two handle lines, but the inner dot stays visible.
             c.showDebug(true);
             c.showDebug(false);
         },
         {0, 1, 0},
         0},
        {"not editable: no points", 3, false, [](Curve& c) { c.showPoints(true); }, {0, 0, 0}, 0},
        {"not editable: no handles", 3, false, [](Curve& c) { c.showDebug(true); }, {0, 0, 0}, 0},
        {"show hides points and line", 3, true, [](Curve& c) { c.show(false); }, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> pts;
        // The points zigzag between y = 0 and y = 50, 100 apart in x.
        for (size_t i = 0; i < c.points; ++i) pts.push_back({100.0 * i, 50.0 * (i % 2)});
        auto curve = setupCurve(record(pts), true, layer.get());
        // Set after setup, because setupCurve makes each new curve editable.
        curve->editable = c.editable;
        c.op(*curve);
        std::vector<bool> shown;
        for (auto& p : curve->ctrlPoints) shown.push_back(p->dot->isVisible);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(curve->ctrlLines.size(), c.lines);
        if (c.lines == 2) {
            // From the first to the second point, and from the last to the second-to-last.
            auto& l = curve->ctrlLines;
            // A line's x is its start and its points are offsets from there. Starting at 0, the
            // offset 100 is also the second point's position.
            EXPECT_EQ(l[0]->x, 0);
            EXPECT_EQ(l[0]->points().back().x, 100);
            // The second handle starts at the last point: x = 200 for three points, 300 for four.
            EXPECT_EQ(l[1]->x, 100.0 * double(c.points - 1));
        }
        curve->clean();
        EXPECT_FALSE(curve->editActive);
    }
}

TEST_F(CurveFactory, DraggingAPointRedrawsOnEveryMoveAndHandlesFollow) {
    auto c = setupCurve(record({{100, 100}, {200, 300}, {300, 100}}), true, layer.get());
    // The middle dot has to be visible before it can be dragged.
    c->showDebug(true);
    const double before = c->length;
    auto oldLine = c->line;
    h->touchBegan(202, 298);  // the visible middle dot, off its centre
    EXPECT_TRUE(c->ctrlPoints[1]->isDragged);
    h->touchMoved(212, 318);
    // The touch began 2 right of and 2 above the dot at (200, 300). That offset is kept, so a
    // finger at (212, 318) puts the dot at (210, 320) instead of making it jump to the finger.
    EXPECT_EQ(c->ctrlPoints[1]->x(), 210);
    EXPECT_EQ(c->ctrlPoints[1]->y(), 320);
    EXPECT_NE(c->line, oldLine) << "redrawn on the move";
    // Pulling the middle point further from the chord bends the curve more, so it grows longer.
    EXPECT_GT(c->length, before);
    // Handle points are offsets from the line's start at (100, 100), hence the subtraction.
    EXPECT_EQ(c->ctrlLines[0]->points().back().y, 320 - 100) << "the handles follow";
    // The focus keeps the touch on the dot, wherever it goes.
    h->touchMoved(600, 500);
    EXPECT_EQ(c->ctrlPoints[1]->x(), 598);
    h->touchEnded(600, 500);
    EXPECT_FALSE(c->ctrlPoints[1]->isDragged);
    EXPECT_FALSE(c->ctrlPoints[1]->mark);
    Value d = c->getData();
    // The saved data must carry the dragged position, with the same offset applied: 600 - 2 and
    // 500 + 2.
    EXPECT_EQ(d.get("points").at(2).get("x").asNumber(), 598);
    EXPECT_EQ(d.get("points").at(2).get("y").asNumber(), 502);
    EXPECT_DOUBLE_EQ(d.get("length").asNumber(), std::floor(c->length * 100) / 100);

    // A hidden dot takes no touch.
    c->showPoints(false);
    // The drag starts exactly on the first point's centre, so a visible dot there would have
    // moved.
    h->drag({{100, 100}, {150, 150}});
    EXPECT_EQ(c->ctrlPoints[0]->x(), 100);
}

TEST_F(CurveFactory, ACurveEmptiedPointByPointTakesEveryOperation) {
    auto c = setupCurve(record({{0, 0}, {50, 50}, {100, 0}}), true, layer.get());
    c->showDebug(true);
    // showDebug runs again after each removal, so the handles are rebuilt with two, one and no
    // points left.
    while (!c->ctrlPoints.empty()) {
        c->removePoint();
        c->showDebug(true);
    }
    EXPECT_FALSE(c->line);
    EXPECT_EQ(c->length, 0);
    // Both forms, with and without a position, must do nothing on an empty curve.
    c->removePoint();
    c->removePoint(1);
    c->addCurvePoint();
    c->showDebug(true);
    c->showDebug(false);
    c->showPoints(true);
    c->redrawLines(true);
    c->redrawBezier();
    c->show(true);
    c->setEdges({1, 1}, {2, 2});
    // Without points there are no edges, and the pair holds two nulls.
    auto [first, last] = c->getEdges();
    EXPECT_FALSE(first || last);
    Value d = c->getData();
    EXPECT_EQ(d.get("points").size(), 0u);
    EXPECT_EQ(d.get("length").asNumber(), 0);
    c->clean();
    EXPECT_EQ(layer->numChildren(), 0u);

    // One point left: addCurvePoint has no curve to take a point from.
    auto one = setupCurve(record({{5, 5}, {9, 9}}), true, layer.get());
    // With two points the first is the one taken, which leaves (9, 9).
    one->removePoint();
    one->addCurvePoint();
    EXPECT_EQ(positions(*one), (std::vector<std::pair<double, double>>{{9, 9}}));
    // And it grows back into a curve.
    one->addPoint(50, 50);
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::Line>(one->line));
}

}  // namespace
