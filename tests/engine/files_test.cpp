/*
 * Checks the engine's file layer against real folders on disk: path checking, whole-file reads and
 * writes, listing, removal, backup marks and moves between base folders. The fixture builds a
 * throwaway tree with a resource side (`res`) and a writable side (`data`), then calls
 * `files::configure`, which has to come before any other `files` call because those calls take
 * only a relative path and a `BaseDir`. Results are often cross-checked through `std::filesystem`
 * or `stat`, so a mistake in the layer cannot hide behind its own answers. One test runs without
 * the fixture and covers the roots chosen when no data folder is given.
 */
#include "engine/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/log.h"

namespace fs = std::filesystem;
using engine::BaseDir;
namespace files = engine::files;

namespace {
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id plus test name keeps tests that run in parallel from sharing a tree.
        base_ = fs::temp_directory_path() /
                ("kidsapp_files_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a run that died before TearDown may have left a tree under
        // this same name.
        fs::remove_all(base_);
        fs::create_directories(base_ / "res" / "conf");
        std::ofstream(base_ / "res" / "conf" / "core.json") << "{}";
        // The data folder is not created here; RootsAndPathChecks relies on configure making its
        // subfolders.
        files::configure((base_ / "res").string(), (base_ / "data").string());
    }
    void TearDown() override { fs::remove_all(base_); }
    fs::path base_;
};
}  // namespace

TEST_F(FilesTest, RootsAndPathChecks) {
    EXPECT_EQ(files::root(BaseDir::Documents), (base_ / "data" / "documents").string());
    EXPECT_TRUE(fs::is_directory(base_ / "data" / "caches"));
    EXPECT_TRUE(fs::is_directory(base_ / "data" / "tmp"));
    EXPECT_STREQ(engine::baseDirName(BaseDir::Caches), "CachesDirectory");

    EXPECT_EQ(*files::path("", BaseDir::Resources), (base_ / "res").string());
    // Doubled slashes and "." parts are dropped, so different spellings give one path.
    EXPECT_EQ(*files::path("conf//./core.json", BaseDir::Resources),
              (base_ / "res" / "conf" / "core.json").string());
    // A ".." part is refused even where the result would stay inside the base: "a/.." would
    // resolve to the base itself and still fails.
    for (const char* bad : {"/etc/passwd", "../x", "a/../../x", "a/..", ".."})
        EXPECT_FALSE(files::path(bad, BaseDir::Documents)) << bad;
    // The explicit length 3 carries the NUL into the view; built from the bare literal, it would
    // end after "a".
    EXPECT_FALSE(files::path(std::string_view("a\0b", 3), BaseDir::Documents));
    EXPECT_TRUE(files::path("a..b/..c", BaseDir::Documents));  // dots inside names are fine
    EXPECT_FALSE(files::readFile("../res/conf/core.json", BaseDir::Documents));
}

TEST_F(FilesTest, AtomicWriteReadAndPrivateMode) {
    ASSERT_TRUE(files::writeFile("saves/deep/one.json", "{\"a\":1}", BaseDir::Documents, true));
    EXPECT_EQ(*files::readFile("saves/deep/one.json", BaseDir::Documents), "{\"a\":1}");
    struct stat st {};
    // ASSERT, because the mode bits in st mean nothing if stat fails.
    ASSERT_EQ(::stat(files::path("saves/deep/one.json", BaseDir::Documents)->c_str(), &st), 0);
    // The mask strips the file type bits from st_mode, leaving owner read and write only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(files::writeFile("saves/deep/one.json", "second", BaseDir::Documents));
    EXPECT_EQ(*files::readFile("saves/deep/one.json", BaseDir::Documents), "second");
    // The first content was 7 bytes and "second" is 6, so this also shows that no tail of the old
    // text survives.
    EXPECT_EQ(files::fileSize("saves/deep/one.json", BaseDir::Documents), 6);
    // No temporary file is left beside it.
    EXPECT_EQ(files::list("saves/deep", BaseDir::Documents), std::vector<std::string>{"one.json"});

    // Embedded NUL and a non-ASCII byte: the length 4 must be given, or the string would stop
    // after "a".
    std::string binary("a\0b\xff", 4);
    ASSERT_TRUE(files::writeFile("bin", binary, BaseDir::Caches));
    EXPECT_EQ(*files::readFile("bin", BaseDir::Caches), binary);
    ASSERT_TRUE(files::writeFile("empty", "", BaseDir::Temporary));
    EXPECT_EQ(*files::readFile("empty", BaseDir::Temporary), "");

    EXPECT_FALSE(files::writeFile("../escape", "x", BaseDir::Documents));
    EXPECT_FALSE(files::writeFile("new.json", "x", BaseDir::Resources));
    // "../escape" from documents would have landed directly in data.
    EXPECT_FALSE(fs::exists(base_ / "data" / "escape"));
    EXPECT_FALSE(files::readFile("missing", BaseDir::Documents));
    EXPECT_FALSE(files::readFile("saves", BaseDir::Documents));  // a folder is not a file
    // -1 keeps a missing file distinct from an empty one, whose size is 0.
    EXPECT_EQ(files::fileSize("missing", BaseDir::Documents), -1);
}

TEST_F(FilesTest, WriteOverAFolderFailsAndKeepsIt) {
    ASSERT_TRUE(files::makeDir("taken/inner", BaseDir::Documents));
    EXPECT_FALSE(files::writeFile("taken", "x", BaseDir::Documents));
    EXPECT_TRUE(files::isDirectory("taken/inner", BaseDir::Documents));
    // The exact list also proves that the failed write left no temporary file behind.
    EXPECT_EQ(files::list("", BaseDir::Documents), std::vector<std::string>{"taken"});
}

TEST_F(FilesTest, ListingRemovalAndReasons) {
    EXPECT_TRUE(files::list("nowhere", BaseDir::Documents).empty());
    // Written out of order, so the listing below has to sort; it also stays at one level, showing
    // "c" but not "c/d.txt".
    for (const char* n : {"b.txt", "a.txt", "c/d.txt"})
        ASSERT_TRUE(files::writeFile(n, n, BaseDir::Documents));
    EXPECT_EQ(files::list("", BaseDir::Documents),
              (std::vector<std::string>{"a.txt", "b.txt", "c"}));
    EXPECT_TRUE(files::exists("c", BaseDir::Documents));
    EXPECT_TRUE(files::isDirectory("c", BaseDir::Documents));
    EXPECT_FALSE(files::isDirectory("a.txt", BaseDir::Documents));

    std::string why;
    EXPECT_FALSE(files::remove("c", BaseDir::Documents, &why));
    EXPECT_NE(why.find("not empty"), std::string::npos) << why;
    EXPECT_FALSE(files::remove("nothere", BaseDir::Documents, &why));
    EXPECT_EQ(why, "No such file or directory");
    // The file does exist, so the refusal comes from the resources being read-only.
    EXPECT_FALSE(files::remove("conf/core.json", BaseDir::Resources, &why));
    EXPECT_TRUE(fs::exists(base_ / "res" / "conf" / "core.json"));
    EXPECT_TRUE(files::remove("a.txt", BaseDir::Documents, &why));
    // Success clears the reason left by the earlier failures.
    EXPECT_TRUE(why.empty());

    EXPECT_TRUE(files::removeTree("c", BaseDir::Documents));
    EXPECT_FALSE(files::exists("c", BaseDir::Documents));
    // An empty path means the base folder itself: its contents go, here b.txt.
    EXPECT_TRUE(files::removeTree("", BaseDir::Documents));
    EXPECT_TRUE(files::list("", BaseDir::Documents).empty());
    EXPECT_TRUE(fs::is_directory(base_ / "data" / "documents"));  // the base folder stays
}

TEST_F(FilesTest, BackupExclusionIsKeptPerFile) {
    ASSERT_TRUE(files::writeFile("big.zip", "x", BaseDir::Documents));
    EXPECT_FALSE(files::isExcludedFromBackup("big.zip", BaseDir::Documents));
    files::setExcludedFromBackup("big.zip", BaseDir::Documents, true);
    EXPECT_TRUE(files::isExcludedFromBackup("big.zip", BaseDir::Documents));
    // The mark belongs to base folder and path together, so the same name under caches is
    // unaffected.
    EXPECT_FALSE(files::isExcludedFromBackup("big.zip", BaseDir::Caches));
    files::setExcludedFromBackup("big.zip", BaseDir::Documents, false);
    EXPECT_FALSE(files::isExcludedFromBackup("big.zip", BaseDir::Documents));
}

TEST(FilesDefaults, XdgFoldersWithoutDataRoot) {
    fs::path tmp = fs::temp_directory_path() / ("kidsapp_xdg_" + std::to_string(::getpid()));
    // Copied into strings because setenv may invalidate the pointer getenv returned.
    std::string oldData = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    std::string oldCache = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_DATA_HOME", (tmp / "share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (tmp / "cache").c_str(), 1);
    // An empty data root makes configure take its folders from the XDG variables, so they must be
    // set before this call.
    files::configure(tmp.string(), "");
    // The checks from here on use EXPECT, which continues after a failure; ASSERT would return
    // early and leave the changed environment to later tests.
    EXPECT_EQ(files::root(BaseDir::Documents), (tmp / "share" / "kidsapp" / "documents").string());
    EXPECT_EQ(files::root(BaseDir::Caches), (tmp / "cache" / "kidsapp" / "caches").string());
    // Temporary files go under the cache home, not the data home.
    EXPECT_TRUE(fs::is_directory(tmp / "cache" / "kidsapp" / "tmp"));
    auto restore = [](const char* name, const std::string& old) {
        // Unset and empty were both saved as "", and both end up unset.
        if (old.empty())
            unsetenv(name);
        else
            setenv(name, old.c_str(), 1);
    };
    restore("XDG_DATA_HOME", oldData);
    restore("XDG_CACHE_HOME", oldCache);
    // The configured roots now point at a deleted tree; later fixture tests are unaffected because
    // SetUp configures again.
    fs::remove_all(tmp);
}

TEST_F(FilesTest, MoveFilesPutsEachFileInPlaceAndStopsAtTheFirstFailure) {
    ASSERT_TRUE(files::writeFile("unpack/a.txt", "A", BaseDir::Temporary));
    ASSERT_TRUE(files::writeFile("unpack/sub/b.txt", "B", BaseDir::Temporary));
    // An existing target, so the first move has to replace a file while the second needs a new
    // folder.
    ASSERT_TRUE(files::writeFile("pack/a.txt", "old", BaseDir::Caches));
    std::string failed;
    EXPECT_TRUE(files::moveFiles({{"unpack/a.txt", "pack/a.txt"}, {"unpack/sub/b.txt", "pack/x/b.txt"}},
                                 BaseDir::Temporary, BaseDir::Caches, &failed));
    EXPECT_EQ(*files::readFile("pack/a.txt", BaseDir::Caches), "A");  // replaced
    EXPECT_EQ(*files::readFile("pack/x/b.txt", BaseDir::Caches), "B");  // folder made
    EXPECT_FALSE(files::exists("unpack/a.txt", BaseDir::Temporary));
    // A missing source, a target outside its folder and the read-only resources all fail.
    EXPECT_FALSE(files::moveFiles({{"unpack/none.txt", "pack/n.txt"}}, BaseDir::Temporary,
                                  BaseDir::Caches, &failed));
    EXPECT_NE(failed.find("none.txt"), std::string::npos);
    // A source that exists, so the next two failures can only come from their targets.
    ASSERT_TRUE(files::writeFile("unpack/c.txt", "C", BaseDir::Temporary));
    EXPECT_FALSE(files::moveFiles({{"unpack/c.txt", "../escape.txt"}}, BaseDir::Temporary,
                                  BaseDir::Caches));
    EXPECT_FALSE(files::moveFiles({{"unpack/c.txt", "conf/c.txt"}}, BaseDir::Temporary,
                                  BaseDir::Resources));
    EXPECT_FALSE(fs::exists(base_ / "res" / "conf" / "c.txt"));
}
