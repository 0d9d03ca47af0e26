#include "scenes/licences/dico.h"

#include <gtest/gtest.h>

#include "words_fixture.h"

using engine::Table;
using engine::Value;
using scenes::words::Dico;

namespace {

class DicoTest : public WordsFixture {
  protected:
    Dico* openDico(long id = 0) {
        auto* d = open<Dico>(Dico::kName, id ? idParams(id) : Value(Table::make()));
        EXPECT_NE(d, nullptr);
        return d;
    }
    double W() const { return engine::display::contentWidth(); }
    std::string text(Dico& d) { return d.wordText ? d.wordText->text() : "-"; }
    double scaleOf(Dico& d, size_t k) { return d.cards.at(k).group->xScale; }
};

TEST_F(DicoTest, SevenPagesOfSixAndTheWordOpenedOnWithItsPage) {
    series(6);
    start();
    auto* d = openDico(20);
    ASSERT_EQ(d->cards.size(), 39u);
    EXPECT_EQ(d->nbPages, 7);
    EXPECT_EQ(d->leftArrows.size(), 6u);   // every page but the first
    EXPECT_EQ(d->rightArrows.size(), 6u);  // every page but the last
    EXPECT_FALSE(h->find("dico.arrowLeft1"));
    EXPECT_FALSE(h->find("dico.arrowRight7"));
    // The last page holds three cards, at the first three places of a row.
    const double w = W() - 160, s = w / 6;
    EXPECT_EQ(d->cards[38].group->parent(), d->pages[6].get());
    EXPECT_DOUBLE_EQ(d->cards[38].group->x, -w / 2 + s / 2 + 2 * s);
    // Position 20 (padding: named after nothing, written as the first word).
    EXPECT_EQ(d->currentWord, 20);
    EXPECT_EQ(app::globals().myData["currentWord"].asNumber(), 20);
    EXPECT_DOUBLE_EQ(scaleOf(*d, 19), 1.2);
    EXPECT_DOUBLE_EQ(scaleOf(*d, 18), 1);
    // The strip slides from page 1 to page 4 in 2000 ms.
    EXPECT_GT(d->strip->x, -3 * W());
    h->advance(1000);
    EXPECT_GT(d->strip->x, -3 * W());
    h->advance(1100);
    EXPECT_DOUBLE_EQ(d->strip->x, -3 * W());
    // Its bottom edge 10 px above the screen's.
    EXPECT_NEAR(d->strip->y + 159 / 2.0, engine::display::contentHeight() - 10, 1e-9);

    TearDown();
    SetUp();
    series(6);
    start();
    d = openDico();  // no id: the first word, on page 1
    h->advance(2100);
    EXPECT_EQ(d->currentWord, 1);
    EXPECT_EQ(text(*d), "w1");
    EXPECT_DOUBLE_EQ(d->strip->x, 0);
}

TEST_F(DicoTest, AFlagHoldsForTheVisitAndBackOpensTheZoomOnTheWordChosen) {
    series(6);
    word("w4", R"({"loc": {"en": "four", "es": "cuatro"}, "framecolor": "red"})");
    start();
    record("scenes.licences.zoom");
    auto* d = openDico(2);
    EXPECT_EQ(text(*d), "w2");
    tapObject(h->find("dico.flag_fr"));
    EXPECT_EQ(d->activeLang, "fr");
    EXPECT_EQ(text(*d), "w2_fr");
    // Another card is written in French; one without French in English.
    tapObject(d->cards[2].group);
    EXPECT_EQ(d->currentWord, 3);
    EXPECT_EQ(text(*d), "w3_fr");
    EXPECT_DOUBLE_EQ(scaleOf(*d, 2), 1.2);
    EXPECT_DOUBLE_EQ(scaleOf(*d, 1), 1);
    tapObject(d->cards[3].group);
    EXPECT_EQ(text(*d), "four");
    tapObject(h->find("dico.flag_es"));
    EXPECT_EQ(text(*d), "cuatro");
    // An id that finds no word changes nothing.
    d->gotoWord(99);
    EXPECT_EQ(d->currentWord, 4);
    EXPECT_EQ(text(*d), "cuatro");
    // Back: the zoomed card on the word last chosen.
    tapObject(d->back);
    h->advance(1200);
    auto zoom = opened("scenes.licences.zoom");
    ASSERT_EQ(zoom.size(), 1u);
    EXPECT_EQ(zoom[0]["data"]["id"].asNumber(), 4);
    // Hidden, the dictionary removes itself: the next visit starts in English.
    EXPECT_FALSE(engine::composer().isLoaded(Dico::kName));
    d = openDico(3);
    EXPECT_EQ(d->activeLang, "en");
    EXPECT_EQ(text(*d), "w3");
}

TEST_F(DicoTest, AWordWithoutItsPictureStillShowsItsOwnText) {
    series(3);
    std::filesystem::remove(res_ / (wordDir("w2") + "dico_bg.png"));
    start();
    auto* d = openDico(1);
    ASSERT_TRUE(d->background);
    // Behind every other object, covering the screen (600 x 400 picture).
    EXPECT_EQ(d->background.get(), d->view->child(0).get());
    EXPECT_DOUBLE_EQ(d->background->xScale,
                     std::max(W() / 600, engine::display::contentHeight() / 400.0));
    tapObject(d->cards[1].group);
    EXPECT_FALSE(d->background);
    EXPECT_FALSE(h->find("dico.background"));
    EXPECT_EQ(text(*d), "w2");
    EXPECT_DOUBLE_EQ(scaleOf(*d, 1), 1.2);
    EXPECT_TRUE(h->logged("[DICO] missing picture content/words/Fimbo/w2/dico_bg.png"));
    tapObject(d->cards[2].group);
    EXPECT_TRUE(d->background);
    EXPECT_EQ(text(*d), "w3");
}

}  // namespace
