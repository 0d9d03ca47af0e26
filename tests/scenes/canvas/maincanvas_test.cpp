// The colouring canvas on records built as its callers build them: the tools
// for the record's colours, the paint pots with their music, the mask's and the
// dots' scales, the snapshot, the word planet's record and the back button.
#include <cmath>

#include "canvas_fixture.h"
#include "corelib/tools/audioManager.h"
#include "engine/camera.h"
#include "engine/files.h"
#include "engine/nativeui.h"
#include "engine/texture.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::Value;
using scenes::canvas::MainCanvas;

class ColouringCanvas : public testsupport::CanvasApp {};

TEST_F(ColouringCanvas, ToolsFollowTheRecordsColoursAndPotsBringTheirMusic) {
    struct Case {
        const char* what;
        Value colors;
        bool pots;
        size_t colours;
        engine::Color first;
    };
    Value three(Table::array({Value(Table::array({255, 0, 0})), Value(Table::array({0, 128, 0})),
                              Value(Table::array({0, 0, 255}))}));
    const Case cases[] = {
        {"three colours", three, false, 4, {1, 0, 0}},
        {"built-in colours", Value(), false, 9, {22 / 255.0, 0, 1}},
        {"pots", three, true, 4, {1, 0, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Value rec = entry("games.Quendor.canvas1");
        if (!k.colors.isNil()) rec.set("colors", engine::deepCopy(k.colors));
        rec.set("pots", k.pots);
        auto* c = openCanvas(rec);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->colors.size(), k.colours);
        const size_t eraser = k.pots ? 0 : 1;
        ASSERT_EQ(c->tools.size(), k.colours + eraser);
        EXPECT_EQ(c->tools.back().eraser, !k.pots);
        if (k.colours == 4) {
            EXPECT_NEAR(c->colors[3].r, 30 / 255.0, 1e-9);  // dark grey comes last
            EXPECT_NEAR(c->colors[3].b, 30 / 255.0, 1e-9);
        }
        const engine::Color paint = app::paintManager::color();
        EXPECT_NEAR(paint.r, k.first.r, 1e-9);
        EXPECT_NEAR(paint.b, k.first.b, 1e-9);
        EXPECT_EQ(paint.a, 1);
        EXPECT_EQ(c->chosen, k.pots ? -1 : 0);  // no pot is chosen at start
        EXPECT_EQ(corelib::audioManager().handle(MainCanvas::kMusic) != 0, k.pots);
        if (!k.pots) {
            // Tapping the third pencil paints its colour, the preview takes it,
            // and it stands out while the first goes back.
            ASSERT_TRUE(app->tapNamed("canvas.pencil3"));
            app->advance(300);
            EXPECT_EQ(c->chosen, 2);
            EXPECT_NEAR(app::paintManager::color().b, c->colors[2].b, 1e-9);
            EXPECT_NEAR(c->preview->fill.color.b, c->colors[2].b, 1e-9);
            EXPECT_NEAR(c->tools[2].object->x, c->tools[2].out.x, 1e-6);
            EXPECT_NEAR(c->tools[0].object->x, c->tools[0].rest.x, 1e-6);
        } else {
            // Touching a pot chooses it and makes it pulse; the one before stops.
            ASSERT_TRUE(app->tapNamed("canvas.pot2"));
            ASSERT_TRUE(app->tapNamed("canvas.pot1"));
            app->advance(600);
            EXPECT_EQ(c->chosen, 0);
            EXPECT_GT(c->tools[0].object->xScale, 0.21 + 0.01);
            EXPECT_NEAR(c->tools[1].object->xScale, 0.21, 1e-9);
            EXPECT_NEAR(app::paintManager::color().r, 1, 1e-9);
        }
        park();
        app->advance(3000);  // the music fades out with the screen
        EXPECT_EQ(corelib::audioManager().handle(MainCanvas::kMusic), 0);
    }
}

TEST_F(ColouringCanvas, TheSampleWithPotsHasItsMaskKeepsThePaintInsideAndIsWon) {
    // Opened from its tile, as the catalogue starts it.
    app::contentManager().startContent("games.83kt.canvas2");
    ASSERT_TRUE(reach(MainCanvas::kName));
    auto* c = dynamic_cast<MainCanvas*>(engine::composer().current());
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->pots);
    ASSERT_TRUE(c->lineArt && c->colorMask);
    EXPECT_GT(app::dotManager::dotCount(), 100u);
    EXPECT_TRUE(c->brush->settings.winTest);
    ASSERT_TRUE(app->tapNamed("canvas.pot1"));
    app->advance(300);
    const engine::Color paint = app::paintManager::color();
    const engine::Bounds port{c->portX - c->portWidth / 2 + 5, c->portY - c->portHeight / 2 + 5,
                              c->portX + c->portWidth / 2 - 5, c->portY + c->portHeight / 2 - 5};
    scrub(port, 15);
    EXPECT_TRUE(c->brush->ended);
    // The paint stays inside the figure: the sheet's corner keeps its white.
    const engine::Color corner = pixel(port.xMin + 10, port.yMin + 10);
    EXPECT_GT(std::abs(corner.g - paint.g) + std::abs(corner.b - paint.b), 0.3);
    ASSERT_TRUE(ended());
    EXPECT_EQ(endtype(), "win");
}

// A drawing of our own in the documents folder: a colour mask of a given size
// and a dots file with one point at (100, 100).
class OwnDrawing : public ColouringCanvas {
  protected:
    Value drawing(int maskW, int maskH, const std::string& dotsJson = R"([{"x": 100, "y": 100}])") {
        const std::string folder = "drawing" + std::to_string(maskW);
        engine::files::makeDir(folder, BaseDir::Documents);
        std::vector<std::uint32_t> px(size_t(maskW) * maskH, 0xffffffffu);
        const std::string mask =
            engine::files::path(folder + "/color_mask.png", BaseDir::Documents).value_or("");
        EXPECT_TRUE(engine::textures::savePixels(px.data(), maskW, maskH, maskW * 4, mask));
        EXPECT_TRUE(engine::files::writeFile(folder + "/dots.json", dotsJson, BaseDir::Documents));
        Value rec(Table::make());
        rec.set("path", folder);
        rec.set("dir", "DocumentsDirectory");
        rec.set("backSheet", false);  // the drawing area is the whole screen
        return rec;
    }
};

// A dots file is a list of points or a record holding it as "dots"; a point is
// {x, y} or [x, y]; points whose numbers are out of range are left out, said once
// with the first refused field named.
TEST_F(OwnDrawing, DotsFilesOfBothShapesAndPointsOutOfRange) {
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    struct Case {
        const char* json;
        size_t dots;
        const char* line;
    };
    const Case cases[] = {
        {R"([{"x": 100, "y": 100}, [120, 130]])", 2, nullptr},
        {R"({"dots": [[100, 100], [120, 130], [140, 150]]})", 3, nullptr},
        {R"({"dots": [[1e300, 100], {"x": 100, "y": 1e300}, {"x": "7", "y": 1}, [5], [40, 50]]})",
         1, "4 points without a usable x and y left out"},
        {R"({"dots": [{"x": 1e300, "y": 1e300}]})", 0, "holds no list of points"},
        {"42", 0, "holds no list of points"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.json);
        app->clearLog();
        auto* c = openCanvas(drawing(int(W), int(std::ceil(H)), k.json));
        ASSERT_NE(c, nullptr);
        if (k.dots == 0)
            EXPECT_FALSE(c->brush->settings.winTest);  // nothing to cover: no win by colouring
        else
            EXPECT_EQ(app::dotManager::getCurrentDotSequence().size(), k.dots);
        if (k.line) {
            EXPECT_TRUE(app->logged(k.line)) << k.line;
        }
        if (k.dots == 1) {
            EXPECT_TRUE(app->logged("point 1: field \"1\""));
        }
        park();
    }
}

TEST_F(OwnDrawing, TheDotsScaleStopsAt111WhileTheMaskKeepsItsOwn) {
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    struct Case {
        int w, h;
        double m, r;
    };
    // A mask of the screen's size (m = 1), and one two thirds as wide (m = 1.5).
    const Case cases[] = {{int(W), int(std::ceil(H)), 1, 1},
                          {int(W / 1.5), int(std::ceil(H / 1.5)), 1.5, 1.11}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.w);
        auto* c = openCanvas(drawing(k.w, k.h));
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(c->portWidth, W, 1e-9);
        EXPECT_NEAR(c->maskScale, k.m, 0.01);
        EXPECT_EQ(c->record.get("maskWidth").asNumber(), k.w);
        EXPECT_EQ(c->record.get("maskHeight").asNumber(), k.h);
        EXPECT_NEAR(c->colorMask->xScale, c->maskScale, 1e-12);
        auto dots = app::dotManager::getCurrentDotSequence();
        ASSERT_EQ(dots.size(), 1u);
        EXPECT_NEAR(dots[0]->x, 100 * k.r - k.w * c->maskScale / 2, 1e-6);
        EXPECT_NEAR(dots[0]->y, 100 * k.r - k.h * c->maskScale / 2, 1e-6);
        EXPECT_TRUE(c->brush->settings.winTest);
        park();
    }
}

TEST_F(OwnDrawing, HostileDotsFileNamesOpenNoFile) {
    // A dots list outside the drawing's folder that a path could reach.
    ASSERT_TRUE(
        engine::files::writeFile("elsewhere.json", R"([{"x": 1, "y": 1}])", BaseDir::Documents));
    const char* hostile[][2] = {{"dotsFile", "../elsewhere.json"},
                                {"dotsFilePath", "/elsewhere.json"},
                                {"dotsFilePath", "drawing800/..\\elsewhere.json"},
                                {"dotsFilePath", "drawing800/../elsewhere.json"},
                                {"dotsFile", "dots\n.json"}};
    for (const auto& [key, value] : hostile) {
        SCOPED_TRACE(value);
        Value rec = drawing(800, 600);
        rec.set(key, value);
        app->clearLog();
        auto* c = openCanvas(rec);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(app::dotManager::dotCount(), 0u);
        EXPECT_FALSE(c->brush->settings.winTest);
        EXPECT_TRUE(app->logged("refusing")) << value;
        park();
    }
}

TEST_F(ColouringCanvas, TwoSnapshotsSaveTwoCapturesWithTheLogoAndTwoAlerts) {
    auto* c = openCanvas(entry("games.Quendor.canvas1"));
    ASSERT_NE(c, nullptr);
    const size_t photos = engine::photos::list().size(), alerts = engine::native::alerts().size();
    ASSERT_TRUE(app->tapNamed("snapshotBtn"));
    ASSERT_TRUE(app->tapNamed("snapshotBtn"));
    auto logo = app->find("snapshot.logo");
    ASSERT_TRUE(logo);
    // In the drawing area's bottom-right corner.
    EXPECT_NEAR(logo->contentBounds().xMax, c->portX + c->portWidth / 2 - 5, 1);
    EXPECT_NEAR(logo->contentBounds().yMax, c->portY + c->portHeight / 2 - 5, 1);
    EXPECT_FALSE(logo->isVisible);  // hidden until the capture
    EXPECT_EQ(engine::photos::list().size(), photos);
    app->advance(700);
    EXPECT_EQ(c->snapshots, 2);
    EXPECT_EQ(engine::photos::list().size(), photos + 2);
    ASSERT_EQ(engine::native::alerts().size(), alerts + 2);
    const auto& a = engine::native::alerts().back();
    EXPECT_EQ(a.title, app::_t("success"));
    EXPECT_EQ(a.message, app::_t("picture_saved_to_library"));
    EXPECT_EQ(a.buttons, std::vector<std::string>{app::_t("ok")});
    EXPECT_FALSE(app->find("snapshot.logo"));
}

TEST_F(ColouringCanvas, ASnapshotThatCouldNotBeWrittenSaysSo) {
    // Something that is no folder stands where the photo library would be.
    ASSERT_TRUE(engine::files::writeFile(engine::photos::kFolder, "x", engine::BaseDir::Documents));
    auto* c = openCanvas(entry("games.Quendor.canvas1"));
    ASSERT_NE(c, nullptr);
    const size_t alerts = engine::native::alerts().size();
    ASSERT_TRUE(app->tapNamed("snapshotBtn"));
    app->advance(700);
    EXPECT_EQ(c->snapshots, 0);
    ASSERT_EQ(engine::native::alerts().size(), alerts + 1);
    EXPECT_EQ(engine::native::alerts().back().title, app::_t("picture_not_saved"));
    EXPECT_NE(engine::native::alerts().back().message, app::_t("picture_saved_to_library"));
    EXPECT_TRUE(app->logged("could not be saved"));
}

TEST_F(ColouringCanvas, TheWordPlanetsRecordColoursTheWordAndTheBackButtonEndsWithBack) {
    Value rec = wordRecord("duck", "colorier");
    auto* c = openCanvas(rec);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->lineArt && c->colorMask);
    EXPECT_GT(app::dotManager::dotCount(), 100u);
    EXPECT_TRUE(c->brush->settings.winTest);
    // The eraser counts as covering: rubbing it over the whole drawing wins.
    ASSERT_TRUE(app->tapNamed("canvas.eraser"));
    app->advance(300);
    EXPECT_EQ(c->chosen, long(c->tools.size() - 1));
    EXPECT_EQ(app::paintManager::color().r, 1);
    EXPECT_EQ(app::paintManager::color().g, 1);
    scrub({c->portX - c->portWidth / 2 + 5, c->portY - c->portHeight / 2 + 5,
           c->portX + c->portWidth / 2 - 5, c->portY + c->portHeight / 2 - 5},
          15);
    EXPECT_TRUE(c->brush->ended);
    ASSERT_TRUE(ended());
    EXPECT_EQ(endtype(), "win");
    park();

    auto* again = openCanvas(wordRecord("duck", "colorier"));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(app->tapNamed("backBtn"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(endtype(), "back");
    EXPECT_EQ(endParams.get("activity").asString(), "games");
    EXPECT_EQ(endParams.get("data").get("name").asString(), "duck");
}

}  // namespace
