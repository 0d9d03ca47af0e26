// The tracing letters: "letters.json" holds a to z and A to Z around the centre
// of the 1200 by 800 area, each stroke's curves end to end, some letters of two
// strokes, and every curve runs along its letter's generated picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "corelib/tools/Utilities.h"
#include "engine/bezier.h"
#include "engine/files.h"
#include "engine/texture.h"

namespace fs = std::filesystem;

namespace {

const fs::path kResources = KIDSAPP_TEST_RESOURCES;

TEST(TracingLetters, EveryLetterHasStrokesAlongItsPicture) {
    // The process id in the name keeps test programs running side by side out of each other's data
    // folder. configure comes first because the reads below are resolved against these folders.
    fs::path data = fs::temp_directory_path() / ("kidsapp_tracing_" + std::to_string(::getpid()));
    engine::files::configure(kResources.string(), data.string());
    auto text = engine::files::readFile("Assets/letters/letters.json", engine::BaseDir::Resources);
    ASSERT_TRUE(text);
    engine::Value table = corelib::Utilities::jsonDecode(*text);
    ASSERT_TRUE(table.isTable());
    int twoStrokes = 0, joined = 0;
    for (char c : std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        const std::string letter(1, c);
        SCOPED_TRACE(letter);
        engine::Value curves = table.get(letter);
        ASSERT_GE(curves.size(), 1u);
        // Capitals have smaller character codes than 'a', so one comparison picks the folder: 'B'
        // (66) goes to maj/, 'b' (98) to min/.
        const std::string pic =
            std::string("Assets/letters/") + (c >= 'a' ? "min/" : "maj/") + letter + ".png";
        auto tex = engine::textures::load(pic, engine::BaseDir::Resources);
        ASSERT_TRUE(tex);
        ASSERT_EQ(tex->width(), 400);
        int strokes = 1;
        double lastX = 0, lastY = 0;
        // Positions in a Value list run from 1 to size() inclusive, here and for the points below.
        for (size_t k = 1; k <= curves.size(); ++k) {
            engine::Value pts = curves.at(k).get("points");
            ASSERT_GE(pts.size(), 2u);
            std::vector<double> xs, ys;
            for (size_t i = 1; i <= pts.size(); ++i) {
                xs.push_back(pts.at(i).get("x").asNumber());
                ys.push_back(pts.at(i).get("y").asNumber());
            }
            if (k > 1) {
                const double gap = std::hypot(xs.front() - lastX, ys.front() - lastY);
                // A curve starting within 6 units of the previous end continues the stroke. From
                // (600, 400) to (604, 403) the gap is 5, so it is joined; to (606, 403) it is
                // about 6.7 and begins a new stroke.
                if (gap <= 6)
                    ++joined;
                else
                    ++strokes;
            }
            lastX = xs.back();
            lastY = ys.back();
            EXPECT_GT(curves.at(k).get("length").asNumber(), 0);
            // The picture lies centred at (600, 400): opaque under the curve.
            auto f = engine::bezier::sampler(xs, ys);
            for (int s = 0; s <= 10; ++s) {
                auto [x, y] = f(s / 10.0);
                // The picture's left edge is at 600 - 200 = 400 and its top at 400 - 200 = 200, so
                // (600, 400) is pixel (200, 200). The range check must precede the pixel read.
                const int px = int(x - 400), py = int(y - 200);
                ASSERT_TRUE(px >= 0 && px < 400 && py >= 0 && py < 400) << x << "," << y;
                EXPECT_EQ(tex->pixel(px, py) >> 24, 255u) << "off the picture at " << x << "," << y;
            }
        }
        twoStrokes += strokes >= 2;
    }
    // Totals over all 52 letters. A gap limit that joined everything would leave twoStrokes at 0,
    // one that split everything would leave joined at 0.
    EXPECT_GT(twoStrokes, 20);
    EXPECT_GT(joined, 20);
    fs::remove_all(data);
}

}  // namespace
