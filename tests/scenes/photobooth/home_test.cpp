// The photo booth home on the sample product: the album picture dimmed until the
// index counts a photo, the character chooser with its pages and its stop at the
// first missing thumbnail, the game's params, and the home's plots that lead here.
#include "scenes/photobooth/home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "corelib/ui/objectData.h"
#include "corelib/ui/slider.h"
#include "engine/texture.h"
#include "scenes/games/photobooth.h"
#include "scenes/licences/licenses2.h"
#include "scenes/media_fixture.h"
#include "scenes/photobooth/albumIndex.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::Value;
using scenes::photobooth::Home;

class PhotoboothHome : public testsupport::MediaApp {
  protected:
    void SetUp() override { startApp(); }
    Home* openHome() {
        auto* s = open<Home>(Home::kName);
        EXPECT_NE(s, nullptr);
        return s;
    }
    void tapCentre(const engine::DisplayObjectRef& o) {
        ASSERT_TRUE(o);
        auto b = o->contentBounds();
        app->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
};

TEST_F(PhotoboothHome, TheAlbumPictureIsDimmedAndDeadUntilTheIndexCountsAPhoto) {
    const char* empty[] = {nullptr, "{}", R"({"nb": 0, "format": "photo"})", "{broken"};
    for (const char* index : empty) {
        const std::string what = index ? index : "no index";
        engine::files::removeTree(scenes::photobooth::kAlbumFolder, BaseDir::Documents);
        if (index)
            engine::files::writeFile(scenes::photobooth::kIndexFile, index, BaseDir::Documents);
        auto* s = openHome();
        ASSERT_TRUE(s->albumButton) << what;
        EXPECT_DOUBLE_EQ(s->albumButton->alpha, 0.5) << what;
        tapCentre(s->albumButton);
        app->advance(700);
        EXPECT_EQ(app->currentScene(), Home::kName) << what;
        park();
    }
    // A counted photo opens the album, even one that is gone since.
    engine::files::writeFile(scenes::photobooth::kIndexFile, R"({"nb": 2})", BaseDir::Documents);
    auto* s = openHome();
    EXPECT_DOUBLE_EQ(s->albumButton->alpha, 1);
    tapCentre(s->albumButton);
    EXPECT_TRUE(reach("scenes.photobooth.photoalbum", 2000));
}

TEST_F(PhotoboothHome, TheChooserPagesTheCharactersUpToTheFirstMissingOne) {
    auto* s = openHome();
    EXPECT_EQ(s->chooser, nullptr);
    tapCentre(s->photoButton);
    ASSERT_TRUE(s->chooser);
    EXPECT_TRUE(s->chooser->isVisible);
    EXPECT_FALSE(s->mainMenu->isVisible);
    // Seven characters, then a gap: "perso9.jpg" of the sample is never reached.
    ASSERT_EQ(s->tiles.size(), 7u);
    EXPECT_EQ(corelib::slider::pageCount(), 2);
    EXPECT_EQ(corelib::slider::dots().size(), 2u);
    EXPECT_EQ(corelib::objectData(*s->tiles[6]).fields["character"]["id"].asNumber(), 7);
    const double W = app::gameConfLoader().screenW();
    int firstPage = 0;
    for (auto& t : s->tiles) firstPage += t->contentBounds().xMax < W;
    EXPECT_EQ(firstPage, 6);
    // The back button stays above the slider.
    auto* top = s->view->children().back().get();
    EXPECT_EQ(top, s->chooser.get());

    // Back to the menu, then the same chooser again, not a second one.
    auto chooser = s->chooser;
    auto firstTile = s->tiles[0];
    tapCentre(s->chooserBack);
    EXPECT_TRUE(s->mainMenu->isVisible);
    EXPECT_FALSE(s->chooser->isVisible);
    EXPECT_FALSE(corelib::slider::slideGroup()->isVisible);
    tapCentre(s->photoButton);
    EXPECT_EQ(s->chooser, chooser);
    EXPECT_EQ(s->tiles[0], firstTile);
    EXPECT_TRUE(corelib::slider::slideGroup()->isVisible);
    EXPECT_EQ(corelib::slider::pageCount(), 2);
}

TEST_F(PhotoboothHome, ACharacterOpensTheGameWithItsRecordAndIsCounted) {
    Value got;
    replaceScene(Home::kGame, [&got] { return std::make_unique<testsupport::StandInScene>(&got); });
    auto* s = openHome();
    tapCentre(s->photoButton);
    app->clearLog();
    tapCentre(s->tiles[2]);
    ASSERT_TRUE(reach(Home::kGame, 2000));
    EXPECT_EQ(got["type"].asString(), "photobooth");
    Value data = got["data"];
    EXPECT_EQ(data["id"].asNumber(), 3);
    EXPECT_EQ(data["char"].asString(), "perso3.png");
    EXPECT_EQ(data["license"].asString(), "photobooth");
    EXPECT_EQ(data["path"].asString(), "content/interface/photobooth/all");
    EXPECT_EQ(data["charpath"].asString(), "content/interface/photobooth/all/perso3.png");
    EXPECT_TRUE(app->logged("logging event  = photobooth:3"));
}

// The colour most of a picture's opaque pixels have (in steps of 16 per channel).
std::uint32_t mainColour(const engine::Texture& t) {
    std::map<std::uint32_t, int> count;
    for (int y = 0; y < t.height(); y += 2)
        for (int x = 0; x < t.width(); x += 2)
            if ((t.pixel(x, y) >> 24) == 0xff) ++count[t.pixel(x, y) & 0xf0f0f0];
    return std::max_element(count.begin(), count.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}
// The share of a picture's pixels within a step of that colour.
double shareOf(const engine::Texture& t, std::uint32_t colour) {
    int near = 0, all = 0;
    for (int y = 0; y < t.height(); y += 2)
        for (int x = 0; x < t.width(); x += 2, ++all) {
            int d = 0;
            for (int shift : {0, 8, 16})
                d += std::abs(int((t.pixel(x, y) >> shift) & 0xf0) - int((colour >> shift) & 0xf0));
            near += d <= 16;
        }
    return double(near) / all;
}

TEST_F(PhotoboothHome, TheGameShowsTheCharacterTappedInTheChooser) {
    for (int i : {1, 3, 6}) {  // the first page of the chooser
        SCOPED_TRACE(i);
        auto* s = openHome();
        tapCentre(s->photoButton);
        auto tile = std::dynamic_pointer_cast<engine::Group>(s->tiles[size_t(i - 1)]);
        ASSERT_TRUE(tile && tile->numChildren() > 0);
        auto thumb = std::dynamic_pointer_cast<engine::Image>(tile->children().front());
        ASSERT_TRUE(thumb && thumb->texture());
        const auto shown = thumb->texture();
        tapCentre(tile);
        ASSERT_TRUE(reach(Home::kGame, 2000));
        auto* game = current<scenes::PhotoBooth>();
        ASSERT_TRUE(game && game->character);
        auto posed = std::dynamic_pointer_cast<engine::Image>(game->character);
        ASSERT_TRUE(posed && posed->texture());
        // The character's own colour covers a good part of the thumbnail too.
        const auto colour = mainColour(*posed->texture());
        EXPECT_GT(shareOf(*shown, colour), 0.08) << std::hex << colour;
        park();
    }
}

TEST_F(PhotoboothHome, WithoutTheGameAChoiceIsLoggedAndTheChooserStays) {
    // The game is another screen's; here it is absent whatever the build holds.
    replaceScene(Home::kGame, nullptr);
    engine::unregisterScene(Home::kGame);
    auto* s = openHome();
    tapCentre(s->photoButton);
    tapCentre(s->tiles[0]);
    app->advance(700);
    EXPECT_EQ(app->currentScene(), Home::kName);
    EXPECT_TRUE(app->logged("[PHOTOBOOTH] cannot open scenes.games.photobooth for character 1"));
    EXPECT_TRUE(s->chooser->isVisible);
}

TEST_F(PhotoboothHome, TheHomeButtonFadesHome) {
    auto* s = openHome();
    tapCentre(s->homeButton);
    EXPECT_TRUE(reach(app::gameConfLoader().HOMESCREEN(), 3000));
    // The screen went with its visit.
    EXPECT_FALSE(engine::composer().isLoaded(Home::kName) &&
                 engine::composer().hasView(Home::kName));
}

TEST_F(PhotoboothHome, TheHomesPlotsOpenThePhotoBoothAndTheWorkshop) {
    TearDown();
    startApp(testsupport::offlineMedia(), true);
    for (const char* target : {"scenes.photobooth.home", "scenes.workshop.workshop"}) {
        auto* home = current<scenes::home::Licenses2>();
        ASSERT_NE(home, nullptr);
        app->advance(1100);  // the home's fade-in
        auto plot = std::find_if(home->extraPlots.begin(), home->extraPlots.end(),
                                 [&](auto& x) { return x.record["scene"].asString() == target; });
        ASSERT_NE(plot, home->extraPlots.end()) << target;
        // The ground scrolled until the plot stands in the middle, as a drag would.
        for (int step = 0; step < 40; ++step) {
            auto b = plot->obj->contentBounds();
            const double dx = 600 - (b.xMin + b.xMax) / 2;
            if (std::abs(dx) < 1) break;
            home->moveBy(std::clamp(dx, -200.0, 200.0));
        }
        ASSERT_NEAR((plot->obj->contentBounds().xMin + plot->obj->contentBounds().xMax) / 2, 600, 1)
            << target;
        tapCentre(plot->obj);
        EXPECT_TRUE(reach(target, 5000)) << target << "; now on " << app->currentScene();
        engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0, Value());
        ASSERT_TRUE(reach(app::gameConfLoader().HOMESCREEN()));
    }
}

}  // namespace
