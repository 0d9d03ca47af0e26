// The sample product's connect-the-dots and spot-the-difference entries: their
// records read as the objects read them, and their pictures agree with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/game/basedots.h"
#include "corelib/kit_fixture.h"
#include "engine/texture.h"

namespace {

using engine::Value;

// Checks two sample entries as data, without starting a game, by reading each content.json and
// img.jpg from the resources. A file that cannot be read fails the test here and yields nil, and
// the size checks in the tests then stop them before the records are used. The dots test goes
// through the basedots reader, while the differences test reads the raw record and compares the
// two halves of one picture.
Value entry(const std::string& folder) {
    auto text = engine::files::readFile(folder + "/content.json", engine::BaseDir::Resources);
    EXPECT_TRUE(text) << folder;
    return text ? engine::parseJson(*text) : Value();
}

class SampleEntries : public kittest::KitFixture {};

TEST_F(SampleEntries, TheConnectTheDotsEntryHasAClosedFilledSequenceOverItsPicture) {
    const std::string folder = "content/games/Rix/connectdots4";
    auto seqs = app::basedots::ofEntry(entry(folder));
    ASSERT_GE(seqs.size(), 2u);
    bool closedFilled = false;
    for (const auto& s : seqs) {
        // One sequence has to meet all three conditions; they may not be spread over several.
        if (s.closed() && s.fill && !s.implicitPoints.empty()) closedFilled = true;
        for (auto p : s.sequence) {
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, 800);
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.y, 600);
        }
    }
    EXPECT_TRUE(closedFilled);
    auto tex = engine::textures::load(folder + "/img.jpg", engine::BaseDir::Resources);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 800);
    EXPECT_EQ(tex->height(), 600);
}

TEST_F(SampleEntries, TheTwoHalvesDifferAtEverySpotAndNowhereElse) {
    const std::string folder = "content/games/Sindo/differences1";
    Value e = entry(folder);
    Value dots = e.get("dots");
    ASSERT_EQ(dots.size(), 7u);
    auto tex = engine::textures::load(folder + "/img.jpg", engine::BaseDir::Resources);
    ASSERT_TRUE(tex);
    ASSERT_EQ(tex->width(), 900);
    ASSERT_EQ(tex->height(), 600);
    // JPEG blocks fall differently on the two halves: alike means close.
    auto gap = [&](int x, int y) {
        // The right half starts at 450, so x must stay below 450 or the second read passes the
        // picture's edge.
        const std::uint32_t a = tex->pixel(x, y), b = tex->pixel(x + 450, y);
        // The widest gap of the three low bytes counts, and the top byte is ignored: gaps of 5, 30
        // and 12 give 30.
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
        return most;
    };
    int worstAlike = 0, leastDifferent = 255;
    auto nearSpot = [&](int x, int y) {
        for (size_t i = 1; i <= dots.size(); ++i) {
            const double dx = x - dots.at(i).get("x").asNumber(),
                         dy = y - dots.at(i).get("y").asNumber(),
                         r = dots.at(i).get("radius").asNumber();
            if (dx * dx + dy * dy <= r * r) return true;
        }
        return false;
    };
    for (size_t i = 1; i <= dots.size(); ++i) {
        Value d = dots.at(i);
        // The whole circle has to fit in the left half, since its counterpart is found by adding
        // 450.
        EXPECT_LT(d.get("x").asNumber() + d.get("radius").asNumber(), 450);
        EXPECT_TRUE(d.get("name").get("en").isString());
        leastDifferent =
            std::min(leastDifferent, gap(int(d.get("x").asNumber()), int(d.get("y").asNumber())));
    }
    int outside = 0;
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 450; x += 7)
            if (!nearSpot(x, y)) {
                ++outside;
                worstAlike = std::max(worstAlike, gap(x, y));
            }
    // The grid has 86 rows of 65 points, 5590 in all; requiring over 4000 outside the spots keeps
    // the alike check from passing on a handful of points.
    EXPECT_GT(outside, 4000);
    EXPECT_LE(worstAlike, 40);
    EXPECT_GE(leastDifferent, 100);
}

}  // namespace
