#include "engine/camera.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/texture.h"
#include "support/harness.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

TEST(Camera, FillFollowsTheMovingPictureAndCaptureSavesIt) {
    testsupport::Harness h;
    auto r = display::newRect(nullptr, 600, 400, camera::kWidth, camera::kHeight);
    camera::attachFill(r);
    ASSERT_EQ(r->fill.kind, Paint::Kind::Image);
    auto first = r->fill.texture;
    h.advance(500);
    EXPECT_NE(r->fill.texture, first);  // a new picture each frame
    // The white square has moved on between the two pictures.
    EXPECT_NE(camera::testPicture(0), camera::testPicture(500));
    Color c = h.pixelAt(600 - camera::kWidth / 2 + 2, 400 - camera::kHeight / 2 + 2);
    EXPECT_NEAR(c.r, 0.75, 0.02);  // the first bar
    camera::detachFill(r.get());
    auto held = r->fill.texture;
    h.frames(2);
    EXPECT_EQ(r->fill.texture, held);

    ASSERT_TRUE(camera::capture("shot.png"));
    auto tex = textures::load("shot.png", BaseDir::Temporary);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), camera::kWidth);
    EXPECT_FALSE(camera::capture("../outside.png"));
}

TEST(PhotoLibrary, AFolderOfNumberedPhotosPickedNewestOrChosen) {
    testsupport::Harness h;
    bool called = false;
    photos::selectPhoto([&](std::optional<std::string> p) {
        called = true;
        EXPECT_FALSE(p);  // empty library: nothing picked
    });
    EXPECT_TRUE(called);

    auto a = photos::saveCameraPicture();
    ASSERT_TRUE(a);
    auto bg = display::newRect(nullptr, 100, 100, 200, 200);
    bg->setFillColor({0, 1, 0});
    auto b = photos::saveScreenRegion({0, 0, 200, 200});
    ASSERT_TRUE(b);
    EXPECT_EQ(*a, "photo_000001.png");
    EXPECT_EQ(*b, "photo_000002.png");
    EXPECT_TRUE(fs::exists(h.dataDir() + "/documents/Photos/photo_000002.png"));
    EXPECT_EQ(photos::list(), (std::vector<std::string>{*a, *b}));

    auto region = textures::load("Photos/" + *b, BaseDir::Documents);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->pixel(10, 10), 0xff00ff00u);

    std::optional<std::string> got;
    photos::selectPhoto([&](std::optional<std::string> p) { got = p; });
    EXPECT_EQ(got, photos::path(*b));  // the newest
    photos::choose(*a);
    photos::selectPhoto([&](std::optional<std::string> p) { got = p; },
                        photos::Destination{"picked.png", BaseDir::Temporary});
    ASSERT_TRUE(got);
    EXPECT_TRUE(fs::exists(*got));
    EXPECT_EQ(fs::file_size(*got), fs::file_size(*photos::path(*a)));

    // Names from outside never leave the library.
    for (const char* bad : {"../documents/x.png", "photo_000001.png/..", "", "."})
        EXPECT_FALSE(photos::path(bad)) << bad;
    photos::choose("../../etc/passwd");
    photos::selectPhoto([&](std::optional<std::string> p) { got = p; });
    EXPECT_FALSE(got);
    auto c = photos::saveFile("picked.png", BaseDir::Temporary);
    EXPECT_EQ(c, "photo_000003.png");
}

}  // namespace
