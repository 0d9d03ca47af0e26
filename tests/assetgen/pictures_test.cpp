// Every generated picture holds the format its name says: ".jpg" files are JPEG
// data (a PNG under a JPEG name was the asset generator's old way), ".png" PNG.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/files.h"
#include "engine/picture.h"
#include "engine/texture.h"

namespace fs = std::filesystem;
namespace pic = engine::picture;

namespace {

const fs::path kResources = KIDSAPP_TEST_RESOURCES;

TEST(GeneratedPictures, EachFileHoldsTheFormatOfItsName) {
    int jpegs = 0, pngs = 0;
    for (const auto& e : fs::recursive_directory_iterator(kResources)) {
        const auto ext = e.path().extension();
        if (ext != ".jpg" && ext != ".png") continue;
        const pic::Header h = pic::readFile(e.path().string());
        SCOPED_TRACE(fs::relative(e.path(), kResources).string());
        ASSERT_TRUE(h.ok()) << h.problem;
        EXPECT_EQ(h.format, ext == ".jpg" ? pic::Format::Jpeg : pic::Format::Png);
        EXPECT_EQ(pic::refusal(h), "") << "the texture loader would refuse it";
        (ext == ".jpg" ? jpegs : pngs)++;
    }
    EXPECT_GT(jpegs, 10);
    EXPECT_GT(pngs, 100);

    // A backdrop decodes through the texture loader at its size, opaque.
    fs::path data = fs::temp_directory_path() / ("kidsapp_pictures_" + std::to_string(::getpid()));
    engine::files::configure(kResources.string(), data.string());
    auto tex = engine::textures::load("Assets/common/home.jpg", engine::BaseDir::Resources);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 1200);
    EXPECT_EQ(tex->height(), 800);
    EXPECT_EQ(tex->pixel(600, 400) >> 24, 255u);
    fs::remove_all(data);
}

}  // namespace
