// The celebration effects: the star sprite played once or looping, explosions
// removed oldest first, the circle burst's directions and the physics dots.
#include <gtest/gtest.h>

#include <cmath>

#include "app/game/confettiExplosion.h"
#include "app/game/explosionSprites.h"
#include "app/game/particleExplosion.h"
#include "app/game/plumeSprites.h"
#include "app/game/starUiEffect.h"
#include "corelib/tools/sheetinfo.h"
#include "engine/physics.h"
#include "support/harness.h"

namespace {

// The list of live explosions and the count of created ones outlive a test, so they are reset on
// both sides of each one; a leftover would spoil the expected 2 in the explosion test.
class Effects : public ::testing::Test {
  protected:
    void SetUp() override {
        corelib::clearSheetCache();
        app::explosionSprites::resetForTests();
    }
    // This runs before the harness member is destroyed, so the explosions go while the harness
    // still exists.
    void TearDown() override { app::explosionSprites::resetForTests(); }
    testsupport::Harness h;
};

TEST_F(Effects, TheStarPlaysOnceAndGoesOrLoopsForEver) {
    auto once = app::starUiEffect::create(100, 100, 1.5, false);
    auto looping = app::starUiEffect::create(300, 100);
    ASSERT_TRUE(once && looping);
    EXPECT_EQ(looping->xScale, 0.5);
    EXPECT_EQ(looping->sequence(), "playLoop");
    h.advance(2300);
    EXPECT_FALSE(once->isOnStage());
    h.advance(5000);
    EXPECT_TRUE(looping->isOnStage());
    EXPECT_TRUE(looping->isPlaying());
}

TEST_F(Effects, ExplosionsGo1500msAfterEachOneWasMadeOldestFirst) {
    auto group = engine::display::newGroup();
    auto first = app::explosionSprites::createExplosion(100, 100, group.get());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isPlaying());
    h.advance(1000);
    auto second = app::explosionSprites::createExplosion(200, 100, group.get());
    EXPECT_EQ(app::explosionSprites::liveExplosions().size(), 2u);
    // The clock now stands at 1550 ms: the first explosion has had its 1500 ms, while the second,
    // made at 1000, is only 550 ms old.
    h.advance(550);
    EXPECT_FALSE(first->isOnStage());
    EXPECT_TRUE(second->isOnStage());
    h.advance(1000);
    EXPECT_FALSE(second->isOnStage());
    EXPECT_TRUE(app::explosionSprites::liveExplosions().empty());
    EXPECT_EQ(app::explosionSprites::createdCount(), 2);

    // The feather steps by hand and never past its last frame.
    auto plume = app::plumeSprites::createPlume();
    ASSERT_TRUE(plume.sprite);
    EXPECT_FALSE(plume.isInit);
    // Six steps are more than the feather has frames, so the count must stop at 4 and not wrap
    // round.
    for (int i = 0; i < 6; ++i) plume.nextPlume();
    EXPECT_EQ(plume.sprite->frameInSequence(), 4);
    plume.setPlume(2);
    EXPECT_EQ(plume.sprite->frameInSequence(), 2);
}

TEST_F(Effects, FourParticlesOfACircleBurstGoToTheFourDirections) {
    app::particleExplosion::Burst b;
    b.startx = 600;
    b.starty = 400;
    b.nbParticles = 4;
    auto parts = app::particleExplosion::circleExplosion(b);
    ASSERT_EQ(parts.size(), 4u);
    // Just before the fastest flight can end: each near its end point.
    h.advance(300 + 1150);
    const double dirs[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};  // 90, 180, 270, 360 degrees
    for (size_t i = 0; i < 4; ++i) {
        const double dx = parts[i]->x - 600, dy = parts[i]->y - 400;
        // The dot product is the distance covered along the expected direction. The next line's
        // cross product is the drift to the side: for the first particle, direction (0, 1), they
        // come to dy and dx.
        EXPECT_GT(dx * dirs[i][0] + dy * dirs[i][1], 100) << i;
        EXPECT_LT(std::abs(dx * dirs[i][1] - dy * dirs[i][0]), 1) << i;
    }
    // By 2450 ms every flight has ended and each particle must have removed itself.
    h.advance(1000);
    for (auto& p : parts) EXPECT_FALSE(p->isOnStage());
}

TEST_F(Effects, TheDotsOfAnExplosionAreThrownByPhysics) {
    auto dots = app::confettiExplosion::createExplosion(600, 300, 12, 3);
    ASSERT_EQ(dots.size(), 12u);
    EXPECT_TRUE(engine::physics::isRunning());
    for (auto& d : dots) {
        EXPECT_GE(d->radius(), 5);
        EXPECT_LE(d->radius(), 10);
        EXPECT_TRUE(engine::physics::bodyOf(d.get()));
    }
    h.advance(500);
    EXPECT_GT(dots[0]->y, 300);  // falling
    // The physics world is shared, so it is stopped here rather than left running for the next
    // test.
    engine::physics::stop();
}

}  // namespace
