/*
 * Drives the zoomed card screen with simulated touches and stepped time, then reads its state back
 * from the scene's own fields, from named display objects, from recorded scene openings and from
 * the saved favourites. The word files and the list are written first, then the app is started,
 * and only then is the screen opened, because the screen shows what the app found at its start. A
 * test that needs a second app calls TearDown and SetUp itself and repeats that order.
 */
#include "scenes/licences/zoom.h"

#include <gtest/gtest.h>

#include "engine/files.h"
#include "words_fixture.h"

using engine::Table;
using engine::Value;
using scenes::words::Zoom;

namespace {

class ZoomTest : public WordsFixture {
  protected:
    // An id of 0 stands for no id: the screen then gets an empty table and has to choose its
    // starting word itself.
    Zoom* openZoom(long id = 0) {
        auto* z = open<Zoom>(Zoom::kName, id ? idParams(id) : Value(Table::make()));
        EXPECT_NE(z, nullptr);
        return z;
    }
    double cx() const { return engine::display::contentWidth() / 2.0; }
    // The cards rest 50 below the middle of the content, so a touch at this height lands on the
    // centre of the middle card.
    double cy() const { return engine::display::contentHeight() / 2.0 + 50; }
    // A finger on the middle card moving by dx in one move.
    void swipe(double dx, bool lift = true) {
        // Frames run between the events so that the press, the move and the lift are handled one
        // by one. With lift false the finger stays down, and the caller must send touchEnded
        // itself before the next swipe.
        h->touchBegan(cx(), cy());
        h->frames(1);
        h->touchMoved(cx() + dx, cy());
        h->frames(1);
        if (lift) h->touchEnded(cx() + dx, cy());
        h->frames(1);
    }
    static std::shared_ptr<engine::Group> group(const engine::DisplayObjectRef& o) {
        return std::dynamic_pointer_cast<engine::Group>(o);
    }
    // A missing card gives "-", so comparing names fails with a readable message instead of
    // following a null pointer.
    static std::string name(const std::shared_ptr<engine::Group>& g) { return g ? g->name : "-"; }
    std::string faves() {
        return engine::files::readFile("wordMgr.json", engine::BaseDir::Documents).value_or("");
    }
};

TEST_F(ZoomTest, TheEndsOfTheListHaveOneNeighbourAndDoNotSwipePastIt) {
    series(6);
    start();
    auto* z = openZoom();  // no id: the first word
    // Six words still give 39 cards: the list is padded, and the ones past the sixth have no word
    // behind them.
    ASSERT_EQ(z->nbWords, 39);
    EXPECT_EQ(z->currentWord, 1);
    EXPECT_EQ(app::globals().myData["currentWord"].asNumber(), 1);
    EXPECT_FALSE(z->thumb0);
    EXPECT_EQ(name(z->thumb2), "zoom.card2");
    // A quarter of the 641 px card shows at each edge.
    EXPECT_DOUBLE_EQ(z->Space, cx() + 641 / 4.0);
    // The neighbour's centre lies 641 / 4 = 160.25 px beyond the screen edge. Half a card is 320.5
    // px, so 320.5 - 160.25 = 160.25 px of it reach into view.
    EXPECT_DOUBLE_EQ(z->thumb2->x, cx() + z->Space);
    EXPECT_DOUBLE_EQ(z->thumb->y, cy());
    // 200 px is far more than a step needs, so only the missing neighbour keeps the word at 1. The
    // card is back at rest without waiting for a slide.
    swipe(200);
    EXPECT_EQ(z->currentWord, 1);
    EXPECT_DOUBLE_EQ(z->thumb->x, cx());
    EXPECT_TRUE(app::globals().backButtonCallback);  // the back key opens the library

    // A fresh app for the other end of the list. The words must be written and the app started
    // again, and z must be fetched anew, since the old pointer belongs to the screen just torn
    // down.
    TearDown();
    SetUp();
    series(6);
    start();
    z = openZoom(39);
    EXPECT_EQ(z->currentWord, 39);
    EXPECT_FALSE(z->thumb2);
    EXPECT_EQ(name(z->thumb0), "zoom.card38");
    swipe(-200);
    EXPECT_EQ(z->currentWord, 39);
    EXPECT_DOUBLE_EQ(z->thumb->x, cx());
}

// The threshold is 641 / 8 = 80.125 px, so a move of 80 px stays on the word and one of 81 px
// steps.
TEST_F(ZoomTest, AnEighthOfTheCardStepsQuickSwipesGoOnFromTheNewWord) {
    series(6);
    start();
    auto* z = openZoom(2);
    // 80 px follows the finger and slides back in 300 ms.
    swipe(-80, false);
    EXPECT_EQ(z->currentWord, 2);
    EXPECT_DOUBLE_EQ(z->thumb->x, cx() - 80);
    EXPECT_DOUBLE_EQ(z->thumb0->x, cx() - z->Space - 80);
    h->touchEnded(cx() - 80, cy());
    // The 50 ms on top of the slide's length make sure that its last frame has run before
    // positions are compared exactly.
    h->advance(Zoom::timeto + 50);
    EXPECT_DOUBLE_EQ(z->thumb->x, cx());
    EXPECT_DOUBLE_EQ(z->thumb0->x, cx() - z->Space);
    // 81 px steps during the move.
    swipe(-81, false);
    EXPECT_EQ(z->currentWord, 3);
    EXPECT_EQ(app::globals().myData["currentWord"].asNumber(), 3);
    // Lifting the finger after a step made during the move must not step again: the swipes below
    // count on starting from word 3.
    h->touchEnded(cx() - 81, cy());
    h->advance(Zoom::timeto + 50);
    // Three quick swipes to the left, without waiting for the slides.
    for (int i = 0; i < 3; ++i) swipe(-120);
    h->advance(Zoom::timeto + 50);
    // 3 + 3 = 6: each swipe counts from the word reached by the one before, even while its cards
    // are still sliding.
    EXPECT_EQ(z->currentWord, 6);
    EXPECT_EQ(name(z->thumb0), "zoom.card5");
    EXPECT_EQ(name(z->thumb), "zoom.card6");
    EXPECT_EQ(name(z->thumb2), "zoom.card7");
    EXPECT_DOUBLE_EQ(z->thumb0->x, cx() - z->Space);
    EXPECT_DOUBLE_EQ(z->thumb->x, cx());
    EXPECT_DOUBLE_EQ(z->thumb2->x, cx() + z->Space);
    // The cards slid away are gone; the header stays above the new ones.
    int cards = 0;
    for (int id = 1; id <= 39; ++id)
        if (h->find("zoom.card" + std::to_string(id))) ++cards;
    // Searching all 39 names shows that cards 2 to 4, passed on the way, were removed and not
    // merely moved off the screen.
    EXPECT_EQ(cards, 3);
    // The header's dictionary button opens the dictionary on the new word.
    record("scenes.licences.dico");
    tapObject(h->find("vodui.dico"));
    h->advance(100);
    auto dico = opened("scenes.licences.dico");
    ASSERT_EQ(dico.size(), 1u);
    EXPECT_EQ(dico[0]["data"]["id"].asNumber(), 6);
}

TEST_F(ZoomTest, PlayOpensTheWordsGameWithItsRecord) {
    series(2);
    // The record's own path, "elsewhere", must lose against the folder the file was found in. Of
    // the two names in content, "w1" is a word of the list and "hat" is not.
    write(wordDir("w2") + "game/content.json",
          R"({"gameEngine": "spell", "content": ["w1", "hat"], "path": "elsewhere"})");
    start();
    auto* z = openZoom(2);
    tapObject(z->thumb->findByName("zoom.play"));
    h->advance(100);
    auto games = opened("scenes.games.spell");
    ASSERT_EQ(games.size(), 1u);
    Value d = games[0]["data"];
    EXPECT_EQ(d["gameEngine"].asString(), "spell");
    EXPECT_EQ(d["path"].asString(), "content/words/Fimbo/w2/game");
    EXPECT_EQ(d["licence"].asString(), "Fimbo");
    EXPECT_EQ(d["id"].asNumber(), 2);
    EXPECT_EQ(d["endScreen"].asString(), Zoom::kName);
    EXPECT_EQ(d["thumbImg"].asString(), "content/words/Fimbo/w2/picto_carte.png");
    ASSERT_EQ(d["items"].size(), 2u);
    // What the games read: the name as `id`, and the spellings of the word of that name.
    Value w1 = d["items"].at(1);
    EXPECT_EQ(w1["id"].asString(), "w1");
    EXPECT_EQ(w1["loc"]["fr"].asString(), "w1_fr");
    Value hat = d["items"].at(2);
    EXPECT_EQ(hat["name"].asString(), "hat");
    EXPECT_EQ(hat["id"].asString(), "hat");
    // No word is called "hat", so it has no spellings, yet its picture and sound are still found
    // in the game's folder.
    EXPECT_TRUE(hat["loc"].isNil());
    EXPECT_EQ(hat["img"].asString(), "content/words/Fimbo/w2/game/hat.png");
    EXPECT_EQ(hat["width"].asNumber(), 119);
    EXPECT_EQ(hat["height"].asNumber(), 165);
    EXPECT_EQ(hat["audio"].asString(), "content/words/Fimbo/w2/game/audio/hat_en.wav");
}

TEST_F(ZoomTest, AWordWithoutAUsableGameOpensNothing) {
    struct Case {
        const char* label;
        const char* engine;  // null: no engine field
        const char* file;    // game/content.json; null: none
        const char* line;
    };
    // Each case spoils one thing and leaves the rest usable, so the logged line can only come from
    // that. An engine holding a path is refused with the same line as a missing one.
    const Case cases[] = {
        {"no engine", nullptr, R"({"content": ["w"]})", "[ZOOM] no game engine for w"},
        {"engine not a name", "../spell", R"({"content": ["w"]})", "[ZOOM] no game engine for w"},
        {"no game file", "spell", nullptr, "[ZOOM] no game file content/words/Fimbo/w/game"},
        {"broken file", "spell", R"({"content": )", "[ZOOM] unusable game file"},
        {"not a record", "spell", "42", "[ZOOM] unusable game file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The object is left open here so that the engine field can be added; the closing brace
        // follows when the word is written.
        std::string json = R"({"title": {"en": "W"}, "framecolor": "red")";
        if (c.engine) json += std::string(R"(, "engine": ")") + c.engine + "\"";
        word("w", json + "}");
        list({"w"});
        if (c.file) write(wordDir("w") + "game/content.json", c.file);
        start();
        auto* z = openZoom(1);
        tapObject(z->thumb->findByName("zoom.play"));
        // Far longer than the 100 ms in which a working game opens, so a late opening would be
        // caught too.
        h->advance(1200);
        EXPECT_TRUE(h->logged(c.line));
        EXPECT_TRUE(recordedScenes().empty());
        EXPECT_EQ(engine::composer().currentName(), Zoom::kName);
        TearDown();
        SetUp();
    }
}

TEST_F(ZoomTest, TheHeartFlipsTheFavouriteAndANamelessCardKeepsTheFileAsItIs) {
    series(6);
    for (const char* heart : {"coeurfull", "coeurempty"})
        picture(std::string("content/interface/Fimbo/all/picto_bibliothequezoom_") + heart + ".png",
                26, 21);
    start();
    auto* z = openZoom(3);
    auto heart = group(z->thumb->findByName("zoom.heart"));
    ASSERT_TRUE(heart);
    auto full = heart->findByName("zoom.heartFull");
    auto empty = heart->findByName("zoom.heartEmpty");
    ASSERT_TRUE(full && empty);
    EXPECT_FALSE(full->isVisible);
    tapObject(heart);
    EXPECT_TRUE(full->isVisible);
    EXPECT_FALSE(empty->isVisible);
    EXPECT_TRUE(app::wordManager().isFaved("w3"));
    tapObject(heart);
    EXPECT_FALSE(full->isVisible);
    EXPECT_TRUE(empty->isVisible);
    EXPECT_FALSE(app::wordManager().isFaved("w3"));
    const std::string saved = faves();
    EXPECT_NE(saved.find("\"w3\""), std::string::npos);  // saved twice, false now

    // A padded card past the six words has no name: its heart does nothing.
    for (int i = 0; i < 7; ++i) z->nextPage();
    h->advance(Zoom::timeto + 50);
    // 3 + 7 = 10, which is past the six real words and within the padded 39.
    ASSERT_EQ(z->currentWord, 10);
    auto padded = group(z->thumb->findByName("zoom.heart"));
    tapObject(padded);
    EXPECT_TRUE(padded->findByName("zoom.heartEmpty")->isVisible);
    // The whole file is compared, so a tap on a nameless card may not add, drop or change anything
    // in it.
    EXPECT_EQ(faves(), saved);
    EXPECT_EQ(saved.find("\"\""), std::string::npos);
    EXPECT_EQ(saved.find("null"), std::string::npos);
}

TEST_F(ZoomTest, AnEmptyWordListShowsTheBackgroundAndTheHeaderOnly) {
    // An empty list is not padded, unlike a short one, so there is no card at all and the id 4
    // asked for below falls back to 0.
    list({});
    picture("content/interface/Fimbo/all/bibliothequezoom_background.png", 64, 48);
    start();
    auto* z = openZoom(4);
    EXPECT_EQ(z->nbWords, 0);
    EXPECT_FALSE(z->thumb0 || z->thumb || z->thumb2);
    EXPECT_TRUE(z->background);
    EXPECT_TRUE(h->find("vodui.header"));
    // Swipes both ways and a direct page turn must cope with three null cards and leave the word
    // at 0.
    swipe(-200);
    swipe(200);
    z->nextPage();
    EXPECT_EQ(z->currentWord, 0);
    EXPECT_FALSE(z->thumb);
    EXPECT_TRUE(recordedScenes().empty());
}

}  // namespace
