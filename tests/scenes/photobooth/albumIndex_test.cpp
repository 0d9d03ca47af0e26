// The photo album index: the rebuild from the photo files, names that are not
// photos, a missing folder and a broken index file.
#include "scenes/photobooth/albumIndex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/files.h"
#include "support/harness.h"

namespace {

using engine::BaseDir;
using engine::Value;
using scenes::photobooth::kAlbumFolder;
using scenes::photobooth::kIndexFile;

void put(const std::string& name, const std::string& text = "x") {
    ASSERT_TRUE(
        engine::files::writeFile(std::string(kAlbumFolder) + "/" + name, text, BaseDir::Documents));
}
Value stored() {
    return engine::parseJson(engine::files::readFile(kIndexFile, BaseDir::Documents).value_or(""));
}

struct Rebuild {
    const char* what;
    std::vector<std::string> files;
    const char* before;              // the index as the game left it
    std::optional<long> nb, lo, hi;  // nb nullopt: no photo found
};

TEST(AlbumIndex, RebuildFromThePhotoFiles) {
    const Rebuild cases[] = {
        {"two photos and the index",
         {"photo2.jpg", "photo5.jpg", "content.json"},
         R"({"nb": 1, "format": "photo", "minID": 9, "maxID": 9})",
         5,
         2,
         5},
        {"only the index",
         {"content.json"},
         R"({"nb": 3, "minID": 1, "maxID": 3})",
         std::nullopt,
         1,
         3},
        {"names that are no photo",
         {"photo.jpg", "photoX.jpg", "photo3.jpg.bak", "photo4.JPG", "photo-1.jpg", "photo12a.jpg",
          "photo1234567890.jpg", "photo8.jpg"},
         "{}",
         8,
         8,
         8},
        {"the number follows the first five characters",
         {"snap_3.jpg", "photo9.jpg"},
         "{}",
         9,
         3,
         9},
    };
    for (const auto& c : cases) {
        testsupport::Harness h;
        for (const auto& f : c.files) put(f, f == "content.json" ? c.before : "jpeg");
        // As the album reads it: no index is an empty record.
        Value record = scenes::photobooth::loadConf();
        if (!record.isTable()) record = Value(engine::Table::make());
        Value rebuilt = scenes::photobooth::scanFiles(record);
        Value file = stored();
        if (!c.nb) {
            EXPECT_TRUE(rebuilt.isNil()) << c.what;
            EXPECT_EQ(file["nb"].asNumber(-1), 0) << c.what;
        } else {
            ASSERT_TRUE(rebuilt.isTable()) << c.what;
            EXPECT_EQ(file["nb"].asNumber(), *c.nb) << c.what;
            EXPECT_EQ(rebuilt["nb"].asNumber(), *c.nb) << c.what;
        }
        // minID and maxID: the rebuild's when it found a photo, else as they were.
        EXPECT_EQ(file["minID"].asNumber(), *c.lo) << c.what;
        EXPECT_EQ(file["maxID"].asNumber(), *c.hi) << c.what;
        if (std::string(c.before).find("format") != std::string::npos) {
            EXPECT_EQ(file["format"].asString(), "photo") << c.what;  // left alone
        }
    }
    // The game's next photo after the first rebuild.
    EXPECT_EQ(scenes::photobooth::photoFile(5 + 1), "album/photobooth/photo6.jpg");
}

TEST(AlbumIndex, AMissingFolderOrABrokenIndexIsAnEmptyAlbum) {
    {
        testsupport::Harness h;
        EXPECT_TRUE(scenes::photobooth::loadConf().isNil());
        EXPECT_TRUE(scenes::photobooth::scanFiles(Value()).isNil());
        // The rebuild wrote the empty album, so the home dims its picture.
        EXPECT_EQ(stored()["nb"].asNumber(-1), 0);
    }
    for (const char* broken : {"{\"nb\": ", "[1, 2]", "\"photo\"", ""}) {
        testsupport::Harness h;
        put("content.json", broken);
        put("photo4.jpg");
        EXPECT_TRUE(scenes::photobooth::loadConf().isNil()) << broken;
        Value rebuilt = scenes::photobooth::scanFiles(scenes::photobooth::loadConf());
        ASSERT_TRUE(rebuilt.isTable()) << broken;
        EXPECT_EQ(stored()["nb"].asNumber(), 4) << broken;
    }
}

}  // namespace
