/*
 * Builds small zip files in a temporary folder, passes them to the archive functions and checks
 * both the reported result and what is on disk afterwards. Asynchronous work follows one order:
 * start the job, waitIdle() until it has finished, then poll() to have the callback run. Good
 * archives must come out complete, while refused or damaged ones must report an error and leave
 * the destination as it was. The name rules are also checked directly, without an archive.
 */
#include "engine/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/log.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

struct ZipEntry {
    std::string name;
    std::string data;       // ignored for folders (names ending in "/")
    unsigned unixMode = 0;  // e.g. S_IFLNK | 0777; 0 leaves the default
};

// Entries are stored in vector order, which the tests rely on when they compare listings. A failed
// ASSERT here leaves only this helper, so the calling test carries on with a missing or incomplete
// zip.
void writeZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& e : entries) {
        zip_int64_t idx;
        // The empty check comes first because back() on an empty string is undefined.
        if (!e.name.empty() && e.name.back() == '/') {
            idx = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // libzip reads the buffer as late as zip_close(), so the data gets its own heap copy;
            // the final argument 1 below makes libzip free it. The extra byte keeps the malloc
            // request above zero for an empty entry.
            auto* copy = static_cast<char*>(malloc(e.data.size() + 1));
            memcpy(copy, e.data.data(), e.data.size());
            zip_source_t* src = zip_source_buffer(z, copy, e.data.size(), 1);
            idx = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        }
        ASSERT_GE(idx, 0) << e.name << ": " << zip_strerror(z);
        // The upper 16 bits of the external attributes hold the Unix mode, hence the shift; this
        // is how an entry becomes a symlink.
        if (e.unixMode)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(e.unixMode) << 16);
    }
    // The archive is written to disk here, so a failure to compress or write shows up at this
    // call.
    ASSERT_EQ(zip_close(z), 0);
}

// A file that cannot be opened reads as an empty string, so comparing it with non-empty text
// fails.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep test processes running side by side apart. The folder is
        // removed first in case an earlier run with the same id left one.
        dir_ = fs::temp_directory_path() /
               ("kidsapp_zip_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs an extraction through the asynchronous form and gives its one result.
    archive::Result extractAsync(const fs::path& zip, const fs::path& dest,
                                 archive::Limits limits = {}) {
        int calls = 0;
        archive::Result got;
        // The callback refers to locals of this function, so it has to be delivered before the
        // return.
        archive::extract(
            zip.string(), dest.string(),
            [&](const archive::Result& r) {
                got = r;
                ++calls;
            },
            limits);
        EXPECT_TRUE(archive::busy());
        EXPECT_EQ(calls, 0);
        archive::waitIdle();
        EXPECT_EQ(calls, 0) << "delivered outside poll()";
        archive::poll();
        // The second poll() would expose a result delivered twice.
        archive::poll();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(archive::busy());
        return got;
    }

    // Every path under dir_, relative, sorted.
    std::vector<std::string> tree() {
        std::vector<std::string> out;
        for (auto& p : fs::recursive_directory_iterator(dir_))
            out.push_back(fs::relative(p.path(), dir_).string());
        // Directory iteration has no defined order, so sorting makes the list comparable.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

TEST_F(ArchiveTest, ListsAndExtractsIntoAFolderReplacingFiles) {
    // No entry exists for deep/ or deep/er/, so extraction has to create those folders itself. The
    // last name has two dots inside a longer part, which is allowed.
    writeZip(dir_ / "pack.zip", {{"img/", ""},
                                 {"img/a.png", "AAAA"},
                                 {"content.json", "{\"id\":1}"},
                                 {"deep/er/b.txt", "bee"},
                                 {"name..with.dots.txt", "ok"}});
    std::vector<archive::Entry> entries;
    ASSERT_TRUE(archive::list((dir_ / "pack.zip").string(), entries));
    // ASSERT rather than EXPECT, since the lines below index into the vector.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, "img/");
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].size, 4u);

    std::ofstream(dir_ / "out" / "content.json") << "old";
    std::ofstream(dir_ / "out" / "mine.txt") << "kept";
    auto r = extractAsync(dir_ / "pack.zip", dir_ / "out");
    EXPECT_FALSE(r.isError) << r.errorMessage;
    EXPECT_EQ(r.entries, (std::vector<std::string>{"img/", "img/a.png", "content.json",
                                                   "deep/er/b.txt", "name..with.dots.txt"}));
    EXPECT_EQ(readAll(dir_ / "out" / "img" / "a.png"), "AAAA");
    EXPECT_EQ(readAll(dir_ / "out" / "content.json"), "{\"id\":1}");
    EXPECT_EQ(readAll(dir_ / "out" / "deep" / "er" / "b.txt"), "bee");
    EXPECT_EQ(readAll(dir_ / "out" / "mine.txt"), "kept");
    // No staging folder is left behind.
    for (auto& p : fs::directory_iterator(dir_))
        EXPECT_EQ(p.path().filename().string().find(".unzip-"), std::string::npos);

    int listed = 0;
    archive::listAsync((dir_ / "pack.zip").string(), [&](const archive::Result& res) {
        EXPECT_FALSE(res.isError);
        EXPECT_EQ(res.entries.size(), 5u);
        ++listed;
    });
    archive::waitIdle();
    archive::poll();
    EXPECT_EQ(listed, 1);

    // A listener that throws loses nobody else's result, and nothing stays pending.
    archive::listAsync((dir_ / "pack.zip").string(),
                       [](const archive::Result&) { throw std::runtime_error("listener"); });
    archive::listAsync((dir_ / "pack.zip").string(), [&](const archive::Result&) { ++listed; });
    archive::waitIdle();
    // The exception must stay inside poll(), or it would fail the test here. The second listener
    // then takes the count from 1 to 2.
    archive::poll();
    EXPECT_EQ(listed, 2);
    EXPECT_FALSE(archive::busy());
}

TEST_F(ArchiveTest, HostileArchivesFailWholeAndWriteNothing) {
    // 4 << 20 is 4194304 bytes, four times the 1 << 20 limit used in the "too large" case.
    std::string zeros(4 << 20, '\0');  // compresses to a few KB
    std::vector<ZipEntry> tooMany;
    for (int i = 0; i < 12; ++i) tooMany.push_back({"f" + std::to_string(i), "x"});
    // Each refusal names its cause and the entry (control bytes escaped).
    struct Case {
        const char* label;
        // Most cases put a good entry before the bad one, so extracting until the first problem
        // would leave ok.txt behind and be noticed.
        std::vector<ZipEntry> entries;
        archive::Limits limits;
        // Matched as a substring of the error message, so a case may give just the part that
        // matters.
        std::string reason;
    } cases[] = {
        {"parent",
         {{"ok.txt", "1"}, {"../escape.txt", "x"}},
         {},
         "\"../escape.txt\": a \"..\" part"},
        {"nested parent",
         {{"ok.txt", "1"}, {"a/../../escape.txt", "x"}},
         {},
         "\"a/../../escape.txt\": a \"..\" part"},
        {"absolute",
         {{"ok.txt", "1"}, {"/tmp/kidsapp_escape.txt", "x"}},
         {},
         "\"/tmp/kidsapp_escape.txt\": an absolute path"},
        {"backslash", {{"ok.txt", "1"}, {"..\\escape.txt", "x"}}, {}, "escape.txt\": a backslash"},
        {"control",
         {{"ok.txt", "1"}, {"bad\nname", "x"}},
         {},
         "\"bad\\x0aname\": a control character"},
        {"symlink",
         {{"ok.txt", "1"}, {"link", "/etc/passwd", S_IFLNK | 0777}},
         {},
         "\"link\": a link or special file"},
        {"too many", tooMany, {10, 1 << 20, 1 << 20}, "too many entries: 12, at most 10"},
        {"too large",
         {{"ok.txt", "1"}, {"bomb.bin", zeros}},
         {100, 1 << 20, 1 << 20},
         "\"bomb.bin\": 4194304 bytes, at most 1048576"},
        // A file and a folder of one name cannot both come out, whatever the order.
        {"file then folder",
         {{"a", "1"}, {"a/b", "2"}},
         {},
         "\"a\": a file where entry \"a/b\" needs a folder"},
        {"folder then file",
         {{"a/b/c", "2"}, {"a/b", "1"}},
         {},
         "\"a/b\": a file where entry \"a/b/c\" needs a folder"},
        {"folder entry and file",
         {{"d/", ""}, {"./d", "1"}},
         {},
         "\"./d\": a file where entry \"d/\""},
        {"file named dot", {{"a/.", "1"}}, {}, "\"a/.\": names a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path zip = dir_ / "bad.zip";
        writeZip(zip, c.entries);
        std::vector<archive::Entry> entries;
        EXPECT_FALSE(archive::list(zip.string(), entries, nullptr, c.limits));
        EXPECT_TRUE(entries.empty());
        // out/pack does not exist yet and must not be created by a refusal. From there
        // "../escape.txt" would land in out/, still under dir_, where tree() finds it.
        auto r = extractAsync(zip, dir_ / "out" / "pack", c.limits);
        EXPECT_TRUE(r.isError);
        EXPECT_NE(r.errorMessage.find(c.reason), std::string::npos) << r.errorMessage;
        // The zip goes first, so that "out" is all tree() may report.
        fs::remove(zip);
        EXPECT_EQ(tree(), (std::vector<std::string>{"out"}));
    }
    // This path lies outside dir_, where tree() cannot see it.
    EXPECT_FALSE(fs::exists("/tmp/kidsapp_escape.txt"));
}

TEST_F(ArchiveTest, BrokenOrMissingArchivesFailCleanly) {
    writeZip(dir_ / "good.zip", {{"a.txt", std::string(5000, 'a')}, {"b.txt", "b"}});
    std::string bytes = readAll(dir_ / "good.zip");
    // A zip keeps its directory at the end, so the first half alone has lost it.
    std::ofstream(dir_ / "cut.zip", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(dir_ / "text.zip") << "not an archive";
    // A flipped byte inside the compressed data fails the entry's check.
    std::string corrupt = bytes;
    // The local header takes 30 bytes and the name "a.txt" 5, so without an extra field the data
    // starts at 35 and byte 40 lies within it. XOR with a non-zero value is certain to change the
    // byte.
    corrupt[40] = static_cast<char>(corrupt[40] ^ 0x55);
    std::ofstream(dir_ / "corrupt.zip", std::ios::binary) << corrupt;
    // Sizes that lie: the headers announce 10 bytes for an entry of 5000.
    std::string lying = bytes;
    auto patchSize = [&](const std::string& signature, size_t offset) {
        for (size_t at = lying.find(signature); at != std::string::npos;
             at = lying.find(signature, at + 1)) {
            if (at + offset + 4 > lying.size()) break;
            // 10 as a little-endian 32-bit number; the explicit length keeps the zero bytes in the
            // string.
            std::string ten("\x0a\0\0\0", 4);
            lying.replace(at + offset, 4, ten);
            break;  // the first entry only
        }
    };
    // The uncompressed size sits at offset 22 in the local header and 24 in the central directory.
    // Both are changed, so the two agree on the false size.
    patchSize(std::string("PK\x03\x04", 4), 22);
    patchSize(std::string("PK\x01\x02", 4), 24);
    std::ofstream(dir_ / "lying.zip", std::ios::binary) << lying;
    for (const char* name : {"cut.zip", "text.zip", "missing.zip", "corrupt.zip", "lying.zip"}) {
        SCOPED_TRACE(name);
        auto r = extractAsync(dir_ / name, dir_ / "out");
        EXPECT_TRUE(r.isError);
        // All five archives share this folder, so a leftover from one would also fail those after
        // it.
        EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    }
}

TEST(ArchiveNames, SafeEntryNames) {
    // Only a part that is exactly ".." is refused, so "a..b" and "..." pass, as does the empty
    // part in "a//b".
    for (const char* ok : {"a", "a/b.png", "dir/", "a..b", "...", ".hidden", "a//b"})
        EXPECT_TRUE(archive::safeEntryName(ok)) << ok;
    for (const char* bad : {"", "/a", "..", "../a", "a/..", "a/../b", "a\\b", "a\tb", "a\x7f"})
        EXPECT_FALSE(archive::safeEntryName(bad)) << bad;
    // The length is given because a plain literal would stop at the zero byte and be tested as
    // "a", which is accepted.
    EXPECT_FALSE(archive::safeEntryName(std::string_view("a\0b", 3)));
}

}  // namespace
