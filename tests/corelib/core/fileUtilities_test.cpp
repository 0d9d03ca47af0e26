/*
 * Runs the file helpers on real folders below the fixture's directory and checks both their return
 * values and what is left on disk. Test files are written and read back with standard streams, so
 * the helpers are not used to verify themselves. Copying, folder creation, listing and deletion
 * take paths relative to a base folder, and several cases confirm that a path cannot lead out of
 * it. One test also calls copyFile through the module registry, where results are plain values.
 */
#include "corelib/core/fileUtilities.h"

#include <filesystem>
#include <fstream>

#include "../../app/conf_fixture.h"
#include "corelib/coreapp.h"

namespace fs = std::filesystem;
using corelib::FileUtilities;
using engine::BaseDir;

namespace {

class FileUtilitiesTest : public ConfFixture {
  protected:
    fs::path docs() const { return dir_ / "data" / "documents"; }
    // Creates the parent folders first, since an output stream cannot create them, and overwrites
    // an existing file.
    void put(const std::string& rel, const std::string& text) {
        auto p = docs() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p);
        // The empty braces are the end-of-stream iterator, so the whole file is taken. A missing
        // file reads as "".
        return {std::istreambuf_iterator<char>(in), {}};
    }
    corelib::FileUtilities& fu = corelib::fileUtilities();
};

TEST_F(FileUtilitiesTest, CopyKeepsOrOverwritesTheTargetAndNeedsASource) {
    engine::files::makeDir("", BaseDir::Documents);
    put("a.txt", "new");
    put("b.txt", "old");
    // Without the fifth argument an existing target stays as it is; passing true replaces it.
    EXPECT_EQ(fu.copyFile("a.txt", BaseDir::Documents, "b.txt", BaseDir::Documents),
              FileUtilities::Copy::TargetKept);
    EXPECT_EQ(read(docs() / "b.txt"), "old");
    EXPECT_EQ(fu.copyFile("a.txt", BaseDir::Documents, "b.txt", BaseDir::Documents, true),
              FileUtilities::Copy::Copied);
    EXPECT_EQ(read(docs() / "b.txt"), "new");
    EXPECT_EQ(fu.copyFile("gone.txt", BaseDir::Documents, "c.txt", BaseDir::Documents),
              FileUtilities::Copy::NoSource);
    EXPECT_FALSE(fs::exists(docs() / "c.txt"));
    // into a folder that does not exist: an open error, reported
    EXPECT_EQ(fu.copyFile("a.txt", BaseDir::Documents, "no/such/c.txt", BaseDir::Documents),
              FileUtilities::Copy::Failed);
    EXPECT_TRUE(engine::logcapture::contains("writeFileName open error on no/such/c.txt"));
    // names leaving their folder are refused
    EXPECT_EQ(fu.copyFile("a.txt", BaseDir::Documents, "../evil.txt", BaseDir::Documents),
              FileUtilities::Copy::Failed);
    EXPECT_FALSE(fs::exists(dir_ / "data" / "evil.txt"));

    // through the registry, with its result values
    engine::Value m = corelib::coreapp().require("core.fileUtilities");
    // The registry version takes folder names instead of enum values. It returns nil for a missing
    // source and 1 when the target was kept, as here, where b.txt already exists.
    EXPECT_TRUE(
        m.get("copyFile")("gone.txt", "DocumentsDirectory", "x", "DocumentsDirectory").isNil());
    EXPECT_EQ(
        m.get("copyFile")("a.txt", "DocumentsDirectory", "b.txt", "DocumentsDirectory").asNumber(),
        1);
}

TEST_F(FileUtilitiesTest, ListDeleteAndNestedFolders) {
    // Success gives a pair: the full path of the innermost folder, and the path relative to the
    // start folder.
    auto made = fu.createPathFromArray({"album", "photobooth"});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->second, "album/photobooth");
    EXPECT_TRUE(fs::equivalent(made->first, docs() / "album" / "photobooth"));
    // Folders that already exist are no error; the same path comes back.
    auto again = fu.createPathFromArray({"album", "photobooth"});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->first, made->first);
    // An empty list succeeds with an empty relative path.
    auto none = fu.createPathFromArray({});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->second, "");
    // Each piece must be one plain folder name, so ".." and "a/b" are refused. A start folder that
    // does not exist fails too.
    EXPECT_FALSE(fu.createPathFromArray({"album", ".."}));
    EXPECT_FALSE(fu.createPathFromArray({"a/b"}));
    EXPECT_FALSE(fu.createPathFromArray({"x"}, "missing"));
    auto sub = fu.createSubDir(made->first, "day1");
    ASSERT_TRUE(sub);
    EXPECT_TRUE(fs::is_directory(*sub));
    EXPECT_FALSE(fu.createSubDir(made->first, "../up"));

    put("album/photobooth/p1.png", "1");
    put("album/photobooth/day1/p2.png", "2");
    put("album/top.txt", "t");
    // The listing includes "." and ".." and stops at one level: photobooth appears, its p1.png
    // does not. A missing folder gives an empty set, without even the dots.
    EXPECT_EQ(fu.listDir("album"), (std::set<std::string>{".", "..", "photobooth", "top.txt"}));
    EXPECT_TRUE(fu.listDir("nowhere").empty());
    EXPECT_TRUE(fu.doesFileExist("album/top.txt"));
    EXPECT_FALSE(fu.doesFileExist("album/none.txt"));

    // Deleting something that is not there counts as success; false is returned below for a path
    // leading out of the folder.
    EXPECT_TRUE(fu.deletePath("album/none.txt"));
    EXPECT_TRUE(fu.deletePath("album/top.txt"));
    EXPECT_FALSE(fs::exists(docs() / "album" / "top.txt"));
    // The folder still holds photobooth with p1.png and day1/p2.png, so this deletion has to be
    // recursive.
    EXPECT_TRUE(fu.deletePath("album"));
    EXPECT_FALSE(fs::exists(docs() / "album"));
    EXPECT_FALSE(fu.deletePath("../data"));
    EXPECT_TRUE(fs::exists(dir_ / "data"));
}

TEST_F(FileUtilitiesTest, DeleteNeverFollowsALinkOutOfTheFolder) {
    put("keep/precious.txt", "p");
    put("box/file.txt", "f");
    // The link sits inside the folder to be deleted and points at its sibling. Recursion must
    // remove the link itself; entering it would delete precious.txt.
    fs::create_directory_symlink(docs() / "keep", docs() / "box" / "link");
    EXPECT_TRUE(fu.deletePath("box"));
    EXPECT_FALSE(fs::exists(docs() / "box"));
    EXPECT_EQ(read(docs() / "keep" / "precious.txt"), "p");
}

TEST(FileUtilitiesNames, DirNames) {
    EXPECT_EQ(FileUtilities::getDirName(std::nullopt), "NIL");
    EXPECT_EQ(FileUtilities::getDirName(BaseDir::Documents), "DocumentsDirectory");
    EXPECT_EQ(FileUtilities::getDirName(BaseDir::Temporary), "TempDirectory");
    EXPECT_EQ(FileUtilities::getDirName(BaseDir::Resources), "ResouceDirectory");
    EXPECT_EQ(FileUtilities::getDirName(BaseDir::Caches), "CacheDirectory");
}

}  // namespace
