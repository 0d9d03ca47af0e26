// The article reader on the virtual clock: its layers' ranges, the drag, the
// tilt, the tiles loaded near the screen, the camera move and its waiting
// events, the mini-game, and the ways out.
#include "scenes/bookreader/article_main.h"

#include "reader_fixture.h"

namespace {

using readertest::endScenes;
using scenes::bookreader::ArticleMain;
using scenes::bookreader::LayerGroup;
using scenes::bookreader::mainInteraction;

class ArticleTest : public readertest::ReaderFixture {
  protected:
    // A 4:3 screen: a content area of 1067 by 800.
    void SetUp() override { restart(1200, 900); }

    const LayerGroup& layer(int n) {
        return article()->articleGroup()->layerArray.at(size_t(n - 1));
    }

    // One touchPos on layer 1 at (2050, 650) (the screen's centre at rest)
    // whose events wait for a camera move to (100, 100) of layer 1.
    ArticleMain* openWithCamera(const std::string& more = "") {
        picture(std::string(kArticleFolder) + "/Animation/dot.png", 30, 30);
        return openArticle(R"({"mainInfo": {"number": 7}, "pagesInfo": [{
            "animationList": [{"asset": "dot.png", "layer": 1, "startpos": {"x": 2050, "y": 650},
                               "time": 5000}],
            "interactionList": [{"interactiontype": "touchPos", "layer": 1,
                "position": {"x": 2050, "y": 650},
                "startevent": [{"eventType": "movecamera", "id": {"x": 100, "y": 100}},
                               {"eventType": "animation", "id": [1]}]})" +
                           more + R"(]}]})");
    }
};

TEST_F(ArticleTest, LayersMoveWithinTheirRangesByDragAndTilt) {
    ASSERT_TRUE(openArticle(R"({"mainInfo": {"number": 7}, "pagesInfo": [{}]})"));
    EXPECT_DOUBLE_EQ(layer(1).maxXMove, 1516.5);
    EXPECT_DOUBLE_EQ(layer(1).maxYMove, 250);
    EXPECT_DOUBLE_EQ(layer(5).maxXMove, 1619.5);
    h->drag({{1050, 400}, {550, 400}, {50, 400}});  // 1000 px to the left
    EXPECT_DOUBLE_EQ(layer(1).group->x, -758.25);
    EXPECT_DOUBLE_EQ(layer(5).group->x, -809.75);
    EXPECT_DOUBLE_EQ(layer(1).startXPos, -758.25);  // the next drag goes on from there

    // Tilt: every reading adds a tenth of its value to the offsets; a reading
    // below 0.015 counts as nothing, and both at rest keep the layers there.
    tilt(0.2, 0.5);  // the app's axes are (y, x) of the device's
    EXPECT_NEAR(article()->xOffset(), 0.05, 1e-12);
    EXPECT_NEAR(article()->yOffset(), 0.02, 1e-12);
    EXPECT_NEAR(layer(1).group->x, -758.25 + 0.05 * 1516.5, 1e-9);
    EXPECT_TRUE(article()->articleDisplay().isMoving());
    tilt(0.01, -0.012);
    EXPECT_FALSE(article()->articleDisplay().isMoving());
    const double rest = layer(1).group->x;
    EXPECT_DOUBLE_EQ(layer(1).startXPos, rest);
    // The next tilt starts from the kept offsets on top of the new start: a jump.
    tilt(0, 0.5);
    EXPECT_NEAR(layer(1).group->x, rest + 0.1 * 1516.5, 1e-9);
    // A touch sets the offsets back to 0, which avoids that jump.
    h->tap(10, 10);
    EXPECT_EQ(article()->xOffset(), 0);
    tilt(0, 0.5);
    EXPECT_NEAR(article()->xOffset(), 0.05, 1e-12);
}

TEST_F(ArticleTest, TilesNearTheScreenAreLoadedAndAMissingOneStaysMarked) {
    // Layer 2, line 2: tile 12 (column 3) and tile 11 (column 2); 14 (column 5) is missing.
    picture(std::string(kArticleFolder) + "/7_article_2_12.png", 64, 64);
    picture(std::string(kArticleFolder) + "/7_article_2_11.png", 64, 64);
    ASSERT_TRUE(openArticle(R"({"mainInfo": {"number": 7}, "pagesInfo": [{}, {"animationList":
        [{"asset": "x.png", "layer": 1, "startpos": {"x": 0, "y": 0}, "time": 1,
          "startevent": false}]}]})"));
    // At rest columns 3 to 6 of 9 lie within 20 px of the screen:
    // x0 = (1067 - 4100) / 2 + 512 (column - 1).
    const auto& l2 = layer(2);
    EXPECT_EQ(l2.maxColumn, 9);
    EXPECT_EQ(l2.maxLine, 3);
    ASSERT_TRUE(l2.tiles.count(12) && l2.tiles.at(12).object);
    EXPECT_DOUBLE_EQ(l2.tiles.at(12).object->x, (1067 - 4100) / 2.0 + 2 * 512);
    EXPECT_DOUBLE_EQ(l2.tiles.at(12).object->y, (800 - 1300) / 2.0 + 512);
    EXPECT_DOUBLE_EQ(l2.tiles.at(12).object->anchorX, 0);
    EXPECT_FALSE(l2.tiles.count(11));
    ASSERT_TRUE(l2.tiles.count(14));
    EXPECT_TRUE(l2.tiles.at(14).emptyElement);
    EXPECT_TRUE(l2.tiles.count(15));  // column 6 starts 20 px short of the right edge
    EXPECT_FALSE(l2.tiles.count(16));
    // Nothing of the second page record is shown.
    EXPECT_FALSE(h->find("reader.anim.x.png"));

    // 900 px to the right brings column 2 in and takes columns 5 and 6 away.
    h->drag({{100, 400}, {600, 400}, {1000, 400}});
    EXPECT_TRUE(l2.tiles.count(11) && l2.tiles.at(11).object);
    EXPECT_TRUE(l2.tiles.at(12).object);
    // The file arrives late: a tile that did not load keeps its mark, moving
    // away and back, and costs no further look.
    picture(std::string(kArticleFolder) + "/7_article_2_14.png", 64, 64);
    h->drag({{1000, 400}, {500, 400}, {100, 400}});
    EXPECT_FALSE(l2.tiles.count(11));
    EXPECT_TRUE(l2.tiles.at(14).emptyElement);
    EXPECT_FALSE(l2.tiles.at(14).object);
    EXPECT_FALSE(article()->articleDisplay().isMoving());
}

TEST_F(ArticleTest, ATileThatLeftComesBackWithItsPixelsAndTheKeptOnesGoWithTheArticle) {
    picture(std::string(kArticleFolder) + "/7_article_2_11.png", 64, 64);
    picture(std::string(kArticleFolder) + "/7_article_2_12.png", 64, 64);
    ASSERT_TRUE(openArticle(R"({"mainInfo": {"number": 7}, "pagesInfo": [{}]})"));
    const auto& l2 = layer(2);
    auto textureOf = [&l2](int index) -> std::shared_ptr<engine::Texture> {
        auto it = l2.tiles.find(index);
        if (it == l2.tiles.end()) return nullptr;
        auto* img = dynamic_cast<engine::Image*>(it->second.object.get());
        return img ? img->texture() : nullptr;
    };
    // To the right (column 2 in), to the left (out), to the right again: the tile
    // is back on the pixels it had.
    h->drag({{100, 400}, {600, 400}, {1000, 400}});
    const std::weak_ptr<engine::Texture> first = textureOf(11);
    ASSERT_FALSE(first.expired());
    h->drag({{1000, 400}, {500, 400}, {100, 400}});
    EXPECT_FALSE(l2.tiles.count(11));
    EXPECT_FALSE(first.expired());
    EXPECT_GE(article()->articleDisplay().keptTiles(), 1u);
    EXPECT_LE(article()->articleDisplay().keptTiles(),
              scenes::bookreader::ArticleDisplay::kKeptTiles);
    h->drag({{100, 400}, {600, 400}, {1000, 400}});
    EXPECT_EQ(textureOf(11), first.lock());
    // Gone, the article lets go of them with the tiles it shows.
    releaseBackKey();
    h->frames(30);
    ASSERT_EQ(h->currentScene(), "scenes.endGame");
    engine::composer().removeScene(ArticleMain::kName);
    h->frames(1);
    EXPECT_TRUE(first.expired());
}

TEST_F(ArticleTest, ACameraMoveTakesInputAwayUntilLayerOneArrives) {
    ASSERT_TRUE(openWithCamera());
    const double t0 = engine::runtime().now();
    h->tap(1067 / 2.0, 400);
    EXPECT_FALSE(article()->canPlay());
    EXPECT_FALSE(h->find("reader.anim.dot.png"));  // its events wait for the camera
    // Clamped to (533.5, 400): layer 1 travels linearly to (1516.5, 250),
    // 1537 px in 1691 ms; a drag and a tilt meanwhile change nothing.
    const double travel = std::hypot(1516.5, 250) * 1.1;
    auto onTrack = [&] { return 1516.5 * (engine::runtime().now() - t0) / travel; };
    h->advance(500);
    EXPECT_NEAR(layer(1).group->x, onTrack(), 1e-6);
    h->drag({{600, 400}, {100, 400}});
    tilt(0, 0.9);
    EXPECT_NEAR(layer(1).group->x, onTrack(), 1e-6);
    h->advance(t0 + 1660 - engine::runtime().now());
    EXPECT_FALSE(article()->canPlay());
    h->advance(60);
    EXPECT_TRUE(article()->canPlay());
    EXPECT_DOUBLE_EQ(layer(1).group->x, 1516.5);
    EXPECT_DOUBLE_EQ(layer(1).group->y, 250);
    EXPECT_DOUBLE_EQ(layer(1).startXPos, 1516.5);
    // The waiting events ran, while the front layer is still on its way.
    EXPECT_TRUE(h->find("reader.anim.dot.png"));
    const double front = layer(5).group->x;
    EXPECT_LT(front, 1516.5 / 4100 * 4306);
    h->advance(200);
    EXPECT_DOUBLE_EQ(layer(5).group->x, 1516.5 / 4100 * 4306);
}

TEST_F(ArticleTest, TheMiniGameTakesTheTapsThenItsInteractionMovesTheCamera) {
    picture(std::string(kArticleFolder) + "/Game/basket.png", 200, 200);
    ASSERT_TRUE(openWithCamera(R"(, {"interactiontype": "endGame", "layer": 2,
        "gameinfo": {"mainAsset": "basket.png"},
        "startevent": [{"eventType": "movecamera", "id": {"x": 4000, "y": 1200}},
                       {"eventType": "nextPage"}]})"));
    ASSERT_TRUE(article()->playMiniGame());
    auto game = h->find("reader.miniGame");
    ASSERT_TRUE(game);
    // Taps go to the counter only: the touchPos under the finger never answers.
    for (int i = 0; i < 6; ++i) {
        h->tap(1067 / 2.0, 400);
        h->advance(200);
    }
    EXPECT_FALSE(article()->playMiniGame());
    EXPECT_FALSE(game->parent());
    EXPECT_FALSE(article()->canPlay());  // the camera is on its way to (3566.5, 900)
    h->advance(4000);
    EXPECT_TRUE(article()->canPlay());
    EXPECT_DOUBLE_EQ(layer(1).group->x, 2050 - 3566.5);
    EXPECT_TRUE(h->logged("[ART DISPLAY] no page in article"));
}

TEST_F(ArticleTest, TheBackKeyLeavesByTheEndScreen) {
    ASSERT_TRUE(openWithCamera());
    h->frames(2);
    releaseBackKey();
    h->frames(2);
    EXPECT_EQ(h->currentScene(), "scenes.endGame");
    ASSERT_EQ(endScenes().size(), 1u);
    EXPECT_EQ(endScenes()[0]["endtype"].asString(), "back");
    EXPECT_EQ(endScenes()[0]["data"], articleEntry);
    // Hidden, the article no longer answers the key (the end screen may set its own).
    EXPECT_FALSE(app::globals().backButtonCallback);
}

TEST_F(ArticleTest, ABrokenOrMissingDescriptionLeavesAtOnce) {
    for (const char* text : {"", "{\"mainInfo\": ", "[1, 2]", "{\"mainInfo\": {}}"}) {
        SCOPED_TRACE(text);
        engine::composer().gotoScene("scenes.endGame");  // away, so the reader opens anew
        h->frames(2);
        engine::composer().removeScene(ArticleMain::kName);
        endScenes().clear();
        if (*text)
            openArticle(text);
        else
            open(ArticleMain::kName, entry("content/articles/T/none", "articles.T.none"));
        h->frames(2);
        EXPECT_EQ(h->currentScene(), "scenes.endGame");
        ASSERT_FALSE(endScenes().empty());
        EXPECT_EQ(endScenes().back()["endtype"].asString(), "back");
    }
}

}  // namespace
