/*
 * Checks the list of words: favourites come first, the list can be filled up to a requested
 * length, and marks are kept in wordMgr.json. The fixture writes four words, a to d, as resources,
 * and the test then toggles a mark, removes one word's content and resets the manager to stand for
 * a restart.
 */
#include "app/core/WordManager.h"

#include <gtest/gtest.h>

#include "content_fixture.h"

using engine::Value;

class WordManagerTest : public ContentFixture {
  protected:
    void SetUp() override {
        // start() deletes the test's folder and builds it again, so the word files must be written
        // after it.
        start(false, false, R"({"contentPath":"content","monoLicence":"W"})");
        writeRes("content/interface/W/all/words.json", R"({"words":["a","b","c","d"]})");
        for (const char* w : {"a", "b", "c", "d"})
            writeRes(std::string("content/words/W/") + w + "/content.json",
                     R"({"title":{"en":")" + std::string(w) + R"("}})");
        app::wordManager().resetForTests();
    }
    // The list counts from 1. An entry without a name prints "-", so "-5" is a nameless entry with
    // id 5.
    std::string names(const Value& list) {
        std::string s;
        for (size_t i = 1; i <= list.size(); ++i)
            s += list.at(i)["name"].asString("-") + std::to_string(list.at(i)["id"].asInt()) + " ";
        return s;
    }
};

TEST_F(WordManagerTest, FavouritesFirstPaddingAndTheFile) {
    auto& wm = app::wordManager();
    Value c(engine::Table::make());
    c.set("name", "c");
    wm.toggleFave(c);
    EXPECT_EQ(names(wm.getWords()), "c1 a2 b3 d4 ");
    EXPECT_EQ(wm.getWords().at(1)["dir"].asString(), "content/words/W/c/");
    std::filesystem::remove(dir_ / "res/content/words/W/b/content.json");
    EXPECT_EQ(names(wm.getWords(5)), "c1 a2 d3 d4 -5 ");
    EXPECT_TRUE(logged("NO DATA FOR content/words/W/b/"));
    // Marks survive a restart; a mark switched off stays as false.
    wm.toggleFave(c);
    wm.resetForTests();
    // A stored false and a word that was never marked give the same answer.
    EXPECT_FALSE(wm.isFaved("c"));
    EXPECT_FALSE(wm.isFaved("never"));
    EXPECT_EQ(engine::files::readFile("wordMgr.json", engine::BaseDir::Documents).value_or(""),
              "{\n  \"faves\": {\n    \"c\": false\n  }\n}");
    EXPECT_TRUE(engine::files::isExcludedFromBackup("wordMgr.json", engine::BaseDir::Documents));
    EXPECT_EQ(wm.getWords(std::nullopt, "../x").size(), 0u);
}
