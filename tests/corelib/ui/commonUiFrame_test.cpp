/*
 * Checks how pictures are fitted to a 1200 by 800 screen and how the shared layers are built from
 * them: backgrounds, titles, logos, taglines and the load mask. A test first writes the pictures
 * and conf records it needs, then calls a builder, and last reads back scales, bounds or rendered
 * pixels. That order matters, since the builders look for their files when called. The closing
 * test uses no fixture and loads the generated pictures from the test resources.
 */
#include "corelib/ui/commonUiFrame.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/renderer.h"
#include "ui_fixture.h"

namespace ui = corelib::commonUI;

namespace {
class FrameTest : public UiFixture {
  protected:
    // Without a parent and at 0, 0, so a changed x or y can only come from the rule under test.
    engine::DisplayObjectRef rect(double w, double h) {
        return engine::display::newRect(nullptr, 0, 0, w, h);
    }
};
}  // namespace

TEST_F(FrameTest, FitRules) {
    EXPECT_DOUBLE_EQ(ui::bestFit(rect(2400, 1600))->xScale, 0.5);
    // The ratios are 1200 / 1200 = 1 across and 800 / 400 = 2 down; the height is brought up to
    // the screen's.
    EXPECT_DOUBLE_EQ(ui::bestFit(rect(1200, 400))->yScale, 2);
    // The larger ratio wins, so the box is covered: 300 / 600 = 0.5 against 300 / 400 = 0.75,
    // giving 450 by 300.
    auto f = ui::bestFill(rect(600, 400), 300, 300);
    EXPECT_DOUBLE_EQ(f->xScale, 0.75);
    EXPECT_DOUBLE_EQ(f->x, 0);  // not the screen: not moved
    auto s = ui::bestFill(rect(600, 400));
    EXPECT_DOUBLE_EQ(s->xScale, 2);
    EXPECT_DOUBLE_EQ(s->x, 600);
    auto wide = rect(2400, 10);
    // A scale set earlier is replaced, not multiplied. fillWidth also does not shrink this rect to
    // 0.5, as it is already wider than the screen; fitWidth below does shrink the same width.
    wide->xScale = wide->yScale = 3;
    EXPECT_DOUBLE_EQ(ui::fillWidth(wide)->xScale, 1);
    EXPECT_DOUBLE_EQ(ui::fillWidth(rect(600, 10))->xScale, 2);
    EXPECT_DOUBLE_EQ(ui::fitWidth(rect(2400, 10))->xScale, 0.5);
    EXPECT_THROW(ui::bestFill(nullptr), std::runtime_error);
}

TEST_F(FrameTest, LogoAndLoadMask) {
    picture("Assets/common/logo.png", 300, 100);
    writeRes("conf/logo.json", R"({"default": {"path": "Assets/common/logo.png", "width": 150}})");
    auto g = engine::display::newGroup();
    auto logo = ui::getLogo(g.get());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->parent(), g.get());
    // The record asks for a width of 150 and the picture has 300, hence half size.
    EXPECT_DOUBLE_EQ(logo->xScale, 0.5);

    int beneath = 0;
    auto under = engine::display::newRect(nullptr, 600, 400, 1200, 800);
    // Counts the touch, then returns true through the comma operator.
    engine::onTouch(under, [&](const engine::TouchEvent&) { return ++beneath, true; });
    writeRes("conf/loadMask.json", R"({"base": {"type": "gradient", "x": 600, "y": 400,
        "color1": [0, 0, 0], "color2": [0, 0, 0], "alpha": 0.5}})");
    // The mask is kept once made, so one left from an earlier call would be returned without this
    // record being read. It is also built after the rect it has to cover.
    corelib::resetLoadMask();
    auto mask = corelib::loadMask();
    EXPECT_EQ(corelib::loadMask(), mask);  // once per run
    EXPECT_DOUBLE_EQ(mask->width(), 1200);
    press(600, 400);
    release(600, 400);
    // The mask takes both the press and the release, although it is half transparent.
    EXPECT_EQ(beneath, 0);
    corelib::resetLoadMask();

    auto pic = engine::display::newRect(nullptr, 0, 0, 10, 10);
    corelib::applyDelight(*pic);
    ASSERT_TRUE(pic->filter);
    EXPECT_EQ(pic->filter->name, "filter.delight");
    EXPECT_DOUBLE_EQ(pic->filter->params.at("filter2.intensity"), 0.75);
}

namespace {
// Adds two sources of pictures to the frame tests: the app's resources, and the content folder
// under data/caches. Which of them holds a picture decides what the series and game backgrounds
// find.
class BackgroundTest : public FrameTest {
  protected:
    // Rewrites the whole of conf/core.json. The argument is raw JSON members without braces,
    // joined by a comma; when it is empty the comma is left out too, as JSON allows none before
    // the closing brace.
    void core(const std::string& extra) {
        writeRes("conf/core.json",
                 R"({"contentPath": "content", "font": "DejaVu Sans",
                     "languages": {"available": ["en", "fr"], "default": "en"})" +
                     (extra.empty() ? "" : ", " + extra) + "}");
    }
    void contentPicture(const std::string& rel, int w, int h, std::uint32_t argb) {
        // One colour throughout, as 0xAARRGGBB. The cast makes the product a size_t, and the row
        // stride passed below is in bytes, four to a pixel.
        std::vector<std::uint32_t> px(size_t(w) * h, argb);
        auto p = dir_ / "data" / "caches" / rel;
        std::filesystem::create_directories(p.parent_path());
        // A fatal assertion needs a function returning void. It leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(engine::textures::savePixels(px.data(), w, h, w * 4, p.string()));
    }
    // The parents sheet: one frame "footer" of 400 x 100.
    void parentsSheet() {
        picture("Assets/inscription/spritesheet_parents.png", 400, 100, 0xff0000ff);
        writeRes("Assets/inscription/spritesheet_parents.json",
                 R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 400, "height": 100}],
                     "sheetContentWidth": 400, "sheetContentHeight": 100},
                     "frameIndex": {"footer": 1}})");
    }
    static void expectBounds(const engine::DisplayObject& o, double x0, double y0, double x1,
                             double y1) {
        // Measured on the content after scale and anchor, with half a unit of tolerance on each
        // edge.
        auto b = o.contentBounds();
        EXPECT_NEAR(b.xMin, x0, 0.5);
        EXPECT_NEAR(b.yMin, y0, 0.5);
        EXPECT_NEAR(b.xMax, x1, 0.5);
        EXPECT_NEAR(b.yMax, y1, 0.5);
    }
    // Renders a fresh frame on each call, so a change made just before, such as hiding a layer,
    // shows in the result. Coordinates are content units.
    engine::Color pixel(double x, double y) {
        engine::Renderer r;
        r.render();
        return r.contentPixel(x, y);
    }
};
}  // namespace

TEST_F(BackgroundTest, LayersAreFittedAlignedAndOffset) {
    parentsSheet();
    picture("Assets/common/band.png", 300, 50, 0xff00ff00);
    core(R"("defaultBackground": [
        {"type": "gradient", "width": "all", "height": "all"},
        {"type": "sheet", "align": "bottom"},
        {"type": "image", "path": "Assets/common/band.png", "align": "top", "xoffset": 10},
        {"type": "video"}, {"align": "top"},
        {"type": "image", "path": "Assets/common/band.png", "fit": "fitwidth", "align": "middle"}])");
    // Two of the six records make no layer and leave no gap, so the last record becomes child 3.
    // The others keep their order.
    auto g = ui::BottomFill();
    ASSERT_EQ(g->numChildren(), 4u);  // unknown and missing types make no layer
    expectBounds(*g->child(0), 0, 0, 1200, 800);
    expectBounds(*g->child(1), 400, 700, 800, 800);  // on the bottom edge, centred
    // Centred, the 300 wide band would run from 450 to 750; the offset of 10 gives 460 to 760.
    expectBounds(*g->child(2), 460, 0, 760, 50);     // on the top edge, moved by xoffset
    EXPECT_DOUBLE_EQ(g->child(3)->xScale, 4);        // fitted, left where it was
    // The word "all" is replaced by a number in the game conf itself, so later readers of the
    // record see the number.
    EXPECT_TRUE(app::gameConf().get("defaultBackground").at(1).get("width").isNumber());

    // Sky blue at the top, white at the bottom.
    g->child(3)->isVisible = false;
    // At x 20 both points are clear of the band (460 to 760) and of the footer (400 to 800), so
    // they show the gradient alone.
    auto top = pixel(20, 2), bottom = pixel(20, 798);
    EXPECT_NEAR(top.r, 97 / 255.0, 0.03);
    EXPECT_NEAR(top.b, 248 / 255.0, 0.03);
    EXPECT_GT(bottom.r, 0.95);
    EXPECT_GT(bottom.g, 0.95);
    auto footer = pixel(600, 750);
    EXPECT_GT(footer.b, 0.9);
    EXPECT_LT(footer.r, 0.1);
}

TEST_F(BackgroundTest, AlignHelpersAndSimpleFills) {
    auto r = rect(200, 100);
    r->yScale = 2;
    // These helpers measure from the middle of the screen. At yScale 2 the rect is 200 high, so
    // its centre goes 400 - 100 = 300 below the middle, or as far above it.
    EXPECT_DOUBLE_EQ(ui::alignBottomCenter(r)->y, 300);
    EXPECT_DOUBLE_EQ(ui::alignTopCenter(r)->y, -300);
    EXPECT_DOUBLE_EQ(ui::alignCenter(r)->y, 0);
    EXPECT_THROW(ui::alignTopCenter(nullptr), std::runtime_error);

    parentsSheet();
    auto simple = ui::SimpleBottomFill();
    ASSERT_EQ(simple->numChildren(), 2u);
    expectBounds(*simple, 0, 0, 1200, 800);
    // Widening 400 to 1200 triples the height to 300 as well, so the top edge is at 800 - 300 =
    // 500.
    expectBounds(*simple->child(1), 0, 500, 1200, 800);  // footer widened to the screen

    picture("Assets/common/home.jpg", 600, 300);
    picture("Assets/common/bg_langue.jpg", 1500, 900);
    auto sky = ui::BGFill();
    // Scale 2 would fill the width but reach only 600 down. At 800 / 300 the picture is 1600 wide
    // and overhangs each side by 200.
    EXPECT_DOUBLE_EQ(sky->child(0)->xScale, 800.0 / 300);  // widened, then made tall enough
    expectBounds(*sky, 600 - 800, 0, 600 + 800, 800);
    // Passing true picks the other picture, whose 1500 by 900 already covers the screen.
    EXPECT_DOUBLE_EQ(ui::BGFill(true)->child(0)->xScale, 1);
}

TEST_F(BackgroundTest, SeriesBackgroundAndTitle) {
    core(R"("magazineMode": true)");
    picture("content/interface/fimbo/all/bg_games.jpg", 600, 400, 0xff00ff00);
    contentPicture("content/interface/fimbo/all/title_en.png", 600, 256, 0xffff0000);
    // The background is in the resources and the title in the content folder, so the default
    // lookup has to reach both.
    auto [bg, title] = ui::licenceScene("fimbo", "videos");
    ASSERT_TRUE(bg && title);
    EXPECT_DOUBLE_EQ(bg->x, 600);
    EXPECT_DOUBLE_EQ(bg->width(), 1200);
    // The title is shown at 0.6 of its size: 256 * 0.6 = 153.6.
    EXPECT_DOUBLE_EQ(title->height(), 153.6);
    EXPECT_DOUBLE_EQ(title->y, 90);
    // In no group until the caller places them.
    EXPECT_FALSE(bg->parent());
    EXPECT_FALSE(title->parent());
    engine::display::stage().insert(bg);
    EXPECT_GT(pixel(20, 780).g, 0.9);  // the resources' background, context "games"
    bg->removeSelf();

    // Alone, each missing picture is only left out.
    EXPECT_TRUE(ui::seriesBackground("fimbo", "videos"));
    EXPECT_FALSE(ui::seriesTitle("fimbo", engine::BaseDir::Resources));
    EXPECT_TRUE(ui::seriesBackground("fimbo", "games", engine::BaseDir::Resources));
    EXPECT_FALSE(ui::seriesBackground("nobody", "videos"));

    // Where the single builders return null, the pair throws. A missing title alone is enough, as
    // the next case shows.
    EXPECT_THROW(ui::licenceScene("nobody"), std::runtime_error);
    // Only the resources asked for: the content folder's title is not seen.
    EXPECT_THROW(ui::licenceScene("fimbo", "games", engine::BaseDir::Resources),
                 std::runtime_error);
}

TEST_F(BackgroundTest, GameBackgroundFallsBackStepByStep) {
    picture("Assets/game/background.jpg", 600, 400, 0xff0000ff);
    contentPicture("packs/p1/background.jpg", 1200, 800, 0xff00ff00);
    picture("content/interface/fimbo/all/background.jpg", 2400, 1600, 0xffff0000);
    // The three pictures differ in size so that the scale tells which was used: 1 for the pack's,
    // 0.5 for the licence's, 2 for the app's own. The pack is tried first, then the licence, then
    // the app.
    auto one = ui::loadBG(json(R"({"path": "packs/p1", "licence": "fimbo"})"));
    EXPECT_DOUBLE_EQ(one->xScale, 1);
    EXPECT_DOUBLE_EQ(one->x, 600);
    one->removeSelf();
    auto layer = engine::display::newGroup();
    auto lic = ui::loadBG(layer.get(), json(R"({"path": "packs/none", "licence": "fimbo"})"));
    EXPECT_EQ(lic->parent(), layer.get());
    EXPECT_DOUBLE_EQ(lic->xScale, 0.5);
    // woodBackground goes straight to the app's picture, even though the pack named here has one.
    auto wood = ui::loadBG(json(R"({"woodBackground": true, "path": "packs/p1"})"));
    EXPECT_DOUBLE_EQ(wood->xScale, 2);  // the app's own 600 x 400 picture
    EXPECT_DOUBLE_EQ(ui::loadBG(json("{}"))->xScale, 2);

    std::filesystem::remove(dir_ / "res/Assets/game/background.jpg");
    auto plain = ui::loadBG(json(R"({"woodBackground": true})"));  // logged, not thrown
    ASSERT_TRUE(plain);
    EXPECT_DOUBLE_EQ(plain->width(), 1200);
    EXPECT_TRUE(engine::logcapture::contains("missing the app's game background"));
}

TEST_F(BackgroundTest, LogoTaglineAndSubtitle) {
    core(R"("appLogo": true, "logos": {"default": "x"},
            "subtitle": {"usesImage": true}, "titles": {"default": "sub"},
            "textcolor": [0, 0, 1])");
    picture("Assets/common/logo.png", 300, 100);
    auto logo = ui::TopLogo();
    EXPECT_DOUBLE_EQ(logo->width(), 300);
    EXPECT_DOUBLE_EQ(logo->y, 55);
    EXPECT_DOUBLE_EQ(logo->x, 600);

    auto banner = ui::tagline(json(R"({"text": "Bonjour", "size": 30, "rotation": 3})"));
    auto text = ui::taglineText(*banner);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Bonjour");
    EXPECT_DOUBLE_EQ(banner->rotation, 3);
    EXPECT_DOUBLE_EQ(banner->anchorY, 0);
    EXPECT_NEAR(banner->y, banner->height() / 2 + 5, 1e-9);

    // No subtitle picture: the text stands in, turned by 5 degrees.
    auto g = engine::display::newGroup();
    auto sub = ui::subTitle(g.get());
    EXPECT_EQ(sub->parent(), g.get());
    EXPECT_DOUBLE_EQ(sub->rotation, 5);
    ASSERT_TRUE(std::dynamic_pointer_cast<engine::Text>(sub));
    // The configured title "sub" names this file. It is looked for at each call, so writing it now
    // changes what the next call returns.
    picture("Assets/common/sub.png", 200, 40);
    auto pic = ui::subTitle();
    EXPECT_FALSE(std::dynamic_pointer_cast<engine::Text>(pic));
    EXPECT_DOUBLE_EQ(pic->width(), 200);

    auto both = ui::commonSceneBackground();
    EXPECT_EQ(both->numChildren(), 2u);
}

// The generated pictures the frame and the shared controls name, at their sizes
// (the ".jpg" ones are decoded by their content).
TEST(FramePictures, GeneratedAssetsLoad) {
    // The test sets up files and display itself, with a data folder of its own that is removed at
    // the end.
    const auto data = std::filesystem::temp_directory_path() / "kidsapp_frame_pictures";
    engine::files::configure(KIDSAPP_TEST_RESOURCES, data.string());
    engine::display::reset();
    engine::display::configure(1200, 800);
    struct Case {
        const char* path;
        double w, h;
    };
    for (const Case& c :
         {Case{"Assets/common/logo.png", 400, 170}, Case{"Assets/game/background.jpg", 1200, 800},
          Case{"Assets/common/home.jpg", 1200, 800}, Case{"Assets/common/bg_langue.jpg", 1200, 800},
          Case{"Assets/common/replay.png", 86, 113}, Case{"Assets/common/son_on.png", 100, 100},
          Case{"Assets/common/son_off.png", 100, 100}, Case{"Assets/settings/flag_en.png", 120, 80},
          Case{"Assets/settings/flag_fr.png", 120, 80}, Case{"Assets/sidebar/bar.png", 400, 100}}) {
        auto img = engine::display::newImage(nullptr, c.path, engine::BaseDir::Resources);
        ASSERT_TRUE(img) << c.path;
        EXPECT_DOUBLE_EQ(img->width(), c.w) << c.path;
        EXPECT_DOUBLE_EQ(img->height(), c.h) << c.path;
    }
    engine::display::reset();
    std::filesystem::remove_all(data);
}
