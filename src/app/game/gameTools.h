// The letters-and-words kit (`gameTools`): stateless helpers of the letter and
// word games.
//
//   - Letters: a word is cut into letters byte by byte; a byte 195 starts a
//     two-byte letter (the accented letters U+00C0 to U+00FF), every other byte
//     is a letter by itself (so a character of three bytes or more comes apart
//     into single bytes, and a lone 195 at the very end is a letter of its
//     own). Spaces and underscores are letters when splitting; the shuffled
//     word and the word group leave them out.
//   - Letter files: pictures "Assets/letters/images/<name>.png" and voices
//     "Assets/letters/<LANG>/<name>.wav" (and the ".mp3" of `voiceLetter`),
//     named after the letter lower-cased from A-Z only: "é" is "eacute", a
//     capital "É" keeps its case ("É.png").
//   - An item's word: its `loc` in the activity language, else the text of its
//     `id`, lower-cased; see getRandomGameAsset.
//   - The word group (drawWholeWord): one picture per letter at x = k times the
//     picture's width, k the letter's place in the word from 1. A space, an
//     underscore, or a letter that has no picture leaves a gap of one place
//     and has no voice: the letter games' strips rely on this one rule.
//
// Every random draw goes through one draw function (the engine's seeded
// generator by default), so that tests can script the draws.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/value.h"

namespace app::gameTools {

// ---- Random draws ----
// A position from 1 to n (n >= 1).
using Draw = std::function<long long(long long n)>;
long long draw(long long n);
// Replaces the draw function; null puts the engine's generator back.
void setDraw(Draw d);

// ---- Letters and words ----
std::vector<std::string> splitWord(const std::string& word);
// A new list of the same elements in random order; the given list is emptied.
// With two elements or more, the first of the result is never the one that
// stood first (a first draw of position 1 is drawn again).
template <class T>
std::vector<T> jumbleArray(std::vector<T>& list);
// The same for the array part of a record.
engine::Value jumbleArray(const engine::Value& list);
// The letters in shuffled order, spaces and underscores left out.
std::string jumbleWord(const std::string& word);
// The file-name form of a letter (the UI kit's table).
std::string getLetterName(const std::string& letter);
// A to Z only, as the file names want it.
std::string lowerAZ(const std::string& text);
std::string letterImagePath(const std::string& letter);
// language "": the activity language.
std::string letterWavPath(const std::string& letter, const std::string& language = "");
// Capitals, with é è ê â à ô û ü ù î ï ç folded to plain capitals.
std::string upper(const std::string& text);
// A copy in which every nested record is copied too.
engine::Value deepCopy(const engine::Value& record);

// ---- Items of a game ----
struct RandomAsset {
    size_t position = 0;  // from 1
    engine::Value item;
    std::string word;
};
struct GameAsset {
    engine::Value item;
    std::string word;
};
// A random item of the list and its word: its `loc` for the activity language,
// else the text of its `id` in that language (English, else the key itself when
// the text is missing), without a leading "&", lower-cased (A-Z). The item gets
// an empty `loc` when it has none, and the word as `word`. Nothing (and a log
// line) for an empty or missing list.
std::optional<RandomAsset> getRandomGameAsset(const engine::Value& items);
// An item whose word is at most maxLength bytes (a two-byte letter counts
// twice), drawn from a copy of the list (the caller's list and items stay as
// they are): items too long are dropped from the copy and drawn again. When
// one is left it is taken if it fits, else the one drawn last whatever its
// length. Nothing (and a log line) for an empty or missing list.
std::optional<GameAsset> getGameAsset(const engine::Value& items, size_t maxLength = 6);

// ---- The word group ----
class WordGroup;

// One letter picture of a group (its display name "letter<N>").
struct LetterPicture {
    std::shared_ptr<engine::Image> picture;
    std::string letter;  // as split, case kept
    // Plays the letter's voice (`voiceLetter` of the UI kit); done runs once it
    // has played (at once when it cannot be loaded).
    void sayLetter(std::function<void()> done = nullptr) const;
};

class WordGroup : public engine::Group {
  public:
    int letterCount = 0;   // pictures (spaces, underscores and letters without one left out)
    std::string word;      // as given
    int currentCount = 0;  // while spelling: the letters reached so far
    std::vector<LetterPicture> letters;  // letter1 .. letterN in word order

    void setColor(double r, double g, double b);
    void hide();       // every picture at opacity 0
    void fadeAllIn();  // every picture to opacity 1 in 1000 ms, together
    // "letter1" .. "letterN" -> the pictures.
    std::map<std::string, std::shared_ptr<engine::Image>> getLetters() const;
    // Every picture hidden; then one after another each picture's voice and its
    // 1000 ms fade-in start together, and the next letter waits for both; done
    // runs after the last (at once without pictures). Stops quietly when the
    // group is gone.
    void spell(std::function<void()> done = nullptr);
    // Keeps the group where it is from now on, whatever its children do: a
    // letter moved inside it (or a picture joining it) no longer shifts the
    // group's anchor, so the other letters stay in place.
    void pinAnchor();

  private:
    void spellFrom(size_t index, std::function<void()> done);
};

// A new word group on the stage (callers move it into their own group),
// anchored at its centre; every letter's voice is preloaded.
std::shared_ptr<WordGroup> drawWholeWord(const std::string& word);

// ---- Template ----
template <class T>
std::vector<T> jumbleArray(std::vector<T>& list) {
    std::vector<T> out;
    out.reserve(list.size());
    const bool guardFirst = list.size() >= 2;
    bool first = true;
    while (!list.empty()) {
        long long at = draw(static_cast<long long>(list.size()));
        if (first && guardFirst)
            while (at == 1) at = draw(static_cast<long long>(list.size()));
        first = false;
        out.push_back(std::move(list[size_t(at - 1)]));
        list.erase(list.begin() + (at - 1));
    }
    return out;
}

}  // namespace app::gameTools
