// The physics games' generated art: every series' memory cards in the card
// layout, and a fish that the five hue turns make into the five kinds' colours.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display.h"
#include "engine/texture.h"
#include "support/harness.h"

namespace {

int alphaAt(const engine::Texture& t, int x, int y) { return int(t.pixel(x, y) >> 24); }

TEST(PhysicsGamesArt, EverySeriesCardsFollowTheCardLayout) {
    testsupport::Harness h;
    // The face spans 10 to 293 of the 316 side; its shadow falls to the bottom right.
    for (const char* series :
         {"Quendor", "Morvale", "Tillow", "Plinks", "Rix", "Sindo", "Tavi", "83kt", "Wbk"})
        for (const char* file : {"card_back_en.png", "card_back_fr.png", "card_front.png"}) {
            const std::string path = std::string("content/interface/") + series + "/all/" + file;
            SCOPED_TRACE(path);
            auto t = engine::textures::load(path, engine::BaseDir::Resources);
            ASSERT_TRUE(t);
            ASSERT_EQ(t->width(), 316);
            ASSERT_EQ(t->height(), 316);
            EXPECT_EQ(alphaAt(*t, 4, 4), 0) << "outside the face";
            EXPECT_EQ(alphaAt(*t, 4, 158), 0);
            EXPECT_EQ(alphaAt(*t, 311, 8), 0) << "above the shadow";
            for (auto [x, y] : {std::pair{158, 158}, {14, 158}, {158, 14}, {289, 158}, {158, 289}})
                EXPECT_EQ(alphaAt(*t, x, y), 255) << "the face at " << x << "," << y;
            const int shadow = alphaAt(*t, 300, 300);
            EXPECT_GT(shadow, 0);
            EXPECT_LT(shadow, 255);
        }
}

// The fishing game's kinds: the hue turn of each, and the hue range its name means.
TEST(PhysicsGamesArt, EachHueTurnGivesAFishOfTheColourItsKindNames) {
    testsupport::Harness h;
    struct Kind {
        const char* id;
        double turn, hueFrom, hueTo;  // degrees; a range may wrap past 360
    } kinds[] = {{"RED", 260, 340, 20},
                 {"BLUE", 60, 190, 240},
                 {"GREEN", 150, 90, 150},
                 {"YELLOW", 200, 45, 70},
                 {"PURPLE", 0, 255, 300}};
    std::vector<engine::Color> seen;
    for (int i = 0; i < 5; ++i) {
        auto fish = engine::display::newImage(nullptr, "Assets/game/fish3Right.png");
        ASSERT_TRUE(fish);
        EXPECT_GT(fish->width(), fish->height()) << "a fish lying on its side";
        fish->x = 150 + 200 * i;
        fish->y = 300;
        if (kinds[i].turn != 0)
            fish->filter = engine::Filter{"filter.hue", {{"angle", kinds[i].turn}}};
        // The body above the belly.
        seen.push_back(h.pixelAt(fish->x - 0.02 * fish->width(), fish->y - 0.2 * fish->height()));
    }
    for (size_t a = 0; a < seen.size(); ++a) {
        const auto& c = seen[a];
        const double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        EXPECT_GT(hi - lo, 0.5) << kinds[a].id << " fish is saturated";
        double hue = hi == lo    ? 0
                     : hi == c.r ? 60 * (c.g - c.b) / (hi - lo)
                     : hi == c.g ? 60 * (c.b - c.r) / (hi - lo) + 120
                                 : 60 * (c.r - c.g) / (hi - lo) + 240;
        if (hue < 0) hue += 360;
        const Kind& k = kinds[a];
        const bool inside = k.hueFrom <= k.hueTo ? hue >= k.hueFrom && hue <= k.hueTo
                                                 : hue >= k.hueFrom || hue <= k.hueTo;
        EXPECT_TRUE(inside) << k.id << " fish has hue " << hue;
        for (size_t b = a + 1; b < seen.size(); ++b) {
            const auto& d = seen[b];
            EXPECT_GT(std::hypot(c.r - d.r, c.g - d.g, c.b - d.b), 0.3)
                << kinds[a].id << " and " << kinds[b].id << " fish look alike";
        }
    }
}

}  // namespace
