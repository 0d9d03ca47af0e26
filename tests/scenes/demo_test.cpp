/*
 * Opens the demo scene and checks its badges' movement on the harness's clock, then the drawn
 * picture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene.h"
#include "support/harness.h"

using namespace engine;

TEST(DemoScene, ShowsBadgesThatTurnWhenTapped) {
    testsupport::Harness h;
    ASSERT_TRUE(h.rt().scenes().gotoScene("scenes.demo"));
    EXPECT_EQ(h.currentScene(), "scenes.demo");
    auto badge = h.find("demo.badge1");
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(h.find("demo.title"), nullptr);
    h.tap(badge->x, badge->y);
    h.advance(300);
    // Only the sign is checked in mid-turn; 1300 ms after the tap the angle must rest at 360.
    EXPECT_GT(badge->rotation, 0);
    h.advance(1000);
    EXPECT_NEAR(badge->rotation, 360, 1e-6);
    // The middle badge bobs up and comes back.
    auto bob = h.find("demo.badge2");
    double y0 = bob->y;
    h.advance(600);
    // Content y grows downwards, so a smaller y means the badge has risen.
    EXPECT_LT(bob->y, y0 - 1);

    auto file = std::filesystem::path(h.dataDir()) / "demo.png";
    ASSERT_TRUE(h.screenshot(file.string()));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    Color c = h.pixelAt(badge->x, badge->y);  // the orange centre of the first badge
    EXPECT_GT(c.r, 0.8);
    EXPECT_LT(c.b, 0.2);
}
