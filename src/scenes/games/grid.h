// The word search "scenes.games.grid": the names of up to five pictured items
// hidden in a grid of capitals, each written rightwards or downwards; the
// child presses on a name's first letter and drags across the others. The
// pictures stand dimmed in the left margin and light up as their names are
// found; finding every name wins.
//
// This class is also the one word-grid core (placement, cells, selection)
// of the first word search (scenes/games/ecriture.h), which only sets the
// options of `Form` and its own grid size, word choice and layout.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class Grid : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.grid";
    // The right margin of the word search's own frame (other frames keep the shared one).
    static constexpr double kRightMargin = 30;
    // The letters' and the words' ink, dark on the pale cells and the sky.
    static constexpr engine::Color kInk{0.1, 0.16, 0.32, 1};
    // Random cells drawn for one word before its free places are listed.
    static constexpr int kPlacementDraws = 100;

    // Columns from 1 on the left, rows from 1 at the top.
    struct Cell {
        int col = 0, row = 0;
        bool operator==(const Cell&) const = default;
    };

    // What differs between the word search and its first form.
    struct Form {
        double rightMargin = kRightMargin;
        bool ownMargins = true;  // writes all four margins as frame options
        // Dark ink: white letters vanish on the pale cells and the sky.
        std::optional<engine::Color> letterColor = kInk;  // none: the text's own
        engine::Color frameColor{1, 1, 1, 1};             // a selection's stroke
        bool onTop = false;           // letters, pictures and frames above the frame and HUD
        bool touchAtLoad = false;     // selections from the start, not only once play begins
        bool celebrate = true;        // voice, star burst and swelling of a found word
        bool wonFlag = true;          // presses after the win are refused at once
        bool firstFormRules = false;  // the first form's press area, steps and silent drops
    };

    // One word taken from an item.
    struct Word {
        std::string text;  // in capitals
        engine::Value item;
        bool placed = false;
        bool horizontal = true;
        std::vector<Cell> cells;  // from the first letter
        engine::DisplayObjectRef picture, card;
        std::shared_ptr<engine::Text> label;
    };

    void onCreate() override;
    void onShow() override;
    void onHide() override;
    void onDestroy() override;

    // Builds the board: cancels the scene's tweens and timers, places the words
    // longest first, fills the other cells, draws the letters.
    void resetGame();

    // The cell under a point (maybe off the grid) and whether it is on it.
    Cell cellAt(double x, double y) const;
    bool onGrid(const Cell& c) const;
    engine::Point centreOf(const Cell& c) const;

    // ---- State (read by tests) ----
    Form form;
    double rows = 6, cols = 9;  // cols may be fractional (the first form)
    int wholeCols = 9;
    double W = 0, H = 0;  // cell size
    double left = app::leftWallWidth, top = app::topBarHeight;
    int maxItems = 5;
    std::vector<Word> words;                      // taken, in the entry's order
    std::vector<std::string> toFind;              // words not yet found (placed ones only)
    std::vector<std::vector<std::string>> board;  // [row - 1][col - 1], one byte each
    std::vector<std::shared_ptr<engine::Text>> letters;
    std::shared_ptr<engine::RoundedRect> selectionFrame;  // of the gesture under way
    std::vector<std::shared_ptr<engine::RoundedRect>> foundFrames;
    std::shared_ptr<engine::Group> foundGroup;  // the first form's found frames
    bool won = false;

    struct Selection {
        bool active = false;    // a press on the grid started it
        bool finished = true;   // the rest of the gesture does nothing
        Cell start, far, last;  // last: the cell of the latest step (col 0: none yet)
        bool lastOffGrid = false;
        enum class Dir { undecided, horizontal, vertical } dir = Dir::undecided;
        bool following = true;
        bool grown = false;
        std::int64_t touchId = -1;  // the finger that drew it; others are ignored
    } sel;

    // The letters of the run from the start cell towards its far end; "" when
    // the run gives no candidate (leftwards, upwards or never grown).
    std::string candidate() const;

  protected:
    // The first form's hooks.
    virtual void chooseGridSize();
    virtual bool takesWord(const std::string& word, size_t taken) const;
    // Once the words are taken: the grid may grow so that they can be placed.
    virtual void fitGridToWords() {}
    virtual void layoutWord(Word& w, int k);
    virtual void startPlay();
    // The word's picture (a pale square without one), faint until found.
    void drawWordPicture(Word& w, engine::Group* parent, double x, double y);

    engine::Group* layer() const;
    void drawWords();
    void drawLetters();
    bool place(Word& w);
    bool fits(const Word& w, Cell c, bool horizontal) const;
    bool touch(const engine::TouchEvent& e);
    void press(double x, double y, std::int64_t id);
    void step(double x, double y);
    void release(double x, double y);
    void resizeFrame();
    void found(const std::string& text);
    void playVoice(const std::string& text);
    void dropFrame();

    ListenerKey touchKey_ = 0;
    bool touchOn_ = false;
};

}  // namespace scenes
