/*
 * Checks the MD5 and SHA-1 helpers against known digests, then the file versions against the
 * in-memory ones.
 */
#include "engine/digest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace engine;

TEST(Digest, KnownVectors) {
    struct Case {
        // A std::string with an explicit length carries the zero byte in "a\0b", where a C string
        // would stop after "a".
        std::string in;
        const char* md5;
        const char* sha1;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b",
         "4a3dec2d1f8245280855c42db0ee4239f917fdb8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digest::md5Hex(c.in), c.md5);
        EXPECT_EQ(digest::sha1Hex(c.in), c.sha1);
    }
    // Covers a leading zero byte, which must keep both digits, and 0xff, which is negative where
    // char is signed.
    EXPECT_EQ(digest::hex(std::string("\x00\xff\x1a", 3)), "00ff1a");
}

TEST(Digest, Files) {
    auto path =
        std::filesystem::temp_directory_path() / ("kidsapp_digest_" + std::to_string(::getpid()));
    std::string big(200000, 'z');
    std::ofstream(path, std::ios::binary) << big;
    EXPECT_EQ(digest::fileSha1Hex(path.string()), digest::sha1Hex(big));
    EXPECT_EQ(digest::fileMd5Hex(path.string()), digest::md5Hex(big));
    std::filesystem::remove(path);
    // A file that cannot be opened gives no value, not the digest of empty input.
    EXPECT_FALSE(digest::fileSha1Hex(path.string()));
}
