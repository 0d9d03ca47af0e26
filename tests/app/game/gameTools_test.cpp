// The letters-and-words kit: cutting and shuffling words, the letter files, an
// item's word, and the word group with its gaps, voices and spelling.
#include "app/game/gameTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "app/Languages/translations.h"
#include "corelib/kit_fixture.h"
#include "corelib/ui/commonUi.h"
#include "engine/renderer.h"

namespace gt = app::gameTools;
using engine::Table;
using engine::Value;

namespace {

using Letters = std::vector<std::string>;

class GameToolsTest : public kittest::KitFixture {
  protected:
    void SetUp() override {
        KitFixture::SetUp();
        auto& t = app::translations();
        t.create();
        t.setContextLanguage("interface", "en");
        t.setSecondaryLanguage("fr");
    }
    void TearDown() override {
        gt::setDraw(nullptr);
        app::translations().create();
        KitFixture::TearDown();
    }
    // The draws come from this list, in order; `drawn` counts them.
    void script(std::deque<long long> draws) {
        scripted = std::move(draws);
        gt::setDraw([this](long long n) {
            ++drawn;
            long long v = scripted.empty() ? n : scripted.front();
            if (!scripted.empty()) scripted.pop_front();
            return v;
        });
    }
    static Value item(const std::string& id, Value loc = Value()) {
        Value v(Table::make());
        v.set("id", id);
        if (loc.truthy()) v.set("loc", loc);
        return v;
    }
    static Value list(std::initializer_list<Value> items) { return Value(Table::array(items)); }
    static Value fr(const std::string& word) { return Value(Table::object({{"fr", word}})); }

    std::deque<long long> scripted;
    int drawn = 0;
};

TEST_F(GameToolsTest, SplittingKeepsTwoByteLettersWholeAndCutsLongerCharactersIntoBytes) {
    struct Case {
        std::string word;
        Letters letters;
    } cases[] = {
        {"élan", {"é", "l", "a", "n"}},
        {"ice cream", {"i", "c", "e", " ", "c", "r", "e", "a", "m"}},
        {"€", {"\xE2", "\x82", "\xAC"}},
        {"a_b", {"a", "_", "b"}},
        {"", {}},
        // A lone 195 at the very end is a letter of its own; nothing past the text is read.
        {"ab\xC3", {"a", "b", "\xC3"}},
        {"\xC3", {"\xC3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(gt::splitWord(c.word), c.letters) << c.word;
}

TEST_F(GameToolsTest, ShufflingNeverLeavesTheFirstElementFirstAndEmptiesTheList) {
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        engine::runtime().seed(seed);
        for (int n = 2; n <= 6; ++n) {
            std::vector<int> given;
            for (int i = 1; i <= n; ++i) given.push_back(i);
            auto out = gt::jumbleArray(given);
            EXPECT_TRUE(given.empty());
            ASSERT_EQ(out.size(), size_t(n));
            EXPECT_NE(out.front(), 1) << "seed " << seed << ", " << n << " elements";
            std::sort(out.begin(), out.end());
            for (int i = 0; i < n; ++i) EXPECT_EQ(out[size_t(i)], i + 1);
        }
    }
    // A first draw of position 1 is drawn again until it differs; later draws stand.
    script({1, 1, 3, 1});
    std::vector<std::string> abc = {"a", "b", "c"};
    EXPECT_EQ(gt::jumbleArray(abc), (Letters{"c", "a", "b"}));
    EXPECT_EQ(drawn, 4);  // the last element is not drawn
    // One element stays as it is; a record's list is shuffled the same way.
    std::vector<int> one = {7};
    EXPECT_EQ(gt::jumbleArray(one), std::vector<int>{7});
    script({2, 1});
    Value rec = list({Value("x"), Value("y")});
    Value out = gt::jumbleArray(rec);
    EXPECT_EQ(rec.size(), 0u);
    EXPECT_EQ(out.at(1), Value("y"));
    EXPECT_EQ(out.at(2), Value("x"));
}

TEST_F(GameToolsTest, AShuffledWordDropsSpacesAndKeepsItsLetters) {
    EXPECT_EQ(gt::jumbleWord("o"), "o");
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        engine::runtime().seed(seed);
        EXPECT_EQ(gt::jumbleWord("ab"), "ba");
        std::string j = gt::jumbleWord("ice cream");
        EXPECT_EQ(j.size(), 8u);
        EXPECT_EQ(j.find(' '), std::string::npos);
        EXPECT_NE(j.front(), 'i');
        std::sort(j.begin(), j.end());
        EXPECT_EQ(j, "acceeimr");
        EXPECT_EQ(gt::splitWord(gt::jumbleWord("élan")).size(), 4u);
    }
    // "anna" may still begin with an "a": the last one.
    script({4, 1, 1, 1});
    EXPECT_EQ(gt::jumbleWord("anna"), "aann");
}

TEST_F(GameToolsTest, LetterFilesAreNamedAfterTheLetterLowerCasedFromAToZOnly) {
    struct Case {
        std::string letter, image, wavFr;
    } cases[] = {
        {"a", "a", "a"},           {"A", "a", "a"}, {"é", "eacute", "eacute"},
        {"ß", "eszett", "eszett"}, {"É", "É", "É"},  // accented capitals keep their case
        {"\xE2", "\xE2", "\xE2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gt::letterImagePath(c.letter), "Assets/letters/images/" + c.image + ".png");
        EXPECT_EQ(gt::letterWavPath(c.letter), "Assets/letters/FR/" + c.wavFr + ".wav");
    }
    EXPECT_EQ(gt::letterWavPath("ç", "en"), "Assets/letters/EN/ccedil.wav");
    EXPECT_EQ(gt::getLetterName("ü"), "uuml");
    // The kit's own pictures and voices are there for every one of them.
    for (const char* l : {"a", "z", "é", "ß", "É", "Ç", "ü"}) {
        EXPECT_TRUE(engine::files::exists(gt::letterImagePath(l), engine::BaseDir::Resources)) << l;
        for (const char* lang : {"en", "fr"}) {
            EXPECT_TRUE(
                engine::files::exists(gt::letterWavPath(l, lang), engine::BaseDir::Resources))
                << l << " " << lang;
            app::translations().setSecondaryLanguage(lang);
            EXPECT_TRUE(
                engine::files::exists(corelib::commonUI::letterPath(l), engine::BaseDir::Resources))
                << l << " " << lang;
        }
    }
}

TEST_F(GameToolsTest, CapitalsFoldTheFrenchAccentsAndACopyHoldsNoSharedRecord) {
    EXPECT_EQ(gt::upper("élève à l'école, ça û ï"), "ELEVE A L'ECOLE, CA U I");
    EXPECT_EQ(gt::upper("ßñ"), "ßñ");
    Value inner(Table::object({{"fr", "chat"}}));
    Value rec(Table::object({{"loc", inner}, {"id", "cat"}}));
    Value copy = gt::deepCopy(rec);
    copy.get("loc").set("fr", "chien");
    EXPECT_EQ(inner.get("fr"), Value("chat"));
    EXPECT_EQ(copy.get("id"), Value("cat"));
}

TEST_F(GameToolsTest, AnItemsWordComesFromItsLocElseItsTextElseItsKey) {
    app::translations().setText("kit_dog", "fr", "Chien");
    app::translations().setText("kit_dog", "en", "Dog");
    app::translations().setText("kit_owl", "en", "Owl");
    struct Case {
        Value item;
        std::string word;
    } cases[] = {
        {item("kit_dog", fr("Chat")), "chat"},
        {item("kit_dog"), "chien"},
        {item("kit_owl"), "owl"},                          // no French text: the English one
        {item("KIT_Missing_Zebra"), "kit_missing_zebra"},  // no text: the key itself
        {item("x", fr("Élan")), "Élan"},                   // only A to Z are lowered
    };
    for (auto& c : cases) {
        auto a = gt::getRandomGameAsset(list({c.item}));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->position, 1u);
        EXPECT_EQ(a->word, c.word);
        EXPECT_EQ(c.item.get("word"), Value(c.word));
        EXPECT_TRUE(c.item.get("loc").isTable());  // an empty one when it had none
    }
    auto elan = gt::drawWholeWord(gt::getRandomGameAsset(list({item("x", fr("Élan"))}))->word);
    EXPECT_EQ(elan->letters.front().letter, "É");
    EXPECT_NE(elan->letters.front().picture->texture()->key().find("images/É.png"),
              std::string::npos);
}

TEST_F(GameToolsTest, AGameItemFitsTheMaximumLengthInBytesWhenTheItemsAllow) {
    Value items = list({item("a", fr("élève")), item("b", fr("chaton")), item("c", fr("zèbre"))});
    // "élève" is five letters but seven bytes: drawn first, it is dropped and drawn again.
    script({1, 1, 1});
    auto a = gt::getGameAsset(items);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->word, "chaton");  // six bytes are accepted
    // The caller's list and items are left as they were.
    EXPECT_EQ(items.size(), 3u);
    EXPECT_TRUE(items.at(1).get("word").isNil());

    // One item is taken whatever its length.
    script({});
    EXPECT_EQ(gt::getGameAsset(list({item("a", fr("éléphant"))}))->word, "éléphant");
    // Two too long: the one drawn second.
    script({1, 2});
    EXPECT_EQ(gt::getGameAsset(list({item("a", fr("éléphant")), item("b", fr("crocodile"))}))->word,
              "crocodile");
    // The long one drawn twice and dropped: the one left fits, so it is taken.
    script({1, 1});
    EXPECT_EQ(gt::getGameAsset(list({item("a", fr("éléphant")), item("b", fr("chat"))}))->word,
              "chat");
    EXPECT_EQ(gt::getGameAsset(list({item("a", fr("chats"))}), 4)->word, "chats");
}

TEST_F(GameToolsTest, AnEmptyOrMissingItemListGivesNothing) {
    for (const Value& items : {Value(), list({}), Value(7)}) {
        EXPECT_FALSE(gt::getRandomGameAsset(items));
        EXPECT_FALSE(gt::getGameAsset(items));
    }
    EXPECT_TRUE(engine::logcapture::contains("no items to choose from"));
}

TEST_F(GameToolsTest, AWordGroupLeavesAGapForSpacesAndForLettersWithoutAPicture) {
    auto g = gt::drawWholeWord("ice cream");
    ASSERT_EQ(g->letterCount, 8);
    EXPECT_EQ(g->word, "ice cream");
    EXPECT_EQ(g->numChildren(), 8u);
    const double w = g->letters[0].picture->width();
    EXPECT_GT(w, 0);
    auto pics = g->getLetters();
    ASSERT_EQ(pics.size(), 8u);
    EXPECT_EQ(pics["letter3"]->x, 3 * w);  // the "e"
    EXPECT_EQ(pics["letter4"]->x, 5 * w);  // the "c" after the space
    EXPECT_EQ(pics["letter4"]->name, "letter4");
    EXPECT_EQ(g->letters[3].letter, "c");
    EXPECT_TRUE(g->anchorChildren);
    corelib::audioManager().reset();

    // "€" has no picture: its three pieces leave three places empty, with no voice.
    auto e = gt::drawWholeWord("a€b");
    ASSERT_EQ(e->letterCount, 2);
    EXPECT_EQ(e->letters[1].picture->x, 5 * w);
    EXPECT_TRUE(corelib::audioManager().isLoaded(corelib::commonUI::letterPath("a")));
    for (const char* piece : {"\xE2", "\x82", "\xAC"})
        EXPECT_FALSE(corelib::audioManager().isLoaded(corelib::commonUI::letterPath(piece)));
    int done = 0;
    e->spell([&] { ++done; });
    advance(5000);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(corelib::audioManager().hasBeenRequested(corelib::commonUI::letterPath("b")));
    for (const char* piece : {"\xE2", "\x82", "\xAC"})
        EXPECT_FALSE(
            corelib::audioManager().hasBeenRequested(corelib::commonUI::letterPath(piece)));

    // The pieces lay out as text without failing.
    for (const auto& piece : gt::splitWord("€")) {
        auto t = engine::display::newText(nullptr, {piece, "DejaVu Sans", 20}, 100, 100);
        EXPECT_GT(t->width(), 0);  // shown as the replacement mark
    }
    engine::Renderer r;
    r.render();
}

TEST_F(GameToolsTest, TintHideAndFadeInActOnEveryPicture) {
    auto g = gt::drawWholeWord("abc");
    g->setColor(0.2, 0.4, 0.6);
    for (auto& l : g->letters) EXPECT_DOUBLE_EQ(l.picture->tint().g, 0.4);
    g->hide();
    for (auto& l : g->letters) EXPECT_EQ(l.picture->alpha, 0);
    g->fadeAllIn();
    advance(500);
    for (auto& l : g->letters) EXPECT_NEAR(l.picture->alpha, 0.5, 0.06);
    advance(600);
    for (auto& l : g->letters) EXPECT_EQ(l.picture->alpha, 1);
}

TEST_F(GameToolsTest, SpellingWaitsForBothTheVoiceAndTheFade) {
    // Without voices (a language with none) the 1000 ms fades set the pace.
    app::translations().setSecondaryLanguage("zz");
    auto g = gt::drawWholeWord("ab");
    int done = 0;
    g->spell([&] { ++done; });
    EXPECT_EQ(g->currentCount, 1);
    advance(500);
    EXPECT_GT(g->letters[0].picture->alpha, 0.3);
    EXPECT_EQ(g->letters[1].picture->alpha, 0);
    advance(600);
    EXPECT_EQ(g->currentCount, 2);
    EXPECT_EQ(done, 0);
    advance(1000);
    EXPECT_EQ(done, 1);

    // A voice that lasts longer than the fade holds the next letter back: here
    // the first letter's voice waits behind a 3000 ms voice already queued.
    app::translations().setSecondaryLanguage("en");
    writeTone("long.wav", 3000);
    corelib::audioManager().preloadSound("long.wav", engine::BaseDir::Caches);
    corelib::audioManager().playVoice("long.wav");
    auto anna = gt::drawWholeWord("anna");  // a letter twice in a row is said twice
    done = 0;
    anna->spell([&] { ++done; });
    advance(1500);
    EXPECT_EQ(anna->letters[0].picture->alpha, 1);
    EXPECT_EQ(anna->letters[1].picture->alpha, 0);
    EXPECT_EQ(anna->currentCount, 1);
    advance(2500);
    EXPECT_GE(anna->currentCount, 2);
    advance(8000);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(anna->currentCount, 4);
    for (auto& l : anna->letters) EXPECT_EQ(l.picture->alpha, 1);

    // Without pictures the callback runs at once.
    auto none = gt::drawWholeWord(" _");
    EXPECT_EQ(none->letterCount, 0);
    int at = 0;
    none->spell([&] { ++at; });
    EXPECT_EQ(at, 1);
}

TEST_F(GameToolsTest, SpellingStopsQuietlyOnceTheGroupIsGone) {
    app::translations().setSecondaryLanguage("zz");
    int done = 0;
    {
        auto g = gt::drawWholeWord("abc");
        g->spell([&] { ++done; });
        advance(300);
        g->removeSelf();
    }
    advance(5000);
    EXPECT_EQ(done, 0);
}

}  // namespace
