/*
 * Builds find, sum, category and random questions from small asset lists and checks what comes
 * back against what reaches the screen. A builder returns a table whose elementList holds the
 * offered items, with isAnswer set on the right ones, and sends the question text through the
 * QuestionDisplay it was given. A recording display takes the place of the real frame, so both
 * sides can be compared. Items are drawn at random, so several tests repeat a call for many rounds
 * and assert what must hold for each draw.
 */
#include "app/tools/questionsManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "corelib/kit_fixture.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace qm = app::questionsManager;
using engine::Table;
using engine::Value;

namespace {

// Keeps the calls in two parallel vectors: texts[i] and items[i] come from the same setQuestion.
// Tests that loop clear them each round, so a size of 1 means exactly one question was shown for
// that build.
struct FakeFrame : qm::QuestionDisplay {
    void setQuestion(const std::string& text, const Value& item) override {
        texts.push_back(text);
        items.push_back(item);
    }
    std::vector<std::string> texts;
    std::vector<Value> items;
};

class QuestionsTest : public kittest::KitFixture {
  protected:
    // The id is the only wording an item gets here, so a question about it has to fall back on the
    // id. Categories cycle through i % categories: with 3, items 1, 2, 3 are cat1, cat2, cat0, and
    // with the default 1 they are all cat0. The value is a divisor and must not be 0. asMap stores
    // the items under string keys instead of list positions, to check that both shapes are
    // accepted.
    static Value items(int n, bool asMap = false, int categories = 1) {
        Value list(Table::make());
        for (int i = 1; i <= n; ++i) {
            Value it(Table::make());
            it.set("id", "item" + std::to_string(i));
            it.set("category", "cat" + std::to_string(i % categories));
            if (asMap)
                list.set("k" + std::to_string(i), it);
            else
                list.push(it);
        }
        return list;
    }
    // elementList counts from 1, the returned vector from 0, so element 1 of the question is v[0]
    // in the tests.
    static std::vector<Value> offered(const Value& q) {
        std::vector<Value> v;
        for (size_t i = 1; i <= q.get("elementList").size(); ++i)
            v.push_back(q.get("elementList").at(i));
        return v;
    }
    static int answers(const std::vector<Value>& v) {
        int n = 0;
        for (auto& it : v) n += it.get("isAnswer").truthy();
        return n;
    }
    // Compares table addresses, not ids: the same item offered twice is caught, while two separate
    // items with equal fields would still count as different.
    static bool distinct(const std::vector<Value>& v) {
        std::set<const void*> s;
        for (auto& it : v) s.insert(it.asTable().get());
        return s.size() == v.size();
    }
    FakeFrame frame;
};

// items in the list, difficulty -> how many are offered; always one right answer.
TEST_F(QuestionsTest, FindOffersDistinctItemsWithOneAnswer) {
    struct Case {
        int n;
        const char* difficulty;
        size_t expected;
        bool asMap;
    };
    // The difficulty asks for 2 (special), 3 (easy), 4 (medium) or 5 (hard) items, and the list
    // length caps it: 4 items at hard give 4, 2 at easy give 2. With a single item the question is
    // just that item, marked as the answer.
    for (auto c :
         {Case{2, qm::DIFFICULTY_EASY, 2, false}, Case{10, qm::DIFFICULTY_SPECIAL, 2, false},
          Case{10, qm::DIFFICULTY_EASY, 3, true}, Case{10, qm::DIFFICULTY_MEDIUM, 4, false},
          Case{10, qm::DIFFICULTY_HARD, 5, true}, Case{1, qm::DIFFICULTY_HARD, 1, false},
          Case{4, qm::DIFFICULTY_HARD, 4, true}}) {
        for (int round = 0; round < 20; ++round) {
            Value q =
                qm::getFindQuestionFromAssetList(items(c.n, c.asMap), c.difficulty, "en", &frame);
            auto v = offered(q);
            ASSERT_EQ(v.size(), c.expected) << c.n << " " << c.difficulty;
            EXPECT_TRUE(distinct(v));
            EXPECT_EQ(answers(v), 1);
        }
    }
}

TEST_F(QuestionsTest, RightItemGetsItsIdAsTextAndGoesToTheFrame) {
    // A fixed seed makes the draws repeatable, so the spread checks after the loop do not depend
    // on luck.
    engine::runtime().seed(7);
    Value list = items(10);
    // Only item3 has a text of its own; for the others the id must be filled in as text. The same
    // list serves all 200 rounds, so an answer mark left over from an earlier round would show as
    // a second right item whose text differs from the frame's.
    list.at(3).set("text", "Three");
    std::set<int> positions;
    std::set<std::string> rights;
    for (int i = 0; i < 200; ++i) {
        frame.texts.clear();
        frame.items.clear();
        auto v =
            offered(qm::getFindQuestionFromAssetList(list, qm::DIFFICULTY_SPECIAL, "fr", &frame));
        // Special difficulty offers two of the ten items, so positions 0 and 1 cover the whole
        // question.
        for (int p = 0; p < 2; ++p)
            if (v[p].get("isAnswer").truthy()) {
                positions.insert(p);
                rights.insert(v[p].get("id").asString());
                EXPECT_EQ(v[p].get("text").asString(), v[p].get("id").asString() == "item3"
                                                           ? "Three"
                                                           : v[p].get("id").asString());
                ASSERT_EQ(frame.texts.size(), 1u);
                EXPECT_EQ(frame.texts[0], v[p].get("text").asString());
                // The frame must receive the very table that is offered, not a copy of it.
                EXPECT_EQ(frame.items[0].asTable(), v[p].asTable());
            }
    }
    EXPECT_EQ(positions.size(), 2u);  // first or second
    EXPECT_GT(rights.size(), 5u);     // drawn afresh each time
    EXPECT_TRUE(engine::logcapture::contains("[QUESTIONS] Good answer index = "));
}

TEST_F(QuestionsTest, RightItemWithoutTextOrIdSetsNoQuestion) {
    Value list(Table::make());
    Value it(Table::make());
    // With neither text nor id there is nothing to word the question with. The item is still
    // offered and marked right, but the display is not called, and the item's fields go to the
    // log.
    it.set("img", "x.png");
    list.push(it);
    Value q = qm::getFindQuestionFromAssetList(list, qm::DIFFICULTY_EASY, "en", &frame);
    ASSERT_EQ(offered(q).size(), 1u);
    EXPECT_TRUE(offered(q)[0].get("isAnswer").truthy());
    EXPECT_TRUE(frame.texts.empty());
    EXPECT_TRUE(engine::logcapture::contains("img = \"x.png\""));
}

TEST_F(QuestionsTest, NoItemsNoQuestion) {
    Value empty(Table::make());
    EXPECT_TRUE(
        qm::getFindQuestionFromAssetList(Value(), qm::DIFFICULTY_EASY, "en", &frame).isNil());
    EXPECT_TRUE(qm::getFindQuestionFromAssetList(empty, qm::DIFFICULTY_EASY, "en", &frame).isNil());
    EXPECT_TRUE(
        qm::getCategoryQuestionFromAssetList(empty, qm::DIFFICULTY_EASY, "en", &frame).isNil());
    // The random builder may choose a different kind each time, hence the repeats. Even a sum,
    // which needs no list when asked for directly, must not come out of an empty one.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(
            qm::getRandomQuestionFromAssetList(empty, qm::DIFFICULTY_EASY, "en", &frame).isNil());
    EXPECT_TRUE(
        qm::getRandomQuestionFromAssetList(Value(), qm::DIFFICULTY_EASY, "en", &frame).isNil());
    EXPECT_TRUE(engine::logcapture::contains("assetList is nil !"));
    EXPECT_TRUE(frame.texts.empty());
}

TEST_F(QuestionsTest, SumQuestionEndsWithTheAnswer) {
    for (int round = 0; round < 100; ++round) {
        frame.texts.clear();
        // A nil list is accepted here, because the three numbers are made up rather than drawn
        // from assets.
        auto v =
            offered(qm::getMathQuestionFromAssetList(Value(), qm::DIFFICULTY_EASY, "en", &frame));
        ASSERT_EQ(v.size(), 3u);
        ASSERT_EQ(frame.texts.size(), 1u);
        int a = -1, b = -1;
        // sscanf returns how many numbers it read, so 2 means a and b were both filled in.
        ASSERT_EQ(std::sscanf(frame.texts[0].c_str(), "%d + %d = ?", &a, &b), 2);
        EXPECT_LE(a + b, qm::MATH_MAX_ANSWER);
        // Unlike the find question, the right item has a fixed place, the last of the three. For
        // "3 + 4 = ?" it carries the text 7 and the files 7.png and 7.mp3.
        EXPECT_TRUE(v[2].get("isAnswer").truthy());
        EXPECT_EQ(v[2].get("text").asString(), std::to_string(a + b));
        EXPECT_EQ(v[2].get("img").asString(),
                  "Assets/licenses/Number/" + std::to_string(a + b) + ".png");
        EXPECT_EQ(v[2].get("audio").get("en").asString(),
                  "Assets/licenses/Number/" + std::to_string(a + b) + ".mp3");
        // Together with the checks in the loop below, this makes the three numbers pairwise
        // different, so no wrong tile can show the right sum.
        EXPECT_NE(v[0].get("text").asString(), v[1].get("text").asString());
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(v[i].get("isAnswer").truthy());
            EXPECT_NE(v[i].get("text").asString(), v[2].get("text").asString());
        }
    }
}

TEST_F(QuestionsTest, CategoryQuestionTakesWhatThereIsAndIsSolvable) {
    for (int round = 0; round < 50; ++round) {
        frame.texts.clear();
        // two items at hard difficulty (5): both offered, no endless draw
        Value q = qm::getCategoryQuestionFromAssetList(items(2, false, 2), qm::DIFFICULTY_HARD,
                                                       "en", &frame);
        auto v = offered(q);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_TRUE(distinct(v));
        ASSERT_EQ(frame.texts.size(), 1u);
        EXPECT_EQ(frame.texts[0].rfind("Trouve les cat", 0), 0u);
        // "Trouve les " is 11 characters long, so what remains is the bare category, such as cat1.
        const std::string cat = frame.texts[0].substr(11);
        int right = 0;
        for (auto& it : v) {
            // The mark must follow the category in both directions: each fitting item is right,
            // and no other is.
            EXPECT_EQ(it.get("isAnswer").truthy(), it.get("category").asString() == cat);
            right += it.get("isAnswer").truthy();
        }
        EXPECT_GE(right, 1);
    }
    auto v = offered(qm::getCategoryQuestionFromAssetList(items(10, true, 3), qm::DIFFICULTY_MEDIUM,
                                                          "en", &frame));
    EXPECT_EQ(v.size(), 4u);
    EXPECT_TRUE(distinct(v));
}

TEST_F(QuestionsTest, RandomQuestionIsOneOfTheThreeKinds) {
    std::set<std::string> kinds;
    for (int i = 0; i < 60; ++i) {
        frame.texts.clear();
        Value q = qm::getRandomQuestionFromAssetList(items(6, false, 2), qm::DIFFICULTY_EASY, "en",
                                                     &frame);
        ASSERT_FALSE(q.isNil());
        ASSERT_EQ(frame.texts.size(), 1u);
        const auto& t = frame.texts[0];
        // The kind is read from the wording. Ids such as item4 match neither the sum's ending nor
        // the category's opening, so what is left over is a find question.
        kinds.insert(t.find(" = ?") != std::string::npos ? "math"
                     : t.rfind("Trouve les", 0) == 0     ? "type"
                                                         : "find");
    }
    EXPECT_EQ(kinds.size(), 3u);
}

}  // namespace
