// The chest's frame table comes with the content, beside its picture: it is
// read as data, a row whose rectangle leaves the picture draws nothing, and a
// table that is not a sheet gives no chest (the sticker comes out at once).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "app/ui/stickerWinScreen.h"
#include "corelib/coreapp.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
namespace sws = app::stickerWinScreen;

// The tests only read from the build's own resources. kChest is relative so that the same path can
// be appended to kRes and to the test's private copy in res_.
const fs::path kRes = KIDSAPP_TEST_RESOURCES;
const fs::path kChest = "content/interface/collection/all";

std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each test needs one order of calls: SetUp leaves the resource tree without anim_open.json,
// table() writes it, and only then may launch() open the screen that reads it.
class ChestSheet : public ::testing::Test {
  protected:
    // The build's resources, but for a chest folder of our own.
    void SetUp() override {
        // The process id and the test's name keep tests run in parallel out of each other's
        // folder; what an earlier run left under that name is removed first.
        res_ = fs::temp_directory_path() /
               ("kidsapp_chest_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(res_);
        // These real folders come before the links. Each loop below then skips the one entry that
        // already exists at its level: linking over it would throw, and a linked chest folder
        // would let table() write into the build's resources.
        fs::create_directories(res_ / kChest);
        for (const auto& e : fs::directory_iterator(kRes))
            if (e.path().filename() != "content")
                fs::create_directory_symlink(e.path(), res_ / e.path().filename());
        for (const auto& e : fs::directory_iterator(kRes / "content"))
            if (e.path().filename() != "interface")
                fs::create_directory_symlink(e.path(), res_ / "content" / e.path().filename());
        for (const auto& e : fs::directory_iterator(kRes / "content/interface"))
            if (e.path().filename() != "collection")
                fs::create_directory_symlink(e.path(),
                                             res_ / "content/interface" / e.path().filename());
        // Copies, not links, and without the table, so each test decides what stands beside the
        // picture.
        for (const auto& e : fs::directory_iterator(kRes / kChest))
            if (e.path().filename() != "anim_open.json")
                fs::copy_file(e.path(), res_ / kChest / e.path().filename());
        testsupport::HarnessOptions o;
        o.resources = res_.string();
        h = std::make_unique<testsupport::Harness>(o);
        // The configuration is reset and loaded only once the harness points at res_.
        app::GameConf::instance().reset();
        app::gameConfLoader().load();
        app::contentManager().resetForTests();
    }
    void TearDown() override {
        // Display objects are released while the harness still exists. remove_all at the end
        // deletes the links themselves and does not follow them into the build's resources.
        parent.reset();
        h.reset();
        app::GameConf::instance().reset();
        corelib::coreapp().resetForTests();
        fs::remove_all(res_);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // launch(). Opening it truncates the file, so a second call replaces the table.
    void table(const std::string& text) { std::ofstream(res_ / kChest / "anim_open.json") << text; }
    void launch() {
        parent = engine::display::newGroup();
        sws::setNextGame("multiTap");
        sws::Options o;
        o.parent = parent;
        o.item_won = "items.Quendor.pack1.apple";
        o.onComplete = [] {};
        sws::stickerWinLauncher(o);
        h->advance(1100);
    }

    std::unique_ptr<testsupport::Harness> h;
    std::shared_ptr<engine::Group> parent;
    fs::path res_;
};

TEST_F(ChestSheet, ARowLeavingThePictureDrawsNothingAndTheOthersStay) {
    auto doc = nlohmann::json::parse(read(kRes / kChest / "anim_open.json"));
    ASSERT_EQ(doc["frames"].size(), 6u);
    // JSON rows count from 0 and sheet frames from 1: row [2] here is frame(3) below and "row 3"
    // in the log, with frames 2 and 4 as its intact neighbours.
    doc["frames"][2]["frame"]["x"] = 1000;  // 1000 + its width is past the 1024 px picture
    table(doc.dump());
    launch();
    auto sprite = sws::current()->chest.sprite;
    ASSERT_TRUE(sprite);
    auto sheet = sprite->sheet();
    EXPECT_EQ(sheet->frame(3)->width, 0);
    EXPECT_GT(sheet->frame(2)->width, 0);
    EXPECT_GT(sheet->frame(4)->width, 0);
    EXPECT_TRUE(h->logged("row 3 left out, the rectangle leaves the texture"));
    // The chest's height comes from the first row's sourceSize, which the damaged third row leaves
    // alone.
    EXPECT_EQ(sws::current()->chest.h, doc["frames"][0]["sourceSize"]["h"].get<int>());
}

TEST_F(ChestSheet, ATableThatIsNotASheetGivesNoChestAndTheStickerComesOut) {
    // The first text is not JSON at all, and the last has a picture size but no rows.
    for (const char* text :
         {"return { frames = { {x = 0, y = 0, width = 10, height = 10} } }",
          R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 10, "h": 10}}]})",  // no picture size
          R"({"frames": [], "meta": {"size": {"w": 1024, "h": 512}}})"}) {
        SCOPED_TRACE(text);
        table(text);
        // Cleared each round, so that the message must come from this table and not from the one
        // before.
        h->clearLog();
        launch();
        EXPECT_EQ(sws::current()->chest.sprite, nullptr);
        EXPECT_TRUE(h->logged("[STICKER WIN]"));
        EXPECT_FALSE(h->find("stickerWin.chest"));
        EXPECT_TRUE(sws::current()->imageWon);  // revealed without a chest
        sws::closeScreen();
    }
}

}  // namespace
