// The letter dot editor "scenes.games.letterreader3": an authoring screen for
// the stroke file letters2.json. Each letter's picture is shown faint in the
// middle of the screen; taps on it add points to the current line, "AddCurve"
// opens a new line, "cleanup" clears the letter, and "next" / "previous" save
// the whole file into the documents folder and move through the editor's
// letters. Points are kept in the file's frame (the picture's 512 grid, its
// centre at (256, 256)), so what is placed here plays where it was tapped.
// The way out is the frame's back button; leaving does not save.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game/letterStrokes.h"
#include "app/game/miniGameScene.h"

namespace scenes {

class LetterReader3 : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.letterreader3";
    static constexpr const char* letters_utf8 =
        "abcdefghijklmnopqrstuvwxyz\xc3\xa4\xc3\xa9\xc3\xa8"
        "\xc3\xb6\xc3\xbc\xc3\xb1\xc3\x9f\xc3\xb3\xc3\xad";
    static constexpr double baseAlpha = 0.3;
    static constexpr double kGrid = 256;  // the file's centre

    using Lines = app::letterStrokes::Lines;

    void onCreate() override;
    void onShow() override;
    void onHide() override;

    // The editor's letters in order, a two-byte letter whole.
    static const std::vector<std::string>& letters();

    // ---- State ----
    app::letterStrokes::Strokes localData;
    Lines currentData;
    int currentLine = 1;
    std::string currentLetter;
    size_t currentLetterId = 0;  // in letters(), from 0

    // ---- Operations ----
    void loadData();
    bool saveData();
    Lines getCurrentData() const;
    void setupLetter(const std::string& letter);
    void redraw();
    void addCurve();
    void cleanUp();
    void nextLetter();
    void previousLetter();
    void createButtons();
    // A tap on the picture at a screen position.
    void addPoint(double x, double y);

    // Between the screen and the file's frame.
    engine::Point toFile(engine::Point screen) const;
    engine::Point toScreen(engine::Point file) const;

    // ---- Display ----
    std::shared_ptr<engine::Group> letterArea;  // the white rectangle and the picture
    std::shared_ptr<engine::Image> picture;
    std::shared_ptr<engine::Group> drawn;  // the points and lines
    std::shared_ptr<engine::Group> buttons;

  private:
    void open(size_t index);
};

}  // namespace scenes
