// The word strip puzzle: letters cut by whole characters, the first letter
// never starting in place, `pieces`, one strip alone, the letters then the word
// said before the win (in French too), and the records it cannot use.
#include "scenes/games/wordpuzzle.h"

#include "corelib/tools/audioManager.h"
#include "strips_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using scenes::WordPuzzle;

// Fixture for the word strip tests. A test builds an entry with withWord and word, opens it with
// openWord, then drives it with the strip helpers it inherits (toPlay, solve, dragStrip).
class WordPuzzleGame : public StripGames {
  protected:
    // The returned scene is borrowed, so a test that opens several words must drop the old pointer
    // before the next call. When the puzzle is already on screen, the home screen is shown for two
    // frames first, so that each word gets a newly entered scene.
    WordPuzzle* openWord(const Value& data) {
        if (engine::composer().currentName() == WordPuzzle::kName) {
            engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
            h->frames(2);
        }
        return open<WordPuzzle>(WordPuzzle::kName, data);
    }

    // The sample entry with one word record (and `pieces` when given).
    static Value withWord(Value record, Value pieces = Value()) {
        // The whole settings table is replaced, so none of the sample's own words or pieces
        // remain. A nil `pieces` leaves the key out, which gives one strip a letter.
        Value e = entry("games.Plinks.wordpuzzle3");
        Value list(Table::make());
        list.push(record);
        Value settings(Table::make());
        settings.set("images", list);
        if (!pieces.isNil()) settings.set("pieces", pieces);
        e.set("settings", settings);
        return e;
    }
    // A null image, en or text leaves its key out, which is how the unusable records are made.
    // With lang "en" the text is set last and overwrites en: ("cat.png", "cat", "en", "a") gives
    // en = "a".
    static Value word(const char* image, const char* en, const char* lang, const char* text) {
        Value r(Table::make());
        if (image) r.set("image", image);
        if (en) r.set("en", en);
        if (text) r.set(lang, text);
        return r;
    }
};

TEST_F(WordPuzzleGame, WordsAreCutByLettersAndOnlyAToZAreUpperCased) {
    struct Case {
        const char* word;
        std::vector<std::string> letters;
    };
    // The euro sign is three bytes but one letter, accented letters keep their case, and a lead
    // byte cut off from its second byte still comes out as a letter of its own.
    for (const Case& c :
         {Case{"cat", {"C", "A", "T"}}, Case{"été", {"é", "T", "é"}},
          Case{"apple", {"A", "P", "P", "L", "E"}}, Case{"Ça", {"Ç", "A"}},
          Case{"a\xe2\x82\xac", {"A", "\xe2\x82\xac"}}, Case{"x\xc3", {"X", "\xc3"}}})
        EXPECT_EQ(WordPuzzle::lettersOf(c.word), c.letters) << c.word;
}

TEST_F(WordPuzzleGame, TheFirstLetterNeverStartsInPlaceAndEachStripIsAFifth) {
    // One shuffle could put the first letter elsewhere by chance, so the check is repeated on five
    // openings.
    for (int run = 0; run < 5; ++run) {
        auto* p = openWord(withWord(word("apple.png", "apple", "en", "apple")));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->n, 5);
        EXPECT_NE(p->pieceArray[0]->target, 1) << run;
        EXPECT_DOUBLE_EQ(p->c, p->W / 5);
        EXPECT_EQ(p->contentData.get("cols").asNumber(), 5);
        std::string labels;
        // The strips list keeps the word's order whatever the shuffle, so the joined labels read
        // as the word.
        for (auto& s : p->strips) labels += s->nb_txt->text();
        EXPECT_EQ(labels, "APPLE");
    }
}

TEST_F(WordPuzzleGame, SolvedEachLetterIsSaidThenTheWordAndTheGameIsWon) {
    auto* p = openWord(withWord(word("apple.png", "apple", "en", "apple")));
    ASSERT_NE(p, nullptr);
    toPlay(*p);
    // Cleared after the countdown, so the line checked below can only come from solving.
    h->clearLog();
    solve(*p);
    ASSERT_TRUE(p->solved);
    EXPECT_TRUE(h->logged("[WORDPUZZLE] FINITO !"));
    // The voices play out before the end screen settles, so they are compared only after this
    // wait.
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 20000));
    EXPECT_EQ(endScreen()->endtype, "win");
    // The doubled letter twice in a row, each from its lower-case file; then the word.
    const std::string L = "Assets/letters/EN/";
    EXPECT_EQ(voices(L), (std::vector<std::string>{L + "a.mp3", L + "p.mp3", L + "p.mp3",
                                                   L + "l.mp3", L + "e.mp3"}));
    EXPECT_EQ(voices("content/loc/common/en/"),
              std::vector<std::string>{"content/loc/common/en/apple.mp3"});
}

TEST_F(WordPuzzleGame, ThreePiecesOfAFiveLetterWord) {
    auto* p = openWord(entry("games.Plinks.wordpuzzle5"));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->n, 3);
    // The divisor is the number of letters, not of strips: five here, although only three strips
    // are cut.
    EXPECT_DOUBLE_EQ(p->c, p->W / double(p->letters.size()));
    std::vector<std::string> labels;
    for (auto& s : p->strips) labels.push_back(s->nb_txt->text());
    EXPECT_EQ(labels, (std::vector<std::string>(p->letters.begin(), p->letters.begin() + 3)));
    // pieces beyond the word's length: one strip a letter.
    auto* q = openWord(withWord(word("cat.png", "cat", "en", "cat"), Value(9.0)));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->n, 3);
}

TEST_F(WordPuzzleGame, OneStripAloneEndsItsShuffleAndWinsOnRelease) {
    // A one-letter word, and `pieces` 1.
    for (const auto& [rec, pieces] : {std::pair{word("cat.png", "cat", "en", "a"), Value()},
                                      std::pair{word("cat.png", "cat", "en", "cat"), Value(1.0)}}) {
        auto* p = openWord(withWord(rec, pieces));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->n, 1);
        // A lone strip has no other place to go, so the rule that the first letter starts out of
        // place must give way here, or the shuffle would never end.
        EXPECT_EQ(p->pieceArray[0]->target, 1);
        toPlay(*p);
        dragStrip(*p->pieceArray[0], 40);
        EXPECT_TRUE(p->solved);
    }
}

TEST_F(WordPuzzleGame, ChatInFrenchSaysTheLettersAndCatFromTheFrenchFolder) {
    testsupport::AppOptions o;
    o.preferencesJson = R"({"primaryLanguage": "fr", "secondaryLanguage": "fr"})";
    // The languages are set through the preferences the app starts with, so this comes before the
    // puzzle is opened.
    startApp(o);
    auto* p = openWord(withWord(word("cat.png", "cat", "fr", "chat")));
    ASSERT_NE(p, nullptr);
    std::string labels;
    for (auto& s : p->strips) labels += s->nb_txt->text();
    EXPECT_EQ(labels, "CHAT");
    toPlay(*p);
    h->clearLog();
    solve(*p);
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 20000));
    const std::string L = "Assets/letters/FR/";
    EXPECT_EQ(voices(L),
              (std::vector<std::string>{L + "c.mp3", L + "h.mp3", L + "a.mp3", L + "t.mp3"}));
    // The folder follows the language but the file name comes from `en`: the letters spell chat,
    // the word's voice is cat.mp3.
    EXPECT_EQ(voices("content/loc/common/fr/"),
              std::vector<std::string>{"content/loc/common/fr/cat.mp3"});
}

TEST_F(WordPuzzleGame, RecordsItCannotUseLeaveTheFrameWithoutStrips) {
    struct Case {
        const char* what;
        Value data;
        // A part of the message the scene must log for this record.
        const char* logged;
    };
    // In French, so that `en` names the voice alone.
    testsupport::AppOptions o;
    o.preferencesJson = R"({"primaryLanguage": "fr", "secondaryLanguage": "fr"})";
    startApp(o);
    Value empty = entry("games.Plinks.wordpuzzle3");
    empty.set("settings", Table::make());
    for (const Case& c : {
             Case{"no word at all", empty, "no word in its settings \"images\""},
             Case{"no image", withWord(word(nullptr, "cat", "fr", "chat")), "lacks"},
             Case{"no en", withWord(word("cat.png", nullptr, "fr", "chat")), "lacks"},
             Case{"no word in the language", withWord(word("cat.png", "cat", "en", "cat")),
                  "lacks"},
             Case{"an en that climbs out", withWord(word("cat.png", "../x", "fr", "chat")),
                  "refused file names"},
             Case{"an image that climbs out",
                  withWord(word("../../conf/x.png", "cat", "fr", "chat")), "refused file names"},
             Case{"a picture in neither folder", withWord(word("dog.png", "cat", "fr", "chat")),
                  "in the resources nor the caches"},
         }) {
        SCOPED_TRACE(c.what);
        // Several cases expect the same message, so a line left by the previous one would hide a
        // missing one.
        h->clearLog();
        auto* p = openWord(c.data);
        // The scene still opens on a bad record; only its strips are missing.
        ASSERT_NE(p, nullptr);
        h->advance(300);
        EXPECT_TRUE(p->strips.empty());
        EXPECT_TRUE(h->logged(c.logged));
        // The refused name must not be repeated in the log, nor, below, reach the audio manager as
        // a path.
        EXPECT_FALSE(h->logged("../x"));
        EXPECT_FALSE(corelib::audioManager().hasBeenRequested("content/loc/common/fr/../x.mp3"));
    }
    // The last record's empty frame can still be left, and that counts as going back, not as a
    // win.
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "back");
}

}  // namespace
