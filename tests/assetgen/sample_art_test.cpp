// The shipped sample product's pictures agree with the data the games read:
// an item shows the colour its pack gives it (the colour-sort train), two
// items' outlines differ (the shadow theatre), the parts a puzzle cuts from a
// bank picture differ, each tile has its thumbnail, and each word's dictionary
// picture shows a thing of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "corelib/tools/sheetinfo.h"
#include "engine/files.h"
#include "engine/texture.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kResources = KIDSAPP_TEST_RESOURCES;

struct Rgb {
    double r = 0, g = 0, b = 0;
};

class SampleArt : public ::testing::Test {
  protected:
    void SetUp() override {
        data_ = fs::temp_directory_path() / ("kidsapp_sample_art_" + std::to_string(::getpid()));
        engine::files::configure(kResources.string(), data_.string());
        corelib::clearSheetCache();
        catalog_ = json::parse(std::ifstream(kResources / "catalog.json"));
    }
    void TearDown() override { fs::remove_all(data_); }

    std::shared_ptr<engine::Texture> picture(const std::string& path) {
        auto t = engine::textures::load(path, engine::BaseDir::Resources);
        EXPECT_TRUE(t) << path;
        return t;
    }
    // Every record of the catalogue's tree that has a full id.
    std::vector<json> entries() const {
        std::vector<json> out;
        std::function<void(const json&)> walk = [&](const json& t) {
            for (const auto& [key, v] : t.items()) {
                if (!v.is_object()) continue;
                if (v.contains("fullid"))
                    out.push_back(v);
                else
                    walk(v);
            }
        };
        walk(catalog_.at("tree"));
        return out;
    }

    fs::path data_;
    json catalog_;
};

// Unpremultiplied colour and alpha of a texture pixel.
Rgb colourAt(const engine::Texture& t, int x, int y, double* alpha = nullptr) {
    const std::uint32_t p = t.pixel(x, y);
    const double a = (p >> 24) / 255.0;
    if (alpha) *alpha = a;
    if (a == 0) return {};
    return {((p >> 16) & 255) / 255.0 / a, ((p >> 8) & 255) / 255.0 / a, (p & 255) / 255.0 / a};
}

double saturation(Rgb c) {
    const double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi <= 0 ? 0 : (hi - lo) / hi;
}

double distance(Rgb a, Rgb b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

// The commonest strong colour of a rectangle: the opaque, saturated pixels
// counted to the nearest of the palette; the palette's index, or -1.
int dominant(const engine::Texture& t, const std::vector<Rgb>& palette, int x0, int y0, int w,
             int h) {
    std::vector<int> votes(palette.size());
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            double a = 0;
            const Rgb c = colourAt(t, x, y, &a);
            if (a < 0.9 || saturation(c) < 0.4 || std::max({c.r, c.g, c.b}) < 0.35) continue;
            size_t best = 0;
            for (size_t i = 1; i < palette.size(); ++i)
                if (distance(c, palette[i]) < distance(c, palette[best])) best = i;
            ++votes[best];
        }
    const auto top = std::max_element(votes.begin(), votes.end());
    return *top == 0 ? -1 : int(top - votes.begin());
}

// The outline of a picture: its opaque parts on a coarse grid over the picture.
std::vector<bool> outline(const engine::Texture& t, int n = 24) {
    std::vector<bool> cells(size_t(n * n));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int opaque = 0, all = 0;
            for (int y = j * t.height() / n; y < (j + 1) * t.height() / n; ++y)
                for (int x = i * t.width() / n; x < (i + 1) * t.width() / n; ++x, ++all)
                    opaque += (t.pixel(x, y) >> 24) > 128;
            cells[size_t(j * n + i)] = all && opaque * 2 > all;
        }
    return cells;
}

// How much two outlines overlap: shared cells over the cells either covers.
double overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
    int both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? double(both) / either : 1;
}

// The share of the pixels of two equal rectangles of one texture that a child
// tells apart (a channel off by more than 0.2).
double difference(const engine::Texture& t, int ax, int ay, int bx, int by, int w, int h) {
    int differ = 0, n = 0;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2, ++n) {
            const Rgb a = colourAt(t, ax + x, ay + y), b = colourAt(t, bx + x, by + y);
            differ +=
                std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 0.2;
        }
    return n ? double(differ) / n : 0;
}

TEST_F(SampleArt, EachItemShowsTheColourOfItsWagon) {
    // The train's wagons, one frame per colour; their body colours are the palette.
    auto sheet = corelib::loadSheetInfo("Assets.game.sprite_wagons");
    ASSERT_TRUE(sheet);
    auto wagons = picture("Assets/game/sprite_wagons.png");
    ASSERT_TRUE(wagons);
    std::vector<std::string> names;
    std::vector<Rgb> palette;
    for (const char* c : {"blue", "brown", "green", "orange", "pink", "purple", "red", "yellow"}) {
        const auto row = sheet->getFrameIndex(std::string("wagon_") + c);
        ASSERT_TRUE(row) << c;
        const auto& f = sheet->getSheet().frames.at(size_t(*row - 1));
        // The side of the wagon, under its window band.
        names.push_back(c);
        palette.push_back(colourAt(*wagons, f.x + f.width / 2, f.y + f.height * 6 / 10));
    }
    int checked = 0;
    for (const json& e : entries()) {
        if (e.value("type", "") != "items" || !e.contains("colors")) continue;
        for (const auto& [colour, ids] : e.at("colors").items())
            for (const auto& id : ids) {
                const std::string path = "content/" + e.at("path").get<std::string>() + "/" +
                                         id.get<std::string>() + ".png";
                SCOPED_TRACE(path);
                auto t = picture(path);
                if (!t) continue;
                const int top = dominant(*t, palette, 0, 0, t->width(), t->height());
                ASSERT_GE(top, 0) << "no strong colour at all";
                EXPECT_EQ(names[size_t(top)], colour);
                ++checked;
            }
    }
    EXPECT_GE(checked, 8 * 9);
}

TEST_F(SampleArt, EveryTwoItemsAShadowGameShowsHaveDifferentOutlines) {
    // The packs of the series whose shadow theatre reads "items.<series>.*".
    std::set<std::string> series;
    for (const json& e : entries())
        if (e.value("gameEngine", "") == "shadow")
            series.insert(e.at("licence").get<std::string>());
    ASSERT_FALSE(series.empty());
    int packs = 0;
    for (const json& e : entries()) {
        if (e.value("type", "") != "items" || !e.contains("items") ||
            !series.count(e.at("licence").get<std::string>()))
            continue;
        std::vector<std::pair<std::string, std::vector<bool>>> seen;
        for (const auto& [id, rec] : e.at("items").items()) {
            auto t = picture("content/" + e.at("path").get<std::string>() + "/" + id + ".png");
            if (!t) continue;
            auto shape = outline(*t);
            const int cover = int(std::count(shape.begin(), shape.end(), true));
            EXPECT_LT(cover, int(shape.size()) * 9 / 10)
                << e.at("fullid") << " " << id << " fills its picture like a tile";
            for (const auto& [other, otherShape] : seen)
                EXPECT_LT(overlap(shape, otherShape), 0.8)
                    << e.at("fullid") << ": " << id << " and " << other << " cast one shadow";
            seen.emplace_back(id, std::move(shape));
        }
        ++packs;
    }
    EXPECT_GE(packs, 1);
}

TEST_F(SampleArt, ThePartsAPuzzleCutsFromABankPictureDiffer) {
    // Every grid the puzzles cut (jigsaw sets, picture strips, hidden squares)
    // over every bank picture and the jigsaws' own pictures.
    const std::array<std::pair<int, int>, 6> grids{
        {{2, 2}, {3, 2}, {4, 3}, {4, 4}, {4, 1}, {3, 3}}};
    std::vector<std::string> pictures = {"Assets/puzzleanim/image1.png"};
    for (int i = 1; i <= 3; ++i)
        pictures.push_back("content/games/Quendor/puzzle9/puzzle" + std::to_string(i) + ".png");
    for (const json& e : entries()) {
        if (e.value("type", "") != "images") continue;
        const std::string series = e.at("licence").get<std::string>();
        for (int i = 1; i <= e.value("nb", 6); ++i)
            pictures.push_back("content/images/images." + series + ".pic" + std::to_string(i) +
                               ".png");
    }
    ASSERT_GE(pictures.size(), 9u * 6);
    for (const auto& path : pictures) {
        SCOPED_TRACE(path);
        auto t = picture(path);
        if (!t) continue;
        for (auto [cols, lines] : grids) {
            const int w = t->width() / cols, h = t->height() / lines;
            for (int a = 0; a < cols * lines; ++a)
                for (int b = a + 1; b < cols * lines; ++b)
                    EXPECT_GT(difference(*t, a % cols * w, a / cols * h, b % cols * w, b / cols * h,
                                         w, h),
                              0.04)
                        << cols << "x" << lines << ": parts " << a + 1 << " and " << b + 1
                        << " look alike";
        }
    }
}

TEST_F(SampleArt, EveryEntryATileShowsHasAThumbnailPicture) {
    int n = 0;
    for (const json& e : entries()) {
        const std::string type = e.value("type", "");
        if (type != "games" && type != "videos" && type != "books" && type != "articles" &&
            type != "news")
            continue;
        const std::string path = "thumb/" + e.at("fullid").get<std::string>() + ".png";
        SCOPED_TRACE(path);
        auto t = picture(path);
        if (!t) continue;
        // A picture, not a flat card with its name (some 17 shades): many colours.
        std::map<std::uint32_t, int> colours;
        for (int y = 0; y < t->height(); y += 3)
            for (int x = 0; x < t->width(); x += 3) ++colours[t->pixel(x, y) & 0xf0f0f0];
        EXPECT_GE(colours.size(), 35u) << "a flat card";
        ++n;
    }
    EXPECT_GE(n, 60);
}

TEST_F(SampleArt, EveryWordsDictionaryPictureShowsItsOwnThing) {
    std::vector<std::pair<std::string, std::shared_ptr<engine::Texture>>> seen;
    for (const auto& dir : fs::directory_iterator(kResources / "content/words/Fimbo")) {
        if (!fs::exists(dir.path() / "content.json") && !fs::exists(dir.path() / "front.png"))
            continue;
        const std::string word = dir.path().filename().string();
        const std::string path = "content/words/Fimbo/" + word + "/dico_bg.png";
        SCOPED_TRACE(path);
        ASSERT_TRUE(fs::exists(kResources / path));
        auto t = picture(path);
        if (!t) continue;
        // The middle of the screen, between the word and the cards, shows a
        // thing: strong colours where the landscape has sky and grass only.
        const int x0 = t->width() * 35 / 100, y0 = t->height() * 30 / 100;
        const int w = t->width() * 30 / 100, h = t->height() * 42 / 100;
        int strong = 0, all = 0;
        for (int y = y0; y < y0 + h; y += 2)
            for (int x = x0; x < x0 + w; x += 2, ++all)
                strong += saturation(colourAt(*t, x, y)) > 0.6;
        EXPECT_GT(strong, all / 10) << "no thing in the middle";
        for (const auto& [other, o] : seen) {
            double sum = 0;
            int k = 0;
            for (int y = y0; y < y0 + h; y += 4)
                for (int x = x0; x < x0 + w; x += 4, ++k)
                    sum += distance(colourAt(*t, x, y), colourAt(*o, x, y));
            EXPECT_GT(sum / k, 0.1) << word << " and " << other << " show one picture";
        }
        seen.emplace_back(word, t);
    }
    EXPECT_GE(seen.size(), 6u);
}

}  // namespace
