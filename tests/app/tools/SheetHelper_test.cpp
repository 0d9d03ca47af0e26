/*
 * Checks that sheets are loaded once and kept under one key, and that images are cut from them by
 * frame name. The cache outlives a single test and loadedCount reads it, so it is emptied before
 * and after each one. A sheet has to be made with the fixture's sheet() before a lookup can find
 * it.
 */
#include "app/tools/SheetHelper.h"

#include "../../corelib/ui/ui_fixture.h"
#include "corelib/tools/Debug.h"

namespace sh = app::SheetHelper;

namespace {

class SheetHelperTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        sh::resetForTests();
    }
    void TearDown() override {
        sh::resetForTests();
        UiFixture::TearDown();
    }
};

TEST_F(SheetHelperTest, DotsAndSlashesShareOneSheet) {
    sheet("Assets.home.home2", 3, 40, 30);
    auto a = sh::getSheet("Assets.home.home2");
    ASSERT_TRUE(a);
    auto b = sh::getSheet("Assets/home/home2");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->sheet.sheet, b->sheet.sheet);  // made once
    EXPECT_EQ(sh::loadedCount(), 1u);

    auto img = sh::newImage("Assets/home/home2", "f2");
    ASSERT_TRUE(img);
    EXPECT_DOUBLE_EQ(img->width(), 40);
    // The frame is 40 by 30; the rect takes the size asked for, 80 by 60, not the frame's own.
    auto rect = sh::newImageRect("Assets.home.home2", "f3", 80, 60);
    ASSERT_TRUE(rect);
    EXPECT_DOUBLE_EQ(rect->width(), 80);
    EXPECT_DOUBLE_EQ(rect->height(), 60);
    EXPECT_EQ(sh::loadedCount(), 1u);
}

TEST_F(SheetHelperTest, EachImageMakerLogsWithItsOwnName) {
    sheet("Assets.home.home2", 3, 40, 30);
    auto& debug = corelib::debugLogger();
    debug.sector["unk"] = true;  // the helper's lines are quiet unless switched on
    sh::newImage("Assets.home.home2", "f1");
    sh::newImageRect("Assets.home.home2", "f2", 80, 60);
    debug.sector["unk"] = false;
    EXPECT_TRUE(engine::logcapture::contains(
        "[SheetHelper]newImage: Retrieving 'f1' from 'Assets.home.home2'"));
    EXPECT_TRUE(engine::logcapture::contains(
        "[SheetHelper]newImageRect: Retrieving 'f2' from 'Assets.home.home2'"));
    // Fails if newImageRect were built on newImage and logged a second time under its name.
    EXPECT_FALSE(engine::logcapture::contains("[SheetHelper]newImage: Retrieving 'f2'"));
}

TEST_F(SheetHelperTest, MissingSheetOrFrameGivesNothing) {
    EXPECT_FALSE(sh::getSheet("Assets.none.here"));
    EXPECT_EQ(sh::loadedCount(), 0u);
    sheet("Assets.home.home2", 2, 40, 30);
    EXPECT_FALSE(sh::newImage("Assets.home.home2", "nosuchframe"));
    // A wrong frame name gives no image but leaves the sheet usable.
    EXPECT_TRUE(sh::getSheet("Assets.home.home2"));
}

}  // namespace
