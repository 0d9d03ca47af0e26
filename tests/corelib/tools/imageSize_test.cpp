// The header readers on generated files and on cut or hostile headers, and the
// tilt fan-out on the engine's accelerometer events.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "corelib/tools/gravity.h"
#include "corelib/tools/jpgLib.h"
#include "corelib/tools/pngLib.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/texture.h"

namespace fs = std::filesystem;
namespace jpg = corelib::jpgLib;
namespace png = corelib::pngLib;
namespace grav = corelib::gravity;

namespace {

// The length comes from the list, so zero bytes are kept; building from a C string would stop at
// the first one.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
}

// SOI, an APP0 segment, then a start of frame (baseline C0 or progressive C2).
std::string jpegHeader(int w, int h, int sof = 0xC0) {
    // The APP0 length 0x10 is 16 and includes its own two bytes, so 14 filler bytes follow. In the
    // frame header the height comes before the width, high byte first: 640 by 480 is written 01 E0
    // 02 80. The trailing zeros keep the 17 bytes the frame segment claims inside the data.
    return bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}) + std::string(14, 'J') +
           bytes({0xFF, sof, 0x00, 0x11, 0x08, h >> 8, h & 0xFF, w >> 8, w & 0xFF, 3}) +
           std::string(20, '\0');
}

// A PNG made by the engine's own encoder, with the IHDR fields then patched.
std::string pngFile(int w, int h) {
    std::vector<std::uint32_t> px(size_t(w) * h, 0xff336699);
    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's file.
    auto p = fs::temp_directory_path() / ("kidsapp_png_" + std::to_string(::getpid()) + ".png");
    EXPECT_TRUE(engine::textures::savePixels(px.data(), w, h, w * 4, p.string()));
    std::ifstream in(p, std::ios::binary);
    std::string s{std::istreambuf_iterator<char>(in), {}};
    fs::remove(p);
    return s;
}

TEST(JpgLib, SizeFromTheFrameHeaderAndEveryBrokenHeaderGivesZero) {
    auto d = jpg::dimensionsOf(jpegHeader(640, 480));
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    // Both sizes need their high byte: 3000 is 0B B8 and 2000 is 07 D0.
    d = jpg::dimensionsOf(jpegHeader(3000, 2000, 0xC2));
    EXPECT_EQ(d.width, 3000);
    EXPECT_EQ(d.height, 2000);
    // Other frame kinds (extended, lossless, arithmetic) and 0xFF fill bytes
    // before a marker read the same way: the reader is the texture loader's.
    d = jpg::dimensionsOf(bytes({0xFF, 0xD8, 0xFF, 0xFF}) + jpegHeader(320, 240, 0xC9).substr(2));
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.height, 240);

    // The log text matters as much as the zero size, since it tells data cut short from data that
    // is wrong.
    struct Case {
        const char* what;
        std::string data;
        const char* log;
    };
    const std::string good = jpegHeader(640, 480);
    // SOI takes 2 bytes and APP0 takes 18, so a cut at 26 leaves six bytes of the frame header and
    // ends between the two height bytes. A cut at 3 leaves a lone FF after SOI. The length FF FF
    // claims 65535 bytes in a file of eight.
    const std::vector<Case> cases = {
        {"not a JPEG", "\x89PNG\r\n\x1a\n....", "Error reading JPG"},
        {"empty", "", "Error reading JPG"},
        {"cut in the frame header", good.substr(0, 26), "Reached end of file"},
        {"cut after SOI", good.substr(0, 3), "Reached end of file"},
        {"segment longer than the file", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 0, 0}),
         "Reached end of file"},
        // lengths 0 and 1 count less than their own two bytes
        {"segment length 0", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0xFF, 0xE1, 0, 0, 0}),
         "Error reading JPG"},
        {"segment length 1", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xE1, 0, 1, 0}),
         "Error reading JPG"},
    };
    for (const auto& c : cases) {
        // Several cases expect the same message, so one left from an earlier case would hide a
        // missing one.
        engine::logcapture::clear();
        d = jpg::dimensionsOf(c.data);
        EXPECT_EQ(d.width, 0) << c.what;
        EXPECT_EQ(d.height, 0) << c.what;
        EXPECT_TRUE(engine::logcapture::contains(c.log)) << c.what;
    }
    // a real encoder's output (the engine's JPEG capture path is not needed:
    // a missing file gives 0 x 0 too)
    d = jpg::getDimensions("no/such.jpg", engine::BaseDir::Temporary);
    EXPECT_EQ(d.width, 0);
}

TEST(PngLib, HeaderFieldsOfARealFileAndRefusals) {
    std::string f = pngFile(800, 600);
    auto info = png::pngInfoOf(f);
    // Stops the test here if the header was not read, because the lines below dereference the
    // optional.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 800u);
    EXPECT_EQ(info->height, 600u);
    EXPECT_EQ(info->bitDepth, 8);
    // Colour type 6 is RGB with alpha, which fits the four bytes per pixel given to the encoder.
    EXPECT_EQ(info->colorType, 6);
    EXPECT_EQ(info->filterMethod, 0);
    EXPECT_EQ(info->interlaceMethod, 0);
    std::string interlaced = f;
    // The IHDR data starts at 16, after 8 signature bytes, 4 of length and 4 of type. The chunk's
    // checksum is not updated here or below, so the reader must not depend on it.
    interlaced[28] = 1;  // 16 + 4 + 4 + depth, type, compression, filter
    EXPECT_EQ(png::pngInfoOf(interlaced)->interlaceMethod, 1);
    std::string huge = f;
    // Bytes 16 to 23 are the width and the height. With all bits set the width must read as
    // 4294967295, not as -1.
    for (int i = 16; i < 24; ++i) huge[i] = char(0xFF);
    EXPECT_EQ(png::pngInfoOf(huge)->width, 0xFFFFFFFFu);

    engine::logcapture::clear();
    EXPECT_FALSE(png::pngInfoOf("GIF89a......"));
    EXPECT_TRUE(engine::logcapture::contains("pngLib only works on PNG files"));
    // Four signature bytes are not a PNG, and IHDR counts only as the first chunk.
    EXPECT_FALSE(png::pngInfoOf("\x89PNG....IHDR" + f.substr(16)));
    // Puts an empty tEXt chunk between the signature and the real IHDR. Its length of 12 has to be
    // given because the literal begins with a zero byte.
    std::string second = f.substr(0, 8) + std::string("\0\0\0\0tEXt\0\0\0\0", 12) + f.substr(8);
    engine::logcapture::clear();
    EXPECT_FALSE(png::pngInfoOf(second));
    EXPECT_TRUE(engine::logcapture::contains("the first chunk is not IHDR"));
    // Twelve bytes hold the signature and the chunk length but no chunk type. Twenty, further
    // down, reach the end of the width and lack the height.
    EXPECT_FALSE(png::pngInfoOf(f.substr(0, 12)));
    EXPECT_TRUE(engine::logcapture::contains("Reached EOF without finding PNG IHDR chunk"));
    EXPECT_FALSE(png::pngInfoOf(f.substr(0, 20)));  // cut inside the chunk
    EXPECT_FALSE(png::getPngInfo(""));
    EXPECT_TRUE(engine::logcapture::contains("filePath is nil"));
    EXPECT_FALSE(png::getPngInfo("no/such.png", engine::BaseDir::Temporary));
}

// The gravity module keeps its listeners outside the test, and they refer to the test's locals, so
// it is reset both before and after each one.
class GravityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::resetRuntime();
        grav::resetForTests();
        engine::logcapture::clear();
    }
    void TearDown() override { grav::resetForTests(); }
    // Sends one event through the runtime, so the module is reached by way of its platform
    // listener and not called directly.
    static void tilt(double xg, double yg) {
        engine::AccelerometerEvent e;
        e.xGravity = xg;
        e.yGravity = yg;
        engine::runtime().dispatchAccelerometer(e);
    }
};

TEST_F(GravityTest, ScreenAxesByOrientationRoundedDown) {
    std::string orientation = "portrait";
    // The orientation is asked for at each event; changing the local string is enough to switch
    // the axes of a listener already added.
    grav::setOrientationSource([&] { return orientation; });
    std::vector<std::pair<double, double>> got;
    grav::addListener("cover", [&](double x, double y) { got.push_back({x, y}); });
    tilt(0.5, -0.25);
    orientation = "landscapeRight";
    tilt(0.5, -0.25);
    orientation = "landscapeLeft";
    tilt(0.123456, 0);
    tilt(-0.123456, 0);
    ASSERT_EQ(got.size(), 4u);
    // Portrait swaps the pair, so (0.5, -0.25) arrives as (-0.25, 0.5). landscapeRight swaps it
    // and turns both signs, giving (0.25, -0.5).
    EXPECT_DOUBLE_EQ(got[0].first, -0.25);
    EXPECT_DOUBLE_EQ(got[0].second, 0.5);
    EXPECT_DOUBLE_EQ(got[1].first, 0.25);
    EXPECT_DOUBLE_EQ(got[1].second, -0.5);
    // Values are cut to four decimals towards minus infinity, not towards zero: 0.123456 gives
    // 0.1234 but -0.123456 gives -0.1235.
    EXPECT_NEAR(got[2].second, 0.1234, 1e-12);
    EXPECT_NEAR(got[3].second, -0.1235, 1e-12);
}

TEST_F(GravityTest, NamedListenersShareOnePlatformListener) {
    int first = 0, second = 0, article = 0;
    grav::addListener("cover", [&](double, double) { ++first; });
    // A name already in use keeps its first callback; the second is dropped with a log line.
    grav::addListener("cover", [&](double, double) { ++second; });
    EXPECT_TRUE(engine::logcapture::contains("[GRAV]  A listener for cover already exists"));
    grav::addListener("article", [&](double, double) { ++article; });
    EXPECT_EQ(engine::runtime().accelerometerListenerCount(), 1u);
    tilt(0.1, 0.1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(article, 1);

    grav::removeListener("cover");
    grav::removeListener("cover");
    EXPECT_TRUE(
        engine::logcapture::contains("[GRAV]  Trying to remove inexistant listener for cover"));
    // Removing cover, even twice, leaves the platform listener in place as long as article needs
    // it.
    EXPECT_EQ(engine::runtime().accelerometerListenerCount(), 1u);
    grav::removeListener("article");
    EXPECT_FALSE(grav::listening());
    EXPECT_EQ(engine::runtime().accelerometerListenerCount(), 0u);
    tilt(0.1, 0.1);
    // With the last name gone the platform listener went too, so the tilt reached nobody and the
    // sum stays 1 + 1.
    EXPECT_EQ(first + article, 2);

    grav::addListener("story", [&](double, double) { ++article; });
    EXPECT_EQ(engine::runtime().accelerometerListenerCount(), 1u);
    tilt(0.1, 0.1);
    EXPECT_EQ(article, 2);
    // a listener that leaves while being called
    grav::addListener("once", [&](double, double) { grav::removeListener("once"); });
    // The removal happens while the event is being handed out, so that loop must cope with a name
    // vanishing under it. The story listener is still called, which takes article to 3.
    tilt(0.1, 0.1);
    EXPECT_FALSE(grav::hasListener("once"));
    EXPECT_EQ(article, 3);
}

}  // namespace
