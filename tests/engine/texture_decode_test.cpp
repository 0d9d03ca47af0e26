// Decoding pictures: PNGs of every layout give the pixels SDL's loader gives,
// and the worker decodes keep within their byte budget.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/display.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "engine/texture_state.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

fs::path tempDir(const std::string& name) {
    // The process id in the name keeps test programs running at the same time out of each other's
    // folders.
    fs::path d =
        fs::temp_directory_path() / ("kidsapp_decode_" + name + "_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

// What the SDL loader made of a file: ARGB32, premultiplied.
std::vector<std::uint32_t> sdlPixels(const std::string& file, int& w, int& h) {
    // An unreadable file gives an empty vector and leaves w and h untouched, so callers check the
    // size of the result first.
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) return {};
    // The conversion makes a new surface, so the loaded one can be freed straight away. From here
    // on the layout is one 32-bit word a pixel, whatever the file held.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    w = s->w, h = s->h;
    std::vector<std::uint32_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The pitch is in bytes and may be larger than w * 4, so the row start is found with a
            // byte pointer before the cast to words.
            std::uint32_t p = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(s->pixels) + size_t(y) * s->pitch)[x];
            std::uint32_t a = p >> 24;
            // The division rounds down: a channel of 200 at alpha 128 gives 25600 / 255 = 100. The
            // layout test compares for equality, so the decoder has to round the same way.
            std::uint32_t r = ((p >> 16) & 255) * a / 255, g = ((p >> 8) & 255) * a / 255,
                          b = (p & 255) * a / 255;
            out[size_t(y) * w + x] = a ? (a << 24) | (r << 16) | (g << 8) | b : 0;
        }
    SDL_FreeSurface(s);
    return out;
}

// A PNG of the given layout with a gradient, some see-through pixels and, for
// palettes, one fully transparent entry.
void writePng(const std::string& file, int w, int h, int colorType, int depth, bool interlaced,
              bool trns) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // An ASSERT returns from the function it stands in, which is why this helper has to be void.
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Grey and palette pictures fall through to one channel; for a palette that channel is the
    // index.
    int channels = colorType == PNG_COLOR_TYPE_RGB          ? 3
                   : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                   : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                            : 1;
    // The largest sample of the depth: 1 for one bit, 15 for four, 65535 for sixteen.
    const int maxv = (1 << depth) - 1;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // The palette has an entry for every index the depth can express. At depth 4, entry 5 is
        // red 5 * 255 / 15 = 85, green 170 and blue 35; at depth 8 the blue value wraps round in
        // its byte.
        std::vector<png_color> pal(maxv + 1);
        for (int i = 0; i <= maxv; ++i)
            pal[i] = {png_byte(i * 255 / maxv), png_byte(255 - i * 255 / maxv), png_byte(i * 7)};
        png_set_PLTE(png, info, pal.data(), int(pal.size()));
        if (trns) {
            // Entry 0 is fully transparent and entry 1 about half. PNG treats palette entries
            // beyond the end of this list as opaque.
            png_byte alpha[2] = {0, 128};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    } else if (trns) {
        // Outside palettes the transparency chunk holds a single colour instead of a list of
        // alphas, hence the null list and the zero count below.
        png_color_16 key{};
        key.gray = 0;
        key.red = key.green = key.blue = 0;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    if (depth == 16) png_set_swap(png);  // rows below are host-order words
    // Packed rows are rounded up to whole bytes: 23 samples of 4 bits are 92 bits, and (92 + 7) /
    // 8 = 12 bytes, the last half of which is padding.
    int bytesPerRow = depth == 16 ? w * channels * 2 : (w * channels * depth + 7) / 8;
    std::vector<png_byte> row(bytesPerRow);
    // Seven passes for an interlaced picture and one otherwise. Each pass is handed the full rows
    // again and libpng picks the pixels that belong to it, so the loop must produce the same rows
    // every time.
    int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            // Samples under 8 bits are ORed into the row, so bits left from the row before would
            // mix with them.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c) {
                    // For example x = 1, y = 2, c = 1 gives 37 + 22 + 50 = 109, which stays 109 at
                    // depth 8 and becomes 109 % 16 = 13 at depth 4.
                    int v = ((x * 37 + y * 11 + c * 50) % (maxv + 1));
                    // Where the last channel is alpha, every fifth column is fully transparent
                    // while its colour samples are still set, so the decoder has colour to clear
                    // there.
                    if (c == channels - 1 && (channels == 2 || channels == 4) && x % 5 == 0)
                        v = 0;  // see-through
                    if (depth == 16) {
                        reinterpret_cast<std::uint16_t*>(row.data())[x * channels + c] =
                            std::uint16_t(v);
                    } else if (depth == 8) {
                        row[x * channels + c] = png_byte(v);
                    } else {
                        // PNG packs from the high bits down. At depth 4, x = 0 shifts by 4 into
                        // the upper half of byte 0 and x = 1 shifts by 0 into the lower half. The
                        // channel is left out because the packed depths are written with one
                        // channel.
                        int bit = x * depth;
                        row[bit / 8] |= png_byte(v << (8 - depth - bit % 8));
                    }
                }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

}  // namespace

TEST(TextureDecode, EveryPngLayoutGivesTheLoadersPixels) {
    fs::path d = tempDir("layouts");
    struct Case {
        const char* name;
        int type, depth;
        bool interlaced, trns;
    } cases[] = {
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
        {"rgba8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"rgb8 with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
        {"grey alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
        {"palette4 with alpha entries", PNG_COLOR_TYPE_PALETTE, 4, false, true},
        {"palette1", PNG_COLOR_TYPE_PALETTE, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = (d / "p.png").string();
        // The odd width of 23 makes packed rows end inside a byte, and each case overwrites the
        // same file.
        writePng(file, 23, 9, c.type, c.depth, c.interlaced, c.trns);
        int w = 0, h = 0;
        auto want = sdlPixels(file, w, h);
        // This also stops the case when the loader failed, since its result is then empty.
        ASSERT_EQ(want.size(), size_t(23 * 9));
        Decoded got = decodePicture(file);
        ASSERT_EQ(got.error, "");
        ASSERT_EQ(got.width, 23);
        ASSERT_EQ(got.height, 9);
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(got.pixels[i], want[i]) << "pixel " << i % 23 << "," << i / 23;
    }
    // A cut-off PNG says why, and leaves no pixels.
    {
        std::string file = (d / "p.png").string();
        writePng(file, 64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false);
        fs::resize_file(file, fs::file_size(file) / 2);
        Decoded got = decodePicture(file);
        EXPECT_NE(got.error, "");
        EXPECT_TRUE(got.pixels.empty());
    }
    fs::remove_all(d);
}

// Many large pictures asked for in one frame decode within the budget: one at a
// time when a single one fills it, and every one of them shows.
TEST(TextureDecode, WorkerDecodesKeepWithinTheirByteBudget) {
    fs::path d = tempDir("budget");
    textures::setResolver([d](std::string_view p, BaseDir) {
        return std::optional<std::string>((d / std::string(p)).string());
    });
    display::reset();
    // Content and renderer have the same size, so one content unit is one pixel.
    display::configure(1200, 800);
    display::setDefaultBackground({1, 1, 1, 1});
    auto renderer = std::make_unique<Renderer>(1200, 800);
    const int side = 300;
    std::vector<std::uint32_t> px(side * side, 0xff00ff00);
    std::vector<std::shared_ptr<Image>> shown;
    for (int i = 0; i < 6; ++i) {
        std::string name = "big" + std::to_string(i) + ".png";
        ASSERT_TRUE(textures::savePixels(px.data(), side, side, side * 4, (d / name).string()));
    }
    // One picture takes 300 * 300 * 4 = 360000 bytes. The budget below is 540000, so one fits and
    // two, at 720000, do not.
    const size_t one = size_t(side) * side * 4;
    textures::setDecodeBudget(one + one / 2);
    textures::setBackgroundDecoding(true);
    // The value is dropped: the call is here so that the peak read at the end covers just the
    // decodes below.
    textures::takeDecodePeak();
    for (int i = 0; i < 6; ++i) {
        auto img = display::newImage(nullptr, "big" + std::to_string(i) + ".png");
        ASSERT_TRUE(img);
        // The pictures are 300 wide but 180 apart, so they overlap. A neighbour still ends 30
        // units short of each centre, so the pixel read there later belongs to one picture alone.
        img->x = 160 + 180 * i, img->y = 400;
        shown.push_back(img);
    }
    renderer->render();
    // The count is a limit, so a decode that never finishes fails the assertion below instead of
    // hanging the test.
    for (int i = 0; i < 200000 && textures::decoding(); ++i) {
        std::this_thread::yield();
        renderer->render();
    }
    ASSERT_FALSE(textures::decoding());
    // One more frame draws whatever arrived last.
    renderer->render();
    size_t peak = textures::takeDecodePeak();
    // The lower bound shows that a whole picture was really counted; without it a peak of zero
    // would pass.
    EXPECT_GE(peak, one);
    EXPECT_LE(peak, one + one / 2);
    for (int i = 0; i < 6; ++i) {
        Color c = renderer->contentPixel(160 + 180 * i, 400);
        EXPECT_NEAR(c.g, 1, 0.03) << i;
        EXPECT_NEAR(c.r, 0, 0.03) << i;
    }
    // The budget, the decoding mode and the resolver outlive this test in the process, so they are
    // set again here for the tests that follow.
    textures::setDecodeBudget(24u << 20);
    textures::setBackgroundDecoding(false);
    shown.clear();
    renderer.reset();
    display::reset();
    textures::setResolver(nullptr);
    fs::remove_all(d);
}

// A picture asked for at another size is decoded straight to it, band by band:
// the copy is the one scaled from the whole decoded picture, for a plain picture
// and for a sheet whose frames are scaled each on its own, smaller and larger.
TEST(TextureDecode, APictureDecodedAtItsDrawnSizeIsTheScaledWholePicture) {
    fs::path d = tempDir("level");
    // Odd frame sizes put frame borders inside a pixel of the smaller copies, where colour from
    // the next frame could leak in. The sheet is 148 by 145.
    const int fw = 37, fh = 29, cols = 4, rowsOfFrames = 5, w = fw * cols, h = fh * rowsOfFrames;
    std::vector<std::uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Frames whose column and row add up to a multiple of 3 are half see-through, and blue
            // changes from frame to frame, so mixing across a border shows in both alpha and
            // colour.
            std::uint32_t a = (x / fw + y / fh) % 3 == 0 ? 0x80 : 0xff;
            std::uint32_t r = (x * 7) & 255, g = (y * 5) & 255,
                          b = ((x / fw) * 60 + (y / fh) * 40) & 255;
            // Colours are stored premultiplied: at x = 10 in the first frame, red is 70 * 128 /
            // 255 = 35.
            px[size_t(y) * w + x] =
                (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        }
    const std::string file = (d / "sheet.png").string();
    ASSERT_TRUE(textures::savePixels(px.data(), w, h, w * 4, file));
    std::vector<PixelRect> frames;
    for (int j = 0; j < rowsOfFrames; ++j)
        for (int i = 0; i < cols; ++i)
            frames.push_back({i * fw, j * fh, (i + 1) * fw, (j + 1) * fh});
    // The reference is scaled from this decode and not from px, so anything changed by saving and
    // loading affects both sides alike.
    Decoded whole = decodePicture(file);
    ASSERT_EQ(whole.error, "");
    for (double scale : {0.5, 0.31, 0.77, 0.1, 1.5}) {
        for (bool sheet : {false, true}) {
            SCOPED_TRACE(std::to_string(scale) + (sheet ? " sheet" : " plain"));
            DecodeJob job;
            job.file = file;
            job.width = w;
            job.height = h;
            // Rounded up, so 0.31 gives 46 by 45 from 45.88 by 44.95 and no scale can reach zero.
            job.levelW = int(std::ceil(w * scale));
            job.levelH = int(std::ceil(h * scale));
            // For a plain picture the rectangles stay empty and it is scaled as one piece.
            if (sheet) job.rects = levelRects(frames, w, h, job.levelW, job.levelH);
            runDecode(job);
            ASSERT_EQ(job.result.error, "");
            ASSERT_TRUE(job.isLevel);
            // The same rectangles go into the reference, so both sides are cut at the same frame
            // borders.
            Decoded want =
                scalePixels(whole.pixels.data(), w, h, job.levelW, job.levelH, job.rects);
            ASSERT_EQ(job.result.width, want.width);
            ASSERT_EQ(job.result.height, want.height);
            // Holds the largest difference in any channel, alpha included. A single step is
            // allowed for rounding between the band by band and the whole scaling.
            int worst = 0;
            for (size_t i = 0; i < want.pixels.size(); ++i)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((job.result.pixels[i] >> shift) & 255) -
                                                     int((want.pixels[i] >> shift) & 255)));
            EXPECT_LE(worst, 1);
        }
    }
    // A file whose size is not the one its texture was made with says so.
    DecodeJob job;
    job.file = file;
    // The file is 148 wide and the job claims 149, so the decode must report an error instead of
    // scaling to the wrong shape.
    job.width = w + 1;
    job.height = h;
    job.levelW = w / 2;
    job.levelH = h / 2;
    runDecode(job);
    EXPECT_NE(job.result.error, "");
    fs::remove_all(d);
}
