// The letter-tracing game "scenes.games.letterreader" and its curve editor.
//
// Game mode (params `data` naming a `licence`): the child writes a short word
// letter by letter, tracing each letter's Bezier strokes; an arrow runs up to
// 20 px ahead of the finger along the letter, each finished letter lights up
// in the word strip at the bottom, and the last one wins. A character without
// a letter picture (a space, a hyphen, an accented letter) is a gap in the
// strip and is passed over.
//
// Editor mode (no params, or a record without `licence`): the strokes of a to
// z and A to Z as editable curves over the letter pictures, a column of
// buttons, saving into "letters.json" in the documents folder; "play" traces
// the letter (and every letter shown after it) up to its end.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game/curveEditor.h"
#include "app/game/miniGameScene.h"

namespace scenes {

class LetterReader : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.letterreader";
    static constexpr double kLead = 20;     // the target advances while this close
    static constexpr double kTurn = 25;     // the arrow turns towards a step this short
    static constexpr double kStep = 0.001;  // of the letter's length, per advance
    static constexpr double kBounceMs = 2000;
    static constexpr size_t kMaxWord = 6;
    // The traced part: a bright line over the pale letter, stars along it.
    static constexpr double kTraceWidth = 15;
    static constexpr engine::Color kTraceColour{1, 0.55, 0.1, 1};
    static constexpr const char* kStarPicture = "Assets/game/etoile.png";
    static constexpr double kStarSpacing = 36;  // along the path, from one star to the next
    static constexpr double kStarScale = 0.3;

    void onCreate() override;
    void onShow() override;
    void onHide() override;
    void onDestroy() override;

    bool gameMode = false;
    std::unique_ptr<app::CurveEditor> editor;  // the letter's picture and curves
    std::unique_ptr<app::TraceArrow> arrow;

    // Game mode.
    bool noWord = false;  // a record without items
    std::string Word;
    std::vector<std::string> letters;  // the word's characters, letter 1 in capitals
    size_t currentLetterId = 0;        // from 1; 0 when no letter is left
    std::shared_ptr<engine::Group> strip;
    std::vector<std::shared_ptr<engine::Image>> stripLetters;  // per character; null for a gap

    // Tracing.
    bool tracing = false;  // the trace state (in the editor: for the rest of the visit)
    double progress = 0;
    bool touchActive = false;
    bool hasWon = false;
    std::map<int, std::shared_ptr<engine::Line>> playCurves;  // by stroke
    std::optional<engine::Point> lastPlay;                    // the last traced point
    engine::Point lastXY;                                     // the target before a step
    std::shared_ptr<engine::Group> stars;                     // along the traced path
    std::optional<engine::Point> lastStar;
    std::shared_ptr<engine::Rect> area;

    std::vector<engine::DisplayObjectRef> elements;

    const std::string& currentChar() const { return editor->currentChar; }
    // The trace state on the current letter.
    void play();
    void editorAction(const std::string& key);
    // The arrow on the target of the progress (see app::TraceArrow): it turns
    // towards the next step only when that step is shorter than kTurn.
    void positionMarker();

  private:
    void chooseWord();
    void drawStrip();
    size_t nextLetterFrom(size_t id) const;  // the next character with a picture, 0 for none
    void setupLetter(const std::string& letter, bool buildNow);
    bool onAreaTouch(const engine::TouchEvent& e);
    void trace(double fx, double fy);
    void letterDone();
    void removeTraceLines();
    void emitStar(engine::Point at);
    void celebrateLetter();
    engine::ListenerId areaListener_ = 0;
};

}  // namespace scenes
