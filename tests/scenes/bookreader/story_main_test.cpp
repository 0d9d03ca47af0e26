// The story reader driven as a child would: its page scale and text band on
// two screens, page turns by flick and by button, next-page interactions that
// take the swipes first, the mini-game, the text fit, the tilt and the ways
// out, and what it does with a description it cannot use.
#include "scenes/bookreader/story_main.h"

#include "reader_fixture.h"

namespace {

using readertest::endScenes;
using scenes::bookreader::StoryDisplay;
using scenes::bookreader::StoryMain;

// A page record with the given chunks and lists (JSON fragments).
std::string pageJson(const std::string& chunks, const std::string& animations = "",
                     const std::string& interactions = "") {
    std::string p = "{\"textContent\": [" + chunks + "]";
    if (!animations.empty()) p += ", \"animationList\": [" + animations + "]";
    if (!interactions.empty()) p += ", \"interactionList\": [" + interactions + "]";
    return p + "}";
}

std::string storyJson(const std::vector<std::string>& pages, const std::string& maxPage = "",
                      const std::string& icons = R"("topLeftIcon": "home.png",
        "topRightIcon": "next.png", "downLeftIcon": "sound.png", "downRightIcon": "prev.png")") {
    std::string s = "{\"mainInfo\": {\"number\": 1, \"maxPage\": " +
                    (maxPage.empty() ? std::to_string(pages.size()) : maxPage) + ", " + icons +
                    "}, \"pagesInfo\": [";
    for (size_t i = 0; i < pages.size(); ++i) s += (i ? "," : "") + pages[i];
    return s + "]}";
}

// An animation of the still picture "dot.png" on layer 1 that lasts a while.
std::string dot(int x = 100, const std::string& more = "") {
    return R"({"asset": "dot.png", "layer": 1, "startpos": {"x": )" + std::to_string(x) +
           R"(, "y": 100}, "time": 3000)" + more + "}";
}

class StoryTest : public readertest::ReaderFixture {
  protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        icons();
    }
    void icons() {
        for (const char* icon : {"home", "next", "sound", "prev"}) {
            picture(std::string(kStoryFolder) + "/Icon/" + icon + ".png", 68, 69);
            picture(std::string(kStoryFolder) + "/Icon/" + icon + "_light.png", 68, 69);
        }
        picture(std::string(kStoryFolder) + "/Animation/dot.png", 30, 30);
    }
    StoryMain* s() { return story(); }
    std::shared_ptr<scenes::bookreader::PageGroup> current() { return s()->group(2); }
    // The current page's own corner button.
    bool press(const std::string& button) {
        auto b = in(current(), "story." + button);
        if (!b) return false;
        auto r = b->contentBounds();
        h->tap((r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2);
        return true;
    }
    std::string text() {
        auto t = std::dynamic_pointer_cast<engine::Text>(in(current(), "story.text"));
        return t ? t->text() : "(none)";
    }
    void flickLeft() { h->drag({{700, 300}, {640, 300}, {580, 300}}); }
    void flickRight() { h->drag({{500, 300}, {560, 300}, {620, 300}}); }
    void settle() { h->advance(700); }
};

TEST_F(StoryTest, PageScaleAndTextBandFollowTheScreen) {
    struct Case {
        int pixelW, pixelH;
        double W, H, ratio, band, margin;
    };
    const Case cases[] = {
        {1200, 900, 1067, 800, 1067 / 1024.0, 800 - 501 * 1067 / 1024.0, 0},
        {1200, 675, 1200, 676, 0.75 * 676 / 501, 169, (1200 - 1024 * 0.75 * 676 / 501) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.W);
        restart(c.pixelW, c.pixelH);
        icons();
        ASSERT_TRUE(openStory(storyJson({pageJson("\"Hello\"")})));
        auto g = current();
        EXPECT_NEAR(g->ratio, c.ratio, 1e-9);
        EXPECT_NEAR(g->textHeight, c.band, 1e-9);
        EXPECT_NEAR(StoryDisplay::bandHeight(c.W, c.H), c.band, 1e-9);
        EXPECT_DOUBLE_EQ(g->group->xScale, c.ratio);
        EXPECT_NEAR(g->uiLayer->xScale * g->ratio, 1, 1e-12);  // the band is in screen units
        auto band = in(g, "story.band");
        ASSERT_TRUE(band);
        auto b = band->contentBounds();
        EXPECT_NEAR(b.yMax - b.yMin, c.band, 1e-6);
        EXPECT_NEAR(b.yMax, c.H, 1e-6);
        // As wide as the widest layer, or the screen when it is wider.
        EXPECT_NEAR(b.xMax - b.xMin, std::max(1177.0, c.W), 1e-6);
        int margins = countNamed(*g->group, "story.margin");
        EXPECT_EQ(margins, c.margin > 0 ? 2 : 0);
        if (c.margin > 0) {
            auto m = in(g, "story.margin")->contentBounds();
            EXPECT_NEAR(m.xMax - m.xMin, c.margin, 1e-6);
            EXPECT_NEAR(c.margin, 82, 0.5);
        }
        // Corner buttons: 10 px from the screen's edges and from the band's top.
        auto tl = in(g, "story.topLeftIcon")->contentBounds();
        EXPECT_NEAR(tl.xMin, 10, 1e-6);
        EXPECT_NEAR(tl.yMin, c.H - c.band + 10, 1e-6);
        auto dr = in(g, "story.downRightIcon")->contentBounds();
        EXPECT_NEAR(dr.xMax, c.W - 10, 1e-6);
        EXPECT_NEAR(dr.yMax, c.H - 10, 1e-6);
    }
}

TEST_F(StoryTest, FlicksAndButtonsTurnPagesWithinTheStory) {
    ASSERT_TRUE(
        openStory(storyJson({pageJson("\"one\""), pageJson("\"two\""), pageJson("\"three\"")})));
    EXPECT_EQ(text(), "one");
    EXPECT_TRUE(in(s()->group(3), "story.text"));  // the next page is laid out beside
    EXPECT_DOUBLE_EQ(s()->group(3)->group->x, StoryMain::slideX());
    // The next page waits wholly off the screen: no strip of it at the edge.
    EXPECT_GE(s()->group(3)->group->x, engine::display::contentWidth());
    flickLeft();
    EXPECT_EQ(s()->currentPage(), 2);
    EXPECT_FALSE(s()->canPlay());  // during the slide
    settle();
    EXPECT_TRUE(s()->canPlay());
    EXPECT_DOUBLE_EQ(current()->group->x, 0);
    EXPECT_EQ(text(), "two");
    EXPECT_DOUBLE_EQ(s()->group(1)->group->x, -StoryMain::slideX());
    ASSERT_TRUE(press("topRightIcon"));
    settle();
    EXPECT_EQ(s()->currentPage(), 3);
    ASSERT_TRUE(press("topRightIcon"));  // no page 4
    settle();
    EXPECT_EQ(s()->currentPage(), 3);
    EXPECT_FALSE(s()->group(3)->uiLayer);  // nothing laid out after the last page
    ASSERT_TRUE(press("downRightIcon"));
    settle();
    EXPECT_EQ(s()->currentPage(), 2);
    flickRight();
    settle();
    EXPECT_EQ(s()->currentPage(), 1);
    flickRight();
    settle();
    EXPECT_EQ(s()->currentPage(), 1);
    ASSERT_TRUE(press("downLeftIcon"));
    EXPECT_TRUE(h->logged("Nothing happened"));
}

TEST_F(StoryTest, ASlowDragOnlyMovesTheLayersAndAFlickTurnsOnePage) {
    ASSERT_TRUE(
        openStory(storyJson({pageJson("\"one\""), pageJson("\"two\""), pageJson("\"3\"")})));
    auto front = [&] { return current()->layerArray.at(5).group->x; };
    // 90 px to the left in steps of 30: 90 / 250 of the front layer's 76.5 px.
    h->drag({{700, 300}, {670, 300}, {640, 300}, {610, 300}});
    EXPECT_EQ(s()->currentPage(), 1);
    EXPECT_NEAR(front(), -76.5 * 90 / 250, 1e-9);
    EXPECT_NEAR(current()->layerArray.at(5).startXPos, front(), 1e-12);
    // The same length in steps of 45 turns the page, once for the whole touch.
    h->drag({{700, 300}, {655, 300}, {610, 300}, {565, 300}, {520, 300}});
    settle();
    EXPECT_EQ(s()->currentPage(), 2);
}

TEST_F(StoryTest, NextPageInteractionsTakeTheForwardSwipesFirst) {
    const std::string inter =
        R"({"interactiontype": "touchPos", "layer": 1, "position": {"x": 900, "y": 50},
            "startevent": [{"eventType": "nextPage"}, {"eventType": "animation", "id": [1]}]},
           {"interactiontype": "touchPos", "layer": 1, "position": {"x": 950, "y": 50},
            "startevent": [{"eventType": "animation", "id": [2]}, {"eventType": "nextPage"}]})";
    ASSERT_TRUE(openStory(storyJson(
        {pageJson(R"("a", "b", "c")", dot(100) + "," + dot(200), inter), pageJson("\"two\"")})));
    EXPECT_EQ(text(), "a");
    flickLeft();
    EXPECT_TRUE(h->logged("next page event found"));
    EXPECT_EQ(text(), "b");
    EXPECT_TRUE(current()->animationArray.at(0)->displayObject);
    EXPECT_FALSE(s()->canPlay());
    h->advance(520);  // the pause after a text step
    EXPECT_TRUE(s()->canPlay());
    ASSERT_TRUE(press("topRightIcon"));
    EXPECT_EQ(text(), "c");
    EXPECT_TRUE(current()->animationArray.at(1)->displayObject);
    h->advance(520);
    EXPECT_EQ(s()->currentPage(), 1);
    flickLeft();
    settle();
    EXPECT_EQ(s()->currentPage(), 2);
    // Coming back re-arms both, and the page shows its first chunk again.
    flickRight();
    settle();
    EXPECT_EQ(text(), "a");
    flickLeft();
    EXPECT_EQ(s()->currentPage(), 1);
    EXPECT_EQ(text(), "b");
}

TEST_F(StoryTest, TheMiniGameBlocksTheSideButtonsButNotTheWayOut) {
    picture(std::string(kStoryFolder) + "/Game/drum.png", 200, 200);
    const std::string game = R"({"interactiontype": "endGame", "layer": 2,
        "gameinfo": {"mainAsset": "drum.png"},
        "startevent": [{"eventType": "animation", "id": [1]}]})";
    ASSERT_TRUE(openStory(storyJson({pageJson("\"one\"", dot(), game), pageJson("\"two\"")})));
    ASSERT_TRUE(s()->playMiniGame());
    ASSERT_TRUE(in(current(), "reader.miniGame"));
    ASSERT_TRUE(press("topRightIcon"));
    flickLeft();
    settle();
    EXPECT_EQ(s()->currentPage(), 1);
    EXPECT_FALSE(current()->animationArray.at(0)->displayObject);
    ASSERT_TRUE(press("topLeftIcon"));
    h->frames(2);
    EXPECT_EQ(h->currentScene(), "scenes.endGame");
    ASSERT_EQ(endScenes().size(), 1u);
    EXPECT_EQ(endScenes()[0]["endtype"].asString(), "back");
    EXPECT_EQ(endScenes()[0]["data"], storyEntry);
}

TEST_F(StoryTest, WinningTheMiniGameRunsItsInteraction) {
    picture(std::string(kStoryFolder) + "/Game/drum.png", 200, 200);
    const std::string game = R"({"interactiontype": "endGame", "layer": 2,
        "gameinfo": {"mainAsset": "drum.png"},
        "startevent": [{"eventType": "animation", "id": [1]}, {"eventType": "nextPage"}]})";
    ASSERT_TRUE(openStory(storyJson({pageJson(R"("tap!", "won")", dot(), game)})));
    for (int i = 0; i < 6; ++i) {
        h->tap(600, 300);
        h->advance(150);
    }
    EXPECT_FALSE(s()->playMiniGame());
    EXPECT_FALSE(in(current(), "reader.miniGame"));
    EXPECT_TRUE(current()->animationArray.at(0)->displayObject);
    EXPECT_EQ(text(), "won");
}

// The home, next and previous buttons are always there, with the kit's picture when
// theirs is not named, missing or refused; the corner button that does nothing is
// left out without its picture.
TEST_F(StoryTest, AButtonWithoutItsPictureIsDrawnWithTheKitsOne) {
    ASSERT_TRUE(openStory(storyJson({pageJson("\"a\""), pageJson("\"b\"")}, "",
                                    R"("topLeftIcon": "home.png", "downRightIcon": "missing.png",
                                       "downLeftIcon": "../../x.png")")));
    EXPECT_TRUE(in(current(), "story.topLeftIcon"));
    EXPECT_TRUE(in(current(), "story.topRightIcon"));
    EXPECT_TRUE(in(current(), "story.downRightIcon"));
    EXPECT_FALSE(in(current(), "story.downLeftIcon"));
    EXPECT_TRUE(h->logged("refused media name \"../../x.png\""));
    EXPECT_TRUE(h->logged("no picture for the button story.downRightIcon: missing.png; the kit's"));
}

TEST_F(StoryTest, AStoryOfOnePageNeverTurns) {
    ASSERT_TRUE(openStory(storyJson({pageJson("\"a\""), pageJson("\"b\"")}, "1")));
    EXPECT_EQ(s()->maxPage(), 1);
    EXPECT_FALSE(s()->group(3)->uiLayer);
    flickLeft();
    press("topRightIcon");
    press("downRightIcon");
    settle();
    EXPECT_EQ(s()->currentPage(), 1);
}

TEST_F(StoryTest, AMaxPageAboveThePageRecordsCountsOnlyTheRecords) {
    ASSERT_TRUE(openStory(storyJson({pageJson("\"a\""), pageJson("\"b\"")}, "\"7\"")));
    EXPECT_EQ(s()->maxPage(), 2);
    EXPECT_TRUE(h->logged("maxPage 7 but 2 page records"));
    flickLeft();
    settle();
    flickLeft();
    settle();
    EXPECT_EQ(s()->currentPage(), 2);
    EXPECT_EQ(text(), "b");
}

TEST_F(StoryTest, TheTextFitFillsHalfTheBandAndStopsOnAnEmptyChunk) {
    // Each touch shows the next chunk of page 2 (one "touch" interaction per step).
    const std::string step =
        R"({"interactiontype": "touch", "startevent": [{"eventType": "nextPage"}]})";
    const std::string longText =
        "\"A much longer chunk of text that wraps over several lines of the band, and goes on, "
        "and on, and on, until the band is more than full of words, words and words again, so "
        "that it has to shrink to fit, and then some more words to be sure: once upon a time "
        "there was a little cloud who wanted to see the sea, so it floated over the hills, "
        "the houses and the trees, all the way down to the beach\"";
    ASSERT_TRUE(
        openStory(storyJson({pageJson("\"Hi\""), pageJson(longText + ", \"\", \"x\"", "",
                                                          step + "," + step + "," + step)})));
    ASSERT_TRUE(current());
    const double band = current()->textHeight;
    auto t = std::dynamic_pointer_cast<engine::Text>(in(current(), "story.text"));
    // One short line grows until it fills half the band, and no further.
    EXPECT_GE(t->measuredHeight(), band / 2);
    EXPECT_GT(t->size(), 35);
    t->setSize(t->size() - 1);
    EXPECT_LT(t->measuredHeight(), band / 2);
    // A long one (laid out beside, on page 2) shrinks into 80% of the band.
    auto t2 = std::dynamic_pointer_cast<engine::Text>(in(s()->group(3), "story.text"));
    EXPECT_LT(t2->size(), 35);
    EXPECT_LE(t2->measuredHeight(), 0.8 * band);
    flickLeft();
    settle();
    // An empty chunk ends the fit (it used to grow for ever); the text stays
    // within the bounds of the fit.
    h->tap(600, 300);
    EXPECT_EQ(t2->text(), "");
    EXPECT_LE(t2->size(), StoryDisplay::kMaxTextSize);
    h->tap(600, 300);
    EXPECT_EQ(t2->text(), "x");
    // No chunk left for the third step: the text stays as it is.
    h->tap(600, 300);
    EXPECT_EQ(t2->text(), "x");
    EXPECT_TRUE(h->logged("[STORY DISPLAY] no text chunk 4 on page 2"));
}

TEST_F(StoryTest, TiltMovesTheLayersAndJumpsAfterLyingFlat) {
    ASSERT_TRUE(openStory(storyJson({pageJson("\"a\"")})));
    auto front = [&] { return current()->layerArray.at(5).group->x; };
    tilt(0, 0.1);  // 5 x 0.1 of the range a second, counted from the last move
    h->advance(200);
    EXPECT_NEAR(front(), 76.5 * 0.5 * 0.2, 76.5 * 0.5 * 0.04);
    tilt(0, 0.01);  // below 0.015: lying flat
    const double flat = front();
    h->advance(2000);
    EXPECT_EQ(front(), flat);
    // The first tilted frame adds two seconds' worth at once: to the limit.
    tilt(0, 0.1);
    h->frames(1);
    EXPECT_DOUBLE_EQ(front(), 76.5);
    tilt(0, -0.1);
    h->advance(1000);
    EXPECT_NEAR(front(), 76.5 * 0.5, 76.5 * 0.05);
    // A finger on the page holds the tilt off.
    h->touchBegan(600, 300);
    h->touchMoved(610, 300);
    const double held = front();
    h->advance(500);
    EXPECT_EQ(front(), held);
    h->touchEnded(610, 300);
}

TEST_F(StoryTest, AMoveCameraInteractionRunsNothingInAStory) {
    ASSERT_TRUE(openStory(storyJson({pageJson("\"a\"", dot(),
                                              R"({"interactiontype": "touch", "startevent": [
        {"eventType": "animation", "id": [1]},
        {"eventType": "movecamera", "id": {"x": 5, "y": 5}}]})")})));
    h->tap(600, 300);
    EXPECT_FALSE(current()->animationArray.at(0)->displayObject);
}

TEST_F(StoryTest, ABrokenOrMissingDescriptionLeavesByTheEndRoad) {
    for (const char* text : {"", "{\"pagesInfo\": [", "{\"mainInfo\": {\"maxPage\": 2}}"}) {
        SCOPED_TRACE(text);
        engine::composer().gotoScene("scenes.endGame");
        h->frames(2);
        engine::composer().removeScene(StoryMain::kName);
        endScenes().clear();
        if (*text)
            openStory(text);
        else
            open(StoryMain::kName, entry("content/books/T/none", "books.T.none"));
        h->frames(2);
        EXPECT_EQ(h->currentScene(), "scenes.endGame");
        ASSERT_EQ(endScenes().size(), 1u);
        EXPECT_EQ(endScenes()[0]["endtype"].asString(), "back");
    }
    EXPECT_TRUE(h->logged("[STORY MAIN] cannot show the story: cannot read"));
}

TEST_F(StoryTest, OpenedAgainWhileAliveItResumesWhereTheChildLeft) {
    ASSERT_TRUE(openStory(storyJson({pageJson("\"a\""), pageJson("\"b\"")})));
    flickLeft();
    settle();
    ASSERT_TRUE(press("topLeftIcon"));
    h->frames(2);
    // Not recycled: the same story, at the same page, whatever the params say.
    engine::Value other = entry("content/books/T/other", "books.T.other");
    open(StoryMain::kName, other);
    EXPECT_EQ(s()->currentPage(), 2);
    EXPECT_EQ(s()->contentData(), storyEntry);
    // Recycled on a scene change (as the sample product is): built anew.
    engine::composer().recycleOnSceneChange = true;
    press("topLeftIcon");
    h->frames(2);
    open(StoryMain::kName, storyEntry);
    EXPECT_EQ(s()->currentPage(), 1);
}

}  // namespace
