// The word strip puzzle "scenes.games.wordpuzzle": the picture strip puzzle
// (orderpuzzle.h) turned into a word game. One word of the entry is picked; its
// picture is cut into one strip per letter, each letter on its strip's tab, and
// the first letter never starts in place. Solved, each letter is said in turn,
// then the whole word, and the game is won.
#pragma once

#include "scenes/games/orderpuzzle.h"

namespace scenes {

class WordPuzzle : public StripPuzzle {
  public:
    static constexpr const char* kName = "scenes.games.wordpuzzle";
    // The word's letters (whole UTF-8 characters), a to z upper-cased.
    static std::vector<std::string> lettersOf(const std::string& word);

    engine::Value record;  // the word picked
    std::string wordText, english;
    std::vector<std::string> letters;

  protected:
    bool prepare() override;
    void preloadVoice(int k) override;
    void sayStrip(int k, std::function<void()> done) override;
    void sayEnd(std::function<void()> done) override;
    bool keepFirstOut() const override { return true; }
    void onSolved() override;
    const engine::Logger& log() const override;
};

}  // namespace scenes
