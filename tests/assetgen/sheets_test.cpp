// The generated sheets and their descriptors, read back through the runtime loader.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "app/sheets/puzzlesets.h"
#include "corelib/tools/sheetinfo.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace fs = std::filesystem;
using corelib::loadSheetInfo;
using corelib::SheetFrame;

namespace {

// Root of the generated resources. Tests reach it along two paths: through the runtime loader,
// which SetUp configures with this same directory, and directly through the file system for PNG
// headers, raw JSON and media files. Comparing the two shows whether descriptors and pictures
// agree.
const fs::path kResources = KIDSAPP_TEST_RESOURCES;

// Gives each test an empty sheet cache and an empty log, so that a check on messages sees just
// those of its own loads. The resources are only read; the temporary directory is the data
// directory handed to the file layer and is removed afterwards.
class GeneratedAssets : public ::testing::Test {
  protected:
    void SetUp() override {
        data_ = fs::temp_directory_path() / ("kidsapp_assetgen_" + std::to_string(::getpid()));
        engine::files::configure(kResources.string(), data_.string());
        corelib::clearSheetCache();
        engine::logcapture::clear();
    }
    void TearDown() override { fs::remove_all(data_); }
    fs::path data_;
};

// Width and height from a PNG header.
std::pair<int, int> pngSize(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Zero-filled, so a file that is missing or too short gives 0 by 0 and fails the size
    // comparison instead of reading stale bytes.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), 24);
    // PNG stores numbers with the highest byte first. The 8-byte signature, the chunk length and
    // the chunk type take 16 bytes, so the width starts at 16 and the height at 20. Bytes 0, 0, 4,
    // 0 give 4 << 8 = 1024.
    auto be = [&](int o) { return (h[o] << 24) | (h[o + 1] << 16) | (h[o + 2] << 8) | h[o + 3]; };
    return {be(16), be(20)};
}

// Turns the optional row into text, so that a missing name can be compared as "none" and a failed
// check prints both sides readably.
std::string row(const corelib::SheetInfo& s, std::string_view name) {
    auto r = s.getFrameIndex(name);
    return r ? std::to_string(*r) : "none";
}

// Subtracts 1 because rows count from 1: row 4 is frames[3]. The name must exist in the sheet,
// since the optional is dereferenced without a test. The result refers into the record, so the
// record has to outlive it.
const SheetFrame& frame(const corelib::SheetInfo& s, std::string_view name) {
    return s.getSheet().frames.at(size_t(*s.getFrameIndex(name) - 1));
}

}  // namespace

// Every descriptor in the resources: rectangles inside texture and full frame,
// each row named exactly once, a texture of the stated size beside it.
TEST_F(GeneratedAssets, EveryDescriptorPassesTheCheck) {
    int sheets = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kResources / "Assets")) {
        if (entry.path().extension() != ".json") continue;
        // The raw document is kept beside the loaded record, because the names in the file are
        // needed below to compare against the loader's lookups.
        auto doc = nlohmann::json::parse(std::ifstream(entry.path()));
        // Other data, such as that of the puzzle sets, also lies under Assets as JSON and is
        // passed over here.
        if (!doc.contains("sheet")) continue;
        ++sheets;
        std::string rel = fs::relative(entry.path(), kResources).replace_extension("").string();
        std::string module = rel;
        std::replace(module.begin(), module.end(), '/', '.');
        SCOPED_TRACE(module);
        auto info = loadSheetInfo(module);
        const auto& sheet = info->getSheet();
        const int rows = info->getFrameCount();
        // A sheet without rows would pass the loop below without a single check.
        ASSERT_GT(rows, 0);

        auto png = kResources / corelib::sheetTexturePath(module);
        ASSERT_TRUE(fs::exists(png));
        // The size in the descriptor has to match the picture itself, because the rectangle checks
        // below rely on the descriptor's numbers.
        EXPECT_EQ(pngSize(png), std::make_pair(sheet.sheetContentWidth, sheet.sheetContentHeight));

        // A twin's full frames may be one pixel short of twice the plain ones.
        const int slack = module.ends_with("@2x") ? 1 : 0;
        for (int r = 0; r < rows; ++r) {
            const SheetFrame& f = sheet.frames[r];
            SCOPED_TRACE("row " + std::to_string(r + 1));
            EXPECT_TRUE(f.valid);
            EXPECT_GE(f.x, 0);
            EXPECT_GE(f.y, 0);
            EXPECT_LE(f.x + f.width, sheet.sheetContentWidth);
            EXPECT_LE(f.y + f.height, sheet.sheetContentHeight);
            if (f.hasSource) {
                // The slack is needed where a frame fills an odd full width. The wheel "ROUE" is
                // 169 wide in a full frame of 169. Its twin is 338 wide in a full frame of 337, so
                // 0 + 338 <= 337 + 1 just holds.
                EXPECT_LE(f.sourceX + f.width, f.sourceWidth + slack);
                EXPECT_LE(f.sourceY + f.height, f.sourceHeight + slack);
            }
        }
        // Names: as many as rows, every row once.
        std::set<int> named;
        for (const auto& [name, r] : doc["frameIndex"].items()) {
            // Also keeps row numbers in range: the loader answers nothing for a name that points
            // past the last row, and that differs from the number in the file.
            EXPECT_EQ(info->getFrameIndex(name), r.get<int>());
            named.insert(r.get<int>());
        }
        // Both counts are needed for a one-to-one match. Names for rows 1, 1, 2 in a sheet of
        // three rows have the right number of names but only two distinct rows; names for 1, 2, 3,
        // 3 have the right rows but one name too many.
        EXPECT_EQ(int(named.size()), rows);
        EXPECT_EQ(int(doc["frameIndex"].size()), rows);
    }
    // Guards against a walk that finds nothing. 43 is the number of sheets listed in the next
    // test, 34 with exact sizes and 9 with a minimum, and further sheets may be added without
    // touching it.
    EXPECT_GE(sheets, 43);
    // The loader logs each row it leaves out, so an empty log means that no sheet had one.
    EXPECT_TRUE(engine::logcapture::lines().empty());
}

TEST_F(GeneratedAssets, TextureSizesAndRowCountsAsStated) {
    // Texture size in pixels and the exact number of rows. A sheet that is regenerated with
    // another layout has to be changed here as well.
    struct Case {
        const char* module;
        int w, h, rows;
    };
    const Case cases[] = {
        {"Assets.animation.Explosion1_Spritesheet", 512, 1024, 16},
        {"Assets.animation.effet_win", 382, 224, 21},
        {"Assets.animation.anim_star_24fps", 2035, 1223, 52},
        {"Assets.animation.countdown", 990, 326, 4},
        {"Assets.barker.spritesheet_barker", 2048, 2048, 12},
        {"Assets.barker.spritesheet_buttons", 1102, 382, 4},
        {"Assets.game.anim_train_24fps", 1374, 2018, 16},
        {"Assets.game.sprite_wagons", 1742, 928, 8},
        {"Assets.inscription.spritesheet_parents", 2048, 1024, 12},
        {"Assets.loading.bubble_anim", 1002, 476, 5},
        {"Assets.loading.loading_logo", 256, 512, 7},
        {"Assets.loadingscreen.anim_ballon", 1402, 1022, 19},
        {"Assets.loadingscreen.spritesheet_loading", 2048, 2048, 4},
        {"Assets.news.spritesheet_news", 2048, 1024, 6},
        {"Assets.home.home", 1024, 759, 5},
        {"Assets.home.home2", 1024, 712, 6},
        {"Assets.home.home@2x", 2048, 1518, 5},
        {"Assets.home.home2@2x", 2048, 1424, 6},
        {"Assets.home.anim83kt_singe", 512, 1024, 45},
        {"Assets.home.anim_bram", 1950, 502, 80},
        {"Assets.home.home_animation_quendor_1", 1872, 2036, 125},
        {"Assets.home.home_animation_quendor_2", 1988, 1184, 125},
        {"Assets.home.home_animation_fimbo_1", 1064, 1996, 90},
        {"Assets.home.home_animation_fimbo_2", 1096, 2026, 90},
        {"Assets.home.home_animation_morvale_1", 2008, 503, 110},
        {"Assets.home.home_animation_morvale_2", 1648, 964, 110},
        {"Assets.home.home_animation_tillow_1", 1507, 1982, 77},
        {"Assets.home.home_animation_plinks_1", 1934, 1058, 75},
        {"Assets.home.home_animation_rix_1", 1818, 1016, 60},
        {"Assets.home.home_animation_rix_2", 1946, 934, 60},
        {"Assets.home.home_animation_rix_3", 1234, 237, 60},
        {"Assets.home.home_animation_wheel_1", 2034, 1890, 26},
        {"Assets.home.home_animation_fep_1", 316, 412, 1},
        {"Assets.home.wenna_anim", 1952, 616, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        auto s = loadSheetInfo(c.module);
        EXPECT_EQ(s->getSheet().sheetContentWidth, c.w);
        EXPECT_EQ(s->getSheet().sheetContentHeight, c.h);
        EXPECT_EQ(s->getFrameCount(), c.rows);
    }
    // Sheets whose rows are ours: at least the rows their users play.
    const std::pair<const char*, int> atLeast[] = {
        {"Assets.animation.SSHEET_ANIMATION", 43},
        {"Assets.animation_webtv.spritesheet_anim_webtv", 4},
        {"Assets.mag_common.all_ssheet_help_touchpos", 31},
        {"Assets.home.sindo_anim", 31},
        {"Assets.home.tavi_anim", 20},
        {"Assets.home.fimbo_anim", 67},
        {"Assets.home.tillow_anim", 28},
        {"Assets.home.anim83kt_grumplet", 45},
        {"Assets.home.anim83kt_wenna", 45},
    };
    // Only a lower bound, so these sheets may gain rows without breaking the test.
    for (auto [module, rows] : atLeast)
        EXPECT_GE(loadSheetInfo(module)->getFrameCount(), rows) << module;
    auto tavi = loadSheetInfo("Assets.home.tavi_anim");
    // Row counts say nothing about names, so the ones listed here are looked up as well. The check
    // is only that each exists, whichever row it has.
    EXPECT_TRUE(tavi->getFrameIndex("Terre"));
    auto fimbo = loadSheetInfo("Assets.home.fimbo_anim");
    for (auto n : {"A_01", "A_02", "A_03", "A_04", "A_05"})
        EXPECT_TRUE(fimbo->getFrameIndex(n)) << n;
}

TEST_F(GeneratedAssets, NamesAreExact) {
    auto countdown = loadSheetInfo("Assets.animation.countdown");
    EXPECT_EQ(row(*countdown, "1"), "1");
    EXPECT_EQ(row(*countdown, "2"), "2");
    EXPECT_EQ(row(*countdown, "3"), "3");
    EXPECT_EQ(row(*countdown, "go"), "4");
    // A name is never read as a row number: row 4 exists, but it is called "go".
    EXPECT_EQ(row(*countdown, "4"), "none");
    // Upper and lower case are distinct.
    EXPECT_EQ(row(*countdown, "Go"), "none");

    auto wagons = loadSheetInfo("Assets.game.sprite_wagons");
    EXPECT_EQ(row(*wagons, "wagon_blue"), "1");
    EXPECT_EQ(row(*wagons, "Wagon_blue"), "none");
    // The suffix belongs to neither the stored name nor the lookup.
    EXPECT_EQ(row(*wagons, "wagon_blue.png"), "none");
    EXPECT_EQ(row(*wagons, "wagon_white"), "none");

    auto loading = loadSheetInfo("Assets.loadingscreen.spritesheet_loading");
    // This name really contains a space; the spelling with an underscore is a different name and
    // finds nothing.
    EXPECT_EQ(row(*loading, "loading_screen_back bar"), "1");
    EXPECT_EQ(row(*loading, "loading_screen_back_bar"), "none");

    auto logo = loadSheetInfo("Assets.loading.loading_logo");
    EXPECT_EQ(row(*logo, "7"), "7");
    EXPECT_EQ(row(*logo, "0"), "none");
    EXPECT_EQ(row(*logo, "8"), "none");

    auto barker = loadSheetInfo("Assets.barker.spritesheet_barker");
    EXPECT_EQ(row(*barker, "home_activitybutton_games_off"), "9");
    // No match on a prefix: the state suffix "_off" is part of the name, and leaving it out finds
    // nothing.
    EXPECT_EQ(row(*barker, "home_activitybutton_games"), "none");
    EXPECT_EQ(row(*barker, "home_activitybutton_books_on"), "none");
    EXPECT_EQ(row(*barker, "home_cloud_1"), "none");

    auto parents = loadSheetInfo("Assets.inscription.spritesheet_parents");
    for (auto tab : {"account", "apps", "grey", "languages"}) {
        // Each tab needs both of its states; which rows they occupy is left open.
        EXPECT_NE(row(*parents, std::string(tab) + "_on"), "none");
        EXPECT_NE(row(*parents, std::string(tab) + "_off"), "none");
    }
    EXPECT_EQ(row(*parents, "music_on"), "none");

    auto home = loadSheetInfo("Assets.home.home");
    const char* homeNames[] = {"BALLON_QRDOP", "BALLON_JAUNE_PETIT", "BALLON_ORANGE",
                               "BALLON_PARENTS", "SOL_CHAPITEAU_1"};
    // The array is in row order, so entry 0 has to be row 1 and entry 4 row 5.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(home->getFrameIndex(homeNames[i]), i + 1);
    EXPECT_EQ(row(*home, "SOL_CHAPITEAU_2"), "none");
    auto home2 = loadSheetInfo("Assets.home.home2");
    EXPECT_EQ(row(*home2, "1EPLAN_1"), "1");
    // The two home sheets have separate name tables: "SOL_CHAPITEAU_2" is found here, but not in
    // the plain home sheet above.
    EXPECT_EQ(row(*home2, "SOL_CHAPITEAU_2"), "5");
    EXPECT_EQ(row(*home2, "TITRE_TAMAROO"), "none");
    EXPECT_EQ(row(*home2, "fleche_droit"), "none");

    auto quendor = loadSheetInfo("Assets.home.home_animation_quendor_1");
    EXPECT_EQ(row(*quendor, "anim0001"), "1");
    // The number is padded to four digits, and the padding counts: "anim0125" is row 125 while
    // "anim125" is unknown.
    EXPECT_EQ(row(*quendor, "anim0125"), "125");
    EXPECT_EQ(row(*quendor, "anim0126"), "none");
    EXPECT_EQ(row(*quendor, "anim125"), "none");
    auto fep = loadSheetInfo("Assets.home.home_animation_fep_1");
    // A sheet with a single row has no number in its name.
    EXPECT_EQ(row(*fep, "anim"), "1");
    EXPECT_EQ(row(*fep, "anim0001"), "none");
    auto win = loadSheetInfo("Assets.animation.effet_win");
    // The numbering in these names starts at 50002, so the row is the number minus 50001: 50017
    // gives row 16, and 50001 would be row 0 and does not exist.
    EXPECT_EQ(row(*win, "effet_clean_CS50002"), "1");
    EXPECT_EQ(row(*win, "effet_clean_CS50017"), "16");
    EXPECT_EQ(row(*win, "effet_clean_CS50001"), "none");
}

// Held rows are identical records; blank rows share one 1 by 1 texel and keep
// the full frame.
TEST_F(GeneratedAssets, HeldAndBlankRows) {
    // Returns a copy of the rows, so the result stays usable after the pointer to the record is
    // gone. Indices below count from 0: row r is element r - 1.
    auto rowsOf = [](const char* module) { return loadSheetInfo(module)->getSheet().frames; };
    // The size alone would also match a real picture of one texel; a blank row must in addition
    // carry a full frame and sit at its origin.
    auto isBlank = [](const SheetFrame& f) {
        return f.width == 1 && f.height == 1 && f.hasSource && f.sourceX == 0 && f.sourceY == 0;
    };

    auto explosion = rowsOf("Assets.animation.Explosion1_Spritesheet");
    // Row 16, the last one, is blank yet still reports the 512 by 256 full frame of the others, so
    // its layout size does not jump when it is shown.
    EXPECT_TRUE(isBlank(explosion[15]));
    EXPECT_EQ(explosion[15].fullWidth(), 512);
    EXPECT_EQ(explosion[15].fullHeight(), 256);
    for (int r = 0; r < 15; ++r) {
        EXPECT_FALSE(isBlank(explosion[r]));
        EXPECT_EQ(explosion[r].fullWidth(), 512);
        EXPECT_EQ(explosion[r].fullHeight(), 256);
    }

    auto win = rowsOf("Assets.animation.effet_win");
    // Row numbers counted from 1, so the loop starts at 1 as well and subtracts 1 for the index.
    const std::set<int> winBlank = {4, 5, 6, 11, 12, 13, 14, 21};
    for (int r = 1; r <= 21; ++r) {
        EXPECT_EQ(isBlank(win[r - 1]), winBlank.count(r) == 1) << r;
        if (winBlank.count(r)) {
            // Element 3 is row 4, the first blank one. Equality with it means that all eight blank
            // rows use the same texel and the same full frame.
            EXPECT_EQ(win[r - 1], win[3]) << r;
        }
        EXPECT_EQ(win[r - 1].fullWidth(), 512);
        EXPECT_EQ(win[r - 1].fullHeight(), 340);
    }
    EXPECT_FALSE(isBlank(win[15]));  // the shared explosion stops here, on a visible sparkle

    auto star = rowsOf("Assets.animation.anim_star_24fps");
    EXPECT_TRUE(isBlank(star[0]));
    // The first and the last of the 52 rows are one blank record; the loop below requires all 50
    // rows between them to be drawn.
    EXPECT_EQ(star[0], star[51]);
    for (int r = 1; r < 51; ++r) EXPECT_FALSE(isBlank(star[r])) << r + 1;

    auto bubble = rowsOf("Assets.loading.bubble_anim");
    EXPECT_TRUE(isBlank(bubble[4]));
    EXPECT_EQ(bubble[0].width, 212);
    EXPECT_EQ(bubble[3].width, 400);
    EXPECT_EQ(bubble[3].height, 378);

    auto balloon = rowsOf("Assets.loadingscreen.anim_ballon");
    // Rows 1 and 2 are one held picture, and row 3 stands alone. After that rows go in pairs, 4
    // with 5 up to 18 with 19, since element a - 1 is row a and element a is row a + 1.
    EXPECT_EQ(balloon[0], balloon[1]);
    for (int a : {4, 6, 8, 10, 12, 14, 16, 18}) EXPECT_EQ(balloon[a - 1], balloon[a]) << a;
    // Row 18 is blank, and by the pair check above row 19 is too.
    EXPECT_TRUE(isBlank(balloon[17]));
    std::set<std::string> distinct;
    for (const auto& f : balloon)
        if (!isBlank(f)) distinct.insert(std::to_string(f.x) + "," + std::to_string(f.y));
    // Counts texture positions of drawn rows: one for rows 1 and 2, one for row 3 and seven for
    // the pairs from 4 to 17, which makes 9. A held picture packed twice would raise the number.
    EXPECT_EQ(distinct.size(), 9u);
    EXPECT_EQ(balloon[0].fullWidth(), 1000);
    // The full frame belongs to the row, not to the sheet: row 1 has a width of 1000 and row 3 one
    // of 512.
    EXPECT_EQ(balloon[2].fullWidth(), 512);
    EXPECT_EQ(balloon[0].width, 452);
    EXPECT_EQ(balloon[0].height, 610);

    auto train = rowsOf("Assets.game.anim_train_24fps");
    // Row 16 repeats row 1. Between them lie seven pairs, 2 with 3 up to 14 with 15.
    EXPECT_EQ(train[15], train[0]);
    for (int a = 2; a <= 14; a += 2) {
        EXPECT_EQ(train[a - 1], train[a]) << a;
        // Each pair must also differ from the row before it, otherwise a sheet of sixteen equal
        // rows would pass.
        EXPECT_NE(train[a - 1], train[a - 2]) << a;
    }
    // x and y are taken from the record itself, so the packing position stays free and only the
    // size, the offset and the full frame are fixed.
    EXPECT_EQ(train[0], (SheetFrame{train[0].x, train[0].y, 684, 502, true, 0, 1, 688, 504}));

    auto singe = rowsOf("Assets.home.anim83kt_singe");
    // Pairs are rows 1 with 2 up to 43 with 44. Row 45 has no partner and must show something new.
    for (int a = 1; a <= 43; a += 2) EXPECT_EQ(singe[a - 1], singe[a]) << a;
    EXPECT_NE(singe[44], singe[43]);
    for (const auto& f : singe) {
        EXPECT_TRUE(f.hasSource);
        EXPECT_EQ(f.fullWidth(), 386);
        EXPECT_EQ(f.fullHeight(), 508);
    }

    auto rix3 = rowsOf("Assets.home.home_animation_rix_3");
    // Indices are one below the rows: row 21 repeats row 9, and row 29 repeats row 17.
    EXPECT_EQ(rix3[20], rix3[8]);
    EXPECT_EQ(rix3[28], rix3[16]);
    // A B C B A B C B A, two rows each, from row 37.
    const int swing[] = {37, 39, 41, 39, 37, 39, 41, 39, 37};
    for (int k = 0; k < 9; ++k) {
        // Step k covers rows 37 + 2k and 38 + 2k. For k = 3 these are rows 43 and 44, and both
        // must equal row 39, the B picture. The nine steps end at row 54.
        EXPECT_EQ(rix3[36 + 2 * k], rix3[swing[k] - 1]) << k;
        EXPECT_EQ(rix3[37 + 2 * k], rix3[swing[k] - 1]) << k;
    }
}

TEST_F(GeneratedAssets, StatedRectangles) {
    auto countdown = loadSheetInfo("Assets.animation.countdown");
    const std::pair<const char*, std::pair<int, int>> sizes[] = {
        {"1", {88, 308}}, {"2", {280, 302}}, {"3", {294, 322}}, {"go", {318, 170}}};
    for (auto [name, wh] : sizes) {
        const auto& f = frame(*countdown, name);
        // Sizes are those of the trimmed pictures and differ from row to row, while the full frame
        // is 322 by 322 for all four, so the pictures keep their place when one replaces another.
        EXPECT_EQ(std::make_pair(f.width, f.height), wh) << name;
        EXPECT_EQ(f.fullWidth(), 322);
        EXPECT_EQ(f.fullHeight(), 322);
    }
    auto parents = loadSheetInfo("Assets.inscription.spritesheet_parents");
    // Position taken from the record, as the packing may change. The trimmed height of 186 starts
    // 22 below the top, ending at 208 of 232.
    EXPECT_EQ(frame(*parents, "account_off"),
              (SheetFrame{frame(*parents, "account_off").x, frame(*parents, "account_off").y, 340,
                          186, true, 0, 22, 346, 232}));
    // The two states of a tab may differ in form: this one has no separate full frame.
    EXPECT_FALSE(frame(*parents, "account_on").hasSource);
    EXPECT_EQ(frame(*parents, "footer").width, 1136);
    const auto& popup = frame(*parents, "popup");
    // Trimmed at the top only: 10 + 600 = 610 reaches the bottom of the full frame.
    EXPECT_EQ(std::make_tuple(popup.width, popup.height, popup.sourceY, popup.sourceHeight),
              std::make_tuple(890, 600, 10, 610));

    auto buttons = loadSheetInfo("Assets.barker.spritesheet_buttons");
    const auto& on = frame(*buttons, "home_activitybutton_videos_on");
    EXPECT_EQ(std::make_tuple(on.width, on.height, on.sourceX, on.sourceY, on.sourceWidth),
              std::make_tuple(324, 378, 0, 18, 326));
    auto wagons = loadSheetInfo("Assets.game.sprite_wagons");
    EXPECT_FALSE(frame(*wagons, "wagon_red").hasSource);
    EXPECT_EQ(frame(*wagons, "wagon_pink").sourceHeight, 312);
    auto news = loadSheetInfo("Assets.news.spritesheet_news");
    EXPECT_EQ(frame(*news, "clouds_front").sourceY, 22);
    EXPECT_EQ(frame(*news, "clouds_front").height, 99);

    auto home2 = loadSheetInfo("Assets.home.home2");
    const auto& strip = frame(*home2, "1EPLAN_1");
    // A strip 2 pixels high at the very bottom of its full frame: the offset of 178 plus 2 gives
    // 180. Losing the offset would draw it at the top.
    EXPECT_EQ(std::make_tuple(strip.width, strip.height, strip.sourceY + strip.height,
                              strip.fullWidth(), strip.fullHeight()),
              std::make_tuple(442, 2, 180, 442, 180));
    EXPECT_FALSE(frame(*home2, "SUPPORT_ROUE").hasSource);
    const auto& roue = frame(*home2, "ROUE");
    // A full frame is recorded although the width is untrimmed, 169 in both. The twin test relies
    // on this odd width.
    EXPECT_TRUE(roue.hasSource);
    EXPECT_EQ(std::make_tuple(roue.sourceX, roue.sourceY, roue.sourceWidth, roue.width),
              std::make_tuple(0, 0, 169, 169));
    auto home = loadSheetInfo("Assets.home.home");
    // The same picture width is required in both home sheets, though the rows have different names
    // and numbers.
    EXPECT_EQ(frame(*home, "SOL_CHAPITEAU_1").width, frame(*home2, "SOL_CHAPITEAU_2").width);
    EXPECT_EQ(frame(*home, "SOL_CHAPITEAU_1").fullHeight(), 647);
}

// The twins: same names and rows, every texture position and size doubled,
// full sizes doubled or one pixel less; the plain descriptor maps onto the
// twin's texture by the ratio of the two sizes.
TEST_F(GeneratedAssets, TwinsDoubleThePlainSheets) {
    for (std::string m : {"Assets.home.home", "Assets.home.home2"}) {
        auto one = loadSheetInfo(m);
        auto two = loadSheetInfo(m + "@2x");
        // Must stop the test on a difference, because the loop uses the row numbers of one sheet
        // to index the other.
        ASSERT_EQ(one->getFrameCount(), two->getFrameCount());
        for (int r = 0; r < one->getFrameCount(); ++r) {
            const auto& a = one->getSheet().frames[r];
            const auto& b = two->getSheet().frames[r];
            EXPECT_EQ(std::make_tuple(b.x, b.y, b.width, b.height, b.sourceX, b.sourceY),
                      std::make_tuple(2 * a.x, 2 * a.y, 2 * a.width, 2 * a.height, 2 * a.sourceX,
                                      2 * a.sourceY));
            // A full width of 31 may become 62 or 61, nothing else. The rectangles above have no
            // such margin and must double exactly.
            EXPECT_GE(b.fullWidth(), 2 * a.fullWidth() - 1);
            EXPECT_LE(b.fullWidth(), 2 * a.fullWidth());
            EXPECT_GE(b.fullHeight(), 2 * a.fullHeight() - 1);
        }
        auto [w, h] = pngSize(kResources / corelib::sheetTexturePath(m + "@2x"));
        // Divides the twin's pixel size by the plain sheet's stated size, 2048 / 1024 for the
        // first sheet. Getting 2 on both axes lets plain rectangles address the larger texture.
        auto scale = corelib::textureScale(one->getSheet(), w, h);
        EXPECT_DOUBLE_EQ(scale.x, 2.0);
        EXPECT_DOUBLE_EQ(scale.y, 2.0);
    }
    auto twin = loadSheetInfo("Assets.home.home@2x");
    EXPECT_EQ(twin->getFrameIndex("SOL_CHAPITEAU_1"), 5);
    // Odd full widths that come out one short of double: 61 = 2 * 31 - 1 here, and 337 = 2 * 169 -
    // 1 for the wheel below.
    EXPECT_EQ(frame(*twin, "BALLON_QRDOP").fullWidth(), 61);
    EXPECT_EQ(frame(*twin, "BALLON_QRDOP").fullHeight(), 77);
    EXPECT_EQ(frame(*loadSheetInfo("Assets.home.home2@2x"), "ROUE").fullWidth(), 337);
}

// Pictures laid over others are drawn on transparency (rays turned over the
// sky, clouds, balloons, characters, the marks on tiles); backdrops stay opaque.
TEST_F(GeneratedAssets, OverlaysAreTransparentAndBackdropsOpaque) {
    // Takes a point as fractions of the picture, so the cases do not depend on its size. A
    // fraction of 1.0 would land one past the last pixel, hence the clamp. Alpha is the top byte
    // of the pixel.
    auto alpha = [](const engine::Texture& t, double fx, double fy) {
        int x = std::clamp(int(fx * t.width()), 0, t.width() - 1);
        int y = std::clamp(int(fy * t.height()), 0, t.height() - 1);
        return int(t.pixel(x, y) >> 24);
    };
    // A sample point in fractions and the accepted alpha, both ends included: 0 to 0 is fully
    // transparent, 255 to 255 fully opaque, and a range such as 1 to 160 asks for something
    // visible that still lets the ground through.
    struct Case {
        const char* path;
        double fx, fy;
        int minAlpha, maxAlpha;
    };
    const Case cases[] = {
        {"Assets/loadingscreen/loading_godrays.png", 0.02, 0.02, 0, 0},   // corners: nothing
        {"Assets/loadingscreen/loading_godrays.png", 0.98, 0.5, 0, 160},  // see-through rays
        {"Assets/loadingscreen/loading_godrays.png", 0.5, 0.5, 1, 160},
        {"Assets/home/home_cloud.png", 0.01, 0.01, 0, 0},
        {"Assets/home/home_cloud.png", 0.5, 0.7, 255, 255},
        {"Assets/home/home_stars.png", 0.0, 0.0, 0, 0},
        {"Assets/licenses/tv.png", 0.05, 0.05, 0, 0},  // the thumbnail shows through
        {"Assets/licenses/starred.png", 0.02, 0.02, 0, 0},
        {"Assets/licenses/starred.png", 0.5, 0.5, 255, 255},
        {"Assets/common/new_en.png", 0.02, 0.02, 0, 0},
        {"Assets/loadingscreen/loading_shadow_ballon.png", 0.5, 0.5, 1, 128},
        {"Assets/settings/flag_fr.png", 0.5, 0.5, 255, 255},
        {"Assets/common/bg_langue.jpg", 0.0, 0.0, 255, 255},
        {"Assets/common/home.jpg", 1.0, 1.0, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.fx) + "," +
                     std::to_string(c.fy));
        auto t = engine::textures::load(c.path, engine::BaseDir::Resources);
        ASSERT_TRUE(t);
        int a = alpha(*t, c.fx, c.fy);
        EXPECT_GE(a, c.minAlpha);
        EXPECT_LE(a, c.maxAlpha);
    }
    // Sheet rows: the corners of balloons, wheels and characters are empty.
    const std::pair<const char*, const char*> rows[] = {
        {"Assets.home.home", "BALLON_ORANGE"},
        {"Assets.home.home", "SOL_CHAPITEAU_1"},
        {"Assets.home.home2", "ROUE"},
        {"Assets.home.anim83kt_singe", "Tassolin0001"},
        {"Assets.loadingscreen.spritesheet_loading", "loading_screen_godray"},
        {"Assets.news.spritesheet_news", "clouds_front"},
    };
    for (auto [module, name] : rows) {
        SCOPED_TRACE(std::string(module) + " " + name);
        auto info = loadSheetInfo(module);
        const SheetFrame& f = frame(*info, name);
        auto t = engine::textures::load(corelib::sheetTexturePath(module), engine::BaseDir::Resources);
        ASSERT_TRUE(t);
        // Upper left and upper right texel of the row's rectangle, not of the whole texture. The
        // last column is x + width - 1.
        EXPECT_EQ(t->pixel(f.x, f.y) >> 24, 0u);
        EXPECT_EQ(t->pixel(f.x + f.width - 1, f.y) >> 24, 0u);
        int drawn = 0;
        // Samples 19 points along the middle line, at 1/20 to 19/20 of the width, and counts those
        // with any alpha. This keeps an entirely empty picture from passing on its transparent
        // corners.
        for (int i = 1; i < 20; ++i)
            drawn += (t->pixel(f.x + f.width * i / 20, f.y + f.height / 2) >> 24) > 0;
        EXPECT_GT(drawn, 3);  // something is drawn across the middle
    }
}

// The pictures show what they name and never print their own name on the art: no
// ink where a frame name used to be written (the sun's face, the middle of a cloud,
// the grass in front of the big tent). Premultiplied pixels: the luminance of the
// colour over a white ground.
TEST_F(GeneratedAssets, PicturesCarryNoFrameNames) {
    // Premultiplied colour plus (1 - alpha) is the colour as seen over white. A fully transparent
    // pixel gives 1, opaque black gives 0, and black with alpha 128 gives about 0.5, so empty
    // areas never count as ink.
    auto lum = [](std::uint32_t p) {
        const double a = (p >> 24) / 255.0, r = ((p >> 16) & 255) / 255.0,
                     g = ((p >> 8) & 255) / 255.0, b = (p & 255) / 255.0;
        return 0.2126 * (r + 1 - a) + 0.7152 * (g + 1 - a) + 0.0722 * (b + 1 - a);
    };
    // Pixels darker than `below` in the box (fractions of the rectangle).
    auto ink = [&](const engine::Texture& t, int x0, int y0, int w, int h, double fx0, double fy0,
                   double fx1, double fy1, double below) {
        // The box is given in fractions of the rectangle at (x0, y0), so the same function serves
        // whole pictures and single rows of a sheet. The upper bounds are excluded.
        int n = 0;
        for (int y = y0 + int(fy0 * h); y < y0 + int(fy1 * h); ++y)
            for (int x = x0 + int(fx0 * w); x < x0 + int(fx1 * w); ++x)
                n += lum(t.pixel(x, y)) < below;
        return n;
    };
    auto sun = engine::textures::load("Assets/home/home_sun.png", engine::BaseDir::Resources);
    ASSERT_TRUE(sun);
    EXPECT_EQ(ink(*sun, 0, 0, sun->width(), sun->height(), 0.3, 0.45, 0.7, 0.6, 0.45), 0);
    auto cloud = engine::textures::load("Assets/home/home_cloud.png", engine::BaseDir::Resources);
    ASSERT_TRUE(cloud);
    // The threshold is higher than for the sun, so even fairly light grey marks in the cloud are
    // counted.
    EXPECT_EQ(ink(*cloud, 0, 0, cloud->width(), cloud->height(), 0.3, 0.62, 0.7, 0.82, 0.75), 0);
    auto info = loadSheetInfo("Assets.home.home");
    const SheetFrame& tent = frame(*info, "SOL_CHAPITEAU_1");
    auto sheet = engine::textures::load(corelib::sheetTexturePath("Assets.home.home"),
                                        engine::BaseDir::Resources);
    ASSERT_TRUE(sheet);
    // The box starts from the row's own rectangle in the sheet. It is a thin band, from 91.5% to
    // 94.5% of the tent's height and 42% to 58% of its width.
    EXPECT_EQ(ink(*sheet, tent.x, tent.y, tent.width, tent.height, 0.42, 0.915, 0.58, 0.945, 0.3),
              0);
    // A text button keeps its words: the series screen's category buttons.
    auto buttons = loadSheetInfo("Assets.barker.spritesheet_buttons");
    const SheetFrame& on = frame(*buttons, "home_activitybutton_games_on");
    auto bt = engine::textures::load(corelib::sheetTexturePath("Assets.barker.spritesheet_buttons"),
                                     engine::BaseDir::Resources);
    ASSERT_TRUE(bt);
    // The opposite check: dark pixels must be found here. It also shows that the count reacts to
    // lettering, so the zeros above mean something.
    EXPECT_GT(ink(*bt, on.x, on.y, on.width, on.height, 0.1, 0.3, 0.9, 0.7, 0.3), 20);
}

TEST_F(GeneratedAssets, PuzzleSetsAndMasks) {
    const std::tuple<const char*, int, int> sets[] = {
        {"set1", 2, 2}, {"set2", 3, 2}, {"set3", 4, 3}, {"set4", 4, 4}};
    for (auto [name, cols, lines] : sets) {
        SCOPED_TRACE(name);
        const auto& d = app::loadSetData(name);
        EXPECT_EQ(d.cols, cols);
        EXPECT_EQ(d.lines, lines);
        // Same address, so the second call returns the stored data instead of loading it again.
        EXPECT_EQ(&d, &app::loadSetData(name));
        fs::path dir = kResources / app::puzzleSetFolder(name);
        std::pair<int, int> size{};
        // Pieces are numbered from 1 without gaps, up to columns times lines: set3 has 4 * 3 = 12.
        for (int i = 1; i <= cols * lines; ++i) {
            auto p = dir / ("piece" + std::to_string(i) + ".png");
            ASSERT_TRUE(fs::exists(p)) << p;
            auto s = pngSize(p);
            // The first piece sets the size that the others in the set must share.
            if (i == 1) size = s;
            EXPECT_EQ(s, size);
            // Width to height is 4 to 3, written as products to stay in whole numbers: 400 by 300
            // gives 1200 on both sides.
            EXPECT_EQ(s.first * 3, s.second * 4);
        }
        // One more piece than the grid holds would point to a grid size that does not match the
        // pictures.
        EXPECT_FALSE(fs::exists(dir / ("piece" + std::to_string(cols * lines + 1) + ".png")));
    }
    // Unlike puzzleSetName, which falls back to a default, loading the data of an unknown set is
    // an error, of the same type as for sheets.
    EXPECT_THROW(app::loadSetData("set9"), corelib::SheetError);
}

// A set name from content names a module: only the app's sets are taken.
TEST_F(GeneratedAssets, UnknownPuzzleSetFallsBackToTheDefault) {
    EXPECT_EQ(app::puzzleSetName("set1"), "set1");
    // An empty name also selects the default set.
    EXPECT_EQ(app::puzzleSetName(""), "set3");
    // Names must match in full: another case, a trailing space or a path that passes through a
    // real set are all refused.
    for (auto bad : {"set5", "../../conf/local", "set1/../set2", "Set1", "set1 "}) {
        // Emptied for each name, so the message below must come from this one and not from the
        // name before.
        engine::logcapture::clear();
        EXPECT_EQ(app::puzzleSetName(bad), "set3") << bad;
        EXPECT_TRUE(engine::logcapture::contains("unknown puzzle set")) << bad;
    }
    // The folder is built from the checked name, so the text passed in does not reach the path.
    EXPECT_EQ(app::puzzleSetFolder("../x"), "Assets/puzzle/set3/");
}

TEST_F(GeneratedAssets, SoundsVoicesAndVideos) {
    for (auto p : {"game/win.mp3", "game/wrong.mp3", "loadingscreen/son_ballon.mp3",
                   "audio/explosion.mp3", "audio/sifflement.mp3", "audio/common/sound_clouds.mp3",
                   "audio/music.mp3", "audio/en/intro_1.mp3", "audio/fr/motivation_6.mp3",
                   "audio/en/win5.mp3", "audio/en/tuto_memory.mp3", "letters/FR/a.mp3",
                   "licenses/Number/9.mp3", "video/intro_en.mp4"}) {
        auto path = kResources / "Assets" / p;
        ASSERT_TRUE(fs::exists(path)) << p;
        // The files are not decoded. The size limit only catches ones that are empty or hold
        // little more than a header.
        EXPECT_GT(fs::file_size(path), 500u) << p;
    }
}
