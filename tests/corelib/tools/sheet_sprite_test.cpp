// Sprites drawn from the generated sheets: what the screens' animations rely on.
#include <gtest/gtest.h>

#include "corelib/tools/sheetinfo.h"
#include "engine/display.h"
#include "support/harness.h"

namespace {

using engine::Color;

bool sameColour(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02;
}

TEST(SheetSprite, StarBurstStartsBlankThenShowsItsStar) {
    testsupport::Harness h;
    auto sheet = corelib::loadImageSheet("Assets.animation.anim_star_24fps");
    ASSERT_TRUE(sheet);
    engine::SequenceData seq;
    seq.name = "star";
    seq.start = 1;
    seq.count = sheet->frameCount();
    seq.time = 1000.0 * sheet->frameCount() / 24;
    seq.loopCount = 1;
    auto sprite = engine::display::newSprite(nullptr, sheet, {seq});
    ASSERT_TRUE(sprite);
    sprite->x = 600;
    sprite->y = 400;
    // Full frames keep their size whatever the row's picture.
    EXPECT_DOUBLE_EQ(sprite->width(), 256);
    EXPECT_DOUBLE_EQ(sprite->height(), 256);
    Color background = h.pixelAt(50, 50);
    sprite->play();
    EXPECT_TRUE(sameColour(h.pixelAt(600, 400), background));  // row 1 is blank
    h.advance(200);                                            // well into the drawn rows
    EXPECT_FALSE(sameColour(h.pixelAt(600, 400), background));
}

TEST(SheetSprite, CountdownRowsAreTrimmedToTheirFullFrame) {
    testsupport::Harness h;
    auto info = corelib::loadSheetInfo("Assets.animation.countdown");
    auto sheet = corelib::loadImageSheet("Assets.animation.countdown");
    ASSERT_TRUE(sheet);
    auto sprite = engine::display::newSprite(nullptr, sheet, {engine::SequenceData{"count", 1, 4}});
    ASSERT_TRUE(sprite);
    sprite->x = 600;
    sprite->y = 400;
    Color background = h.pixelAt(50, 50);
    // "1" is 88 wide, centred in a 322 by 322 frame: ink in the middle, none 120 units aside.
    sprite->setFrame(*info->getFrameIndex("1"));
    EXPECT_DOUBLE_EQ(sprite->width(), 322);
    EXPECT_FALSE(sameColour(h.pixelAt(600, 400), background));
    EXPECT_TRUE(sameColour(h.pixelAt(600 - 120, 400), background));
    // "go" is 318 wide: its ink reaches that far out.
    sprite->setFrame(*info->getFrameIndex("go"));
    EXPECT_FALSE(sameColour(h.pixelAt(600 - 120, 400), background));
    EXPECT_FALSE(info->getFrameIndex("Go"));
}

}  // namespace
