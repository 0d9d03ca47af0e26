// Numbers from data becoming integers: the shared range check, and the engine's
// places where a layout's or a sheet's number meets an integer. Under the
// sanitizer build (float-cast-overflow on) a conversion out of range aborts, so
// these cases also show that none is left.
#include "engine/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/text.h"
#include "engine/texture.h"
#include "engine/tween.h"
#include "support/harness.h"

using namespace engine;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

TEST(Numbers, RangeIsCheckedOnTheDoubleBeforeAnyCast) {
    struct Case {
        double x;
        std::optional<int> truncated;  // truncatedIn<int>(x, -10, 10)
        std::optional<int> whole;      // wholeIn<int>(x, -10, 10)
    } cases[] = {
        {3, 3, 3},       {2.7, 2, {}},   {-2.7, -2, {}},  {10, 10, 10},     {10.5, 10, {}},
        {11, {}, {}},    {-11, {}, {}},  {1e300, {}, {}}, {-1e300, {}, {}}, {kInf, {}, {}},
        {-kInf, {}, {}}, {kNaN, {}, {}}, {-0.5, 0, {}},   {-0.0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncatedIn<int>(c.x, -10, 10), c.truncated) << c.x;
        EXPECT_EQ(wholeIn<int>(c.x, -10, 10), c.whole) << c.x;
    }
    // The edges of the integer types themselves.
    EXPECT_EQ(truncatedIn<int>(2147483647.0), 2147483647);
    EXPECT_EQ(truncatedIn<int>(2147483648.0), std::nullopt);
    EXPECT_EQ(truncatedIn<int>(-2147483648.0), -2147483647 - 1);
    EXPECT_EQ(truncatedIn<long long>(9223372036854775808.0), std::nullopt);  // 2^63
    EXPECT_EQ(truncatedIn<long long>(-9223372036854775808.0),
              std::numeric_limits<long long>::min());
    EXPECT_EQ(truncatedIn<unsigned>(-0.5), 0u);
    EXPECT_EQ(truncatedIn<unsigned>(-1.0), std::nullopt);
    EXPECT_EQ(clampedTo<int>(1e300, 0, 100, -1), 100);
    EXPECT_EQ(clampedTo<int>(-kInf, 0, 100, -1), 0);
    EXPECT_EQ(clampedTo<int>(kNaN, 0, 100, -1), -1);
    EXPECT_EQ(clampedTo<int>(42.9, 0, 100, -1), 42);
}

// Times and sizes of next to nothing or of 1e300, as a layout file may hold.
TEST(Numbers, HostileTimesAndSizesKeepTheEngineWithinBounds) {
    testsupport::Harness h;
    // A looping sprite whose sequence lasts 1e-300 ms: each frame moves a bounded
    // number of steps and the shown frame stays in the sequence.
    SheetOptions o;
    o.width = 2;
    o.height = 2;
    o.numFrames = 4;
    auto sheet = std::make_shared<ImageSheet>(textures::create(8, 2), o);
    auto s = display::newSprite(nullptr, sheet, {SequenceData{"a", 1, 4, {}, 1e-300, 0}});
    s->play();
    h.advance(100);
    EXPECT_GE(s->frameInSequence(), 1);
    EXPECT_LE(s->frameInSequence(), 4);
    EXPECT_TRUE(s->isPlaying());

    // A tween of 1e-300 ms repeated three times ends at its target.
    auto r = display::newRect(nullptr, 0, 0, 10, 10);
    TweenParams p;
    p.props = {{"x", 300}};
    p.time = 1e-300;
    p.iterations = 3;
    bool done = false;
    p.onComplete = [&] { done = true; };
    tweenTo(r, p);
    h.advance(100);
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(r->x, 300);

    // A text box 1e300 wide lays out without a wrap width and is too large to draw.
    TextLayout t;
    TextOptions to;
    to.text = "wide";
    to.width = 1e300;
    t.update(to);
    h.clearLog();
    EXPECT_FALSE(t.raster(1, {0, 0, 0, 1}));
    EXPECT_TRUE(h.logged("[TEXT] text box of "));
    to.width = 0;
    t.update(to);
    EXPECT_TRUE(t.raster(1, {0, 0, 0, 1}));

    // Capturing an object scaled beyond any picture gives nothing, with a line.
    auto big = display::newRect(nullptr, 0, 0, 10, 10);
    big->xScale = 1e300;
    h.clearLog();
    EXPECT_FALSE(display::capture(*big, "big.png"));
    EXPECT_TRUE(h.logged("nothing to capture for big.png"));
}

}  // namespace
