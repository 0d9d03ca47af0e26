#include "engine/texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/renderer.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kRed = 0xffff0000, kBlue = 0xff0000ff;

// Pictures written into a temporary folder; a 1200 x 800 screen at one pixel a unit.
class TextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kidsapp_texture_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
        textures::setResolver([d = dir_](std::string_view p, BaseDir) {
            return std::optional<std::string>((d / std::string(p)).string());
        });
        display::reset();
        display::configure(1200, 800);
        display::setDefaultBackground({1, 1, 1, 1});
        renderer_ = std::make_unique<Renderer>(1200, 800);
    }
    void TearDown() override {
        textures::setBackgroundDecoding(false);
        renderer_.reset();
        display::reset();
        textures::setResolver(nullptr);
        fs::remove_all(dir_);
    }
    // Columns of colours, each `band` pixels wide.
    void picture(const std::string& name, int w, int h, std::vector<std::uint32_t> colours,
                 int band) {
        std::vector<std::uint32_t> px(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[size_t(y) * w + x] = colours[(x / band) % colours.size()];
        ASSERT_TRUE(textures::savePixels(px.data(), w, h, w * 4, (dir_ / name).string()));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) renderer_->render();
    }
    Color at(double x, double y) { return renderer_->contentPixel(x, y); }
    fs::path dir_;
    std::unique_ptr<Renderer> renderer_;
};

void expectColor(Color c, double r, double g, double b, int line = __builtin_LINE()) {
    SCOPED_TRACE("checked at line " + std::to_string(line));
    EXPECT_NEAR(c.r, r, 0.03);
    EXPECT_NEAR(c.g, g, 0.03);
    EXPECT_NEAR(c.b, b, 0.03);
}

}  // namespace

TEST_F(TextureTest, APictureShownSmallerKeepsOnlyItsDrawnSize) {
    picture("big.png", 400, 200, {kRed, kBlue}, 200);
    size_t mem0 = textures::memoryInUse();
    auto img = display::newImage(nullptr, "big.png");
    ASSERT_TRUE(img);
    img->x = 300;
    img->y = 300;
    img->xScale = img->yScale = 0.5;  // 200 x 100 pixels on screen
    frames(12);
    const size_t full = 400 * 200 * 4;
    EXPECT_EQ(textures::memoryInUse() - mem0, full / 4);
    expectColor(at(250, 300), 1, 0, 0);
    expectColor(at(350, 300), 0, 0, 1);
    // The full pixels come back for whoever reads them...
    size_t decodes = textures::decodeCount();
    EXPECT_EQ(img->texture()->pixel(399, 0), kBlue);
    EXPECT_EQ(textures::decodeCount(), decodes + 1);
    // ...and when it is drawn at its size again.
    img->xScale = img->yScale = 1;
    frames(12);
    EXPECT_EQ(textures::memoryInUse() - mem0, full);
    expectColor(at(105, 300), 1, 0, 0);
    expectColor(at(495, 300), 0, 0, 1);
    img->removeSelf();
    img.reset();
    EXPECT_EQ(textures::memoryInUse(), mem0);
}

TEST_F(TextureTest, SheetFramesShownSmallerDoNotBleedIntoEachOther) {
    // Two frames of 25 x 25 side by side, red and blue, drawn at half size: the
    // border between them falls inside a pixel of the smaller copy.
    picture("sheet.png", 50, 25, {kRed, kBlue}, 25);
    size_t mem0 = textures::memoryInUse();
    SheetOptions o;
    o.width = 25;
    o.height = 25;
    o.numFrames = 2;
    auto sheet = newImageSheet("sheet.png", BaseDir::Resources, o);
    ASSERT_TRUE(sheet);
    auto red = display::newImageFromSheet(nullptr, sheet, 1);
    auto blue = display::newImageFromSheet(nullptr, sheet, 2);
    red->x = 100, red->y = 100, blue->x = 200, blue->y = 100;
    red->xScale = red->yScale = blue->xScale = blue->yScale = 0.5;
    frames(12);
    EXPECT_LT(textures::memoryInUse() - mem0, size_t(50 * 25 * 4));
    // No column of either takes colour from the other frame (only white at the edges).
    for (int x = 90; x <= 110; ++x) {
        Color c = renderer_->pixel(x, 100);
        EXPECT_NEAR(c.b, c.g, 0.02) << x;
    }
    for (int x = 190; x <= 210; ++x) {
        Color c = renderer_->pixel(x, 100);
        EXPECT_NEAR(c.r, c.g, 0.02) << x;
    }
}

// A frame draws only what changed, so it asks for the sizes of the uses it
// draws: one use shown enlarged and moving, another at the picture's own size
// moving now and then. Their turns must not drop the enlarged copy and decode
// the file again each time.
TEST_F(TextureTest, UsesAtTwoSizesDrawnInTurnDoNotDecodeThePictureAgain) {
    picture("sky.png", 100, 50, {kRed, kBlue}, 50);
    auto big = display::newImage(nullptr, "sky.png");
    auto small = display::newImage(nullptr, "sky.png");
    ASSERT_TRUE(big && small);
    big->x = 300, big->y = 300;
    big->xScale = big->yScale = 1.5;
    small->x = 900, small->y = 600;
    frames(12);
    const size_t decodes = textures::decodeCount();
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 11; ++i) {
            big->x += 1;
            frames(1);
        }
        small->x += 1;
        frames(1);
    }
    EXPECT_EQ(textures::decodeCount(), decodes);
    expectColor(at(small->x - 25, 600), 1, 0, 0);
    expectColor(at(small->x + 25, 600), 0, 0, 1);
    expectColor(at(big->x - 40, 300), 1, 0, 0);
    expectColor(at(big->x + 40, 300), 0, 0, 1);
}

// A picture not in yet draws nothing; when a fill of the same picture, drawn
// later in that frame, decodes it on the spot, the picture shows from the next
// frame on, with nothing else changing on screen.
TEST_F(TextureTest, APictureDecodedForAFillLaterInTheFrameIsDrawnNextFrame) {
    picture("card.png", 300, 300, {kRed}, 300);
    textures::setBackgroundDecoding(true);
    const auto late = textures::lateArrivals();
    auto card = display::newImage(nullptr, "card.png");
    ASSERT_TRUE(card);
    card->x = 300, card->y = 300;
    auto banner = display::newRect(nullptr, 900, 300, 100, 100);
    banner->fill = Paint::image("card.png");
    renderer_->render();
    expectColor(at(900, 300), 1, 0, 0);  // the fill needs the pixels now
    expectColor(at(300, 300), 1, 1, 1);  // not drawn in this frame
    EXPECT_EQ(textures::lateArrivals(), late + 1);
    EXPECT_TRUE(renderer_->render());
    expectColor(at(300, 300), 1, 0, 0);
}

TEST_F(TextureTest, BackgroundDecodingShowsThePictureWhenItIsIn) {
    picture("pic.png", 40, 40, {kRed}, 40);
    {
        std::ofstream broken(dir_ / "broken.png", std::ios::binary);
        std::ifstream good(dir_ / "pic.png", std::ios::binary);
        char header[33];
        good.read(header, 33);  // a real header, then nothing
        broken.write(header, 33);
    }
    textures::setBackgroundDecoding(true);
    size_t decodes = textures::decodeCount();
    auto img = display::newImage(nullptr, "pic.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 40);  // from the header, nothing decoded yet
    EXPECT_EQ(textures::decodeCount(), decodes);
    img->x = 100, img->y = 100;
    logcapture::clear();
    auto bad = display::newImage(nullptr, "broken.png");
    ASSERT_TRUE(bad);
    bad->x = 300, bad->y = 100;
    renderer_->render();
    expectColor(at(100, 100), 1, 1, 1);  // not in yet: the background shows
    for (int i = 0; i < 100000 && textures::decoding(); ++i) {
        std::this_thread::yield();
        renderer_->render();
    }
    ASSERT_FALSE(textures::decoding());
    renderer_->render();
    expectColor(at(100, 100), 1, 0, 0);
    expectColor(at(300, 100), 1, 1, 1);                        // a broken file draws nothing...
    EXPECT_TRUE(logcapture::contains("cannot load picture"));  // ...and says so
    EXPECT_EQ(bad->texture()->pixel(5, 5), 0u);

    // Read before any draw: decoded on the spot.
    picture("other.png", 8, 8, {kBlue}, 8);
    auto other = textures::load("other.png", BaseDir::Resources);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->pixel(3, 3), kBlue);
}
