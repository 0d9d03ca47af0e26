// Loading descriptors: lookups, the load-once rule, errors, and the check of
// rectangles that arrive from outside.
#include "corelib/tools/sheetinfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/files.h"
#include "engine/log.h"

namespace fs = std::filesystem;
using corelib::SheetError;
using corelib::SheetInfo;

namespace {

// Each test starts from an empty state: file access points at the test resources, the sheet cache
// is dropped and the captured log is emptied. The tests then take one of two routes into the
// loader. loadSheetInfo goes from a module name to a cached record, while fromJson parses text
// directly and uses its second argument as the label in messages. Row numbers returned by
// getFrameIndex count from 1, whereas the frames vector counts from 0, so row 2 is frames[1].
class SheetLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time from removing each other's
        // directory in TearDown.
        data_ = fs::temp_directory_path() / ("kidsapp_sheetinfo_" + std::to_string(::getpid()));
        engine::files::configure(KIDSAPP_TEST_RESOURCES, data_.string());
        // Without this, a record cached by an earlier test in the same process could satisfy a
        // load here and hide a failure.
        corelib::clearSheetCache();
        engine::logcapture::clear();
    }
    // remove_all accepts a path that does not exist, so tests that write nothing need no special
    // case.
    void TearDown() override { fs::remove_all(data_); }
    fs::path data_;
};

// Twelve frames in the frame-list form of content packs.
std::string frameList(int frames, const std::string& bad = "") {
    std::string s = "{\"frames\": [";
    // Names run against the row order: with 12 frames, row 1 is "walk_12.png", row 2 is "walk_11"
    // and row 12 is "walk_1". Sorting by name would therefore give different row numbers. Odd rows
    // carry ".png" and even rows do not, which covers both spellings in one sheet.
    for (int i = 1; i <= frames; ++i) {
        if (i > 1) s += ",";
        std::string rect =
            "{\"x\": " + std::to_string((i - 1) * 10) + ", \"y\": 0, \"w\": 10, \"h\": 20}";
        // Only row 3, "walk_10.png", takes the replacement rectangle, so it has good rows on both
        // sides.
        if (i == 3 && !bad.empty()) rect = bad;
        s +=
            "{\"filename\": \"walk_" + std::to_string(13 - i) + (i % 2 ? ".png" : "") +
            "\", \"frame\": " + rect +
            ", \"spriteSourceSize\": {\"x\": 1, \"y\": 2}, \"sourceSize\": {\"w\": 12, \"h\": 24}}";
    }
    return s + "], \"meta\": {\"size\": {\"w\": 120, \"h\": 20}}}";
}

}  // namespace

TEST_F(SheetLoading, LoadedOnceAndTheSameRecordAfterwards) {
    auto a = corelib::loadSheetInfo("Assets.animation.countdown");
    auto b = corelib::loadSheetInfo("Assets.animation.countdown");
    // Compares addresses, not contents. Both pointers are still held here, so equal addresses mean
    // one shared record.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(&a->getSheet(), &b->getSheet());
    EXPECT_EQ(&a->getSheet(), &a->getSheet());
}

TEST_F(SheetLoading, ModuleWithoutDescriptorIsAnError) {
    EXPECT_THROW(corelib::loadSheetInfo("Assets.animation.nothing_here"), SheetError);
    // Names that are not module names never reach the files.
    for (auto bad : {"", "Assets..animation", "Assets/animation/countdown", ".Assets.x",
                     "Assets.x.", "Assets.a\\b", "Assets.a\nb"})
        EXPECT_THROW(corelib::loadSheetInfo(bad), SheetError) << bad;
    // Data that is a module but not a sheet.
    EXPECT_THROW(corelib::loadSheetInfo("Assets.puzzle.set1.setData"), SheetError);
}

TEST_F(SheetLoading, NamesMapBothWays) {
    EXPECT_EQ(corelib::sheetTexturePath("Assets.animation.countdown"),
              "Assets/animation/countdown.png");
    EXPECT_EQ(corelib::sheetModuleName("Assets/animation/countdown.png"), "Assets.animation.countdown");
    EXPECT_EQ(corelib::sheetModuleName("Assets/home/home@2x.png"), "Assets.home.home@2x");
    EXPECT_EQ(corelib::moduleDataPath("Assets.home.home@2x"), "Assets/home/home@2x.json");
}

TEST_F(SheetLoading, FrameListFormGivesTheSameRecord) {
    auto s = SheetInfo::fromJson(frameList(12), "walk.json");
    EXPECT_EQ(s->getFrameCount(), 12);
    EXPECT_EQ(s->getSheet().sheetContentWidth, 120);
    // Rows in file order, whatever the names; ".png" dropped where present.
    EXPECT_EQ(s->getFrameIndex("walk_12"), 1);
    EXPECT_EQ(s->getFrameIndex("walk_11"), 2);
    EXPECT_EQ(s->getFrameIndex("walk_1"), 12);
    // The suffix is removed when the names are stored, not when they are looked up, so the full
    // file name finds nothing.
    EXPECT_EQ(s->getFrameIndex("walk_12.png"), std::nullopt);
    const auto& f = s->getSheet().frames[1];
    // Row 2 has x = (2 - 1) * 10 = 10. The last four numbers are the offset (1, 2) inside the full
    // frame and its size of 12 by 24.
    EXPECT_EQ(f, (corelib::SheetFrame{10, 0, 10, 20, true, 1, 2, 12, 24}));

    // The descriptor form of the same sheet reads the same.
    auto d =
        SheetInfo::fromJson(R"({"sheet": {"frames": [{"x": 10, "y": 0, "width": 10, "height": 20,
        "sourceX": 1, "sourceY": 2, "sourceWidth": 12, "sourceHeight": 24}],
        "sheetContentWidth": 120, "sheetContentHeight": 20}, "frameIndex": {"walk_11": 1}})");
    EXPECT_EQ(d->getSheet().frames[0], f);
    EXPECT_EQ(d->getFrameIndex("walk_11"), 1);
}

// Rectangles from a pack are checked against the texture: a bad one gives
// nothing for its row, the other rows keep their numbers.
TEST_F(SheetLoading, BadRectangleGivesNothingForItsRow) {
    // The sheet is 120 by 20, so 115 + 10 = 125 and 5 + 20 = 25 fall outside. The last two values
    // do not fit a 32-bit int, so the range has to be checked before any narrowing.
    const std::string bad[] = {
        R"({"x": 115, "y": 0, "w": 10, "h": 20})",  // past the right edge
        R"({"x": 0, "y": 5, "w": 10, "h": 20})",    // past the bottom
        R"({"x": -1, "y": 0, "w": 10, "h": 20})",   // negative
        R"({"x": 0, "y": 0, "w": 0, "h": 20})",     // empty
        R"({"x": 0, "y": 0, "w": 2.5, "h": 20})",   // not whole
        R"({"x": "0", "y": 0, "w": 10, "h": 20})",  // not a number
        R"({"x": 0, "y": 0, "w": 10})",             // missing
        R"({"x": 9000000000000, "y": 0, "w": 10, "h": 20})",
        R"({"x": 0, "y": 0, "w": 1e300, "h": 20})",
    };
    for (const auto& rect : bad) {
        SCOPED_TRACE(rect);
        // Cleared for each rectangle, or the message left by the previous one would satisfy the
        // log check below.
        engine::logcapture::clear();
        auto s = SheetInfo::fromJson(frameList(12, rect), "pack/walk.json");
        EXPECT_EQ(s->getFrameCount(), 12);
        EXPECT_FALSE(s->getSheet().frames[2].valid);
        EXPECT_EQ(s->getSheet().frames[2].width, 0);
        // The row still counts towards the 12, but its name leads nowhere. "walk_9" stays at row 4
        // instead of moving up to 3.
        EXPECT_EQ(s->getFrameIndex("walk_10"), std::nullopt);
        EXPECT_EQ(s->getFrameIndex("walk_9"), 4);
        EXPECT_TRUE(s->getSheet().frames[3].valid);
        EXPECT_TRUE(engine::logcapture::contains("[SHEETS] pack/walk.json: row 3 left out"));
    }
    // Bad full frames as well.
    auto s = SheetInfo::fromJson(R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 4, "height": 4,
        "sourceX": -3, "sourceY": 0, "sourceWidth": 8, "sourceHeight": 8}],
        "sheetContentWidth": 8, "sheetContentHeight": 8}, "frameIndex": {"a": 1, "b": 7}})");
    // The texture rectangle itself fits the 8 by 8 sheet; the negative sourceX alone rejects the
    // row. Name "a" points at that rejected row, and "b" at row 7 of a sheet that has one row.
    EXPECT_FALSE(s->getSheet().frames[0].valid);
    EXPECT_EQ(s->getFrameIndex("a"), std::nullopt);
    EXPECT_EQ(s->getFrameIndex("b"), std::nullopt);
}

TEST_F(SheetLoading, TextThatIsNotASheetIsAnError) {
    // Covers broken JSON, a wrong root type, missing parts, sizes that are zero or out of range,
    // and deep nesting. EXPECT_THROW checks the type, so an exception of the JSON library escaping
    // unconverted would fail too.
    for (std::string text :
         {std::string("{"), std::string("[]"), std::string("{\"meta\": {}}"),
          std::string(R"({"frames": [], "meta": {"size": {"w": 0, "h": 10}}})"),
          std::string(R"({"frames": [], "meta": {}})"), std::string(R"({"sheet": {"frames": {}}})"),
          std::string(R"({"sheet": {"frames": [], "sheetContentWidth": 1e300,
                          "sheetContentHeight": -1e300}})"),
          std::string(200, '[') + std::string(200, ']')})
        EXPECT_THROW(SheetInfo::fromJson(text, "x.json"), SheetError) << text.substr(0, 40);
}

TEST_F(SheetLoading, TextureScaleIsTheRatioOfSizes) {
    corelib::SheetOptions o;
    o.sheetContentWidth = 1024;
    o.sheetContentHeight = 759;
    // 2048 / 1024 and 1518 / 759 both give exactly 2.
    auto s = corelib::textureScale(o, 2048, 1518);
    EXPECT_DOUBLE_EQ(s.x, 2.0);
    EXPECT_DOUBLE_EQ(s.y, 2.0);
    s = corelib::textureScale(o, 1024, 759);
    EXPECT_DOUBLE_EQ(s.x, 1.0);
    // A plain division would give 0 here and shrink every rectangle to nothing.
    s = corelib::textureScale(o, 0, 0);  // unknown size: no scaling
    EXPECT_DOUBLE_EQ(s.x, 1.0);
}
