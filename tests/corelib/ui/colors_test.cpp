/*
 * Checks conversion between RGB, with channels from 0 to 255, and HSB, with the hue in degrees and
 * the other two from 0 to 1. Hue turns, brightening and the named colours, whose channels run from
 * 0 to 1, are covered too.
 */
#include "corelib/ui/colors.h"

#include <gtest/gtest.h>

#include <limits>

namespace color = corelib::color;

TEST(Colors, ConversionsAndNamedColours) {
    auto h = color::toHSB({255, 0, 0});
    EXPECT_EQ(h, (color::HSB{0, 1, 1}));
    EXPECT_EQ(color::toRGB(h), (color::RGB{255, 0, 0}));
    // A hue no sector holds (from a broken colour record) counts as 0, as red.
    EXPECT_EQ(color::toRGB({std::numeric_limits<double>::infinity(), 1, 1}),
              (color::RGB{255, 0, 0}));
    EXPECT_EQ(color::toRGB({1e300, 1, 1})[0] >= 0, true);
    EXPECT_DOUBLE_EQ(color::toHSB({255, 70, 255})[0], 300);
    auto grey = color::toHSB({90, 90, 90});
    EXPECT_DOUBLE_EQ(grey[0], 0);
    EXPECT_DOUBLE_EQ(grey[1], 0);
    // Black has a largest channel of 0, so saturation cannot come from dividing by it and is given
    // as 0.
    auto black = color::toHSB({0, 0, 0});
    EXPECT_DOUBLE_EQ(black[1], 0);
    EXPECT_DOUBLE_EQ(black[2], 0);
    for (color::RGB c :
         {color::RGB{97, 196, 248}, color::RGB{50, 135, 57}, color::RGB{3, 102, 136}}) {
        auto b = color::brighten(c);
        auto m = color::moveHue(c, 360);
        for (int i = 0; i < 3; ++i) {
            // Default brightening and a full turn return the same colour, give or take rounding.
            EXPECT_NEAR(b[i], c[i], 1);
            EXPECT_NEAR(m[i], c[i], 1);
        }
    }
    // A negative turn wraps around; brightening is not clamped.
    EXPECT_NEAR(color::toHSB(color::moveHue({255, 0, 0}, -20))[0], 340, 1);
    EXPECT_GT(color::brighten({200, 100, 100}, 2)[0], 255);
    EXPECT_NEAR(color::skyBlue[0], 97 / 255.0, 1e-12);
    EXPECT_EQ(color::named("textBlue"), color::textBlue);
}
