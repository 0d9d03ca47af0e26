#include "scenes/licences/library.h"

#include <gtest/gtest.h>

#include "words_fixture.h"

using engine::Table;
using engine::Value;
using scenes::words::Library;

namespace {

class LibraryTest : public WordsFixture {
  protected:
    Library* openLibrary() {
        auto* l = open<Library>(Library::kName, Value(Table::make()));
        EXPECT_NE(l, nullptr);
        return l;
    }
    double W() const { return engine::display::contentWidth(); }
    void swipe(double from, double to, bool lift = true) {
        h->touchBegan(from, 600);
        h->frames(1);
        h->touchMoved(to, 600);
        h->frames(1);
        if (lift) h->touchEnded(to, 600);
        h->frames(1);
    }
};

TEST_F(LibraryTest, ThirtyNineCardsMakeFourPagesFavouritesFirstWithAHeart) {
    series(6);
    picture("content/interface/Fimbo/all/picto_bibliothequezoom_coeurfull.png", 26, 21);
    start();
    Value w3(Table::make());
    w3.set("name", "w3");
    app::wordManager().toggleFave(w3);
    auto* l = openLibrary();
    ASSERT_EQ(l->cards.size(), 39u);
    ASSERT_EQ(l->nbPages, 4);
    int perPage[5] = {0, 0, 0, 0, 0};
    for (auto& c : l->cards) ++perPage[c.page];
    EXPECT_EQ(perPage[1], 10);
    EXPECT_EQ(perPage[2], 10);
    EXPECT_EQ(perPage[3], 10);
    EXPECT_EQ(perPage[4], 9);
    // Page 1 has no left arrow, page 4 no right one.
    EXPECT_FALSE(h->find("library.arrowLeft1"));
    EXPECT_TRUE(h->find("library.arrowRight1"));
    EXPECT_TRUE(h->find("library.arrowLeft4"));
    EXPECT_FALSE(h->find("library.arrowRight4"));
    // The favourite comes first, with its heart; the others have none.
    EXPECT_EQ(l->cards[0].word["name"].asString(), "w3");
    EXPECT_TRUE(l->cards[0].group->findByName("word.heart"));
    EXPECT_FALSE(l->cards[1].group->findByName("word.heart"));
    // Two rows of five, each card at its place on its page.
    auto at = [&](size_t k) { return centre(l->cards[k].group); };
    EXPECT_NEAR(at(0).x, 350, 1e-6);
    EXPECT_NEAR(at(0).y, 350, 1);
    EXPECT_NEAR(at(4).x, 350 + 4 * 140, 1e-6);
    EXPECT_NEAR(at(5).y, 530, 1);
    EXPECT_NEAR(at(10).x, W() + 350, 1e-6);
    // The header: the dictionary and the parents, no library button.
    EXPECT_TRUE(h->find("vodui.dico"));
    EXPECT_FALSE(h->find("vodui.library"));
    EXPECT_FALSE(app::globals().backButtonCallback);
}

TEST_F(LibraryTest, SwipesTurnPagesPastOneHundredPixels) {
    series(6);
    start();
    auto* l = openLibrary();
    swipe(600, 800);  // to the right on page 1: nothing
    EXPECT_EQ(l->currentPage, 1);
    EXPECT_DOUBLE_EQ(l->book->x, 0);
    swipe(700, 600);  // exactly 100
    EXPECT_EQ(l->currentPage, 1);
    swipe(700, 599, false);  // 101 turns while the finger is still down
    EXPECT_EQ(l->currentPage, 2);
    h->touchEnded(599, 600);
    h->advance(600);
    EXPECT_DOUBLE_EQ(l->book->x, -W());
    // A release after 60 px slides back to the current page.
    h->touchBegan(700, 600);
    h->touchMoved(640, 600);
    h->frames(1);
    EXPECT_DOUBLE_EQ(l->book->x, -W() - 60);
    h->touchEnded(640, 600);
    h->advance(600);
    EXPECT_DOUBLE_EQ(l->book->x, -W());
    // The arrows turn too; the last page does not go further left.
    tapObject(h->find("library.arrowRight2"));
    tapObject(h->find("library.arrowRight3"));
    h->advance(600);
    EXPECT_EQ(l->currentPage, 4);
    swipe(600, 300);
    EXPECT_EQ(l->currentPage, 4);
    EXPECT_DOUBLE_EQ(l->book->x, -3 * W());
}

TEST_F(LibraryTest, ACardOpensTheZoomedCardOnItsWord) {
    series(6);
    start();
    record("scenes.licences.zoom");
    auto* l = openLibrary();
    tapObject(l->cards[2].group);
    h->advance(100);
    auto zoom = opened("scenes.licences.zoom");
    ASSERT_EQ(zoom.size(), 1u);
    EXPECT_EQ(zoom[0]["data"]["id"].asNumber(), 3);
    EXPECT_EQ(zoom[0]["data"]["name"].asString(), "w3");
    h->advance(1200);
    // Hidden, the library removes itself.
    EXPECT_FALSE(engine::composer().isLoaded(Library::kName));
}

}  // namespace
