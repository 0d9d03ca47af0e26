/*
 * Makes question tables for three kinds of question: find an item, add two numbers, or pick the
 * items of a category. The find and category builders first clear the marks on the caller's
 * records, then draw items without repeats by marking each one used. The math builder makes its
 * own ten digit records instead. Each builder sets isAnswer on what it offers and hands the
 * wording to the display when there is one. The random entry point checks the list and passes the
 * work to one of the three.
 */
#include "app/tools/questionsManager.h"

#include <algorithm>
#include <vector>

#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace app::questionsManager {

using engine::Table;

namespace {

const engine::Logger qlog("QUESTIONS");

long long draw(long long lo, long long hi) { return engine::runtime().random(lo, hi); }

std::string text(const Value& v) { return (v.isString() || v.isNumber()) ? v.asString() : ""; }

// The list's records (a map's values), with their marks cleared.
std::vector<Value> clearedItems(const Value& assetList) {
    std::vector<Value> items;
    auto t = assetList.asTable();
    if (!t) return items;
    for (const auto& v : t->items())
        if (v.isTable()) items.push_back(v);
    for (const auto& k : t->keys())
        if (t->get(k).isTable()) items.push_back(t->get(k));
    // The marks are left on the records after a question; without this reset drawUnused would pass
    // over those items the next time.
    for (auto& it : items) it.set("hasBeenUsedForCurrentQuestion", false);
    return items;
}

// A random item not yet used, marked used; nil when every item is used.
Value drawUnused(const std::vector<Value>& items) {
    // Collecting the free positions first makes a single draw enough, with no retries. With five
    // items and positions 1 and 3 used, free is {0, 2, 4} and a draw of 1 gives the item at
    // position 2.
    std::vector<size_t> free;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].get("hasBeenUsedForCurrentQuestion").truthy()) free.push_back(i);
    if (free.empty()) return Value();
    Value item = items[free[size_t(draw(0, (long long)free.size() - 1))]];
    item.set("hasBeenUsedForCurrentQuestion", true);
    return item;
}

Value newQuestion() {
    Value q(Table::make());
    q.set("elementList", Value(Table::make()));
    return q;
}

// Handles a sound given as one path; a table of sounds by language, such as the math digits carry,
// is passed over. The item's dir replaces CONTENT_DIR when baseDirOf gives a result.
void preloadAudio(const Value& item) {
    Value audio = item.get("audio");
    if (!audio.isString() || audio.strRef().empty()) return;
    engine::BaseDir base = globals().CONTENT_DIR;
    if (auto d = baseDirOf(item.get("dir"))) base = *d;
    corelib::audioManager().preloadSound(audio.asString(), base);
}

}  // namespace

int itemCount(const std::string& difficulty) {
    if (difficulty == DIFFICULTY_MEDIUM) return 4;
    if (difficulty == DIFFICULTY_HARD) return 5;
    if (difficulty == DIFFICULTY_SPECIAL) return 2;
    return 3;
}

Value getFindQuestionFromAssetList(const Value& assetList, const std::string& difficulty,
                                   const std::string&, QuestionDisplay* mainDisplay) {
    auto items = clearedItems(assetList);
    if (items.empty()) {
        qlog("no items to ask about");
        return Value();
    }
    // A hard question on three items offers three. The same bound keeps drawUnused from running
    // out of distinct items inside the loop.
    const int count = std::min<int>(itemCount(difficulty), int(items.size()));
    // The right position is drawn first, and whichever item then lands there becomes the answer.
    const int answer = int(draw(1, count));
    qlog("Good answer index = " + std::to_string(answer));
    Value q = newQuestion();
    // list and q share one table, so what is pushed to list is in the returned question.
    Value list = q.get("elementList");
    for (int pos = 1; pos <= count; ++pos) {
        Value item = drawUnused(items);
        if (pos == answer) {
            item.set("isAnswer", true);
            // The id is written onto the record itself, so it stays there as the item's text after
            // this question.
            if (!item.get("text").truthy() && item.get("id").truthy())
                item.set("text", item.get("id"));
            if (item.get("text").truthy()) {
                preloadAudio(item);
                if (mainDisplay) mainDisplay->setQuestion(text(item.get("text")), item);
            } else {
                // The question is still returned with this item marked right, but setQuestion is
                // not called for it.
                qlog("right item has neither text nor id:");
                for (const auto& k : item.asTable()->keys())
                    qlog(k + " = " + engine::toJson(item.get(k)));
            }
        } else {
            item.set("isAnswer", false);
        }
        list.push(item);
    }
    return q;
}

Value getMathQuestionFromAssetList(const Value&, const std::string& difficulty, const std::string&,
                                   QuestionDisplay* mainDisplay) {
    const int a = int(draw(0, MATH_MAX_ANSWER));
    // The limit on b keeps the sum at 9 or less, so the answer is a single digit: a = 4 allows b
    // from 0 to 5, and b = 3 makes 7 the right one.
    const int b = int(draw(0, MATH_MAX_ANSWER - a));
    const int sum = a + b;
    std::vector<Value> digits;
    for (int d = 0; d <= 9; ++d) {
        Value item(Table::make());
        const std::string n = std::to_string(d);
        item.set("text", n);
        item.set("img", std::string(ASSET_FOLDER) + "licenses/Number/" + n + ".png");
        Value audio(Table::make());
        audio.set("fr", std::string(ASSET_FOLDER) + "licenses/Number/" + n + ".mp3");
        audio.set("en", std::string(ASSET_FOLDER) + "licenses/Number/" + n + ".mp3");
        item.set("audio", audio);
        item.set("category", "number");
        item.set("hasBeenUsedForCurrentQuestion", false);
        digits.push_back(item);
    }
    // Marked before the wrong digits are drawn, so the right one cannot be among them. Digit n
    // sits at index n, which is why the sum serves as index.
    digits[size_t(sum)].set("hasBeenUsedForCurrentQuestion", true);
    Value q = newQuestion();
    Value list = q.get("elementList");
    const int count = std::min(itemCount(difficulty), 10);
    for (int i = 1; i < count; ++i) {
        Value wrong = drawUnused(digits);
        wrong.set("isAnswer", false);
        list.push(wrong);
    }
    digits[size_t(sum)].set("isAnswer", true);
    list.push(digits[size_t(sum)]);
    if (mainDisplay)
        mainDisplay->setQuestion(std::to_string(a) + " + " + std::to_string(b) + " = ?", Value());
    return q;
}

Value getCategoryQuestionFromAssetList(const Value& assetList, const std::string& difficulty,
                                       const std::string&, QuestionDisplay* mainDisplay) {
    auto items = clearedItems(assetList);
    if (items.empty()) {
        qlog("no items to ask about");
        return Value();
    }
    Value chosen = drawUnused(items);
    const std::string category = text(chosen.get("category"));
    if (mainDisplay) mainDisplay->setQuestion("Trouve les " + category, Value());
    // The item that named the category is offered too, so at least one offered
    // item is right; the others are drawn from what remains, never looping.
    const int count = std::min<int>(itemCount(difficulty), int(items.size()));
    // chosen is already marked used, so drawUnused cannot give it a second time. With three items
    // and chosenPos 2, the loop draws one item, places chosen, then draws the last.
    const int chosenPos = int(draw(1, count));
    Value q = newQuestion();
    Value list = q.get("elementList");
    for (int pos = 1; pos <= count; ++pos) {
        Value item = pos == chosenPos ? chosen : drawUnused(items);
        item.set("isAnswer", text(item.get("category")) == category);
        list.push(item);
    }
    return q;
}

Value getRandomQuestionFromAssetList(const Value& assetList, const std::string& difficulty,
                                     const std::string& lang, QuestionDisplay* mainDisplay) {
    if (!assetList.isTable()) {
        qlog("assetList is nil !");
        return Value();
    }
    // Tested before the kind is drawn, so an empty list gives nil even though the math question
    // needs no items.
    if (assetList.asTable()->empty()) {
        qlog("no items to ask about");
        return Value();
    }
    switch (draw(1, 3)) {
        case 1:
            return getFindQuestionFromAssetList(assetList, difficulty, lang, mainDisplay);
        case 2:
            return getMathQuestionFromAssetList(assetList, difficulty, lang, mainDisplay);
        default:
            return getCategoryQuestionFromAssetList(assetList, difficulty, lang, mainDisplay);
    }
}

}  // namespace app::questionsManager
