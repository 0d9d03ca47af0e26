// The photo album and the photo reader over photos in the documents folder: the
// thumbnails in number order past the gaps, the framed photo's scale and cut,
// the arrows, the 150 and 200 px swipes, moves during a slide, deletions sliding
// the right photo in, and the no-photo alert back to the photo booth home.
#include "scenes/photobooth/photoreader.h"

#include <gtest/gtest.h>

#include "corelib/ui/slider.h"
#include "engine/texture.h"
#include "scenes/media_fixture.h"
#include "scenes/photobooth/albumIndex.h"
#include "scenes/photobooth/home.h"
#include "scenes/photobooth/photoFrame.h"
#include "scenes/photobooth/photoalbum.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::Value;
using scenes::photobooth::PhotoAlbum;
using scenes::photobooth::PhotoReader;

class PhotoAlbumApp : public testsupport::MediaApp {
  protected:
    void SetUp() override { startApp(); }
    // Photos as the game leaves them, and its count.
    void photos(std::initializer_list<long> numbers, long nb = -1) {
        long top = 0;
        for (long n : numbers) {
            copyIn(n % 2 ? "Assets/samples/photo1.jpg" : "Assets/samples/photo2.jpg",
                   scenes::photobooth::photoFile(n), BaseDir::Documents);
            top = std::max(top, n);
        }
        scenes::photobooth::saveConf(
            Value(Table::object({{"nb", double(nb < 0 ? top : nb)}, {"format", "photo"}})));
    }
    void picture(long n, int w, int h) {
        std::vector<std::uint32_t> px(size_t(w) * h, 0xff336699);
        engine::files::makeDir(scenes::photobooth::kAlbumFolder, BaseDir::Documents);
        auto abs = engine::files::path(scenes::photobooth::photoFile(n), BaseDir::Documents);
        ASSERT_TRUE(engine::textures::savePixels(px.data(), w, h, w * 4, *abs));
    }
    PhotoReader* reader(Value id = Value()) {
        Value data(Table::make());
        if (!id.isNil()) data.set("id", id);
        data.set("license", "photobooth");
        return open<PhotoReader>(PhotoReader::kName,
                                 Value(Table::object({{"data", data}, {"type", "photobooth"}})));
    }
    long shownNumber(const PhotoReader& r) {
        return r.shown ? std::stol(r.shown->name.substr(5)) : -1;
    }
    void tapCentre(const engine::DisplayObjectRef& o) {
        ASSERT_TRUE(o);
        auto b = o->contentBounds();
        app->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // The trash button, then the alert's first button ("delete_img").
    void deleteShown(PhotoReader& r) {
        tapCentre(r.deleteButton);
        auto* a = openAlert();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->title, app::_t("delete_img"));
        ASSERT_EQ(a->buttons.size(), 2u);
        EXPECT_EQ(a->buttons[1], app::_t("cancel"));
        ASSERT_TRUE(app->tapNamed("alertButton1"));
    }
    double halfW() const { return app::gameConfLoader().screenW() / 2; }
};

TEST_F(PhotoAlbumApp, TheAlbumShowsThePhotosInNumberOrderPastTheGapsAndOpensTheReader) {
    photos({3, 4, 6, 7, 8, 9}, 12);  // 5 missing; the count is behind the files
    auto* album =
        open<PhotoAlbum>(PhotoAlbum::kName, Value(Table::object({{"type", "photobooth"}})));
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->numbers, (std::vector<long>{3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(corelib::slider::pageCount(), 1);
    EXPECT_TRUE(corelib::slider::dots().empty());
    // The rebuild corrected the count.
    EXPECT_EQ(scenes::photobooth::loadConf()["nb"].asNumber(), 9);
    EXPECT_EQ(album->thumbnails[0]->xScale, 0.3);
    for (size_t i = 1; i < album->thumbnails.size(); ++i)
        EXPECT_GT(album->thumbnails[i]->contentBounds().xMin +
                      1000 * album->thumbnails[i]->contentBounds().yMin,
                  album->thumbnails[i - 1]->contentBounds().xMin +
                      1000 * album->thumbnails[i - 1]->contentBounds().yMin);
    tapCentre(album->thumbnails[2]);
    ASSERT_TRUE(reach(PhotoReader::kName, 2000));
    EXPECT_EQ(current<PhotoReader>()->index, 6);
}

TEST_F(PhotoAlbumApp, APhotoIsScaledByTheLargerFactorAndCutToTheWindow) {
    struct Case {
        int w, h;
        double scale;
    } cases[] = {
        {2048, 1536, 680.0 / 2048}, {480, 320, 1}, {600, 900, 1}, {1200, 800, 680.0 / 1200}};
    const std::string folder = scenes::photobooth::interfaceFolder();
    for (const auto& c : cases) {
        picture(1, c.w, c.h);
        auto framed = scenes::photobooth::framedPhoto(1, folder);
        ASSERT_TRUE(framed);
        auto photo = framed->findByName("photo");
        ASSERT_TRUE(photo);
        EXPECT_NEAR(photo->xScale, c.scale, 1e-9) << c.w << "x" << c.h;
        // Its bottom-right corner 5 in from the window's, whatever its size.
        auto* window = photo->parent();
        auto wb = window->contentBounds(), pb = photo->contentBounds();
        EXPECT_NEAR(wb.xMax - wb.xMin, 680, 1e-6);
        EXPECT_NEAR(wb.yMax - wb.yMin, 448, 1e-6);
        EXPECT_NEAR(pb.xMax, wb.xMax - 5, 1e-6);
        EXPECT_NEAR(pb.yMax, wb.yMax - 5, 1e-6);
        if (c.w == 2048) {
            EXPECT_NEAR(pb.xMax - pb.xMin, 680, 1e-6);
            EXPECT_NEAR(pb.yMax - pb.yMin, 510, 1e-6);
            EXPECT_NEAR(wb.yMin - pb.yMin, 67, 1e-6);  // cut away at the top
            EXPECT_NEAR(wb.xMin - pb.xMin, 5, 1e-6);   // and on the left
        }
        // The frame's top-left corner lies 19, 16 before the window's.
        auto fb = framed->contentBounds();
        EXPECT_NEAR(wb.xMin - fb.xMin, 19, 1e-6);
        EXPECT_NEAR(wb.yMin - fb.yMin, 16, 1e-6);
        engine::files::remove(scenes::photobooth::photoFile(1), BaseDir::Documents);
    }
}

TEST_F(PhotoAlbumApp, ArrowsMoveBetweenPhotosAndAMoveDuringASlideIsIgnored) {
    photos({1, 2, 4});
    auto* r = reader(2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(shownNumber(*r), 2);
    EXPECT_TRUE(r->leftArrow->isVisible);
    EXPECT_TRUE(r->rightArrow->isVisible);

    tapCentre(r->rightArrow);  // 3 is missing: 4 slides in from the right
    EXPECT_EQ(r->index, 4);
    EXPECT_TRUE(r->transition);
    EXPECT_GT(r->shown->x, halfW());
    tapCentre(r->leftArrow);  // asked during the slide: ignored
    EXPECT_EQ(r->index, 4);
    app->advance(1100);
    EXPECT_FALSE(r->transition);
    EXPECT_EQ(r->leaving, nullptr);
    EXPECT_NEAR(r->shown->x, halfW(), 1e-6);
    EXPECT_FALSE(r->rightArrow->isVisible);
    EXPECT_TRUE(r->leftArrow->isVisible);

    tapCentre(r->leftArrow);  // from the left
    EXPECT_EQ(r->index, 2);
    EXPECT_LT(r->shown->x, halfW());
    app->advance(1100);
    tapCentre(r->leftArrow);
    app->advance(1100);
    EXPECT_EQ(r->index, 1);
    EXPECT_FALSE(r->leftArrow->isVisible);
}

TEST_F(PhotoAlbumApp, ASwipeOf150SpringsBackAndOnePast200ShowsThePreviousPhoto) {
    photos({1, 2});
    auto* r = reader(2);
    ASSERT_NE(r, nullptr);
    const double x0 = halfW(), y = r->shown->y;
    app->drag({{x0, y}, {x0 + 75, y}, {x0 + 150, y}});
    EXPECT_EQ(r->index, 2);
    EXPECT_GT(r->shown->x, x0 + 50);  // on its way back
    app->advance(210);
    EXPECT_NEAR(r->shown->x, x0, 1e-6);

    // To the right, where no photo is: nothing moves.
    app->drag({{x0, y}, {x0 - 100, y}, {x0 - 250, y}});
    EXPECT_EQ(r->index, 2);
    EXPECT_NEAR(r->shown->x, x0, 1e-6);

    // Moved the allowed way, then lifted on the other side: it goes back all the same.
    app->drag({{x0, y}, {x0 + 100, y}, {x0 - 50, y}});
    EXPECT_EQ(r->index, 2);
    app->advance(210);
    EXPECT_NEAR(r->shown->x, x0, 1e-6);

    app->drag({{x0, y}, {x0 + 120, y}, {x0 + 220, y}});
    EXPECT_EQ(r->index, 1);
    EXPECT_TRUE(r->transition);
    app->advance(1100);
    EXPECT_NEAR(r->shown->x, x0, 1e-6);
}

TEST_F(PhotoAlbumApp, OnePhotoHasNoArrowsAndADragPassesOn) {
    photos({5});
    auto* r = reader();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->index, 5);  // no id: the lowest
    EXPECT_FALSE(r->leftArrow->isVisible);
    EXPECT_FALSE(r->rightArrow->isVisible);
    const double x0 = halfW(), y = r->shown->y;
    int beneath = 0;
    engine::runtime().input().addRuntimeTouchListener([&](const engine::TouchEvent& e) {
        beneath += e.phase == engine::TouchPhase::Moved;
        return false;
    });
    app->drag({{x0, y}, {x0 + 100, y}, {x0 + 300, y}});
    EXPECT_NEAR(r->shown->x, x0, 1e-6);
    EXPECT_EQ(r->index, 5);
    EXPECT_GT(beneath, 0);
}

TEST_F(PhotoAlbumApp, DeletingSlidesInTheNextPhotoThenThePreviousOne) {
    photos({1, 2, 3});
    auto* r = reader(2);
    ASSERT_NE(r, nullptr);
    deleteShown(*r);
    EXPECT_FALSE(engine::files::exists(scenes::photobooth::photoFile(2), BaseDir::Documents));
    EXPECT_EQ(r->index, 3);
    EXPECT_GT(r->shown->x, halfW());  // from the right
    app->advance(1100);
    EXPECT_FALSE(r->rightArrow->isVisible);

    deleteShown(*r);
    EXPECT_EQ(r->index, 1);
    EXPECT_LT(r->shown->x, halfW());  // from the left
    app->advance(1100);
    EXPECT_FALSE(r->leftArrow->isVisible);
    EXPECT_FALSE(r->rightArrow->isVisible);
    Value index = scenes::photobooth::loadConf();
    EXPECT_EQ(index["nb"].asNumber(), 1);
    EXPECT_EQ(index["maxID"].asNumber(), 1);

    // The cancel button keeps it.
    tapCentre(r->deleteButton);
    ASSERT_TRUE(app->tapNamed("alertButton2"));
    EXPECT_TRUE(engine::files::exists(scenes::photobooth::photoFile(1), BaseDir::Documents));
}

TEST_F(PhotoAlbumApp, TheLastDeletionShowsTheNoPhotoAlertThenTheHomeWithTheAlbumDimmed) {
    photos({7});
    auto* r = reader(7);
    ASSERT_NE(r, nullptr);
    deleteShown(*r);
    EXPECT_EQ(r->shown, nullptr);
    auto* a = openAlert();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->title, app::_t("no_photos"));
    EXPECT_EQ(a->message, app::_t("you_havent_taken_any_photos"));
    EXPECT_EQ(scenes::photobooth::loadConf()["nb"].asNumber(-1), 0);
    ASSERT_TRUE(app->tapNamed("alertButton1"));
    ASSERT_TRUE(reach(scenes::photobooth::Home::kName, 3000));
    auto* home = current<scenes::photobooth::Home>();
    EXPECT_DOUBLE_EQ(home->albumButton->alpha, 0.5);
}

TEST_F(PhotoAlbumApp, AnEmptyOrMissingAlbumFolderGivesTheAlertOnBothScreens) {
    // The index counts photos, but the folder is gone.
    scenes::photobooth::saveConf(Value(Table::object({{"nb", 3}})));
    engine::files::remove(scenes::photobooth::kIndexFile, BaseDir::Documents);
    engine::files::removeTree(scenes::photobooth::kAlbumFolder, BaseDir::Documents);
    for (const char* scene : {PhotoAlbum::kName, PhotoReader::kName}) {
        ASSERT_TRUE(engine::composer().gotoScene(scene, "", 0, Value(Table::make())));
        app->frames(3);
        auto* a = openAlert();
        ASSERT_NE(a, nullptr) << scene;
        EXPECT_EQ(a->title, app::_t("no_photos"));
        ASSERT_TRUE(app->tapNamed("alertButton1"));
        ASSERT_TRUE(reach(scenes::photobooth::Home::kName, 3000)) << scene;
    }
}

TEST_F(PhotoAlbumApp, WhenTheAskedPhotoAndTheNextAreMissingTheLowestIsShownWithItsControls) {
    photos({2, 8});
    // 1e300 and -1e300 (a damaged id) name no photo either.
    for (double asked : {4.0, 20.0, 1e300, -1e300}) {
        auto* r = reader(asked);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->index, 2) << asked;
        ASSERT_TRUE(r->shown) << asked;
        EXPECT_TRUE(r->deleteButton && r->backButton && r->rightArrow) << asked;
        EXPECT_TRUE(r->rightArrow->isVisible);
        park();
    }
    // The next number, tried once, is used when it exists.
    photos({2, 3, 8});
    auto* r = reader(1);
    EXPECT_EQ(r->index, 2);
}

TEST_F(PhotoAlbumApp, TheReadersBackButtonReturnsToTheAlbum) {
    photos({1});
    auto* r = reader(1);
    // The bin mirrors the back button: as far in from the right edge.
    const auto back = r->backButton->contentBounds(), bin = r->deleteButton->contentBounds();
    EXPECT_NEAR(engine::display::contentWidth() - bin.xMax, back.xMin, 0.5);
    EXPECT_GE(back.xMin, 10);
    tapCentre(r->backButton);
    EXPECT_TRUE(reach(PhotoAlbum::kName, 3000));
}

}  // namespace
