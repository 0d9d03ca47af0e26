// The write-the-word game "scenes.games.lettergrattage": a picture with its
// word; the word's letters are shown one by one and take their places in the
// word strip, then each letter in turn is shown large as a faint guide that the
// child scratches into full colour, line after line, in the order and the
// direction of the letter's strokes (letters2.json), arrows running along the
// line to write next. A finished letter turns green, slides into the word and
// is named; after the last one the word is spoken and the game is won.
//
// A character without a letter picture (a space, an underscore, anything the
// kit has no picture of) is a gap in the strip, skipped in the intro and in
// writing. An empty line of the strokes is passed over when it comes up, so a
// letter ends after its last line that has points.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game/gameTools.h"
#include "app/game/letterStrokes.h"
#include "app/game/miniGameScene.h"

namespace scenes {

class LetterGrattage : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.lettergrattage";
    static constexpr double lineWidth = 80;  // brush: radius / half-width 40
    static constexpr double step = 10;       // dot spacing and the longest travel without a dot
    static constexpr double kShift = 256;    // the stroke file's centre
    static constexpr size_t kLongestWord = 6;
    static constexpr double baseAlpha = 0.5;
    static constexpr double kMarkerMsPerUnit = 5, kMarkerEveryMs = 1000;

    using Lines = app::letterStrokes::Lines;

    // Densified lines: points every `step` units between the file's points.
    static Lines splitLines(const Lines& lines);
    // Every point shifted by -256 (into the guide's frame).
    static Lines deepcopyRepos(const Lines& lines);
    // The strokes of every letter, densified and shifted (read once at creation).
    void loadData();
    void useStrokes(const app::letterStrokes::Strokes& strokes);

    void onCreate() override;
    void onShow() override;
    void onHide() override;
    void onDestroy() override;

    // ---- State ----
    engine::Value item;              // the drawn item
    std::string word;                // its word
    std::vector<std::string> split;  // splitWord of the word
    std::vector<int> pictureOf;      // per entry: index into wordGroup->letters, -1 for a gap
    std::map<std::string, Lines> letterData;
    int currentLetterId = 1;  // among the letters, gaps not counted
    int spacecount = 0;       // gaps passed
    int activeLine = 1;
    std::string currentLetter;  // lower-cased (A-Z)
    bool snapped = false;
    double fulldist = 0;
    bool hasWon = false;
    bool transitioninProgress = false;
    bool playing = false;  // the touch handler is attached

    // ---- Display ----
    std::shared_ptr<engine::Group> strip;
    std::shared_ptr<app::gameTools::WordGroup> wordGroup;
    engine::DisplayObjectRef card, picture, banner;
    std::shared_ptr<engine::Image> guide;
    std::shared_ptr<engine::Container> guideContainer, paintLayer;
    std::shared_ptr<engine::Rect> touchRect;
    std::vector<std::shared_ptr<engine::Image>> markers;
    std::vector<std::shared_ptr<engine::Group>> strokeGroups;
    std::vector<engine::Point> linePoints;
    double guideX = 0, guideY = 0;

    // ---- Steps ----
    void setupCurrentDotSet();
    void showMarkers();
    // The touch handler of the touch rectangle (touches begin through touchesLine).
    bool newBrushStroke(const engine::TouchEvent& e);
    bool touchesLine(const engine::TouchEvent& e);
    void prepareNextLetter();
    void nextLetter();

  private:
    void chooseWord();
    void buildStrip();
    std::shared_ptr<engine::Image> newGuide(const std::string& letter, double alpha);
    void introLetter(size_t entry);
    void introVoices();
    void beginPlay();
    void positionMarker(const std::shared_ptr<engine::Image>& marker,
                        std::shared_ptr<std::vector<engine::Point>> path, size_t i);
    void clearMarkers();
    void clearStrokes();
    // obj moves into the word group at its screen place and size, then onto
    // the picture of entry's place in 500 ms.
    void joinWord(const std::shared_ptr<engine::Image>& obj, size_t entry,
                  std::function<void()> done);
    // The entry (from 0) of the current letter, and the next letter's after it.
    size_t currentEntry() const { return size_t(currentLetterId + spacecount - 1); }
    const Lines* currentLines() const;
    bool endStroke(const engine::TouchEvent& e);
    void finished();
    std::string itemAudio() const;

    engine::TimerHandle markerTimer_;
    std::shared_ptr<Drag> touch_;
};

}  // namespace scenes
