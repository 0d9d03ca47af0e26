// Picture headers read exactly as the PNG and JPEG layouts define them, and the
// texture loader refusing, before any decoding, a picture whose header claims
// more pixels than it may hold.
#include "engine/picture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/texture.h"

using namespace engine;
namespace fs = std::filesystem;
namespace pic = engine::picture;

namespace {

std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put16(std::string& s, size_t at, unsigned v) {
    s[at] = char(v >> 8);
    s[at + 1] = char(v & 0xFF);
}

void put32(std::string& s, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
}

// CRC-32 of PNG chunks, so that a patched header is still a sound file that a
// decoder would go on to decode.
std::uint32_t crc32(std::string_view data) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kidsapp_picture_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        textures::setResolver([d = dir_](std::string_view p, BaseDir) {
            return std::optional<std::string>((d / std::string(p)).string());
        });
        display::reset();
        display::configure(1200, 800);
        logcapture::clear();
    }
    void TearDown() override {
        display::reset();
        textures::setResolver(nullptr);
        fs::remove_all(dir_);
    }
    // A real file from the engine's own encoder (PNG or, by name, JPEG).
    std::string encoded(const std::string& name, int w, int h) {
        std::vector<std::uint32_t> px(size_t(w) * h, 0xff3366cc);
        EXPECT_TRUE(textures::savePixels(px.data(), w, h, w * 4, (dir_ / name).string()));
        return readAll(dir_ / name);
    }
    // A real PNG whose IHDR then claims another size, its CRC made right again.
    std::string pngClaiming(std::uint32_t w, std::uint32_t h) {
        std::string f = encoded("small.png", 2, 2);
        put32(f, 16, w);
        put32(f, 20, h);
        put32(f, 29, crc32(std::string_view(f).substr(12, 17)));
        return f;
    }
    // A real JPEG whose frame header then claims another size.
    std::string jpegClaiming(unsigned w, unsigned h) {
        std::string f = encoded("small.jpg", 8, 8);
        for (size_t p = 2; p + 9 < f.size();) {
            unsigned code = static_cast<unsigned char>(f[p + 1]);
            unsigned len =
                static_cast<unsigned char>(f[p + 2]) << 8 | static_cast<unsigned char>(f[p + 3]);
            if (code == 0xC0) {
                put16(f, p + 5, h);
                put16(f, p + 7, w);
                return f;
            }
            p += 2 + len;
        }
        ADD_FAILURE() << "no frame header in the encoder's JPEG";
        return f;
    }
    void write(const std::string& name, const std::string& data) {
        std::ofstream(dir_ / name, std::ios::binary) << data;
    }
    fs::path dir_;
};

// SOI, then a frame header of the given marker; `before` goes between them.
std::string jpegWith(int sof, const std::string& before = "", int w = 640, int h = 480) {
    return bytes({0xFF, 0xD8}) + before +
           bytes({0xFF, sof, 0x00, 0x11, 0x08, h >> 8, h & 0xFF, w >> 8, w & 0xFF, 3, 1, 0x22, 0, 2,
                  0x11, 1, 3, 0x11, 1});
}

TEST_F(PictureTest, RealFilesOfTheEncoderReadWithTheirSize) {
    auto png = pic::read(encoded("a.png", 30, 20));
    EXPECT_TRUE(png.ok()) << png.problem;
    EXPECT_EQ(png.format, pic::Format::Png);
    EXPECT_EQ(png.width, 30u);
    EXPECT_EQ(png.height, 20u);
    EXPECT_EQ(png.colorType, 6);
    auto jpeg = pic::read(encoded("a.jpg", 30, 20));
    EXPECT_TRUE(jpeg.ok()) << jpeg.problem;
    EXPECT_EQ(jpeg.format, pic::Format::Jpeg);
    EXPECT_EQ(jpeg.width, 30u);
    EXPECT_EQ(jpeg.height, 20u);
    auto fromFile = pic::readFile((dir_ / "a.jpg").string());
    EXPECT_EQ(fromFile.width, 30u);
    EXPECT_FALSE(pic::readFile((dir_ / "none.png").string()).ok());
}

TEST_F(PictureTest, JpegFrameHeadersOfEveryKindAndFillBytes) {
    // Every start of frame, C0 to CF, but the three markers of that range that
    // are not frames (DHT C4, JPG C8, DAC CC): those are segments to step over.
    for (int sof = 0xC0; sof <= 0xCF; ++sof) {
        if (sof == 0xC4 || sof == 0xC8 || sof == 0xCC) continue;
        auto h = pic::readJpeg(jpegWith(sof));
        EXPECT_TRUE(h.ok()) << std::hex << sof << " " << h.problem;
        EXPECT_EQ(h.width, 640u) << std::hex << sof;
        EXPECT_EQ(h.height, 480u) << std::hex << sof;
    }
    for (int notFrame : {0xC4, 0xC8, 0xCC}) {
        // a segment of that marker that would read as 1 x 1 if taken for a frame
        std::string seg = bytes({0xFF, notFrame, 0x00, 0x0B, 8, 0, 1, 0, 1, 1, 1, 0x11, 0});
        auto h = pic::readJpeg(jpegWith(0xC2, seg, 300, 200));
        EXPECT_EQ(h.width, 300u) << std::hex << notFrame;
        EXPECT_EQ(h.height, 200u);
    }
    // 0xFF fill bytes before a marker, standalone restart markers, and an APP
    // segment whose data holds 0xFF bytes of its own.
    std::string filled = bytes({0xFF, 0xFF, 0xFF, 0xE0, 0x00, 0x06, 0xFF, 0xC0, 0xFF, 0xFF, 0xFF,
                                0xD3, 0xFF, 0x01, 0xFF, 0xFF});
    auto h = pic::readJpeg(jpegWith(0xC0, filled, 12, 34));
    EXPECT_TRUE(h.ok()) << h.problem;
    EXPECT_EQ(h.width, 12u);
    EXPECT_EQ(h.height, 34u);
}

TEST_F(PictureTest, HeadersOutsideTheStandardLayoutAreRefused) {
    const std::string png = encoded("b.png", 4, 4);
    std::string ihdrLater =
        png.substr(0, 8) + bytes({0, 0, 0, 1}) + "tEXt" + "x" + bytes({0, 0, 0, 0}) + png.substr(8);
    std::string longIhdr = png;
    put32(longIhdr, 8, 14);
    struct Case {
        const char* what;
        std::string data;
        pic::Status status;
    } cases[] = {
        // PNG: all eight signature bytes, then IHDR as the first chunk
        {"four signature bytes, IHDR further on", "\x89PNG" + std::string(4, 'x') + png.substr(8),
         pic::Status::NotThisFormat},
        {"IHDR after another chunk", ihdrLater, pic::Status::Malformed},
        {"IHDR of 14 bytes", longIhdr, pic::Status::Malformed},
        {"cut in the signature", png.substr(0, 5), pic::Status::Truncated},
        {"cut in IHDR", png.substr(0, 25), pic::Status::Truncated},
        // JPEG: markers where the layout puts them
        {"a byte where a marker belongs", jpegWith(0xC0, "\x12"), pic::Status::Malformed},
        {"scan before the frame", jpegWith(0xC0, bytes({0xFF, 0xDA, 0, 2})),
         pic::Status::Malformed},
        {"end of image first", bytes({0xFF, 0xD8, 0xFF, 0xD9}), pic::Status::Malformed},
        {"frame length not matching its components",
         bytes({0xFF, 0xD8, 0xFF, 0xC0, 0, 9, 8, 0, 1, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0}),
         pic::Status::Malformed},
        {"segment length below 2", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0, 1, 0, 0}),
         pic::Status::Malformed},
        {"cut in a segment", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x10, 0, 0}), pic::Status::Truncated},
        {"cut in the frame header", jpegWith(0xC0).substr(0, 9), pic::Status::Truncated},
        {"neither", "GIF89a", pic::Status::NotThisFormat},
    };
    for (const auto& c : cases) {
        auto h = pic::read(c.data);
        EXPECT_EQ(h.status, c.status) << c.what << ": " << h.problem;
        EXPECT_FALSE(h.problem.empty()) << c.what;
        EXPECT_FALSE(pic::refusal(h).empty()) << c.what;
    }
}

TEST_F(PictureTest, LoaderRefusesAPictureClaimingTooManyPixelsBeforeDecoding) {
    // 69 bytes of PNG and a few hundred of JPEG, claiming gigabytes of pixels.
    write("bomb.png", pngClaiming(50000, 50000));
    write("bomb.jpg", jpegClaiming(65000, 65000));
    write("wide.png", pngClaiming(8000, 3000));  // each side allowed, 91 MiB decoded
    write("thin.png", pngClaiming(9000, 1));     // little memory, too wide a side
    EXPECT_LT(fs::file_size(dir_ / "bomb.png"), 100u);
    const size_t memory = textures::memoryInUse(), decodes = textures::decodeCount();
    const auto start = std::chrono::steady_clock::now();
    struct Case {
        const char* file;
        const char* why;
    } cases[] = {
        {"bomb.png", "50000 x 50000 pixels, more than 8192 on a side"},
        {"bomb.jpg", "65000 x 65000 pixels, more than 8192 on a side"},
        {"wide.png", "8000 x 3000 pixels, 91 MiB decoded, more than 64 MiB"},
        {"thin.png", "9000 x 1 pixels, more than 8192 on a side"},
    };
    for (const auto& c : cases) {
        logcapture::clear();
        // Drawn as for a missing picture: no object, a line naming the file.
        EXPECT_FALSE(display::newImage(nullptr, c.file)) << c.file;
        EXPECT_TRUE(logcapture::contains(std::string("[TEXTURE] refusing picture ") + c.file +
                                         ": " + c.why))
            << c.file;
    }
    EXPECT_EQ(textures::decodeCount(), decodes);
    EXPECT_EQ(textures::memoryInUse(), memory);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    // A damaged header is refused the same way; pictures within the limits load.
    write("cut.png", encoded("whole.png", 3, 3).substr(0, 20));
    EXPECT_FALSE(display::newImage(nullptr, "cut.png"));
    EXPECT_TRUE(logcapture::contains("refusing picture cut.png: the data ends before IHDR"));
    auto ok = display::newImage(nullptr, "whole.png");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->width(), 3);
    encoded("big.jpg", 2048, 1);
    EXPECT_TRUE(display::newImage(nullptr, "big.jpg"));
}

}  // namespace
