// The question picker (`questionsManager`): builds one question of a "find the
// right picture" mini-game from the game's items: which items to offer, which
// one is right, the right item's sound preloaded and the question put on the
// game's frame. Nothing is kept between calls.
#pragma once

#include <string>

#include "engine/value.h"

namespace app::questionsManager {

using engine::Value;

inline constexpr const char* DIFFICULTY_EASY = "DIFFICULTY_EASY";        // 3 items
inline constexpr const char* DIFFICULTY_MEDIUM = "DIFFICULTY_MEDIUM";    // 4
inline constexpr const char* DIFFICULTY_HARD = "DIFFICULTY_HARD";        // 5
inline constexpr const char* DIFFICULTY_SPECIAL = "DIFFICULTY_SPECIAL";  // 2
inline constexpr int MATH_MAX_ANSWER = 9;

// Items offered at a difficulty (an unknown name counts as easy).
int itemCount(const std::string& difficulty);

// The game's frame: shows the question text and, for a find question, the
// right item's picture and sound.
class QuestionDisplay {
  public:
    virtual ~QuestionDisplay() = default;
    virtual void setQuestion(const std::string& text, const Value& item) = 0;
};

// Each gives a question {elementList = offered items in order}, or nil. The
// items (a list or a map of distinct records) get hasBeenUsedForCurrentQuestion
// and isAnswer written on them; lang has no effect; mainDisplay may be null.
// Fewer items than a question asks for offers what there is; no items, nil.
Value getFindQuestionFromAssetList(const Value& assetList, const std::string& difficulty,
                                   const std::string& lang, QuestionDisplay* mainDisplay);
// a + b = ?, with count - 1 distinct wrong digits and then the right one;
// the items of assetList play no part.
Value getMathQuestionFromAssetList(const Value& assetList, const std::string& difficulty,
                                   const std::string& lang, QuestionDisplay* mainDisplay);
// "Trouve les <category>": the category of a random item, which is always
// among the offered ones; isAnswer marks every offered item of the category.
Value getCategoryQuestionFromAssetList(const Value& assetList, const std::string& difficulty,
                                       const std::string& lang, QuestionDisplay* mainDisplay);
Value getRandomQuestionFromAssetList(const Value& assetList, const std::string& difficulty,
                                     const std::string& lang, QuestionDisplay* mainDisplay);

}  // namespace app::questionsManager
