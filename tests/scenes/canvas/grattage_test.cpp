// The scratch canvas: the 20 px grid, the border strips, the buttons fading
// during a stroke, the restart with a new bank picture, the win and the back
// button, and the fallbacks when no bank picture is on the device.
#include <cmath>
#include <set>

#include "app/core/imageManager.h"
#include "canvas_fixture.h"
#include "engine/files.h"
#include "engine/texture.h"

namespace {

using engine::BaseDir;
using engine::Point;
using engine::Table;
using engine::Value;
using scenes::canvas::Grattage;

class ScratchCanvas : public testsupport::CanvasApp {
  protected:
    // Rows over the picture area, close enough for the 50 wide brush.
    void scrubPicture(const Grattage& g) {
        const double cx = engine::display::contentWidth() / 2.0,
                     cy = engine::display::contentHeight() / 2.0;
        scrub({cx - g.areaWidth / 2 + 2, cy - g.areaHeight / 2 + 2, cx + g.areaWidth / 2 - 2,
               cy + g.areaHeight / 2 - 2},
              30);
    }
    // A series with a bank of the set but none of its pictures on the device.
    static void bankWithoutPictures(const std::string& licence) {
        Value bank(Table::make());
        bank.set("licence", licence);
        bank.set("id", "png43");
        bank.set("filename", "pic");
        bank.set("format", "png");
        bank.set("nb", 3);
        bank.set("width", 960);
        bank.set("height", 720);
        app::imageManager().addImageBankData(bank);
    }
    void TearDown() override {
        app::imageManager().resetForTests();
        CanvasApp::TearDown();
    }
};

TEST(ScratchGrid, CellCentresColumnByColumnRoundingHalvesUp) {
    auto dots = Grattage::gridDots(730, 547.5);
    ASSERT_EQ(dots.size(), 37u * 27u);
    EXPECT_DOUBLE_EQ(dots[0].x, 20 - 365 - 10);
    EXPECT_DOUBLE_EQ(dots[0].y, 20 - 273.75 - 10);
    EXPECT_DOUBLE_EQ(dots[1].x, dots[0].x);  // down the first column first
    EXPECT_DOUBLE_EQ(dots[1].y, dots[0].y + 20);
    EXPECT_DOUBLE_EQ(dots.back().x, 20 * 37 - 365 - 10);
    EXPECT_DOUBLE_EQ(dots.back().y, 20 * 27 - 273.75 - 10);
    EXPECT_TRUE(Grattage::gridDots(0, 100).empty());
}

TEST_F(ScratchCanvas, ABankPictureUnderSandFramedByFourStripsWithItsGrid) {
    auto* g = openGrattage(entry("games.Quendor.grattage2"));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->hasPicture);
    EXPECT_EQ(g->cover, Grattage::kSand);
    EXPECT_EQ(g->texture.rfind("content/images/images.Quendor.pic", 0), 0u) << g->texture;
    EXPECT_EQ(g->record.get("texture").asString(), g->texture);
    EXPECT_EQ(g->record.get("textureWidth").asNumber(), 960);
    // The configured scene's record is merged in: the restart button shows.
    EXPECT_TRUE(g->record.get("showReload").truthy());
    ASSERT_TRUE(g->restartBtn);
    EXPECT_NEAR(g->restartBtn->y, g->backBtn->y - g->backBtn->height() * g->backBtn->yScale, 1e-6);
    // The sample's dots file is a record holding its points as [x, y]: those on the
    // picture are taken, those off it left out with a line.
    EXPECT_GT(app::dotManager::dotCount(), 0u);
    EXPECT_LT(app::dotManager::dotCount(), 77u);
    EXPECT_NE(app::dotManager::dotCount(), Grattage::gridDots(g->areaWidth, g->areaHeight).size());
    EXPECT_TRUE(app->logged("dots lie off the picture, left out"));
    EXPECT_FALSE(app->logged("holds no list of points"));
    ASSERT_EQ(g->strips.size(), 4u);
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    EXPECT_NEAR(g->scale, 0.95 * std::min(W / 960, H / 720), 1e-12);
    // The strips together with the picture area span the screen.
    EXPECT_NEAR(g->strips[0]->width() + g->strips[1]->width() + g->areaWidth, W, 1e-6);
    EXPECT_NEAR(g->strips[2]->height() + g->strips[3]->height() + g->areaHeight, H, 1e-6);
    // The paint is the picture at the scale of the area.
    EXPECT_TRUE(app::paintManager::isImage());
    EXPECT_EQ(app::paintManager::image().filename, g->texture);
    EXPECT_NEAR(app::paintManager::scale(), g->scale, 1e-12);
}

TEST_F(ScratchCanvas, ButtonsFadeWhileTheFingerIsDownAndRestartBringsAFreshPicture) {
    auto* g = openGrattage(entry("games.Quendor.grattage2"));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->restartBtn && g->backBtn);
    const double cx = engine::display::contentWidth() / 2.0,
                 cy = engine::display::contentHeight() / 2.0;
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, cx, cy);
    in.touch(engine::TouchPhase::Moved, 0, cx + 100, cy);
    app->advance(600);
    EXPECT_NEAR(g->backBtn->alpha, 0, 1e-9);
    EXPECT_NEAR(g->restartBtn->alpha, 0, 1e-9);
    in.touch(engine::TouchPhase::Ended, 0, cx + 100, cy);
    app->advance(600);
    EXPECT_NEAR(g->backBtn->alpha, 1, 1e-9);
    EXPECT_NEAR(g->restartBtn->alpha, 1, 1e-9);
    EXPECT_EQ(g->brush->strokeCounter, 1);
    auto oldGrouping = g->groupingLayer;

    // Restarts until another bank picture comes: counters and dots start again.
    std::set<std::string> seen{g->texture};
    for (int i = 0; i < 40 && seen.size() < 2; ++i) {
        ASSERT_TRUE(app->tapNamed("restartBtn"));
        app->frames(1);
        seen.insert(g->texture);
    }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(g->brush->strokeCounter, 0);
    EXPECT_EQ(g->brush->tempFileCount, 0);
    EXPECT_EQ(g->paintLayer->numChildren(), 0u);
    EXPECT_EQ(app::paintManager::image().filename, g->texture);
    for (auto* d : app::dotManager::getCurrentDotSequence()) ASSERT_FALSE(d->filled);
    // The screen holds one drawing: the one before is gone.
    EXPECT_FALSE(oldGrouping->parent());
    EXPECT_EQ(g->record.get("texture").asString(), g->texture);
}

// The scratched picture shows through strokes the renderer keeps: drawn frame
// by frame, the screen is the full redraw's.
TEST_F(ScratchCanvas, ScratchedFrameByFrameTheKeptStrokesShowWhatARedrawShows) {
    auto* g = openGrattage(entry("games.Quendor.grattage2"));
    ASSERT_NE(g, nullptr);
    const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    engine::Renderer live;
    live.render();
    std::vector<Point> rows;
    for (int i = 0; i <= 24; ++i) rows.push_back({w * (i % 2 ? 0.8 : 0.2), h * 0.2 + i * 12});
    liveStroke(live, rows);
    std::vector<Point> round;
    for (int i = 0; i <= 40; ++i)
        round.push_back({w / 2 + 150 * std::cos(i * 0.15), h * 0.4 + 150 * std::sin(i * 0.15)});
    liveStroke(live, round);
    EXPECT_EQ(apartFromRedraw(live, {0, 0, w, h}), 0);
    EXPECT_EQ(live.keptPictures(), 1u);
    EXPECT_GT(live.stats().kept, 2 * 60);
}

TEST_F(ScratchCanvas, ScratchingItAllWinsAndTheBackButtonEndsWithBack) {
    auto* g = openGrattage(entry("games.Tavi.grattagev22"));
    ASSERT_NE(g, nullptr);
    // The entry's own picture is the cover too, faint with blurBg.
    EXPECT_EQ(g->cover, g->texture);
    EXPECT_EQ(g->texture, "content/games/Tavi/grattagev22/front.png");
    EXPECT_NEAR(g->coverRect->alpha, 0.15, 1e-12);
    scrubPicture(*g);
    EXPECT_TRUE(g->brush->ended);
    app->frames(2);
    auto win = app->find("winAnimation");
    ASSERT_TRUE(win);
    EXPECT_EQ(win->parent(), g->configLayer.get());
    EXPECT_FALSE(g->backBtn->parent());
    EXPECT_FALSE(g->restartBtn->parent());
    ASSERT_TRUE(ended());
    EXPECT_EQ(endtype(), "win");
    EXPECT_EQ(app::dotManager::dotCount(), 0u);  // emptied when the screen hid

    ASSERT_NE(openGrattage(entry("games.Tavi.grattagev22")), nullptr);
    ASSERT_TRUE(app->tapNamed("backBtn"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(endtype(), "back");
    EXPECT_EQ(endParams.get("data").get("fullid").asString(), "games.Tavi.grattagev22");
}

TEST_F(ScratchCanvas, WithoutABankPictureTheEntrysOwnPictureOrOnlyTheBackButton) {
    bankWithoutPictures("Nopics");
    struct Case {
        const char* what;
        const char* licence;  // a bank without pictures here, or no bank at all
        bool ownPicture;
    };
    const Case cases[] = {{"bank without pictures", "Nopics", true},
                          {"no bank", "Nobank", true},
                          {"nothing at all", "Nobank", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Value rec = entry("games.Quendor.grattage2");
        rec.set("licence", k.licence);
        rec.set("imageData", Value());
        if (!k.ownPicture) rec.set("textureFile", "missing.png");
        auto* g = openGrattage(rec);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->hasPicture, k.ownPicture);
        if (k.ownPicture) {
            EXPECT_EQ(g->texture, "content/games/Quendor/grattage2/front.png");
            EXPECT_EQ(g->cover, Grattage::kSand);
            EXPECT_GT(app::dotManager::dotCount(), 0u);
            park();
            continue;
        }
        // Only the back button, which still leads to the end screen.
        EXPECT_FALSE(g->groupingLayer);
        EXPECT_FALSE(g->restartBtn);
        ASSERT_TRUE(g->backBtn);
        EXPECT_EQ(app::dotManager::dotCount(), 0u);
        ASSERT_TRUE(app->tapNamed("backBtn"));
        ASSERT_TRUE(ended());
        EXPECT_EQ(endtype(), "back");
    }
}

TEST_F(ScratchCanvas, HostilePictureAndDotsNamesOpenNoFile) {
    // Files a hostile name could reach: a picture and a dots list of another entry.
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {{"textureFile", "../grattage2/front.png"},
                          {"textureFile", "/content/games/Quendor/grattage2/front.png"},
                          {"textureFile", "..\\grattage2\\front.png"},
                          {"textureFile", "front.png\r"},
                          {"dotsFile", "../../Quendor/canvas1/dots.json"},
                          {"dotsFilePath", "content/games/Quendor/canvas1/../canvas1/dots.json"},
                          {"dotsFilePath", "/content/games/Quendor/canvas1/dots.json"},
                          {"bgTexture", "../../Quendor/canvas1/back.png"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.key) + " " + k.value);
        Value rec = entry("games.Tavi.grattagev22");
        rec.set(k.key, k.value);
        app->clearLog();
        auto* g = openGrattage(rec);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(app->logged("games.Tavi.grattagev22: field \"" + std::string(k.key) + "\""));
        if (std::string(k.key) == "textureFile") {
            EXPECT_FALSE(g->hasPicture);
        } else {
            ASSERT_TRUE(g->hasPicture);
            // A refused dots file gives the grid; a refused backdrop keeps the entry's dots.
            const auto grid = Grattage::gridDots(g->areaWidth, g->areaHeight).size();
            if (std::string(k.key) == "bgTexture")
                EXPECT_NE(app::dotManager::dotCount(), grid);
            else
                EXPECT_EQ(app::dotManager::dotCount(), grid);
            const auto border = engine::Paint::image(Grattage::kBorder).texture;
            for (const auto& s : g->strips) EXPECT_EQ(s->fill.texture, border);
        }
        park();
    }
}

}  // namespace

namespace {

TEST_F(ScratchCanvas, TheWordPlanetsDrawingRecordTakesTheWordsOutlineDots) {
    engine::Value rec = wordRecord("duck", "draw");
    rec.set("textureFile", "back.png");
    rec.set("imageSource", "local");
    auto* g = openGrattage(rec);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->hasPicture);
    auto text = engine::files::readFile("content/dots/Fimbo/all/outline_duck.json",
                                        engine::BaseDir::Resources);
    ASSERT_TRUE(text);
    const engine::Value file = engine::parseJson(*text);
    ASSERT_GT(file.size(), 100u);
    // Every dot lies on the picture, in the drawing mask's 800 by 600 frame fitted
    // into the area.
    ASSERT_EQ(app::dotManager::dotCount(), file.size());
    EXPECT_FALSE(app->logged("dots lie off the picture"));
    const double s = std::min(g->areaWidth / 800, g->areaHeight / 600);
    const auto* first = app::dotManager::getCurrentDotSequence()[0];
    EXPECT_NEAR(first->x, s * (file.at(1).get("x").asNumber() - 400), 1e-9);
    EXPECT_NEAR(first->y, s * (file.at(1).get("y").asNumber() - 300), 1e-9);
}

}  // namespace
