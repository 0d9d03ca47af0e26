// The spot-the-difference object in the test game, played with taps: the
// layout of the picture and its row, a spot found through either half once,
// the found circle showing the picture around its spot, and the win.
#include "app/gameFactory/differences.h"

#include <cmath>
#include <string>

#include "app/gameFactory/factory_fixture.h"

namespace {

using app::gameFactory::Differences;
using engine::Color;
using engine::Table;
using engine::Value;

// The fixture picture: 30 x 30 cells, each its own colour.
Color cellColour(int x, int y) {
    const int i = x / 30, j = y / 30;
    return {((i * 37) % 200 + 30) / 255.0, ((j * 53) % 200 + 30) / 255.0,
            (((i + j) * 29) % 200 + 30) / 255.0, 1};
}

// Seven spots in the left half, on cell centres.
const double kSpots[7][2] = {{45, 45},   {165, 105}, {315, 75}, {75, 285},
                             {225, 345}, {405, 465}, {135, 525}};

class DifferencesTest : public FactoryFixture {
  protected:
    void SetUp() override {
        FactoryFixture::SetUp();
        writePicture("fixtures/diff", 900, 600, 30, cellColour);
    }
    static Value spots(int n = 7) {
        Value list(Table::make());
        for (int k = 0; k < n; ++k)
            list.push(Value(Table::object({{"x", kSpots[k][0]},
                                           {"y", kSpots[k][1]},
                                           {"radius", 20},
                                           {"name", Value(Table::object({{"en", "spot"}}))}})));
        return list;
    }
    Differences* open(Value dots) {
        Value e = objectEntry("differences", "fixtures/diff");
        if (!dots.isNil()) e.set("dots", dots);
        countWins(e);
        if (!host(e)) return nullptr;
        return dynamic_cast<Differences*>(game.get());
    }
    // The screen point of a picture pixel.
    static engine::Point onScreen(const Differences& d, double x, double y) {
        return d.pictureGroup->localToContent(x, y);
    }
    void tapPicture(const Differences& d, double x, double y) {
        auto p = onScreen(d, x, y);
        h->tap(p.x, p.y);
    }
    static engine::Point centre(const engine::DisplayObject& o) {
        auto b = o.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
};

TEST_F(DifferencesTest, SevenSpotsOn900By600FitAbove45WideCircles95Apart) {
    auto* d = open(spots());
    ASSERT_NE(d, nullptr);
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    ASSERT_GE(W, 1000);
    ASSERT_GE(H, 800);
    EXPECT_EQ(d->ratio, 1);  // never enlarged, and it fits
    EXPECT_EQ(d->circleRadius, 45);
    ASSERT_EQ(d->circles.size(), 7u);
    for (size_t i = 1; i < 7; ++i)
        EXPECT_NEAR(centre(*d->circles[i]).x - centre(*d->circles[i - 1]).x, 95, 1e-6);
    // The row is centred against the bottom edge, the picture above it.
    EXPECT_NEAR(centre(*d->circles[3]).x, W / 2, 1e-6);
    EXPECT_NEAR(centre(*d->circles[0]).y, H - 45, 1e-6);
    auto top = onScreen(*d, 0, 0), bottom = onScreen(*d, 900, 600);
    EXPECT_NEAR((top.x + bottom.x) / 2, W / 2, 1e-6);
    EXPECT_NEAR((top.y + bottom.y) / 2, H / 2 - 45, 1e-6);
    EXPECT_LT(bottom.y, H - 90);
}

TEST_F(DifferencesTest, ATwinInTheRightHalfFindsItsSpotOnceDuringTheCountdownToo) {
    auto* d = open(spots());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(game->startFn() == nullptr);
    // Still counting down: the spots answer already.
    tapPicture(*d, kSpots[2][0] + 450, kSpots[2][1]);
    EXPECT_EQ(d->found, std::set<size_t>{3});
    EXPECT_EQ(d->spots[2].right->strokeWidth, 4);
    EXPECT_EQ(d->circles[2]->fill.kind, engine::Paint::Kind::Image);
    EXPECT_NE(d->circles[1]->fill.kind, engine::Paint::Kind::Image);
    // Its left twin finds nothing more.
    tapPicture(*d, kSpots[2][0], kSpots[2][1]);
    EXPECT_EQ(d->found.size(), 1u);
    EXPECT_EQ(d->spots[2].left->strokeWidth, 0);
    // Away from the spots a tap finds nothing.
    tapPicture(*d, 250, 200);
    EXPECT_EQ(d->found.size(), 1u);

    h->advance(4100);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(wins, 0);
        tapPicture(*d, kSpots[k][0] + (k % 2 ? 450 : 0), kSpots[k][1]);
    }
    EXPECT_EQ(d->found.size(), 7u);
    EXPECT_EQ(wins, 1);
    tapPicture(*d, kSpots[0][0], kSpots[0][1]);
    EXPECT_EQ(wins, 1);
}

TEST_F(DifferencesTest, AFoundCircleShowsThePictureAroundItsSpotAtItsOwnScale) {
    auto* d = open(spots());
    ASSERT_NE(d, nullptr);
    h->advance(4100);
    const size_t k = 5;  // the spot at (225, 345)
    tapPicture(*d, kSpots[k - 1][0], kSpots[k - 1][1]);
    ASSERT_EQ(d->found.count(k), 1u);
    const auto c = centre(*d->circles[k - 1]);
    // The circle's centre shows the spot's cell, and one cell away its neighbours.
    for (auto [dx, dy] : {std::pair{0, 0}, {30, 0}, {-30, 0}, {0, 30}, {0, -30}, {-30, 30}}) {
        const Color want = cellColour(int(kSpots[k - 1][0]) + dx, int(kSpots[k - 1][1]) + dy);
        const Color got = pixel(c.x + dx, c.y + dy);
        EXPECT_NEAR(got.r, want.r, 0.02) << dx << "," << dy;
        EXPECT_NEAR(got.g, want.g, 0.02) << dx << "," << dy;
        EXPECT_NEAR(got.b, want.b, 0.02) << dx << "," << dy;
    }
}

TEST_F(DifferencesTest, EveryInitStartsWithNoSpotFound) {
    Value e = objectEntry("differences", "fixtures/diff");
    e.set("dots", spots());
    countWins(e);
    ASSERT_TRUE(host(e));
    auto* first = dynamic_cast<Differences*>(game.get());
    tapPicture(*first, kSpots[0][0], kSpots[0][1]);
    EXPECT_EQ(first->found.size(), 1u);
    leave();
    // The same entry played again.
    ASSERT_TRUE(host(e));
    auto* again = dynamic_cast<Differences*>(game.get());
    EXPECT_NE(again, first);
    EXPECT_TRUE(again->found.empty());
    EXPECT_EQ(again->spots[0].left->strokeWidth, 0);
    EXPECT_NE(again->circles[0]->fill.kind, engine::Paint::Kind::Image);
}

TEST_F(DifferencesTest, WithoutSpotsNothingCanBeTappedAndTheGameIsNeverWon) {
    for (Value dots : {Value(), Value(Table::make())}) {
        auto* d = open(dots);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->spots.empty());
        EXPECT_TRUE(d->circles.empty());
        h->advance(4100);
        tapPicture(*d, 45, 45);
        tapPicture(*d, 495, 45);
        h->advance(3000);
        EXPECT_EQ(wins, 0);
        leave();
    }
    // Spots without numbers, or with numbers out of every range, are left out, each
    // with a line naming its field.
    Value bad(Table::make());
    bad.push(Value(Table::object({{"x", 45}, {"y", 45}})));
    bad.push(Value("spot"));
    bad.push(Value(Table::object({{"x", 45}, {"y", 45}, {"radius", 1e300}})));
    bad.push(Value(Table::object({{"x", 45}, {"y", 45}, {"radius", -20}})));
    bad.push(Value(Table::object({{"x", std::nan("")}, {"y", 45}, {"radius", 20}})));
    bad.push(Value(Table::object({{"x", 45}, {"y", "NaN"}, {"radius", 20}})));
    bad.push(Value(Table::object({{"x", 45}, {"y", 45}, {"radius", 20}})));
    auto* d = open(bad);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->spots.size(), 1u);
    EXPECT_TRUE(h->logged("left out"));
    EXPECT_TRUE(h->logged("dots[3]: field \"radius\" (1e"));
    EXPECT_TRUE(h->logged("dots[4]: field \"radius\""));
    EXPECT_TRUE(h->logged("dots[5]: field \"x\""));
    EXPECT_TRUE(h->logged("dots[6]: field \"y\" (string) is no coordinate"));
    // Drawn in a bounded time: a frame goes by.
    h->advance(100);
}

}  // namespace
