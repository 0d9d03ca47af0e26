// The coverage dots: the marking walks (edges, radius, ordered and free modes),
// completion thresholds, the two point forms, the dot sequence and cleaning up.
#include "app/game/dotManager.h"

#include <gtest/gtest.h>

#include "app/game/paintManager.h"
#include "support/harness.h"

namespace {

namespace dots = app::dotManager;
using engine::Point;
using engine::Table;
using engine::Value;

Value list(std::initializer_list<Point> pts) {
    Value v(Table::make());
    for (auto p : pts) v.push(Value(Table::array({p.x, p.y})));
    return v;
}

std::vector<bool> filled() {
    std::vector<bool> out;
    for (auto* d : dots::getCurrentDotSequence()) out.push_back(d->filled);
    return out;
}

class DotManager : public ::testing::Test {
  protected:
    void SetUp() override { dots::cleanUp(); }
    void TearDown() override {
        dots::cleanUp();
        dots::setDebugMode(false);
    }
};

// The square quad from (0, 0) to (100, 100), corners in order around it.
const dots::Quad kSquare = {0, 0, 100, 0, 100, 100, 0, 100};

TEST_F(DotManager, AnEmptyListIsDoneAndMarksNothing) {
    auto done = dots::checkAllDotsDone();
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.position, 0u);
    EXPECT_EQ(done.count, 0u);
    EXPECT_EQ(done.unfilled, 0u);
    for (auto m : {dots::checkDotsRect(kSquare), dots::checkDotsCircle(0, 0, 50)}) {
        EXPECT_FALSE(m.found);
        EXPECT_EQ(m.count, 0);
        EXPECT_EQ(m.nearCount, 0);
    }
}

TEST_F(DotManager, CompletionCountsTheUnfilledDotsAgainstTheThreshold) {
    // Ten dots in a row, the first three filled by a disc.
    std::vector<Point> pts;
    for (int i = 0; i < 10; ++i) pts.push_back({double(i * 10), 0});
    dots::setDots(pts);
    EXPECT_EQ(dots::checkDotsCircle(10, 0, 15).count, 3);  // 0, 10 and 20
    struct Case {
        int threshold;
        bool done;
        size_t position, count, unfilled;
    } cases[] = {
        {5, false, 9, 6, 6},  // the sixth unfilled dot is the ninth of the list
        {6, false, 10, 7, 7},
        {7, true, 0, 0, 7},
        {0, false, 4, 1, 1},
    };
    for (const auto& c : cases) {
        auto d = dots::checkAllDotsDone(c.threshold);
        EXPECT_EQ(d.done, c.done) << c.threshold;
        EXPECT_EQ(d.position, c.position) << c.threshold;
        EXPECT_EQ(d.count, c.count) << c.threshold;
        EXPECT_EQ(d.unfilled, c.unfilled) << c.threshold;
    }
    EXPECT_FALSE(dots::checkAllDotsDone().done);  // the default is 5
    dots::checkDotsRect({-5, -5, 200, -5, 200, 5, -5, 5});
    EXPECT_TRUE(dots::checkAllDotsDone(0).done);
}

TEST_F(DotManager, EdgesOfAQuadCoverAndTheRadiusOfADiscDoesNot) {
    struct Case {
        Point p;
        bool inQuad, inDisc;  // the square, and the disc of radius 50 about (50, 50)
    } cases[] = {
        {{50, 50}, true, true},    {{0, 50}, true, false},     // on the left edge, at the radius
        {{100, 100}, true, false}, {{100.01, 50}, false, false},
        {{50, 0.5}, true, true},   {{85, 85}, true, true},     // 49.5 from the centre
        {{86, 86}, true, false},   {{-1, -1}, false, false},
    };
    for (const auto& c : cases) {
        dots::setDots(std::vector<Point>{c.p});
        EXPECT_EQ(dots::checkDotsRect(kSquare).found, c.inQuad) << c.p.x << "," << c.p.y;
        dots::setDots(std::vector<Point>{c.p});
        EXPECT_EQ(dots::checkDotsCircle(50, 50, 50).found, c.inDisc) << c.p.x << "," << c.p.y;
    }
}

TEST_F(DotManager, ASegmentsRectangleHoldsExactlyTheDotsWithinHalfItsWidth) {
    // A slanted segment from (0, 0) to (60, 80): 100 long; half width 10.
    auto seg = app::paintManager::getRect({0, 0}, {60, 80}, 10);
    EXPECT_DOUBLE_EQ(seg.centre.x, 30);
    EXPECT_DOUBLE_EQ(seg.centre.y, 40);
    // Unit normal (-0.8, 0.6): corners start + 10n, end + 10n, end - 10n, start - 10n.
    const dots::Quad expected = {-8, 6, 52, 86, 68, 74, 8, -6};
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(seg.quad[i], expected[i], 1e-9) << i;
    // Along the segment at distances from its line (the normal's direction).
    struct Case {
        double along, across;
        bool covered;
    } cases[] = {{50, 0, true},    {50, 9.99, true}, {50, -9.99, true}, {50, 10.5, false},
                 {-0.5, 0, false}, {0.5, 5, true},   {99.5, -5, true},  {100.5, 0, false}};
    for (const auto& c : cases) {
        Point p{0.6 * c.along - 0.8 * c.across, 0.8 * c.along + 0.6 * c.across};
        dots::setDots(std::vector<Point>{p});
        auto m = dots::checkDotsRect(seg.quad);
        EXPECT_EQ(m.found, c.covered) << c.along << " " << c.across;
    }
}

TEST_F(DotManager, OrderedModeFollowsTheListAndFreeModeTakesEveryCoveredDot) {
    // A (filled), B, C, D along the x axis; the quad covers B and C, not D.
    const dots::Quad bc = {5, -5, 35, -5, 35, 5, 5, 5};
    auto reset = [] {
        dots::setDots(list({{0, 0}, {10, 0}, {30, 0}, {60, 0}}));
        dots::checkDotsCircle(0, 0, 1);  // A
    };
    reset();
    auto m = dots::checkDotsRect(bc, false);
    EXPECT_EQ(m.count, 2);
    EXPECT_EQ(m.nearCount, 2);  // D failed the box: not counted
    EXPECT_EQ(filled(), (std::vector<bool>{true, true, true, false}));

    // A quad over C alone misses B: ordered mode marks nothing.
    reset();
    m = dots::checkDotsRect({25, -5, 35, -5, 35, 5, 25, 5}, false);
    EXPECT_FALSE(m.found);
    EXPECT_EQ(filled(), (std::vector<bool>{true, false, false, false}));
    // Free mode takes C wherever it stands; a disc stops the same way in ordered mode.
    EXPECT_EQ(dots::checkDotsRect({25, -5, 35, -5, 35, 5, 25, 5}).count, 1);
    EXPECT_FALSE(dots::checkDotsCircle(60, 0, 5, false).found);  // B comes first
    // A dot inside the box but off a slanted quad stops the ordered walk and counts as near.
    auto diamond = dots::Quad{-10, 0, 0, -10, 10, 0, 0, 10};
    dots::setDots(list({{9, 9}, {0, 0}}));
    m = dots::checkDotsRect(diamond, false);
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(m.nearCount, 1);
}

TEST_F(DotManager, PointsAsListsAndRecordsGiveTheSameDots) {
    Value recs(Table::make());
    recs.push(Value(Table::object({{"x", 0}, {"y", 12}})));
    recs.push(Value(Table::object({{"x", 7.5}, {"y", -3}})));
    // A record's own x wins over its list element; a broken point is skipped.
    Value mixed(Table::array({99, 12}));
    mixed.set("x", 0);
    Value both(Table::make());
    both.push(mixed);
    both.push(Value(Table::array({7.5, -3})));
    both.push(Value("nonsense"));
    for (const Value& pts : {recs, list({{0, 12}, {7.5, -3}}), both}) {
        dots::setDots(pts);
        auto seq = dots::getCurrentDotSequence();
        ASSERT_EQ(seq.size(), 2u);
        EXPECT_EQ(seq[0]->x, 0);
        EXPECT_EQ(seq[0]->y, 12);
        EXPECT_EQ(seq[1]->x, 7.5);
        EXPECT_EQ(seq[1]->y, -3);
    }
    // Lines of points follow each other, each in its own order.
    Value lines(Table::make());
    lines.push(list({{1, 1}, {2, 2}}));
    lines.push(list({{3, 3}}));
    dots::setDotsFromDoubleTable(lines);
    auto seq = dots::getCurrentDotSequence();
    ASSERT_EQ(seq.size(), 3u);
    EXPECT_EQ(seq[2]->x, 3);
    dots::addDot(Value(Table::array({4, 4})));
    EXPECT_EQ(dots::dotCount(), 4u);
}

TEST_F(DotManager, TheSequenceTheMarkersAndCleaningUp) {
    testsupport::Harness h;
    auto layer = engine::display::newGroup();
    dots::setLayer(layer);
    dots::setDebugMode(true);
    dots::setDots(list({{0, 0}, {100, 0}, {200, 0}}));
    ASSERT_EQ(layer->numChildren(), 3u);  // a red marker per dot
    dots::checkDotsCircle(100, 0, 5);
    EXPECT_EQ(layer->numChildren(), 2u);  // the filled dot's marker goes
    EXPECT_EQ(dots::getCurrentDotSequence().size(), 3u);
    auto open = dots::getCurrentDotSequence(true);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1]->x, 200);
    open[1]->filled = true;  // the manager's own records, not copies
    EXPECT_EQ(dots::getCurrentDotSequence(true).size(), 1u);

    dots::cleanUp(false);
    EXPECT_EQ(layer->numChildren(), 0u);
    EXPECT_EQ(dots::dotCount(), 0u);
    EXPECT_EQ(dots::layer(), layer);  // kept
    dots::cleanUp(true);
    EXPECT_EQ(dots::layer(), nullptr);
    dots::setLayer(layer);
    dots::cleanUp();
    EXPECT_EQ(dots::layer(), nullptr);
    // Without a layer, debug mode draws nothing.
    dots::setDots(list({{1, 1}}));
    EXPECT_EQ(dots::getCurrentDotSequence()[0]->dot, nullptr);
}

}  // namespace
