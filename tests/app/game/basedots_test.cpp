// The one reader of the dot sequences: an open and a closed sequence, an
// empty list, and the bad records it leaves out.
#include "app/game/basedots.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"

namespace {

using engine::Value;

Value json(const std::string& text) {
    std::string err;
    Value v = engine::parseJson(text, &err);
    EXPECT_TRUE(err.empty()) << err;
    return v;
}

TEST(Basedots, OpenAndClosedSequencesWithTheirShapes) {
    auto seqs = app::basedots::read(json(R"([
        {"sequence": [[10, 20], [30, 40], [50, 20]]},
        {"sequence": [[0, 0], [100, 0], [100, 100], [0, 0]], "fill": true,
         "color": [0.2, 0.4, 0.6], "strokewidth": 3, "strokecolor": [1, 0, 0, 0.5],
         "implicitPoints": [[-20, 50], [-10, 20]]},
        {"sequence": [[0, 0], [10, 0], [10, 10], [0, 0]], "fill": true}
    ])"));
    ASSERT_EQ(seqs.size(), 3u);
    const auto& open = seqs[0];
    EXPECT_FALSE(open.closed());
    EXPECT_FALSE(open.fill);
    EXPECT_EQ(open.sequence.size(), 3u);
    EXPECT_EQ(open.sequence[1].x, 30);
    EXPECT_EQ(open.sequence[1].y, 40);
    EXPECT_DOUBLE_EQ(open.strokecolor.r, 0);  // black when absent
    EXPECT_EQ(open.strokewidth, 0);

    const auto& closed = seqs[1];
    EXPECT_TRUE(closed.closed());
    EXPECT_TRUE(closed.fill);
    EXPECT_DOUBLE_EQ(closed.color.g, 0.4);
    EXPECT_DOUBLE_EQ(closed.color.a, 1);
    EXPECT_DOUBLE_EQ(closed.strokecolor.a, 0.5);
    EXPECT_EQ(closed.strokewidth, 3);
    // The dots then the implicit corners; the closing dot stays inside the list.
    auto shape = closed.shape();
    ASSERT_EQ(shape.size(), 6u);
    EXPECT_EQ(shape[4].x, -20);
    EXPECT_EQ(shape[5].y, 20);
    // Without implicit corners a closed shape has one corner fewer than its dots.
    EXPECT_EQ(seqs[2].shape().size(), 3u);
    EXPECT_DOUBLE_EQ(seqs[2].color.r, 1);  // white when absent
}

TEST(Basedots, NothingOrBadDataGivesNoSequenceOrLeavesTheBadPartsOut) {
    engine::logcapture::clear();
    EXPECT_TRUE(app::basedots::read(Value()).empty());
    EXPECT_TRUE(app::basedots::read(json("[]")).empty());
    EXPECT_TRUE(app::basedots::ofEntry(json(R"({"settings": {}})")).empty());
    EXPECT_TRUE(app::basedots::ofEntry(json("{}")).empty());
    EXPECT_FALSE(engine::logcapture::contains("[BASEDOTS]"));
    // A placeholder number, as older entries carry.
    EXPECT_TRUE(app::basedots::ofEntry(json(R"({"settings": {"basedots": 20}})")).empty());
    EXPECT_TRUE(engine::logcapture::contains("basedots is not a list"));

    auto seqs = app::basedots::read(json(R"([
        "dots",
        {"sequence": [[1, 2]]},
        {"sequence": [[1, 2], ["x", 3], [5], [7, 8]], "color": "red",
         "implicitPoints": 4}
    ])"));
    ASSERT_EQ(seqs.size(), 1u);  // not a record; fewer than two dots
    EXPECT_EQ(seqs[0].sequence.size(), 2u);
    EXPECT_EQ(seqs[0].sequence[1].x, 7);
    EXPECT_DOUBLE_EQ(seqs[0].color.r, 1);
    EXPECT_TRUE(seqs[0].implicitPoints.empty());
    EXPECT_TRUE(engine::logcapture::contains("fewer than two dots"));
}

}  // namespace
